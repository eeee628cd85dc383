// TClearDir: clears a working folder of files older than ten minutes, on a background thread
// that nobody waits for.
//
// Only regular files directly in the folder are deleted: subfolders, symbolic links and other
// kinds of entries stay, and nothing is followed or recursed into. Ages compare modification
// times with the current time in UTC. Names listed in `keep` (the request's own files) are
// never deleted. Every failure is silent.
//
// Start returns at once; the thread owns its copy of the settings and ends by itself. A
// process may end with a cleaner still running (it ends with the process; the next request's
// cleaner goes on). Execute runs one cleaning on the calling thread.
#pragma once

#include "platform/rtl/AnsiString.h"
#include "web/util/JqlUtil.h"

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

    // One cleaning with now as the current time; answers the number of files deleted.
    int Execute(TDateTime now = NowUTC()) const;

    // Starts a detached thread running Execute.
    static void Start(const AnsiString &folder, std::vector<AnsiString> keep = {});

private:
    AnsiString FDir;
    std::vector<AnsiString> FKeep;
};

} // namespace qel
