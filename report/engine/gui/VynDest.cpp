/*
 * Builds the report destination dialog in code and moves values between its controls and a
 * TVynPageSetup. The constructor lays out the controls with English captions and wires the clicks;
 * FormShow swaps in string-table texts and loads the page setup into the controls; the range
 * buttons enable or clear the edits; btnPrintClick reads the edits back and closes with mrOk only
 * when every number reads. With no PageSetup, showing loads nothing and Print just closes with
 * mrOk.
 */
#include "report/engine/gui/VynDest.h"

#include "platform/forms/Dialogs.h"
#include "platform/forms/NumberEntry.h"
#include "platform/forms/PrinterSetupForm.h"
#include "platform/printing/Printer.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/StringTable.h"
#include "report/engine/VynPageSetup.h"

#include <algorithm>

namespace qel
{

namespace
{

// True for an empty string or one of only spaces, so that a blank range edit can be turned into
// "0" before it is read as a number.
bool Blank(const std::string &s)
{
    return s.find_first_not_of(' ') == std::string::npos;
}

// The printer keeps copies in 16 bits; the viewer's print dialog takes the same bounds.
constexpr int CopiesLimit = 9999;

} // namespace

// Captions set here show only until FormShow replaces them from the string table; positions and
// sizes are fixed pixel values.
TVynReportDestination::TVynReportDestination(TComponent *owner) : TForm(owner)
{
    SetCaption("Report Destination");
    SetClientSize(366, 212);
    SetPosition(poScreenCenter);
    SetStayOnTop(true);
    TControlFont font = Font();
    font.Height = -12;
    SetFont(font);

    destgroup = Create<TGroupBox>(this);
    destgroup->SetCaption("Destination");
    destgroup->SetBounds(8, 8, 120, 72);
    goPrinter = Create<TRadioButton>(destgroup);
    goPrinter->SetCaption("P&rinter");
    goPrinter->SetBounds(10, 20, 100, 20);
    goScreen = Create<TRadioButton>(destgroup);
    goScreen->SetCaption("S&creen");
    goScreen->SetBounds(10, 44, 100, 20);
    // Screen is checked by default; FormShow rechecks from the page setup when there is one.
    goScreen->SetChecked(true);

    rangegroup = Create<TGroupBox>(this);
    rangegroup->SetCaption("Range");
    rangegroup->SetBounds(136, 8, 222, 104);
    rangeAll = Create<TRadioButton>(rangegroup);
    rangeAll->SetCaption("All");
    rangeAll->SetBounds(10, 20, 90, 20);
    rangeAll->SetChecked(true);
    rangePages = Create<TRadioButton>(rangegroup);
    rangePages->SetCaption("Pages");
    rangePages->SetBounds(10, 44, 90, 20);
    lbFrom = Create<TLabel>(rangegroup);
    lbFrom->SetCaption("From");
    lbFrom->SetBounds(10, 74, 30, 18);
    StartRange = Create<TEdit>(rangegroup);
    StartRange->SetBounds(44, 70, 60, 22);
    // The range edits start disabled to match All being checked; rangePagesClick enables them.
    StartRange->SetEnabled(false);
    lbTo = Create<TLabel>(rangegroup);
    lbTo->SetCaption("To");
    lbTo->SetBounds(114, 74, 30, 18);
    EndRange = Create<TEdit>(rangegroup);
    EndRange->SetBounds(148, 70, 60, 22);
    EndRange->SetEnabled(false);

    lbCopies = Create<TLabel>(this);
    lbCopies->SetCaption("Copies");
    lbCopies->SetBounds(16, 96, 50, 18);
    Copies = Create<TEdit>(this);
    Copies->SetBounds(68, 92, 60, 22);
    CollatedCopies = Create<TCheckBox>(this);
    CollatedCopies->SetCaption("Collate");
    CollatedCopies->SetBounds(16, 124, 112, 20);

    btnPrint = Create<TButton>(this);
    btnPrint->SetCaption("&Print");
    btnPrint->SetDefault(true);
    btnPrint->SetBounds(136, 172, 100, 28);
    btnCancel = Create<TButton>(this);
    btnCancel->SetCaption("&Cancel");
    btnCancel->Cancel = true;
    // Closing with mrCancel leaves the page setup untouched, since only btnPrintClick writes to
    // it.
    btnCancel->ModalResult = mrCancel;
    btnCancel->SetBounds(250, 172, 100, 28);
    printersetup = Create<TButton>(this);
    printersetup->SetCaption("Printer &Setup");
    printersetup->SetBounds(8, 172, 120, 28);

    rangeAll->OnClick = [this](TObject *) { rangeAllClick(); };
    rangePages->OnClick = [this](TObject *) { rangePagesClick(); };
    printersetup->OnClick = [this](TObject *) { printersetupClick(); };
    btnPrint->OnClick = [this](TObject *) { btnPrintClick(); };
    OnShow = [this](TObject *) { FormShow(); };
}

void TVynReportDestination::FormShow()
{
    goPrinter->SetCaption(LoadStrUtf8(56424));
    goScreen->SetCaption(LoadStrUtf8(56425));
    rangeAll->SetCaption(LoadStrUtf8(56426));
    rangePages->SetCaption(LoadStrUtf8(56427));
    lbFrom->SetCaption(LoadStrUtf8(56428));
    lbTo->SetCaption(LoadStrUtf8(56429));
    btnPrint->SetCaption(LoadStrUtf8(56430));
    btnCancel->SetCaption(LoadStrUtf8(56431));
    printersetup->SetCaption(LoadStrUtf8(56432));
    lbCopies->SetCaption(LoadStrUtf8(56433));
    CollatedCopies->SetCaption(LoadStrUtf8(56420));
    SetCaption(LoadStrUtf8(56421));
    destgroup->SetCaption(LoadStrUtf8(56423));
    rangegroup->SetCaption(LoadStrUtf8(56422));
    // Without a page setup the controls keep the constructor's defaults.
    if (!PageSetup)
        return;
    TVynPageSetup &setup = *PageSetup;

    const bool printer = setup.HasPrinter();
    goPrinter->SetEnabled(printer);
    printersetup->SetEnabled(printer);
    if (setup.Destination == destPrinter)
        goPrinter->SetChecked(true);
    else
        goScreen->SetChecked(true);

    // The button first (its click fills empty edits), then the edits show the stored range.
    if (setup.RangeStart > 0 || setup.RangeEnd > 0) {
        rangePages->SetChecked(true);
        rangePagesClick();
    } else {
        rangeAll->SetChecked(true);
        rangeAllClick();
    }
    // Only positive values are shown, so a stored range of 0 to 5 checks Pages, gets "1" and "0"
    // from rangePagesClick if the edits were empty, then ends with From empty and To "5"; on Print
    // the empty From reads as 0.
    StartRange->SetText(setup.RangeStart > 0 ? std::to_string(setup.RangeStart) : "");
    EndRange->SetText(setup.RangeEnd > 0 ? std::to_string(setup.RangeEnd) : "");

    Copies->SetText(std::to_string(setup.Copies()));
    CollatedCopies->SetChecked(setup.CollatedCopies);
    if (printer)
        setup.ApplyToPrinter(); // the printer setup dialog opens on the report's settings
}

void TVynReportDestination::rangeAllClick()
{
    // Clearing the text as well as disabling means a later switch to Pages refills the defaults
    // "1" and "0".
    for (TEdit *e : {StartRange, EndRange}) {
        e->SetText("");
        e->SetEnabled(false);
    }
}

void TVynReportDestination::rangePagesClick()
{
    StartRange->SetEnabled(true);
    EndRange->SetEnabled(true);
    // Only empty edits are filled, so numbers typed before toggling between All and Pages survive.
    if (StartRange->Text().empty())
        StartRange->SetText("1");
    if (EndRange->Text().empty())
        EndRange->SetText("0");
}

void TVynReportDestination::printersetupClick()
{
    // Off the topmost band while the printer setup dialog shows, so that it can come above.
    int copies = 1;
    // The Copies edit changes only when the call returns true.
    if (PrinterSetupAbove({this}, copies))
        Copies->SetText(std::to_string(copies)); // the copies chosen there are the run's
}

void TVynReportDestination::btnPrintClick()
{
    // With nothing to edit, Print still confirms the run.
    if (!PageSetup) {
        SetModalResult(mrOk);
        return;
    }
    TVynPageSetup &setup = *PageSetup;
    setup.Destination = goPrinter->Checked() ? destPrinter : destScreen;
    if (rangeAll->Checked()) {
        setup.RangeStart = 0;
        setup.RangeEnd = 0;
    } else {
        // A blank edit becomes "0", so that ReadNumberEntry reads 0 instead of rejecting it.
        for (TEdit *e : {StartRange, EndRange})
            if (Blank(e->Text()))
                e->SetText("0");
        // A number that is not is said above this dialog, which stays open.
        int32_t start = 0, end = 0;
        if (!ReadNumberEntry(*StartRange, {this}, start))
            return;
        // RangeStart is stored before To is read, so a rejected To leaves the new From already in
        // the page setup while the dialog stays open.
        setup.RangeStart = start;
        if (!ReadNumberEntry(*EndRange, {this}, end))
            return;
        setup.RangeEnd = end;
    }
    int32_t copies = 0;
    if (!ReadNumberEntry(*Copies, {this}, copies))
        return;
    const bool printer = setup.HasPrinter();
    // Reading the printer first and setting copies and collation after means the values in this
    // dialog win over the printer setup dialog's, and ApplyToPrinter then pushes them back; for
    // example 12000 copies is stored as 9999 and -3 as 0.
    if (printer)
        setup.ReadFromPrinter(); // what the printer setup dialog chose
    setup.SetCopies(std::clamp(copies, 0, CopiesLimit)); // 0: the printer's
    setup.CollatedCopies = CollatedCopies->Checked();
    if (printer)
        setup.ApplyToPrinter();
    SetModalResult(mrOk);
}

} // namespace qel
