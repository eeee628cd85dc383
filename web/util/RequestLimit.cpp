#include "web/util/RequestLimit.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// AddressSanitizer reserves terabytes of address space for its shadow memory: no address-space
// bound in such a build.
#if defined(__SANITIZE_ADDRESS__)
#define QEL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef QEL_ADDRESS_SANITIZER
#define QEL_ADDRESS_SANITIZER 0
#endif

namespace qel
{

namespace
{

// Who writes the answer: nobody yet, the program, or the watchdog.
enum : int { ownNobody, ownProgram, ownWatchdog };

std::atomic<bool> Armed{false};
std::atomic<int> Owner{ownNobody};
std::atomic<bool> Done{false};
double OutputLimit = 0; // MiB; 0 while no output bound is armed
pthread_t MainThread;
sem_t Parked;
std::function<AnsiString()> *MakeAnswer = nullptr; // never freed: the process ends with _exit
const AnsiString *MemoryAnswer = nullptr;          // never freed either

// The partial output, kept in fixed buffers: the watchdog reads them while the main thread is
// parked, possibly in the middle of anything, so it must not allocate.
std::atomic<bool> OutputSet{false};
char OutputFolder[PATH_MAX];
char OutputStem[NAME_MAX + 1];

void Park(int)
{
    ::sem_post(&Parked);
    for (;;)
        ::pause();
}

bool StartsWith(const char *name, const char *stem)
{
    return std::strncmp(name, stem, std::strlen(stem)) == 0;
}

// Deletes every regular file of OutputFolder whose name begins with OutputStem. Only system
// calls: the main thread may be parked holding the allocator's lock.
void RemovePartialOutput()
{
    if (!OutputSet || OutputStem[0] == 0)
        return;
    int fd = ::open(OutputFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    alignas(dirent64) char buffer[16384];
    for (int pass = 0; pass < 4; ++pass) { // again from the start after deleting while listing
        bool deleted = false;
        ::lseek(fd, 0, SEEK_SET);
        for (;;) {
            ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t at = 0; at < n;) {
                auto *entry = reinterpret_cast<dirent64 *>(buffer + at);
                at += entry->d_reclen;
                if (!StartsWith(entry->d_name, OutputStem))
                    continue;
                struct stat st{};
                if (entry->d_type != DT_REG &&
                    (entry->d_type != DT_UNKNOWN ||
                     ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                     !S_ISREG(st.st_mode)))
                    continue;
                deleted = ::unlinkat(fd, entry->d_name, 0) == 0 || deleted;
            }
        }
        if (!deleted)
            break;
    }
    ::close(fd);
}

// The bytes of every regular file of OutputFolder whose name begins with OutputStem.
uint64_t PartialOutputSize()
{
    int fd = ::open(OutputFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    uint64_t total = 0;
    if (DIR *dir = ::fdopendir(fd)) {
        while (dirent *entry = ::readdir(dir)) {
            struct stat st{};
            if (StartsWith(entry->d_name, OutputStem) &&
                ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
                total += uint64_t(st.st_size);
        }
        ::closedir(dir); // closes fd too
    } else {
        ::close(fd);
    }
    return total;
}

void WriteAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

// The signals the watchdog takes: the processor-time bound and the requests to stop.
sigset_t WatchedSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : {SIGXCPU, SIGTERM, SIGHUP, SIGINT})
        sigaddset(&set, signal);
    return set;
}

void Watch()
{
    const sigset_t set = WatchedSignals();
    int signal = 0;
    for (;;) {
        if (::sigwait(&set, &signal) != 0)
            continue;
        if (Owner.load() != ownProgram || signal == SIGXCPU)
            break;
        // Told to stop once the answer has begun: the answer is out, its output stays.
    }
    int expected = ownNobody;
    if (!Owner.compare_exchange_strong(expected, ownWatchdog)) {
        // The program's answer is being written: let it finish, then end.
        for (int i = 0; i < 200 && !Done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::_exit(0);
    }
    AnsiString answer;
    if (signal == SIGXCPU) {
        try {
            answer = (*MakeAnswer)();
        } catch (...) {
            answer = "Status: 500 Internal Server Error\r\nContent-Type: text/plain\r\n\r\n"
                     "The request used more processor time than it may.\n";
        }
    }
    if (::pthread_kill(MainThread, SIGRTMIN) == 0) {
        timespec deadline{};
        ::clock_gettime(CLOCK_REALTIME, &deadline);
        deadline.tv_sec += 2;
        while (::sem_timedwait(&Parked, &deadline) != 0 && errno == EINTR) {
        }
    }
    RemovePartialOutput();
    // Empty when stopped from outside: nobody waits for an answer then.
    WriteAll(STDOUT_FILENO, answer.data(), answer.size());
    ::_exit(signal == SIGXCPU ? 2 : 128 + signal);
}

// A decimal number greater than 0 from the environment, else fallback.
double Setting(const char *name, double fallback)
{
    if (const char *text = std::getenv(name)) {
        char *end = nullptr;
        double value = std::strtod(text, &end);
        if (end != text && *end == 0 && value > 0 && value < 1e9)
            return value;
    }
    return fallback;
}

// Lowers a resource limit to value (never above its hard limit).
void SetLimit(int resource, double value)
{
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0)
        return;
    rlim_t wanted = value >= 1.8e19 ? RLIM_INFINITY : rlim_t(value);
    if (limit.rlim_max != RLIM_INFINITY && (wanted == RLIM_INFINITY || wanted > limit.rlim_max))
        wanted = limit.rlim_max;
    limit.rlim_cur = wanted;
    ::setrlimit(resource, &limit);
}

void SetHardLimit(double seconds)
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    double used = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    rlimit limit{};
    if (::getrlimit(RLIMIT_CPU, &limit) != 0)
        return;
    rlim_t soft = rlim_t(std::ceil(used + seconds)) + 2, hard = soft + 3;
    if (limit.rlim_max != RLIM_INFINITY) {
        soft = std::min(soft, limit.rlim_max);
        hard = std::min(hard, limit.rlim_max);
    }
    limit.rlim_cur = soft;
    limit.rlim_max = hard;
    ::setrlimit(RLIMIT_CPU, &limit);
}

} // namespace

