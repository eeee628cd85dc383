// TZqPdfSpool: bytes in memory up to a limit, the earlier ones in an unlinked temporary file.
#include "export/ExportPDFSpool.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace qel
{

namespace
{

// CopyTo reads the file part in chunks of this many bytes (1 MiB), so copying out costs one such
// buffer however large the file is.
constexpr size_t CopyChunk = size_t(1) << 20;

[[noreturn]] void Fail(const char *what, int error)
{
    throw EWriteError(AnsiString("The PDF export can't ") + what + " its temporary file. " +
                      std::strerror(error));
}

// Writes all of size bytes at offset, or raises.
void WriteAt(int fd, const char *p, size_t size, int64_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, p, size, off_t(offset));
        // pwrite may write fewer bytes than asked or be interrupted, so the loop retries EINTR and
        // advances past what was written until all size bytes are out.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            Fail("write", n < 0 ? errno : ENOSPC);
        p += n;
        size -= size_t(n);
        offset += n;
    }
}

} // namespace

// With a limit of 0, every non-empty append goes straight to the file.
TZqPdfSpool::TZqPdfSpool(size_t memoryLimit) : FMemoryLimit(memoryLimit) {}

TZqPdfSpool::~TZqPdfSpool()
{
    Release();
}

void TZqPdfSpool::OpenFile()
{
    const AnsiString folder = TempFolder();
    // Unnamed from the start where the file system allows; else made and unlinked at once.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // errno is saved at once, before the fallback's calls can change it; if CreateTempFile raises,
    // the first open's error is the one reported.
    int error = errno;
    if (fd < 0) {
        try {
            const AnsiString path = CreateTempFile("qelpdf", folder);
            fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
            error = errno;
            // The descriptor keeps the file alive after its name is deleted.
            DeleteFile(path);
        } catch (const EFCreateError &) {
        }
    }
    if (fd < 0)
        throw EWriteError("The PDF export can't make its temporary file in \"" + folder + "\". " +
                          std::strerror(error));
    FFile = fd;
    FFileSize = 0;
}

void TZqPdfSpool::Spill()
{
    // Memory's bytes come after the file's, so writing them at the file's end keeps the append
    // order.
    WriteToFile(FMemory.data(), FMemory.size());
    FMemory.clear();
}

void TZqPdfSpool::WriteToFile(const char *p, size_t left)
{
    if (left == 0)
        return;
    if (FFile < 0)
        OpenFile();
    WriteAt(FFile, p, left, FFileSize);
    // FFileSize grows only after WriteAt succeeds, so a failed write's partial bytes are written
    // over by the next write.
    FFileSize += int64_t(left);
}

void TZqPdfSpool::Append(const void *data, size_t size)
{
    // For example, with a limit of 16 and 10 bytes held, appending 8 spills the 10 to the file and
    // keeps the 8 in memory. Appending 20 instead spills, then sends the 20 to the file.
    if (FMemory.size() + size > FMemoryLimit) {
        Spill();
        if (size > FMemoryLimit) { // too large to hold at all: straight to the file
            WriteToFile(static_cast<const char *>(data), size);
            return;
        }
        FMemory.reserve(FMemoryLimit);
    }
    const char *p = static_cast<const char *>(data);
    FMemory.insert(FMemory.end(), p, p + size);
}

void TZqPdfSpool::Overwrite(int64_t offset, ByteView bytes)
{
    if (offset < 0 || offset + int64_t(bytes.size()) > Size())
        throw EWriteError("The PDF export overwrote bytes it had not written");
    const char *p = bytes.data();
    size_t left = bytes.size();
    // For example, with 100 bytes in the file and 50 in memory, overwriting 10 at offset 95 puts 5
    // bytes in the file at 95 and 5 in memory at 0.
    if (left > 0 && offset < FFileSize) { // the part in the file
        const size_t want = size_t(std::min<int64_t>(int64_t(left), FFileSize - offset));
        WriteAt(FFile, p, want, offset);
        p += want;
        left -= want;
        offset += int64_t(want);
    }
    if (left > 0)
        std::memcpy(FMemory.data() + (offset - FFileSize), p, left);
}

void TZqPdfSpool::CopyTo(TStream &output)
{
    if (FFileSize > 0) {
        std::vector<char> chunk(CopyChunk);
        int64_t at = 0;
        while (at < FFileSize) {
            const size_t want = size_t(std::min<int64_t>(int64_t(chunk.size()), FFileSize - at));
            const ssize_t n = ::pread(FFile, chunk.data(), want, off_t(at));
            if (n < 0 && errno == EINTR)
                continue;
            // A zero read means the file is shorter than FFileSize, which is reported as EIO.
            if (n <= 0)
                Fail("read", n < 0 ? errno : EIO);
            output.WriteBuffer(chunk.data(), n);
            at += n;
        }
    }
    if (!FMemory.empty())
        output.WriteBuffer(FMemory.data(), int64_t(FMemory.size()));
}

void TZqPdfSpool::Clear()
{
    FMemory.clear();
    // ftruncate empties the file but keeps its descriptor for the next page.
    if (FFile >= 0 && FFileSize > 0 && ::ftruncate(FFile, 0) != 0) {
        ::close(FFile); // a file that can't be emptied is dropped; the next spill makes another
        FFile = -1;
    }
    FFileSize = 0;
}

void TZqPdfSpool::Release()
{
    // Assigning an empty vector gives back the capacity, which clear keeps.
    FMemory = std::vector<char>();
    if (FFile >= 0)
        ::close(FFile);
    FFile = -1;
    FFileSize = 0;
}

} // namespace qel
