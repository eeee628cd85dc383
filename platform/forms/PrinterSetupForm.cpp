/*
 * Builds the printer setup dialog, fills it from the printer, and turns the user's answer into a
 * list of changes. The constructor records the printer index and device mode at opening, then
 * creates the controls. FillPrinter fills the paper and source lists from the current printer's
 * capabilities, with code vectors kept parallel to the list items. It runs again whenever the
 * printer list changes. Choice compares the controls against the recorded settings so that only
 * differences are reported. PrinterSetupAbove runs the dialog service with the given forms moved
 * off the topmost band.
 */
#include "platform/forms/PrinterSetupForm.h"

#include "platform/forms/TopmostAside.h"
#include "platform/printing/JobOptions.h"
#include "platform/printing/Printer.h"
#include "platform/rtl/CodePage.h"

#include <cstdlib>

namespace qel
{

namespace
{

// Parses leading digits as strtol does: "12x" gives 12, and "" or "abc" gives fallback, because
// end is left at the start.
int Number(const std::string &text, int fallback)
{
    char *end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    return end && end != text.c_str() ? static_cast<int>(v) : fallback;
}

} // namespace

TPrinterSetupForm::TPrinterSetupForm(TPrinter &printer)
    : FPrinter(printer), FInitialPrinter(printer.PrinterIndex()), FInitial(printer.DeviceMode())
{
    SetCaption("Print Setup");
    SetClientSize(360, 250);
    SetPosition(poScreenCenter);
    // The label sits 3 pixels lower than its control at y so its text lines up with the control's.
    auto label = [this](const char *text, int y) {
        auto *l = Create<TLabel>(this);
        l->SetCaption(text);
        l->SetBounds(12, y + 3, 90, 20);
    };
    label("Printer", 12);
    PrinterName = Create<TComboBox>(this);
    PrinterName->SetBounds(104, 12, 244, 24);
    std::vector<std::string> names;
    for (const AnsiString &n : printer.Printers())
        names.push_back(AnsiToUtf8(n));
    PrinterName->SetItems(names);
    // The index can be -1 when no printer is chosen; FillPrinter then leaves the lists empty.
    PrinterName->SetItemIndex(FInitialPrinter);
    // The printer object switches at once so the lists show the new printer's papers and bins;
    // Choice still detects the switch by comparing with FInitialPrinter.
    PrinterName->OnChange = [this](TObject *) {
        FPrinter.SetPrinterIndex(PrinterName->ItemIndex());
        FillPrinter();
    };
    label("Paper", 44);
    PaperSize = Create<TComboBox>(this);
    PaperSize->SetBounds(104, 44, 244, 24);
    label("Source", 76);
    Source = Create<TComboBox>(this);
    Source->SetBounds(104, 76, 244, 24);
    label("Duplex", 108);
    DuplexMode = Create<TComboBox>(this);
    DuplexMode->SetBounds(104, 108, 244, 24);
    // Item index i stands for dmDuplex value i + 1, both when filling and in Choice.
    DuplexMode->SetItems({"None", "Long edge", "Short edge"});
    Portrait = Create<TRadioButton>(this);
    Portrait->SetCaption("Portrait");
    Portrait->SetBounds(12, 140, 100, 22);
    Landscape = Create<TRadioButton>(this);
    Landscape->SetCaption("Landscape");
    Landscape->SetBounds(120, 140, 110, 22);
    label("Copies", 170);
    CopiesEdit = Create<TEdit>(this);
    CopiesEdit->SetBounds(104, 170, 60, 24);
    CopiesEdit->SetDigitsMask(4);
    label("Scale %", 200);
    ScaleEdit = Create<TEdit>(this);
    ScaleEdit->SetBounds(104, 200, 60, 24);
    ScaleEdit->SetDigitsMask(3);
    OkButton = Create<TButton>(this);
    OkButton->SetCaption("OK");
    OkButton->SetBounds(188, 214, 76, 26);
    OkButton->ModalResult = mrOk;
    // Enter presses this button through TForm::PressDefault; Escape presses Cancel through
    // PressCancel.
    OkButton->SetDefault(true);
    CancelButton = Create<TButton>(this);
    CancelButton->SetCaption("Cancel");
    CancelButton->SetBounds(272, 214, 76, 26);
    CancelButton->ModalResult = mrCancel;
    CancelButton->Cancel = true;
    // This comes last because it fills controls created above.
    FillPrinter();
}

void TPrinterSetupForm::FillPrinter()
{
    if (FPrinter.PrinterIndex() < 0)
        return;
    const TPrinterCapabilities &caps = FPrinter.Capabilities();
    const TDeviceMode &mode = FPrinter.DeviceMode();
    std::vector<std::string> items;
    FPaperCodes.clear();
    // The paper the job would print on: the one the form name names, else the code's.
    const TPrinterPaper *selected = SelectedPaper(mode, caps);
    // If there is neither a matching form nor DM_PAPERSIZE, -1 matches no paper code, and the list
    // shows no selection.
    const int shown = selected ? selected->Code : mode.Has(DM_PAPERSIZE) ? mode.dmPaperSize : -1;
    // This stays -1 when the shown code is not among the printer's papers, so Choice then writes
    // any paper the user picks.
    FShownPaper = -1;
    int paper = -1;
    for (const TPrinterPaper &p : caps.Papers) {
        if (p.Code == shown) {
            paper = static_cast<int>(items.size());
            FShownPaper = shown;
        }
        items.push_back(AnsiToUtf8(p.Name));
        FPaperCodes.push_back(p.Code);
    }
    PaperSize->SetItems(items);
    PaperSize->SetItemIndex(paper);
    items.clear();
    FBinCodes.clear();
    int bin = -1;
    for (const TPrinterBin &b : caps.Bins) {
        // If the default source is not among the bins, bin stays -1 and no source is selected.
        if (b.Code == mode.dmDefaultSource)
            bin = static_cast<int>(items.size());
        items.push_back(AnsiToUtf8(b.Name));
        FBinCodes.push_back(b.Code);
    }
    Source->SetItems(items);
    Source->SetItemIndex(bin);
    // dmDuplex 1, 2 and 3 select "None", "Long edge" and "Short edge"; without DM_DUPLEX the list
    // shows "None".
    DuplexMode->SetItemIndex(mode.Has(DM_DUPLEX) ? mode.dmDuplex - 1 : 0);
    DuplexMode->SetEnabled(caps.Duplex);
    Portrait->SetChecked(!mode.IsLandscape());
    Landscape->SetChecked(mode.IsLandscape());
    CopiesEdit->SetText(std::to_string(mode.Has(DM_COPIES) ? mode.dmCopies : 1));
    ScaleEdit->SetText(std::to_string(mode.Has(DM_SCALE) ? mode.dmScale : 100));
}

TPrinterSetupChoice TPrinterSetupForm::Choice() const
{
    TPrinterSetupChoice choice;
    const bool otherPrinter = PrinterName->ItemIndex() != FInitialPrinter;
    if (otherPrinter)
        choice.PrinterIndex = PrinterName->ItemIndex();
    // Against the settings the dialog started from: what differs is what the user chose.
    const TDeviceMode &was = otherPrinter ? TDeviceMode{} : FInitial;
    TDeviceMode &c = choice.Changes;
    auto set = [&](uint32_t field, int32_t value) {
        // A field is written if the printer changed, the field was absent at opening, or its value
        // differs; a portrait page left portrait is not written.
        if (otherPrinter || !was.Has(field) || was.Field(field) != value)
            c.SetField(field, value);
    };
    const int paper = PaperSize->ItemIndex();
    // An empty selection (-1) or an index past the codes leaves the paper unchanged.
    if (paper >= 0 && paper < static_cast<int>(FPaperCodes.size())) {
        const int16_t code = FPaperCodes[static_cast<size_t>(paper)];
        if (code != FShownPaper)
            c.SetField(DM_PAPERSIZE, code); // also where the code stood but a form named another
        else
            set(DM_PAPERSIZE, code);
    }
    const int bin = Source->ItemIndex();
    if (bin >= 0 && bin < static_cast<int>(FBinCodes.size()))
        set(DM_DEFAULTSOURCE, FBinCodes[static_cast<size_t>(bin)]);
    // A printer without duplex keeps its duplex setting, since the list is disabled.
    if (DuplexMode->Enabled() && DuplexMode->ItemIndex() >= 0)
        set(DM_DUPLEX, DuplexMode->ItemIndex() + 1);
    set(DM_ORIENTATION, Landscape->Checked() ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
    set(DM_COPIES, ClampCopies(Number(CopiesEdit->Text(), 1)));
    const int scale = Number(ScaleEdit->Text(), 100);
    // Values outside 1..400, such as "0" or "999", leave the scale unchanged.
    if (scale >= 1 && scale <= 400)
        set(DM_SCALE, scale);
    return choice;
}

bool PrinterSetupAbove(std::initializer_list<TForm *> forms, int &chosenCopies)
{
    // The aside stays in force until the function returns, covering the whole dialog.
    TTopmostAside aside(forms);
    TPrinter &printer = Printer();
    // False means the dialog's choice was not applied, and chosenCopies is left untouched.
    if (!Dialogs().PrinterSetup(printer))
        return false;
    const TDeviceMode &mode = printer.DeviceMode();
    // Copies are read back from the printer after the choice was applied; without DM_COPIES the
    // count is 1.
    chosenCopies = mode.Has(DM_COPIES) ? mode.dmCopies : 1;
    return true;
}

} // namespace qel
