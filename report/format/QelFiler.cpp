// The report file loader of the viewers.
#include "report/format/QelFiler.h"

#include "platform/classes/BinaryIO.h"
#include "platform/classes/RegularFile.h"
#include "platform/classes/Stream.h"

namespace qel
{

void TQelFiler::SetFile(std::unique_ptr<TQelQelFile> document)
{
    FDocument = std::move(document);
}

bool TQelFiler::LoadFromStream(TStream &stream)
{
    FLastError.clear();
    // The magic number decides, also when the header is cut short: such a stream is a damaged
    // report file, not a foreign one.
    uint8_t header[QelHeaderSize] = {};
    const int64_t start = stream.Position();
    const int64_t got = stream.Read(header, sizeof header);
    if (got < QelMagicOffset + 4 || GetI32(header + QelMagicOffset) != QelMagic) {
        stream.SetPosition(start);
        return false; // not a report file: keep what was shown
    }
    SetFile(std::make_unique<TQelQelFile>());
    stream.SetPosition(0);
    try {
        FDocument->LoadFromStream(stream);
        return true;
    } catch (const Exception &e) {
        FLastError = e.Message();
    } catch (const std::exception &e) {
        FLastError = e.what();
    }
    FDocument.reset(); // a half-loaded document is dropped
    return false;
}

bool TQelFiler::LoadFromFile(const AnsiString &fileName)
{
    RequireRegularFile(fileName, fmOpenRead); // a pipe would hold the reader
    TFileStream file(fileName, fmOpenRead); // a file that can't be opened raises to the caller
    return LoadFromStream(file);
}

void TQelFiler::SaveToFile(const AnsiString &fileName)
{
    if (FDocument)
        FDocument->SaveToFile(fileName);
}

void TQelFiler::SaveToStream(TStream &stream)
{
    if (FDocument)
        FDocument->SaveToStream(stream);
}

void TQelFiler::SendAll(TQelFile &target)
{
    if (FDocument)
        FDocument->SendAll(target);
}

void TQelFiler::SendPage(TQelFile &target, int page)
{
    if (FDocument)
        FDocument->SendPage(target, page);
}

void TQelFiler::SendRange(TQelFile &target, int first, int last)
{
    if (FDocument)
        FDocument->SendRange(target, first, last);
}

} // namespace qel