double CpuLimitSeconds()
{
    return Setting("QEL_CPU_LIMIT_SECONDS", DefaultCpuLimitSeconds);
}

double MemoryLimitMB()
{
    return Setting("QEL_MEMORY_LIMIT_MB", DefaultMemoryLimitMB);
}

double OutputLimitMB()
{
    return Setting("QEL_OUTPUT_LIMIT_MB", DefaultOutputLimitMB);
}

AnsiString MemoryLimitMessage(double megabytes)
{
    char text[160];
    std::snprintf(text, sizeof text,
                  "The request needed more than %g MB of memory and was stopped.", megabytes);
    return text;
}

AnsiString OutputLimitMessage(double megabytes)
{
    char text[160];
    std::snprintf(text, sizeof text, "The request wrote more than %g MB and was stopped.",
                  megabytes);
    return text;
}

void ArmResourceLimits(double memoryMegabytes, double outputMegabytes,
                       std::function<AnsiString()> makeMemoryAnswer)
{
    if (makeMemoryAnswer && !MemoryAnswer)
        MemoryAnswer = new AnsiString(makeMemoryAnswer());
#if !QEL_ADDRESS_SANITIZER
    if (memoryMegabytes > 0)
        SetLimit(RLIMIT_AS, memoryMegabytes * 1048576.0);
#else
    (void)memoryMegabytes;
#endif
    if (outputMegabytes > 0) {
        OutputLimit = outputMegabytes;
        ::signal(SIGXFSZ, SIG_IGN); // a write past the file size bound fails instead
        SetLimit(RLIMIT_FSIZE, outputMegabytes * 1048576.0);
    }
}

