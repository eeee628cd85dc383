// The life of a CGI program of the service around its one answer.
//
// BeginCgiAnswer goes into the web application's OnAnswer: the answer begins, so the
// processor-time watchdog (RequestLimit.h) writes none of its own, and the server's SIGTERM,
// sent as soon as it has read a complete answer, no longer ends the program.
//
// EndCgiProcess flushes standard output and closes it, so that the server sees the answer
// complete and the browser is not kept waiting; then it waits for the folder cleaners the
// process started (ClearDir.h), up to a bound, so that their work is done in the process that
// started it; then it ends the process without running static destructors under a cleaner
// that may still be running.
#pragma once

#include <chrono>

namespace qel
{

// How long a program waits for its cleaners after its answer.
inline constexpr std::chrono::milliseconds CleanerBound{5000};

void BeginCgiAnswer();
[[noreturn]] void EndCgiProcess(std::chrono::milliseconds cleanerBound = CleanerBound);

} // namespace qel
