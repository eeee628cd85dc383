// Streams of bytes: the abstract stream, memory streams and file streams.
//
// A stream has a position and a size. Read and Write move as many bytes as they can and return
// the count; ReadBuffer and WriteBuffer move exactly the count asked or raise EReadError /
// EWriteError, never leaving part of a field behind. Positions are 64-bit; a negative position is
// refused by Seek with EStreamError.
//
// Ownership: a stream owns its buffer or file descriptor and releases it in its destructor.
#pragma once

#include "platform/rtl/AnsiString.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace qel
{

enum TSeekOrigin { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream
{
public:
    virtual ~TStream() = default;

    //----- primitive operations
    virtual int64_t Read(void *buffer, int64_t count) = 0;
    virtual int64_t Write(const void *buffer, int64_t count) = 0;
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual void SetSize(int64_t newSize);
    virtual int64_t Size();

    //----- helpers over the primitives
    int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, soBeginning); }
    int64_t Remaining() { return Size() - Position(); }  // bytes from the position to the end
    void ReadBuffer(void *buffer, int64_t count);        // exactly count, else EReadError
    void WriteBuffer(const void *buffer, int64_t count); // exactly count, else EWriteError
    // Copies count bytes from source's position (count 0: all of source from position 0).
    int64_t CopyFrom(TStream &source, int64_t count);

protected:
    // The message of WriteBuffer's EWriteError after a short write; streams that know what
    // failed (a file and the system's reason) say so.
    virtual AnsiString WriteErrorMessage() const { return "Stream write error"; }
};

// A stream over a growable byte buffer.
class TMemoryStream : public TStream
{
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) : FData(std::move(bytes)) {}

    int64_t Read(void *buffer, int64_t count) override;
    int64_t Write(const void *buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;
    int64_t Size() override { return static_cast<int64_t>(FData.size()); }

    void Clear();
    uint8_t *Memory() { return FData.data(); }
    const std::vector<uint8_t> &Bytes() const { return FData; }
    void LoadFromStream(TStream &source); // replaces the content with all of source
    void SaveToStream(TStream &dest);     // writes the whole content
    void LoadFromFile(const AnsiString &path);
    void SaveToFile(const AnsiString &path);

private:
    std::vector<uint8_t> FData;
    int64_t FPosition = 0;
};

// File open modes, as the class library names them.
enum TFileMode { fmOpenRead, fmOpenWrite, fmOpenReadWrite, fmCreate };

// A stream over a file. fmCreate creates or truncates the file for reading and writing;
// the other modes open an existing file. Raises EFCreateError / EFOpenError with the file name.
class TFileStream : public TStream
{
public:
    TFileStream(const AnsiString &fileName, TFileMode mode);
    // A temporary file without a name (OpenUnnamedTempFile): nothing is left of it once the
    // stream is gone or the process has ended, whatever way. FileName() is empty.
    static std::unique_ptr<TFileStream> CreateUnnamed(const AnsiString &prefix,
                                                      const AnsiString &dir = AnsiString());
    ~TFileStream() override;
    TFileStream(const TFileStream &) = delete;
    TFileStream &operator=(const TFileStream &) = delete;

    int64_t Read(void *buffer, int64_t count) override;
    int64_t Write(const void *buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;

    const AnsiString &FileName() const { return FFileName; }
    void Flush(); // fsync, raising EWriteError on failure

protected:
    // Names the file and the system's reason ("No space left on device").
    AnsiString WriteErrorMessage() const override;

private:
    explicit TFileStream(int handle) : FHandle(handle) {}

    AnsiString FFileName;
    int FHandle = -1;
    int FWriteError = 0; // errno of the last short write
};

} // namespace qel
