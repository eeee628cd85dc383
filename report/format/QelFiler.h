// TQelFiler: the loader the viewers use. It checks that a stream holds a report file, creates and
// owns the document, and forwards saving and sending to it.
//
// A stream that is not a report file (no magic number after its first three bytes) leaves the
// document the filer had. A report file that fails to load (short, corrupt, or a header cut
// short) leaves the filer with no document; the error is kept in LastError for the caller to
// show, and goes no further. A report file is read from the stream's beginning. A file that
// cannot be opened raises the file error to the caller of LoadFromFile.
#pragma once

#include "platform/rtl/AnsiString.h"
#include "report/format/QelQelFile.h"

#include <memory>

namespace qel
{

class TQelFiler
{
public:
    TQelFiler() = default;

    // Holds the given document; the one held before is freed. A caller that wants the held
    // document back takes it with Release.
    void SetFile(std::unique_ptr<TQelQelFile> document);
    std::unique_ptr<TQelQelFile> Release() { return std::move(FDocument); }
    TQelQelFile *Document() const { return FDocument.get(); }

    // True when a report file was loaded. False with LastError empty: not a report file (the
    // document is kept); false with LastError set: the file failed to load (no document).
    bool LoadFromStream(TStream &stream);
    bool LoadFromFile(const AnsiString &fileName); // a file that can't be opened raises
    const AnsiString &LastError() const { return FLastError; }

    // Forwarded to the document; nothing without one.
    void SaveToFile(const AnsiString &fileName);
    void SaveToStream(TStream &stream);
    void SendAll(TQelFile &target);
    void SendPage(TQelFile &target, int page);
    void SendRange(TQelFile &target, int first, int last);

private:
    std::unique_ptr<TQelQelFile> FDocument;
    AnsiString FLastError;
};

} // namespace qel
