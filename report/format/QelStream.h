// TQelStream: the record stream of a report document. It keeps its bytes in memory until the
// memory part passes a threshold (512000 bytes unless set otherwise), then moves them to a
// temporary file and goes on collecting new bytes in memory; reads of the part in the file go
// through a read cache.
//
// Logical content: the file part's bytes 0 .. boundary-1, then the memory part. Writes at or
// beyond the boundary go to memory; a write below it moves the memory part to the file first and
// writes there, moving the boundary when it runs past it, and drops the read cache. Reads and
// writes advance the position by the bytes moved. The stream owns its temporary file, made in
// the temporary folder without a name (TFileStream::CreateUnnamed), so that it goes with the
// stream in Reset and in the destructor, and with the process however that ends.
#pragma once

#include "platform/classes/Stream.h"
#include "platform/rtl/AnsiString.h"
#include "report/format/QelConsts.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qel
{

class TQelStream : public TStream
{
public:
    // threshold: memory part size beyond which the next write moves it to the file. The
    // default is the unit-wide value (QelStreamThreshold unless SetDefaultThreshold changed it).
    explicit TQelStream(int64_t threshold = DefaultThreshold());
    ~TQelStream() override;
    TQelStream(const TQelStream &) = delete;
    TQelStream &operator=(const TQelStream &) = delete;

    static int64_t DefaultThreshold();
    static void SetDefaultThreshold(int64_t threshold); // for streams created afterwards

    int64_t Read(void *buffer, int64_t count) override;
    int64_t Write(const void *buffer, int64_t count) override;
    // Positions may lie beyond the size; a negative position raises EStreamError.
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return FBoundary + FMemory.Size(); }
    void SetSize(int64_t newSize) override;

    // The file part, created (empty) on first use.
    TFileStream &GetFileStream();
    bool HasFile() const { return FFile != nullptr; }
    int64_t Boundary() const { return FBoundary; } // bytes held in the file part
    int64_t Threshold() const { return FThreshold; }

    // Back to an empty stream in memory; the temporary file is closed, which deletes it.
    void Reset();

private:
    void Spill(); // memory part -> end of the file part
    void DropCache() { FCacheStart = FCacheEnd = 0; }
    int64_t ReadMemory(void *buffer, int64_t offset, int64_t count);
    int64_t WriteMemory(const void *buffer, int64_t offset, int64_t count);

    TMemoryStream FMemory;
    std::unique_ptr<TFileStream> FFile;
    int64_t FPosition = 0;
    int64_t FThreshold;
    int64_t FBoundary = 0;
    std::vector<uint8_t> FCache;
    int64_t FCacheStart = 0;
    int64_t FCacheEnd = 0;
};

} // namespace qel
