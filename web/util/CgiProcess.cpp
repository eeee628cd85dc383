#include "web/util/CgiProcess.h"

#include "web/util/ClearDir.h"
#include "web/util/RequestLimit.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace qel
{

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
    TClearDir::WaitForCleaners(cleanerBound);
    ::_exit(0);
}

} // namespace qel
