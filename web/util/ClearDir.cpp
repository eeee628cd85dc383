#include "web/util/ClearDir.h"

#include "platform/rtl/Files.h"

#include <algorithm>
#include <condition_variable>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace qel
{

namespace
{

// The cleaners running in this process. Never freed: a program may end with _exit while one
// still runs.
struct TRunning {
    std::mutex Lock;
    std::condition_variable Ended;
    int Count = 0;
};

TRunning &Running()
{
    static TRunning *running = new TRunning;
    return *running;
}

} // namespace

TClearDir::TClearDir(const AnsiString &folder, std::vector<AnsiString> keep) : FKeep(std::move(keep))
{
    if (!folder.empty() && DirectoryExists(folder))
        FDir = IncludeTrailingPathDelimiter(folder);
}

int TClearDir::Execute(TDateTime now, std::chrono::steady_clock::time_point until) const
{
    if (FDir.empty())
        return 0;
    int dirfd = ::open(FDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirfd < 0)
        return 0;
    int deleted = 0;
    // Entries are deleted while the listing goes on; an entry already listed may go, and
    // whether one deleted by another cleaner still shows does not matter: it is skipped.
    if (DIR *dir = ::fdopendir(::dup(dirfd))) {
        while (dirent *entry = ::readdir(dir)) {
            if (std::chrono::steady_clock::now() >= until)
                break;
            const char *name = entry->d_name;
            if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)
                continue;
            if (std::find(FKeep.begin(), FKeep.end(), ByteView(name)) != FKeep.end())
                continue;
            struct stat st{};
            if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
                continue;
            TDateTime modified =
                25569.0 + (double(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9) / 86400.0;
            if (now - modified > MaxAge && ::unlinkat(dirfd, name, 0) == 0)
                ++deleted;
        }
        ::closedir(dir);
    }
    ::close(dirfd);
    return deleted;
}

void TClearDir::Start(const AnsiString &folder, std::vector<AnsiString> keep)
{
    TRunning &running = Running();
    {
        std::lock_guard lock(running.Lock);
        ++running.Count;
    }
    try {
        std::thread([cleaner = TClearDir(folder, std::move(keep)), &running] {
            cleaner.Execute();
            std::lock_guard lock(running.Lock);
            --running.Count;
            running.Ended.notify_all();
        }).detach();
    } catch (...) {
        // No thread: the next request cleans.
        std::lock_guard lock(running.Lock);
        --running.Count;
    }
}

bool TClearDir::WaitForCleaners(std::chrono::milliseconds bound)
{
    TRunning &running = Running();
    std::unique_lock lock(running.Lock);
    return running.Ended.wait_for(lock, bound, [&] { return running.Count == 0; });
}

} // namespace qel
