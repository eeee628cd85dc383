// What the export framework asks of the program it runs in: pumping pending messages between
// pages, a progress window, the writers' option dialogs, a place to show error messages, and
// opening a generated file with the desktop's opener.
//
// Every service is a process-wide hook that a program with a user installs at start-up (its
// forms module); without one the framework runs headless: no messages to pump, no progress
// window, every option dialog answers OK, error messages go to standard error and nothing
// waits for a person, and files are never opened. Hooks are set and used on the main thread.
#pragma once

#include "platform/classes/ModalResult.h"
#include "platform/rtl/AnsiString.h"

#include <functional>
#include <memory>

namespace qel
{

class TZqQelExportFilter;

//----- messages
// Processes pending window messages once (the progress window's Cancel button runs here).
void ProcessExportMessages();
void SetExportMessagePump(std::function<void()> pump);

//----- progress window (one per process while an export runs)
class TZqProgressWindow
{
public:
    virtual ~TZqProgressWindow() = default;
    // Shown modeless for the filter with the number of pages to export; current page 0.
    virtual void Start(TZqQelExportFilter &filter, int total) = 0;
    virtual void Update(int current, int total) = 0; // "%d / %d" and the bar
};
using TZqProgressFactory = std::function<std::unique_ptr<TZqProgressWindow>()>;
void SetProgressWindowFactory(TZqProgressFactory factory);
std::unique_ptr<TZqProgressWindow> CreateProgressWindow(); // null without a factory

//----- option dialogs
// Shows the writer's option dialog and answers its modal result; mrOk without a hook.
using TZqSetupDialogHook = std::function<int(TZqQelExportFilter &filter)>;
void SetSetupDialogHook(TZqSetupDialogHook hook);
int RunSetupDialog(TZqQelExportFilter &filter);

//----- error messages
// Shows an error message with an OK button. Without a handler the text goes to standard error
// (as UTF-8) and the call returns at once.
void ShowExportError(const AnsiString &message);
void SetExportErrorHandler(std::function<void(const AnsiString &message)> handler);

//----- opening files
// Whether the desktop's opener may be started: off unless a program with a user turns it on
// (never in tests or the web programs).
bool ShellOpenAllowed();
void SetShellOpenAllowed(bool allowed);
// Starts "xdg-open <file>" with an argument vector (no shell) and does not wait for it. False
// when opening is not allowed or the opener could not be started.
bool ShellOpenFile(const AnsiString &fileName);

} // namespace qel
