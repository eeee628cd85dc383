/*
 * Wraps POSIX file calls: temporary files, existence checks, deleting and renaming, building
 * directory trees, sizes and splitting paths on '/'. The path helpers work on text alone, while
 * ForceDirectories combines them with stat and mkdir, recursing up to the first existing folder.
 * Failures give false, -1 or an empty text, except temporary file creation, which raises
 * EFCreateError with the system's error text. SyncSavedFiles keeps one process-wide flag, read and
 * written without locking.
 */
#include "platform/rtl/Files.h"

#include "platform/rtl/Exceptions.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel
{

AnsiString TempFolder()
{
    // An empty TMPDIR counts as unset.
    const char *dir = std::getenv("TMPDIR");
    return dir && *dir ? AnsiString(dir) : AnsiString("/tmp");
}

AnsiString CreateTempFile(const AnsiString &prefix, const AnsiString &dir)
{
    AnsiString path =
        IncludeTrailingPathDelimiter(dir.empty() ? TempFolder() : dir) + prefix + "XXXXXX";
    // mkstemp rewrites the six X's in place and creates the file with mode 0600; only the
    // descriptor is closed, so the file stays under the returned path for the caller to delete.
    int fd = ::mkstemp(path.data());
    if (fd < 0)
        throw EFCreateError("Cannot create file \"" + path + "\". " + std::strerror(errno));
    ::close(fd);
    return path;
}

int OpenUnnamedTempFile(const AnsiString &prefix, const AnsiString &dir)
{
    const AnsiString folder = dir.empty() ? TempFolder() : dir;
    // O_TMPFILE makes a file with no name, which disappears when the returned descriptor, owned by
    // the caller, is closed.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    int error = errno;
    // These errors mean the kernel or file system lacks O_TMPFILE; the fallback names a file and
    // unlinks it at once for the same effect. Other errors, such as a missing folder, are raised
    // directly.
    if (error == EOPNOTSUPP || error == EISDIR || error == EINVAL) {
        AnsiString path = IncludeTrailingPathDelimiter(folder) + prefix + "XXXXXX";
        fd = ::mkostemp(path.data(), O_CLOEXEC);
        error = errno;
        if (fd >= 0) {
            ::unlink(path.c_str());
            return fd;
        }
    }
    throw EFCreateError("Cannot create a temporary file in \"" + folder + "\". " +
                        std::strerror(error));
}

bool FileExists(const AnsiString &path)
{
    struct stat st;
    // stat follows symbolic links; a directory or device counts as no file.
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const AnsiString &path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool DeleteFile(const AnsiString &path)
{
    return ::unlink(path.c_str()) == 0;
}

bool RenameFile(const AnsiString &from, const AnsiString &to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}

namespace
{
// Starts true; relaxed order suffices because only the flag itself is shared.
std::atomic<bool> GSyncSavedFiles{true};
} // namespace

void SetSyncSavedFiles(bool sync)
{
    GSyncSavedFiles.store(sync, std::memory_order_relaxed);
}

bool SyncSavedFiles()
{
    return GSyncSavedFiles.load(std::memory_order_relaxed);
}

bool ForceDirectories(const AnsiString &path)
{
    if (path.empty())
        return false;
    AnsiString p = path;
    // Trailing slashes are trimmed, but a lone "/" is kept.
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    if (DirectoryExists(p))
        return true;
    // ExtractFilePath keeps the slash, so "/a/b/c" gives "/a/b/", which the recursive call trims;
    // parents are made before children.
    AnsiString parent = ExtractFilePath(p);
    if (!parent.empty() && parent != p + "/" && parent != "/")
        if (!ForceDirectories(parent))
            return false;
    // A failed mkdir still succeeds when the folder now exists, as when another process made it
    // meanwhile. The umask reduces mode 0777.
    return ::mkdir(p.c_str(), 0777) == 0 || DirectoryExists(p);
}

int64_t FileSize(const AnsiString &path)
{
    struct stat st;
    // -1 marks a missing or unreadable path, so 0 always means a real empty file.
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    return st.st_size;
}

AnsiString ExtractFilePath(const AnsiString &path)
{
    size_t slash = path.rfind('/');
    return slash == AnsiString::npos ? AnsiString() : path.substr(0, slash + 1);
}

AnsiString ExtractFileName(const AnsiString &path)
{
    size_t slash = path.rfind('/');
    return slash == AnsiString::npos ? path : path.substr(slash + 1);
}

AnsiString ExtractFileExt(const AnsiString &path)
{
    AnsiString name = ExtractFileName(path);
    // Only the last path part is searched, so a dot in a folder name is ignored; "a.tar.gz" gives
    // ".gz", dot included.
    size_t dot = name.rfind('.');
    return dot == AnsiString::npos ? AnsiString() : name.substr(dot);
}

AnsiString LowerFileExt(const AnsiString &path)
{
    AnsiString ext = ExtractFileExt(path);
    for (char &c : ext)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

AnsiString ChangeFileExt(const AnsiString &path, const AnsiString &ext)
{
    AnsiString name = ExtractFileName(path);
    size_t dot = name.rfind('.');
    // The new extension replaces the old or is appended: "/x/a.txt" and "/x/a" with ".csv" both
    // give "/x/a.csv".
    AnsiString base = path.substr(0, path.size() - name.size()) +
                      (dot == AnsiString::npos ? name : name.substr(0, dot));
    return base + ext;
}

AnsiString IncludeTrailingPathDelimiter(const AnsiString &path)
{
    if (!path.empty() && path.back() == '/')
        return path;
    return path + "/";
}

AnsiString ProgramFileName()
{
    char buf[4096];
    // readlink adds no terminating zero, so the returned length sets the text size.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return AnsiString();
    return AnsiString(buf, static_cast<size_t>(n));
}

AnsiString ProgramFolder()
{
    // Keeps the trailing slash, ready for a file name to be appended.
    return ExtractFilePath(ProgramFileName());
}

} // namespace qel
