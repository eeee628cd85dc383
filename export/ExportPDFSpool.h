// TZqPdfSpool: the PDF writer's pending area for a page's image objects, which go out after the
// page's content stream. Bytes are appended in order and copied out in that order by CopyTo.
//
// At most MemoryLimit bytes are held in memory; when an append would pass it, what is held goes
// to an unlinked temporary file in the system's temp folder (made on first need, removed by the
// system when the spool closes it), so a page with many large pictures costs disk, not memory.
//
// Order: Append as often as needed (Overwrite puts new bytes over some already appended, such as a
// length known only after what follows it), CopyTo to write everything out, Clear to start again
// (the file is kept open and emptied). The spool owns its memory and its file; failures to make,
// write or read the file raise EWriteError naming the cause.
#pragma once

#include "platform/classes/Stream.h"
#include "platform/rtl/AnsiString.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qel
{

class TZqPdfSpool
{
public:
    static constexpr size_t DefaultMemoryLimit = size_t(16) << 20;

    explicit TZqPdfSpool(size_t memoryLimit = DefaultMemoryLimit);
    ~TZqPdfSpool();
    TZqPdfSpool(const TZqPdfSpool &) = delete;
    TZqPdfSpool &operator=(const TZqPdfSpool &) = delete;

    void Append(const void *data, size_t size);
    void Append(ByteView bytes) { Append(bytes.data(), bytes.size()); }
    // Replaces the bytes at offset (from the first byte appended) with bytes; all of them must
    // have been appended already.
    void Overwrite(int64_t offset, ByteView bytes);
    int64_t Size() const { return FFileSize + int64_t(FMemory.size()); }
    bool UsesFile() const { return FFile >= 0; }
    // Writes every byte held to output, in the order appended; the spool keeps them.
    void CopyTo(TStream &output);
    // Forgets every byte; keeps the file (emptied) and the memory's capacity for the next page.
    void Clear();
    // Also gives the memory back and closes the file.
    void Release();

private:
    void Spill(); // moves what memory holds to the end of the file
    void OpenFile();
    void WriteToFile(const char *data, size_t size); // appends to the file, opening it first

    size_t FMemoryLimit;
    std::vector<char> FMemory; // the bytes after the file's
    int FFile = -1;
    int64_t FFileSize = 0;
};

} // namespace qel
