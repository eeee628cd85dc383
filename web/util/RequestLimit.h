// The processor-time bound of one CGI request, whatever its input.
//
// ArmCpuLimit starts the watch: from then on the process (all its threads together) may use
// `seconds` of processor time. Past it, a watchdog thread stops the request: it asks
// makeAnswer for the answer to send (a whole CGI answer: headers, a blank line, the body),
// parks the main thread where it is, deletes the partial output named by SetPartialOutput,
// writes the answer and ends the process. When the program's own answer has already begun
// (ClaimAnswer), the watchdog writes nothing and deletes nothing: it lets that answer finish
// (AnswerDone, bounded) and ends the process. A hard limit (RLIMIT_CPU) a few seconds further
// ends the process with SIGKILL should the watchdog not get to run.
//
// Call order: ArmCpuLimit once, on the main thread, before any other thread is started (the
// limit's signal is blocked in every thread but the watchdog's, and threads inherit that).
// Without ArmCpuLimit every other call does nothing, so in-process tests are not bounded.
#pragma once

#include "platform/rtl/AnsiString.h"

#include <functional>

namespace qel
{

// The bound unless the environment variable QEL_CPU_LIMIT_SECONDS (a decimal number of
// seconds, greater than 0) names another.
inline constexpr double DefaultCpuLimitSeconds = 60.0;
double CpuLimitSeconds();

void ArmCpuLimit(double seconds, std::function<AnsiString()> makeAnswer);

// The text the programs' answers give for a request stopped at the bound.
AnsiString OverLimitMessage(double seconds);

// The output being written: every regular file of folder whose name begins with stem. An
// empty stem names nothing.
void SetPartialOutput(const AnsiString &folder, const AnsiString &stem);

// The program's answer begins: from now on the watchdog writes none of its own. When the
// watchdog has already taken over, the calling thread waits here for the process to end.
void ClaimAnswer();
// The program's answer is written whole.
void AnswerDone();

} // namespace qel
