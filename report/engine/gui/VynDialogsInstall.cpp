/*
 * Connects the engine's dialog hooks to the GUI: message boxes are converted to UTF-8 for the
 * platform dialog service, the destination prompt runs TVynReportDestination modally on the page
 * setup, and status display goes to ShowPrintStatus.
 */
#include "report/engine/gui/VynDialogsInstall.h"

#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "report/engine/VynDialogHooks.h"
#include "report/engine/gui/VynDest.h"
#include "report/engine/gui/VynStat.h"
#include "platform/rtl/CodePage.h"
#include "report/format/QelUtil.h"

namespace qel
{

void InstallVynDialogs()
{
    Application().Initialize();
    SetQelMessageBoxHook([](const AnsiString &text, const AnsiString &caption, int type) {
        return Dialogs().MessageBox(AnsiToUtf8(text), AnsiToUtf8(caption), type);
    });
    TVynDialogs dialogs;
    dialogs.Destination = [](TVynPageSetup &setup) {
        TVynReportDestination dialog;
        dialog.PageSetup = &setup;
        // Only mrOk lets the run go ahead; the dialog lives only for this call.
        return dialog.ShowModal() == mrOk;
    };
    dialogs.ShowStatus = [](TVynStatusSource &source) { ShowPrintStatus(source); };
    SetVynDialogs(std::move(dialogs));
}

void RemoveVynDialogs()
{
    // An empty set replaces the installed hooks.
    SetVynDialogs({});
}

} // namespace qel
