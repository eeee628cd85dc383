// The base of the document family and the device-context page target.
#include "report/format/QelFile.h"

#include "report/format/QelQelFile.h"

#include "platform/classes/Stream.h"

namespace qel
{

TQelFile::TQelFile() = default;

TQelFile::~TQelFile() = default;

void TQelFile::PrintAll(TQelQelFile &) {}
void TQelFile::PrintPage(TQelQelFile &, int) {}
void TQelFile::PrintRange(TQelQelFile &, int, int) {}
void TQelFile::LoadFromFile(const AnsiString &) {}
void TQelFile::LoadFromStream(TStream &) {}
void TQelFile::SendAll(TQelFile &) {}
void TQelFile::SendPage(TQelFile &, int) {}
void TQelFile::SendRange(TQelFile &, int, int) {}
void TQelFile::SaveToFile(const AnsiString &) {}
void TQelFile::SaveToStream(TStream &) {}
void TQelFile::PlayPage(TDeviceContext &, int) {}

void TQelFile::Clear()
{
    // After this, Records() gives null again, as it does before recording or loading, and
    // PageCount() gives 0.
    FRecords.reset();
    FPages.Clear();
}

int TQelFile::ClampTargetPage(const TQelQelFile &source, int page)
{
    const int count = source.PageCount();
    // Worked example with 5 pages: while recording, page 5 or 9 becomes 4 and page 0 becomes 1;
    // when not recording, page 9 becomes 5 and page 5 stays 5. With no pages the result is still
    // 1, since both count - 1 = -1 and 0 fall below 1.
    if (source.Recording()) {
        if (page >= count)
            page = count - 1;
    } else if (page > count) {
        page = count;
    }
    return page < 1 ? 1 : page;
}

void TQelDeviceContext::PrintPage(TQelQelFile &source, int page)
{
    // Without a device context the request is dropped silently; nothing is clamped or played.
    if (FDC != nullptr)
        source.PlayPage(*FDC, ClampTargetPage(source, page));
}

void TQelDeviceContext::LoadFromFile(const AnsiString &fileName)
{
    TFileStream file(fileName, fmOpenRead);
    LoadFromStream(file);
}

} // namespace qel
