/*
 * Keeps the process-wide hooks in one record that is created on first use. Each setter replaces
 * one hook, and each caller falls back to the headless behaviour when its hook is empty: no pump,
 * no progress window, mrOk from dialogs, errors to standard error, no opener. ShellOpenFile also
 * checks the allow flag before it starts anything.
 */
#include "export/ExportHost.h"

#include "platform/rtl/CodePage.h"

#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char **environ;

namespace qel
{

namespace
{

struct THostServices {
    std::function<void()> Pump;
    TZqProgressFactory Progress;
    TZqSetupDialogHook SetupDialog;
    std::function<void(const AnsiString &)> ErrorHandler;
    bool ShellOpen = false;
};

// A function-local static is built on the first call, so a hook set during another unit's start-up
// still finds the record in place.
THostServices &Services()
{
    static THostServices services;
    return services;
}

} // namespace

void ProcessExportMessages()
{
    if (Services().Pump)
        Services().Pump();
}

void SetExportMessagePump(std::function<void()> pump)
{
    Services().Pump = std::move(pump);
}

void SetProgressWindowFactory(TZqProgressFactory factory)
{
    Services().Progress = std::move(factory);
}

std::unique_ptr<TZqProgressWindow> CreateProgressWindow()
{
    return Services().Progress ? Services().Progress() : nullptr;
}

void SetSetupDialogHook(TZqSetupDialogHook hook)
{
    Services().SetupDialog = std::move(hook);
}

int RunSetupDialog(TZqQelExportFilter &filter)
{
    // With no hook the dialog counts as confirmed, so the export goes on with the filter's current
    // options.
    return Services().SetupDialog ? Services().SetupDialog(filter) : mrOk;
}

void ShowExportError(const AnsiString &message)
{
    if (Services().ErrorHandler) {
        Services().ErrorHandler(message);
        return;
    }
    // The message is converted from the ANSI code page to UTF-8 and flushed at once, because
    // standard error is the only place it appears.
    std::string text = AnsiToUtf8(message);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

void SetExportErrorHandler(std::function<void(const AnsiString &message)> handler)
{
    Services().ErrorHandler = std::move(handler);
}

bool ShellOpenAllowed()
{
    return Services().ShellOpen;
}

void SetShellOpenAllowed(bool allowed)
{
    Services().ShellOpen = allowed;
}

bool ShellOpenFile(const AnsiString &fileName)
{
    // An empty name returns false before any process is started.
    if (!ShellOpenAllowed() || fileName.empty())
        return false;
    std::string opener = "xdg-open";
    std::string file = fileName;
    // The strings are copied into local buffers because posix_spawnp takes non-const char
    // pointers. The vector ends with nullptr as argv must.
    std::vector<char *> argv{opener.data(), file.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp searches PATH for the opener, and a non-zero result means no process exists to
    // reap.
    if (::posix_spawnp(&pid, opener.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // Reap the opener when it ends, without making the export wait for it.
    std::thread([pid] {
        int status = 0;
        ::waitpid(pid, &status, 0);
    }).detach();
    return true;
}

} // namespace qel
