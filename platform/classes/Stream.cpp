/*
 * The base stream builds Size, exact-count reads and writes, and copying on three primitives that
 * each subclass supplies: Read, Write and Seek. TMemoryStream keeps its bytes in a vector with its
 * own position and grows the vector when a write runs past the end. TFileStream wraps a POSIX
 * descriptor and retries interrupted reads and writes. When Write falls short, it records errno,
 * and WriteBuffer then asks the virtual WriteErrorMessage for the text of its exception.
 * SaveToFile deletes a partly written file, so a failed save does not leave a cut-short file
 * behind.
 */
#include "platform/classes/Stream.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel
{

//----- TStream

int64_t TStream::Size()
{
    // Saves the position, measures by seeking to the end, then restores the position.
    // TMemoryStream overrides this with the vector size and moves nothing.
    int64_t pos = Seek(0, soCurrent);
    int64_t size = Seek(0, soEnd);
    Seek(pos, soBeginning);
    return size;
}

void TStream::SetSize(int64_t)
{
    throw EStreamError("Stream size cannot be changed");
}

void TStream::ReadBuffer(void *buffer, int64_t count)
{
    // A count of 0 reads nothing and succeeds, even at the end of the stream. A negative count
    // raises.
    if (count < 0 || (count > 0 && Read(buffer, count) != count))
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void *buffer, int64_t count)
{
    // The message is built after the short Write, so a file stream can include the errno that
    // Write recorded.
    if (count < 0 || (count > 0 && Write(buffer, count) != count))
        throw EWriteError(WriteErrorMessage());
}

int64_t TStream::CopyFrom(TStream &source, int64_t count)
{
    // A count of 0 means the whole source from its start. For example, a 10-byte source positioned
    // at 4 is rewound and all 10 bytes are copied.
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    if (count < 0)
        throw EReadError("Stream read error");
    constexpr int64_t chunk = 64 * 1024;
    // The buffer is no bigger than the copy needs, and at most 64 KiB, so large copies use bounded
    // memory.
    std::vector<uint8_t> buf(static_cast<size_t>(std::min(count, chunk)));
    int64_t left = count;
    while (left > 0) {
        int64_t n = std::min(left, chunk);
        source.ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        left -= n;
    }
    return count;
}

//----- TMemoryStream

int64_t TMemoryStream::Read(void *buffer, int64_t count)
{
    int64_t size = Size();
    // Seek may leave the position beyond the end, so reading there returns 0 rather than copying
    // from outside the vector.
    if (count <= 0 || FPosition >= size)
        return 0;
    int64_t n = std::min(count, size - FPosition);
    std::memcpy(buffer, FData.data() + FPosition, static_cast<size_t>(n));
    FPosition += n;
    return n;
}

int64_t TMemoryStream::Write(const void *buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    int64_t end = FPosition + count;
    // Writing past the end grows the vector. If Seek had moved past the end, the gap is
    // zero-filled. For example, with size 4 and position 10, a 2-byte write resizes to 12 and
    // leaves bytes 4 to 9 as zero.
    if (end > Size())
        FData.resize(static_cast<size_t>(end));
    std::memcpy(FData.data() + FPosition, buffer, static_cast<size_t>(count));
    FPosition = end;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? FPosition : Size();
    int64_t pos = base + offset;
    // Only a negative target is refused. A position past the end is kept, and a later Write fills
    // the gap.
    if (pos < 0)
        throw EStreamError("Seek to a negative stream position");
    FPosition = pos;
    return FPosition;
}

void TMemoryStream::SetSize(int64_t newSize)
{
    if (newSize < 0)
        throw EStreamError("Negative stream size");
    FData.resize(static_cast<size_t>(newSize));
    // Shrinking below the position pulls the position back to the new end.
    FPosition = std::min(FPosition, newSize);
}

void TMemoryStream::Clear()
{
    FData.clear();
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream &source)
{
    source.SetPosition(0);
    int64_t size = source.Size();
    // Sized from source.Size(), which the source measures after being rewound, so the whole source
    // is read in one exact ReadBuffer.
    FData.resize(static_cast<size_t>(size));
    FPosition = 0;
    source.ReadBuffer(FData.data(), size);
}

void TMemoryStream::SaveToStream(TStream &dest)
{
    dest.WriteBuffer(FData.data(), Size());
}

void TMemoryStream::LoadFromFile(const AnsiString &path)
{
    TFileStream f(path, fmOpenRead);
    LoadFromStream(f);
}

void TMemoryStream::SaveToFile(const AnsiString &path)
{
    TFileStream f(path, fmCreate);
    try {
        SaveToStream(f);
    } catch (...) {
        // fmCreate has already truncated or created the file, so after a failed write only a
        // partial file could remain.
        if (FileExists(path))
            DeleteFile(path); // no cut-short file is left as if saved
        throw;
    }
}

//----- TFileStream

TFileStream::TFileStream(const AnsiString &fileName, TFileMode mode) : FFileName(fileName)
{
    // O_CLOEXEC keeps the descriptor from passing into programs started with exec.
    int flags = O_CLOEXEC;
    switch (mode) {
    case fmOpenRead:
        flags |= O_RDONLY;
        break;
    case fmOpenWrite:
        flags |= O_WRONLY;
        break;
    case fmOpenReadWrite:
        flags |= O_RDWR;
        break;
    case fmCreate:
        // fmCreate opens the file for reading as well as writing, and truncates an existing file
        // to zero length.
        flags |= O_RDWR | O_CREAT | O_TRUNC;
        break;
    }
    // The permission bits 0666 are reduced by the process umask.
    FHandle = ::open(fileName.c_str(), flags, 0666);
    if (FHandle < 0) {
        AnsiString reason = std::strerror(errno);
        if (mode == fmCreate)
            throw EFCreateError("Cannot create file \"" + fileName + "\". " + reason);
        throw EFOpenError("Cannot open file \"" + fileName + "\". " + reason);
    }
    struct stat st;
    // A folder can be opened read-only on POSIX, so the descriptor is checked after opening and
    // the folder is refused with its own message.
    if (::fstat(FHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(FHandle);
        FHandle = -1;
        throw EFOpenError("Cannot open file \"" + fileName + "\". It is a folder");
    }
}

std::unique_ptr<TFileStream> TFileStream::CreateUnnamed(const AnsiString &prefix,
                                                       const AnsiString &dir)
{
    const int handle = OpenUnnamedTempFile(prefix, dir);
    try {
        // The private constructor takes over the descriptor. If allocation throws first, the
        // descriptor is closed here so it does not leak.
        return std::unique_ptr<TFileStream>(new TFileStream(handle));
    } catch (...) {
        ::close(handle);
        throw;
    }
}

TFileStream::~TFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

int64_t TFileStream::Read(void *buffer, int64_t count)
{
    int64_t done = 0;
    auto *p = static_cast<uint8_t *>(buffer);
    // read may return fewer bytes than asked, so the loop continues until the count is met. It
    // retries after EINTR, and stops at end of file or on an error, returning what it has so far.
    while (done < count) {
        ssize_t n = ::read(FHandle, p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

int64_t TFileStream::Write(const void *buffer, int64_t count)
{
    int64_t done = 0;
    auto *p = static_cast<const uint8_t *>(buffer);
    while (done < count) {
        ssize_t n = ::write(FHandle, p + done, static_cast<size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so ENOSPC is recorded for it, giving the
            // message a reason.
            FWriteError = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
    }
    return done;
}

AnsiString TFileStream::WriteErrorMessage() const
{
    const AnsiString reason = FWriteError ? std::strerror(FWriteError) : "Stream write error";
    // Only an unnamed temporary file from CreateUnnamed has an empty name.
    if (FFileName.empty())
        return "Cannot write a temporary file. " + reason;
    return "Cannot write file \"" + FFileName + "\". " + reason;
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
    off_t r = ::lseek(FHandle, offset, whence);
    if (r < 0)
        throw EStreamError("Seek error in \"" + FFileName + "\". " + std::strerror(errno));
    return r;
}

void TFileStream::SetSize(int64_t newSize)
{
    if (newSize < 0 || ::ftruncate(FHandle, newSize) != 0)
        throw EStreamError("Cannot set the size of \"" + FFileName + "\"");
    // After shrinking, a position beyond the new end is pulled back to it.
    if (Position() > newSize)
        Seek(newSize, soBeginning);
}

void TFileStream::Flush()
{
    // fsync waits until the data reaches the disk, so errors the kernel held back surface here as
    // EWriteError.
    if (::fsync(FHandle) != 0)
        throw EWriteError("Cannot write \"" + FFileName + "\" to disk. " + std::strerror(errno));
}

} // namespace qel
