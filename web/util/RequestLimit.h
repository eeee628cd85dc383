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
// The watchdog ends the request the same way, without an answer of its own, when the process is
// told to stop (SIGTERM, SIGHUP, SIGINT: the server does so when the client has gone) before the
// program's answer has begun; after that such signals are ignored, and the finished output stays.
//
// ArmResourceLimits adds a memory bound and an output bound: see there.
//
// Call order: ArmCpuLimit once, on the main thread, before any other thread is started (the
// signals it watches are blocked in every thread but the watchdog's, and threads inherit that);
// ArmResourceLimits after it. Without them every other call does nothing, so in-process tests
// are not bounded.
#pragma once

#include "platform/gdi/PixelBuffer.h"
#include "platform/rtl/AnsiString.h"
#include "platform/rtl/Exceptions.h"

#include <chrono>
#include <cstdint>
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

// The memory and output bounds in MiB unless QEL_MEMORY_LIMIT_MB or QEL_OUTPUT_LIMIT_MB (a
// decimal number greater than 0) names another. The defaults let the sample report through in
// every type with room to spare.
inline constexpr double DefaultMemoryLimitMB = 1024;
inline constexpr double DefaultOutputLimitMB = 512;
double MemoryLimitMB();
double OutputLimitMB();

// A request past its memory or output bound; the message says which bound.
class ERequestLimit : public Exception
{
public:
    using Exception::Exception;
};
AnsiString MemoryLimitMessage(double megabytes);
AnsiString OutputLimitMessage(double megabytes);

// Arms the memory and output bounds:
// - memory: the process's address space (RLIMIT_AS), except in a build with AddressSanitizer,
//   whose shadow memory needs terabytes of it. A failed allocation raises std::bad_alloc, which
//   the programs answer with MemoryLimitMessage: a handler with its own page, anything else
//   (start-up included) through EndPastMemoryBound. The programs that draw pictures also give
//   the picture readers PicturePixelBound (SetPicturePixelLimit), in every build.
// - output: every file the process writes (RLIMIT_FSIZE: a write past it fails with EFBIG, the
//   temporary files included), and all the files of the partial output together
//   (CheckOutputSize).
// makeMemoryAnswer makes the answer EndPastMemoryBound writes (a whole CGI answer, as
// ArmCpuLimit's), at once: past the bound there may be no room to make it.
void ArmResourceLimits(double memoryMegabytes, double outputMegabytes,
                       std::function<AnsiString()> makeMemoryAnswer = {});

// Ends a request whose std::bad_alloc reached no handler with an answer of its own (the
// programs' main, the web application's OnMemoryExhausted): unless the program's answer has
// begun, deletes the partial output and writes the answer made by ArmResourceLimits (none
// without it); then ends the process. Allocates nothing.
[[noreturn]] void EndPastMemoryBound();

// False in a build with AddressSanitizer, where ArmResourceLimits sets no memory bound.
bool MemoryBoundIsArmed();

// The most pixels a picture may have under a memory bound: an eighth of it at 4 bytes a pixel.
// A picture whose header claims more is refused before anything is allocated for it. At the
// default memory bound this is the library's own picture bound, which every other program
// (the viewer, the replay programs, any caller of the writers) keeps.
constexpr uint64_t PicturePixelBound(double memoryMegabytes)
{
    return uint64_t(memoryMegabytes * 1048576.0 / 8 / 4);
}
static_assert(PicturePixelBound(DefaultMemoryLimitMB) == kDefaultPicturePixelLimit);

// The message of a failure to show the client: OutputLimitMessage when a write failed at the
// armed output bound (the system's reason for EFBIG in the message), else message unchanged.
AnsiString LimitedMessage(const AnsiString &message);

// Raises ERequestLimit (OutputLimitMessage) when the partial output (SetPartialOutput: all its
// files together) has passed the armed output bound. Called as each page ends; the folder is
// listed when `interval` has passed since the last listing, so a folder of many files costs
// little. Nothing without ArmResourceLimits.
void CheckOutputSize(std::chrono::milliseconds interval = std::chrono::milliseconds(100));

// The output being written: every regular file of folder whose name begins with stem. An
// empty stem names nothing.
void SetPartialOutput(const AnsiString &folder, const AnsiString &stem);

// The program's answer begins: from now on the watchdog writes none of its own. When the
// watchdog has already taken over, the calling thread waits here for the process to end.
void ClaimAnswer();
// The program's answer is written whole.
void AnswerDone();

} // namespace qel
