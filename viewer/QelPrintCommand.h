// The print command the viewer window and the browser control share: the print dialog for a
// preview, then the chosen pages printed with the progress dialog; or every page at once.
//
// The form that runs the command (the window or the control) is pinned for the command's length,
// so that closing it meanwhile frees it only afterwards (TFormPin); its way of showing that it
// is busy printing is called with true before the print run and with false after it, also when
// printing fails. Printer errors propagate to the caller. Closing the form while it prints
// should cancel the run (TQelPreview::CancelPrint).
#pragma once

#include <functional>

namespace qel
{

class TForm;
class TQelPreview;

struct TQelPrintCommand {
    TForm &Form;               // runs the command; pinned, and the progress dialog's owner
    TQelPreview &Preview;      // the preview whose document prints
    TForm *Viewer = nullptr;   // the viewer window for the print dialog, none for the control
    std::function<void(bool printing)> Busy;

    // The print dialog; on OK the chosen range and copies print.
    void Run();
    // Every page with the preview's setup, without the dialog.
    void RunQuick();

private:
    void Print(int first, int last, bool useChosenSetup);
};

} // namespace qel
