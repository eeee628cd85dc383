// The progress window of a running export: "page / total", a bar, and Cancel.
#include "export/dialogs/ExportDialogs.h"

#include "export/ExportMessages.h"
#include "platform/rtl/StringTable.h"

#include <algorithm>
#include <cstdio>

namespace qel
{

namespace
{
// Points at the progress dialog of the running export, or is null. TProgressWindow::Start sets it
// and the destructor clears it.
TZqQelExportProgressDlg *GCurrent = nullptr;
}

// Lets other code reach the shown progress dialog; returns null when no export window is up.
TZqQelExportProgressDlg *CurrentExportProgress()
{
    return GCurrent;
}

// Builds a fixed-size window without border icons: a bold right-aligned page label, a lowered
// panel whose inner panel is widened as the bar's fill, and a Cancel button.
TZqQelExportProgressDlg::TZqQelExportProgressDlg(TZqQelExportFilter &filter) : FFilter(filter)
{
    SetCaption(LoadStrUtf8(65044));
    SetBorderIcons(false);
    SetPosition(poScreenCenter);
    SetClientSize(300, 110);
    lblCurrentPage = Create<TLabel>(this);
    lblCurrentPage->SetAutoSize(false);
    lblCurrentPage->SetAlignment(taRightJustify);
    TControlFont bold = lblCurrentPage->Font();
    bold.Bold = true;
    lblCurrentPage->SetFont(bold);
    lblCurrentPage->SetBounds(10, 10, 280, 20);
    ProgressBar = Create<TPanel>(this);
    ProgressBar->SetBounds(10, 36, 280, 18);
    ProgressBar->SetBevelOuter(bvLowered);
    ProgressFill = Create<TPanel>(ProgressBar);
    ProgressFill->SetBounds(0, 0, 0, 18);
    ProgressFill->SetColor(TColor(0xC08000));
    btnCancel = Create<TButton>(this);
    btnCancel->SetCaption(LoadStrUtf8(65168));
    btnCancel->SetBounds(108, 70, 84, 28);
    btnCancel->Cancel = true;
    // Cancelling does not close the window; it asks the filter to cancel the document.
    btnCancel->OnClick = [this](TObject *) { FFilter.CancelDoc(); };
    // The total starts at 100 until SetTotal supplies the real page count.
    FTotal = 100;
    Refresh();
}

void TZqQelExportProgressDlg::SetCurrentPage(int page)
{
    FCurrent = page;
    Refresh();
}

void TZqQelExportProgressDlg::SetTotal(int total)
{
    FTotal = total;
    Refresh();
}

void TZqQelExportProgressDlg::Refresh()
{
    char text[64];
    // The page text comes from a string-table format, filled with the current page and the total.
    std::snprintf(text, sizeof text, LoadStrUtf8(sZqProgressPages).c_str(), FCurrent, FTotal);
    lblCurrentPage->SetCaption(text);
    // Computed in 64 bits so width times page cannot overflow. A bar 280 wide at page 3 of 12
    // fills 280 * 3 / 12 = 70. A total of zero or less gives an empty bar, and the clamp stops a
    // page past the total from overrunning the bar.
    const int w = FTotal > 0 ? int(int64_t(ProgressBar->Width()) * FCurrent / FTotal) : 0;
    ProgressFill->SetWidth(std::clamp(w, 0, ProgressBar->Width()));
}

//----- the window as the export host asks for it

class TProgressWindow : public TZqProgressWindow
{
public:
    ~TProgressWindow() override
    {
        // Clears the global only if it still points at this window's dialog.
        if (GCurrent == FDialog.get())
            GCurrent = nullptr;
    }
    // Replaces any earlier dialog, shows the new one and only then publishes it through GCurrent.
    void Start(TZqQelExportFilter &filter, int total) override
    {
        FDialog = std::make_unique<TZqQelExportProgressDlg>(filter);
        FDialog->SetTotal(total);
        FDialog->SetCurrentPage(0);
        FDialog->Show();
        GCurrent = FDialog.get();
    }
    void Update(int current, int total) override
    {
        // Updates that arrive before Start are ignored.
        if (!FDialog)
            return;
        FDialog->SetTotal(total);
        FDialog->SetCurrentPage(current);
    }

private:
    std::unique_ptr<TZqQelExportProgressDlg> FDialog;
};

std::unique_ptr<TZqProgressWindow> MakeProgressWindow()
{
    return std::make_unique<TProgressWindow>();
}

} // namespace qel
