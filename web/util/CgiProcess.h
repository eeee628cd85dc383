// The life of a CGI program of the service around its one answer.
//
// BeginCgiAnswer goes into the web application's OnAnswer: the answer begins, so the
// processor-time watchdog (RequestLimit.h) writes none of its own, and the server's SIGTERM,
// sent as soon as it has read a complete answer, no longer ends the program.
//
// EndCgiProcess flushes standard output and closes it, so that the server sees the answer
// complete and the browser is not kept waiting; then it runs the folder cleanings the request
// asked for (CleanAfterAnswer, ClearDir.h) on the calling thread, together up to a bound, so
// that none of their work counts against the request; then it ends the process without running
// static destructors.
//
// AnswerOtherMethod goes before the application runs: a request whose method is not GET, HEAD
// or POST gets "405 Method Not Allowed" with an Allow header, and nothing else is done.
//
// ServeWithinMemoryBound runs a program's whole request from its main: past the memory bound
// anywhere outside the handlers with an answer of their own (the classes registered at start-up,
// the application's reading and dispatch), the request ends with the bound's answer.
#pragma once

#include "platform/rtl/AnsiString.h"

#include <chrono>
#include <vector>

namespace qel
{

// How long a program goes on cleaning after its answer.
inline constexpr std::chrono::milliseconds CleanerBound{5000};

void BeginCgiAnswer();
// A TCleanerStarter (ClearDir.h) for the programs: the cleaning starts once the answer is out.
void CleanAfterAnswer(const AnsiString &folder, std::vector<AnsiString> keep);
// Answers a request of any method but GET, HEAD and POST with 405 and answers true; false
// (nothing written) for those three. method: the request's (REQUEST_METHOD).
bool AnswerOtherMethod(const char *method);
[[noreturn]] void EndCgiProcess(std::chrono::milliseconds cleanerBound = CleanerBound);
// Runs serve (the request, from arming the bounds to EndCgiProcess); a std::bad_alloc that
// leaves it ends the request through EndPastMemoryBound (RequestLimit.h).
void ServeWithinMemoryBound(void (*serve)());

} // namespace qel
