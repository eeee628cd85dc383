/*
 * Deletes from one folder the regular files whose modification time is more than MaxAge before a
 * given time, except names listed to keep. The constructor fixes the folder once. Execute cleans
 * it on the calling thread. Start runs a copy of a cleaner on a detached thread.
 */
#include "web/convert/ClearDir.h"

#include "platform/rtl/Files.h"

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qel
{

TClearDir::TClearDir(const AnsiString &folder, std::vector<AnsiString> keep) : FKeep(std::move(keep))
{
    // FDir stays empty for an empty name or a folder that does not exist, and Execute then answers
    // 0 without touching anything.
    if (!folder.empty() && DirectoryExists(folder))
        FDir = IncludeTrailingPathDelimiter(folder);
}

int TClearDir::Execute(TDateTime now) const
{
    if (FDir.empty())
        return 0;
    // Every later step works relative to this descriptor, so the folder is resolved once; if it
    // cannot be opened the answer is 0.
    int dirfd = ::open(FDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0)
        return 0;
    std::vector<AnsiString> names;
    // fdopendir takes over a duplicate, so closedir leaves dirfd open for fstatat and unlinkat;
    // all names are read before the first deletion.
    if (DIR *dir = ::fdopendir(::dup(dirfd))) {
        while (dirent *entry = ::readdir(dir)) {
            AnsiString name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(std::move(name));
        }
        ::closedir(dir);
    }
    int deleted = 0;
    for (const AnsiString &name : names) {
        if (std::find(FKeep.begin(), FKeep.end(), name) != FKeep.end())
            continue;
        struct stat st{};
        // AT_SYMLINK_NOFOLLOW judges a link by itself, so links fail S_ISREG and are kept.
        if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        // Seconds plus nanoseconds become days, the unit of now and MaxAge.
        TDateTime modified = 25569.0 + (double(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9) / 86400.0;
        if (now - modified > MaxAge && ::unlinkat(dirfd, name.c_str(), 0) == 0)
            ++deleted;
    }
    ::close(dirfd);
    return deleted;
}

void TClearDir::Start(const AnsiString &folder, std::vector<AnsiString> keep)
{
    try {
        std::thread([cleaner = TClearDir(folder, std::move(keep))] { cleaner.Execute(); }).detach();
    } catch (...) {
        // No thread: the next request cleans.
    }
}

} // namespace qel
