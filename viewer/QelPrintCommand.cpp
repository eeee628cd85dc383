/*
 * Prints a preview's document: Run shows the print dialog and prints the chosen range only on OK,
 * RunQuick prints every page, and both go through Print, which shows the progress dialog and
 * passes each printed page to it. Locals end in reverse order, so the progress dialog closes
 * before the busy state ends.
 */
#include "viewer/QelPrintCommand.h"

#include "platform/forms/Form.h"
#include "report/format/QelPrinterSetup.h"
#include "viewer/QelDialogs.h"
#include "viewer/QelPreview.h"

namespace qel
{

namespace
{

// The form's busy-printing state for the length of a print run.
class TBusyPrinting
{
public:
    explicit TBusyPrinting(const std::function<void(bool)> &busy) : FBusy(busy)
    {
        if (FBusy)
            FBusy(true);
    }
    ~TBusyPrinting()
    {
        if (FBusy)
            FBusy(false);
    }
    TBusyPrinting(const TBusyPrinting &) = delete;
    TBusyPrinting &operator=(const TBusyPrinting &) = delete;

private:
    const std::function<void(bool)> &FBusy;
};

} // namespace

void TQelPrintCommand::Run()
{
    TFormPin pin(Form);
    TQelPrinterSetup copy;
    // A copy taken before the dialog, so the chosen setup is used only when the dialog changed it.
    copy.Assign(Preview.PrinterSetup());
    TQelPrintDestination dialog;
    dialog.Viewer = Viewer;
    dialog.Preview = &Preview;
    dialog.Setup = &Preview.PrinterSetup();
    Preview.PrinterSetup().ApplyToPrinter();
    if (dialog.ShowModal() != mrOk)
        return;
    Print(dialog.FromPage, dialog.ToPage, !Preview.PrinterSetup().IsEqual(copy));
}

void TQelPrintCommand::RunQuick()
{
    TFormPin pin(Form);
    Print(0, 0, false);
}

void TQelPrintCommand::Print(int first, int last, bool useChosenSetup)
{
    TBusyPrinting busy(Busy);
    TQelPreviewStatus status(&Form);
    status.Preview = &Preview;
    status.Show();
    Preview.UseChosenSetup = useChosenSetup;
    Preview.OnPrintPage = [&status](TQelPrinter &printer) { status.UpdatePage(printer); };
    // The preview clears OnPrintPage when the run ends, before status and its captured reference
    // are destroyed.
    Preview.Print(first, last);
}

} // namespace qel
