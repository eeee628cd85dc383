// TClearDir: clears a working folder of files older than ten minutes, on a background thread.
//
// Only regular files directly in the folder are deleted: subfolders, symbolic links and other
// kinds of entries stay, and nothing is followed or recursed into. Ages compare modification
// times with the current time in UTC. Names listed in `keep` (the request's own files) are
// never deleted. Every failure is silent.
//
// Execute deletes each old file as soon as it is listed, so a cleaning cut short (the process
// ends before it is through a folder of 100,000 files) has still made progress, and the next
// request's cleaning goes on from there.
//
// Start returns at once; the thread owns its copy of the settings. A program whose answer is out
// cleans on its own thread instead, with Execute and a deadline (web/util/CgiProcess.h does): a
// thread would cost the request more than the cleaning of a usual folder.
#pragma once

#include "platform/rtl/AnsiString.h"
#include "web/util/JqlUtil.h"

#include <chrono>
#include <functional>
#include <vector>

namespace qel
{

class TClearDir
{
public:
    // Ten minutes, in days.
    static constexpr TDateTime MaxAge = 1.0 / 144.0;

    explicit TClearDir(const AnsiString &folder, std::vector<AnsiString> keep = {});

    // The folder with a trailing "/", or empty when it is not an existing folder.
    const AnsiString &Dir() const { return FDir; }

    // One cleaning with now as the current time; answers the number of files deleted. A
    // cleaning still going at `until` stops there (what it deleted stays deleted).
    int Execute(TDateTime now = NowUTC(), std::chrono::steady_clock::time_point until =
                                              std::chrono::steady_clock::time_point::max()) const;

    // Starts a thread running Execute.
    static void Start(const AnsiString &folder, std::vector<AnsiString> keep = {});

    // Waits until every cleaner Start began in this process has ended, at most `bound`;
    // answers whether they all have.
    static bool WaitForCleaners(std::chrono::milliseconds bound);

private:
    AnsiString FDir;
    std::vector<AnsiString> FKeep;
};

// Starts a cleaner on a folder, keeping the named files: TClearDir::Start in the programs, a
// stand-in in tests.
using TCleanerStarter = std::function<void(const AnsiString &folder, std::vector<AnsiString> keep)>;

} // namespace qel
