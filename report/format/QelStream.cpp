// The record stream: memory part, temporary file part and read cache.
#include "report/format/QelStream.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace qel
{

namespace
{
int64_t GDefaultThreshold = QelStreamThreshold;
}

int64_t TQelStream::DefaultThreshold()
{
    return GDefaultThreshold;
}

void TQelStream::SetDefaultThreshold(int64_t threshold)
{
    GDefaultThreshold = threshold;
}

TQelStream::TQelStream(int64_t threshold) : FThreshold(threshold) {}

TQelStream::~TQelStream()
{
    Reset();
}

void TQelStream::Reset()
{
    FPosition = 0;
    FMemory.Clear();
    FCache.clear();
    FCache.shrink_to_fit();
    DropCache();
    FFile.reset(); // the file has no name: closing it deletes it
    FBoundary = 0;
}

TFileStream &TQelStream::GetFileStream()
{
    if (!FFile)
        FFile = TFileStream::CreateUnnamed(QelTempPrefix, TempFolder());
    return *FFile;
}

void TQelStream::Spill()
{
    if (FMemory.Size() == 0)
        return;
    TFileStream &file = GetFileStream();
    file.Seek(FBoundary, soBeginning);
    file.WriteBuffer(FMemory.Memory(), FMemory.Size());
    // Only after the bytes are safely in the file does the memory part give them up.
    FBoundary += FMemory.Size();
    FMemory.Clear();
}

int64_t TQelStream::ReadMemory(void *buffer, int64_t offset, int64_t count)
{
    FMemory.Seek(offset, soBeginning);
    return FMemory.Read(buffer, count);
}

int64_t TQelStream::WriteMemory(const void *buffer, int64_t offset, int64_t count)
{
    if (offset > FMemory.Size())
        FMemory.SetSize(offset); // a gap reads as zeros
    FMemory.Seek(offset, soBeginning);
    return FMemory.Write(buffer, count);
}

int64_t TQelStream::Write(const void *buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    if (FMemory.Size() > FThreshold)
        Spill();
    int64_t written;
    if (!FFile || FPosition >= FBoundary) {
        written = WriteMemory(buffer, FPosition - FBoundary, count);
    } else {
        // Below the boundary: everything goes to the file so the write lands in one place.
        Spill();
        TFileStream &file = GetFileStream();
        file.Seek(FPosition, soBeginning);
        written = file.Write(buffer, count);
        FBoundary = std::max(FBoundary, FPosition + written);
        DropCache();
    }
    FPosition += written;
    return written;
}

int64_t TQelStream::Read(void *buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    if (!FFile || FPosition >= FBoundary) {
        const int64_t n = ReadMemory(buffer, FPosition - FBoundary, count);
        FPosition += n;
        return n;
    }
    // Below the boundary: read from the file through the cache, with everything in the file.
    Spill();
    if (FCacheEnd == FCacheStart || FPosition < FCacheStart || count > FCacheEnd - FPosition) {
        const int64_t want = std::min(std::max(count, QelStreamCacheSize), FBoundary - FPosition);
        FCache.resize(static_cast<size_t>(want));
        TFileStream &file = GetFileStream();
        file.Seek(FPosition, soBeginning);
        const int64_t got = file.Read(FCache.data(), want);
        FCacheStart = FPosition;
        FCacheEnd = FCacheStart + got;
    }
    const int64_t n = std::min(count, FCacheEnd - FPosition);
    std::memcpy(buffer, FCache.data() + (FPosition - FCacheStart), static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TQelStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = 0;
    switch (origin) {
    case soBeginning:
        base = 0;
        break;
    case soCurrent:
        base = FPosition;
        break;
    case soEnd:
        base = Size();
        break;
    }
    int64_t pos = 0;
    if (__builtin_add_overflow(base, offset, &pos))
        throw EStreamError("Record stream: seek out of range");
    if (pos < 0)
        throw EStreamError("Record stream: seek to a negative position (" + std::to_string(pos) +
                           ")");
    FPosition = pos;
    return FPosition;
}

void TQelStream::SetSize(int64_t newSize)
{
    if (newSize < 0)
        throw EStreamError("Record stream: negative size");
    if (newSize >= FBoundary) {
        FMemory.SetSize(newSize - FBoundary);
        return;
    }
    // Cutting into the file part: the memory part goes and the file is shortened.
    FMemory.Clear();
    GetFileStream().SetSize(newSize);
    FBoundary = newSize;
    DropCache();
}

} // namespace qel