void EndPastMemoryBound()
{
    int expected = ownNobody;
    if (Owner.compare_exchange_strong(expected, ownProgram)) {
        RemovePartialOutput();
        if (MemoryAnswer)
            WriteAll(STDOUT_FILENO, MemoryAnswer->data(), MemoryAnswer->size());
    } else if (expected == ownWatchdog) {
        for (;;) // the watchdog answers and ends the process
            ::pause();
    }
    // Else the program's answer had begun: what of it is out stays as it is.
    ::_exit(0);
}

bool MemoryBoundIsArmed()
{
    return !QEL_ADDRESS_SANITIZER;
}

AnsiString LimitedMessage(const AnsiString &message)
{
    if (OutputLimit > 0 && message.find(std::strerror(EFBIG)) != AnsiString::npos)
        return OutputLimitMessage(OutputLimit);
    return message;
}

void CheckOutputSize(std::chrono::milliseconds interval)
{
    if (!(OutputLimit > 0) || !OutputSet || OutputStem[0] == 0)
        return;
    static std::chrono::steady_clock::time_point last{};
    const auto now = std::chrono::steady_clock::now();
    if (last != std::chrono::steady_clock::time_point{} && now - last < interval)
        return;
    last = now;
    if (double(PartialOutputSize()) > OutputLimit * 1048576.0)
        throw ERequestLimit(OutputLimitMessage(OutputLimit));
}

AnsiString OverLimitMessage(double seconds)
{
    char text[160];
    std::snprintf(text, sizeof text,
                  "The request used more than %g seconds of processor time and was stopped.",
                  seconds);
    return text;
}

void ArmCpuLimit(double seconds, std::function<AnsiString()> makeAnswer)
{
    if (Armed || !(seconds > 0))
        return;
    MakeAnswer = new std::function<AnsiString()>(std::move(makeAnswer));
    MainThread = ::pthread_self();
    ::sem_init(&Parked, 0, 0);
    struct sigaction park{};
    park.sa_handler = Park;
    sigemptyset(&park.sa_mask);
    ::sigaction(SIGRTMIN, &park, nullptr);

    const sigset_t set = WatchedSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // A write to an answer whose reader has gone fails (EPIPE) instead of ending the process.
    ::signal(SIGPIPE, SIG_IGN);
    try {
        std::thread(Watch).detach();
    } catch (...) {
        SetHardLimit(seconds); // no watchdog: the hard limit alone bounds the request
        return;
    }
    Armed = true;

    timer_t timer{};
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGXCPU;
    if (::timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &timer) == 0) {
        itimerspec when{};
        when.it_value.tv_sec = time_t(seconds);
        when.it_value.tv_nsec = long((seconds - double(time_t(seconds))) * 1e9);
        if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0)
            when.it_value.tv_nsec = 1;
        ::timer_settime(timer, 0, &when, nullptr);
    }
    SetHardLimit(seconds);
}

void SetPartialOutput(const AnsiString &folder, const AnsiString &stem)
{
    OutputSet = false;
    if (folder.size() >= sizeof OutputFolder || stem.size() >= sizeof OutputStem ||
        stem.find('/') != AnsiString::npos)
        return;
    std::memcpy(OutputFolder, folder.c_str(), folder.size() + 1);
    std::memcpy(OutputStem, stem.c_str(), stem.size() + 1);
    OutputSet = true;
}

void ClaimAnswer()
{
    if (!Armed)
        return;
    int expected = ownNobody;
    if (Owner.compare_exchange_strong(expected, ownProgram) || expected == ownProgram)
        return;
    for (;;) // the watchdog answers and ends the process
        ::pause();
}

void AnswerDone()
{
    Done = true;
}

} // namespace qel
