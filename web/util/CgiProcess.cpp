#include "web/util/CgiProcess.h"

#include "web/util/ClearDir.h"
#include "web/util/RequestLimit.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <new>
#include <unistd.h>
#include <utility>

namespace qel
{

namespace
{

struct TCleaning {
    AnsiString Folder;
    std::vector<AnsiString> Keep;
};

std::vector<TCleaning> &Cleanings()
{
    static auto *cleanings = new std::vector<TCleaning>; // never freed: the process ends with _exit
    return *cleanings;
}

} // namespace

void CleanAfterAnswer(const AnsiString &folder, std::vector<AnsiString> keep)
{
    Cleanings().push_back({folder, std::move(keep)});
}

bool AnswerOtherMethod(const char *method)
{
    for (const char *allowed : {"GET", "HEAD", "POST"})
        if (method && std::strcmp(method, allowed) == 0)
            return false;
    BeginCgiAnswer();
    std::cout << "Status: 405 Method Not Allowed\r\n"
                 "Allow: GET, HEAD, POST\r\n"
                 "Content-Type: text/plain\r\n"
                 "\r\n"
                 "The method is not allowed: use GET, HEAD or POST.\n";
    return true;
}

void BeginCgiAnswer()
{
    ClaimAnswer();
    // The server ends a program that goes on after its answer with SIGTERM; the cleaners'
    // bound is what ends this one.
    ::signal(SIGTERM, SIG_IGN);
}

void EndCgiProcess(std::chrono::milliseconds cleanerBound)
{
    std::cout.flush();
    std::fflush(nullptr);
    AnswerDone();
    // Standard output becomes /dev/null: the server's end of the pipe sees the answer's end
    // now, and a late write of anyone goes nowhere.
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::close(null);
    } else {
        ::close(STDOUT_FILENO);
    }
    const auto until = std::chrono::steady_clock::now() + cleanerBound;
    for (auto &cleaning : Cleanings())
        TClearDir(cleaning.Folder, std::move(cleaning.Keep)).Execute(NowUTC(), until);
    ::_exit(0);
}

void ServeWithinMemoryBound(void (*serve)())
{
    try {
        serve();
    } catch (const std::bad_alloc &) {
        EndPastMemoryBound();
    }
}

} // namespace qel
