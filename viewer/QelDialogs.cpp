/*
 * Builds three viewer windows in code: a print dialog, a status window shown while printing, and a
 * page-number dialog. The print dialog turns the copies, collate and page range entries into
 * printer setup values and into FromPage and ToPage, where 0 and 0 mean all pages. It relies on
 * the Setup, Preview and Viewer that its user sets, and tests Setup and Preview for null before
 * using them. PrintClick closes it with mrOk only after every number has been read. The status
 * window's Abort button and close box set the stop flags of the preview's printer. Each
 * constructor places its controls and wires their events to member functions.
 */
#include "viewer/QelDialogs.h"

#include "platform/forms/Dialogs.h"
#include "platform/forms/NumberEntry.h"
#include "platform/forms/PrinterSetupForm.h"
#include "platform/printing/Printer.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringTable.h"
#include "report/format/QelPrinterSetup.h"
#include "report/format/QelUtil.h"
#include "viewer/QelPreview.h"

#include <algorithm>

namespace qel
{

//----- TQelPrintDestination

TQelPrintDestination::TQelPrintDestination(TComponent *owner) : TForm(owner)
{
    // The captions set here are replaced from the string table each time the form shows.
    SetCaption("Print Preview");
    SetClientSize(323, 176);
    SetPosition(poScreenCenter);
    SetStayOnTop(true);
    lbCopies = Create<TLabel>(this);
    lbCopies->SetCaption("Copies");
    lbCopies->SetBounds(12, 14, 60, 18);
    Copies = Create<TEdit>(this);
    Copies->SetBounds(76, 10, 60, 22);
    CollatedCopies = Create<TCheckBox>(this);
    CollatedCopies->SetCaption("Collate");
    CollatedCopies->SetBounds(150, 10, 120, 22);
    rangegroup = Create<TGroupBox>(this);
    rangegroup->SetCaption("Range");
    rangegroup->SetBounds(8, 38, 200, 130);
    rangeAll = Create<TRadioButton>(rangegroup);
    rangeAll->SetCaption("All");
    rangeAll->SetBounds(10, 20, 180, 20);
    rangeCurrent = Create<TRadioButton>(rangegroup);
    rangeCurrent->SetCaption("Current Page");
    rangeCurrent->SetBounds(10, 44, 180, 20);
    rangePages = Create<TRadioButton>(rangegroup);
    rangePages->SetCaption("Pages");
    rangePages->SetBounds(10, 68, 180, 20);
    lbFrom = Create<TLabel>(rangegroup);
    lbFrom->SetCaption("From");
    lbFrom->SetBounds(10, 98, 30, 18);
    StartRange = Create<TEdit>(rangegroup);
    StartRange->SetBounds(44, 94, 50, 22);
    lbTo = Create<TLabel>(rangegroup);
    lbTo->SetCaption("To");
    lbTo->SetBounds(100, 98, 30, 18);
    EndRange = Create<TEdit>(rangegroup);
    EndRange->SetBounds(134, 94, 50, 22);
    // The From and To entries stay disabled, and All stays checked, until Pages is chosen.
    StartRange->SetEnabled(false);
    EndRange->SetEnabled(false);
    rangeAll->SetChecked(true);
    btnPrint = Create<TButton>(this);
    btnPrint->SetCaption("&Print");
    btnPrint->SetBounds(216, 44, 100, 26);
    // Print has no modal result of its own and closes the dialog only through PrintClick.
    btnPrint->SetDefault(true);
    btnCancel = Create<TButton>(this);
    btnCancel->SetCaption("&Cancel");
    btnCancel->SetBounds(216, 76, 100, 26);
    // Cancel closes with mrCancel without running any handler, so FromPage and ToPage keep the 0
    // that FormShow set.
    btnCancel->Cancel = true;
    btnCancel->ModalResult = mrCancel;
    printersetup = Create<TButton>(this);
    printersetup->SetCaption("Printer &Setup");
    printersetup->SetBounds(216, 138, 100, 26);

    // All three radio buttons share RangeClick, which tells them apart by the sender.
    rangeAll->OnClick = [this](TObject *s) { RangeClick(s); };
    rangeCurrent->OnClick = [this](TObject *s) { RangeClick(s); };
    rangePages->OnClick = [this](TObject *s) { RangeClick(s); };
    printersetup->OnClick = [this](TObject *) { PrinterSetupClick(); };
    btnPrint->OnClick = [this](TObject *) { PrintClick(); };
    OnShow = [this](TObject *) { FormShow(); };
}

void TQelPrintDestination::FormShow()
{
    rangeAll->SetCaption(LoadStrUtf8(56426));
    rangePages->SetCaption(LoadStrUtf8(56427));
    rangeCurrent->SetCaption(LoadStrUtf8(56440));
    lbFrom->SetCaption(LoadStrUtf8(56428));
    lbTo->SetCaption(LoadStrUtf8(56429));
    btnPrint->SetCaption(LoadStrUtf8(56430));
    btnCancel->SetCaption(LoadStrUtf8(56431));
    printersetup->SetCaption(LoadStrUtf8(56432));
    lbCopies->SetCaption(LoadStrUtf8(56433));
    CollatedCopies->SetCaption(LoadStrUtf8(56420));
    SetCaption(LoadStrUtf8(56421));
    rangegroup->SetCaption(LoadStrUtf8(56422));
    // Each showing starts with empty range entries, with copies and collate taken from Setup when
    // it is present, and with FromPage and ToPage at 0.
    StartRange->SetText("");
    EndRange->SetText("");
    if (Setup) {
        Copies->SetText(std::to_string(Setup->Copies()));
        CollatedCopies->SetChecked(Setup->Collate() != 0);
    }
    FromPage = 0;
    ToPage = 0;
}

void TQelPrintDestination::RangeClick(TObject *sender)
{
    // Choosing Pages offers the whole document, for example 1 and 12 for a 12-page preview, or
    // empty entries when there is no preview; any other choice clears and disables the entries.
    if (sender == rangePages) {
        StartRange->SetText(Preview ? "1" : "");
        EndRange->SetText(Preview ? std::to_string(Preview->PageCount()) : "");
        StartRange->SetEnabled(true);
        EndRange->SetEnabled(true);
    } else {
        StartRange->SetText("");
        EndRange->SetText("");
        StartRange->SetEnabled(false);
        EndRange->SetEnabled(false);
    }
}

void TQelPrintDestination::PrinterSetupClick()
{
    // Off the topmost band while the setup dialog shows, so that it can come above.
    int copies = 1;
    if (PrinterSetupAbove({Viewer, this}, copies))
        Copies->SetText(std::to_string(copies)); // the copies chosen there are the print's
}

void TQelPrintDestination::PrintClick()
{
    // Every number is read before anything changes: one that is not a number is said above
    // this dialog, which stays open as it was.
    int32_t copies = 0, from = 0, to = 0;
    if (!ReadNumberEntry(*Copies, {Viewer, this}, copies))
        return;
    if (rangePages->Checked()) {
        // An empty From or To entry reads as 0 instead of being refused.
        for (TEdit *e : {StartRange, EndRange})
            if (TrimRight(e->Text()).empty())
                e->SetText("0");
        if (!ReadNumberEntry(*StartRange, {Viewer, this}, from) ||
            !ReadNumberEntry(*EndRange, {Viewer, this}, to))
            return;
    }
    if (Setup) {
        // Setup changes only after all numbers have been read. It first takes in the printer's
        // current state, so that applying it back keeps what the setup dialog chose. Copies are
        // then clamped to 1..9999, so 0 becomes 1 and 20000 becomes 9999.
        Setup->ReadFromPrinter(); // what the printer setup dialog chose arrives
        Setup->SetCollate(CollatedCopies->Checked() ? 1 : 0);
        Setup->SetCopies(std::clamp(copies, 1, 9999));
        Setup->ApplyToPrinter();
    }
    // All gives 0 to 0; Current Page gives the preview's page as both ends, or 0 without a
    // preview; Pages takes the numbers as they were typed.
    if (rangeAll->Checked())
        FromPage = ToPage = 0;
    else if (rangeCurrent->Checked())
        FromPage = ToPage = Preview ? Preview->CurrentPage : 0;
    else {
        FromPage = from;
        ToPage = to;
    }
    // Setting the modal result ends the modal loop with mrOk.
    SetModalResult(mrOk);
}

//----- TQelPreviewStatus

TQelPreviewStatus::TQelPreviewStatus(TComponent *owner) : TForm(owner)
{
    SetCaption("Printing");
    SetClientSize(309, 130);
    SetPosition(poScreenCenter);
    Label1 = Create<TLabel>(this);
    // Both fonts start from the form's own font, and the page number panel takes the bold one with
    // a larger height.
    TControlFont big = Font();
    big.Height = -20;
    Label1->SetFont(big);
    Label1->SetCaption("Printing, Please Wait.");
    Label1->SetBounds(16, 12, 280, 28);
    lbPage = Create<TLabel>(this);
    TControlFont bold = Font();
    bold.Bold = true;
    lbPage->SetFont(bold);
    lbPage->SetAutoSize(false);
    lbPage->SetAlignment(taRightJustify);
    lbPage->SetCaption("Page:");
    lbPage->SetBounds(40, 52, 90, 22);
    pagenumber = Create<TPanel>(this);
    TControlFont number = bold;
    number.Height = -17;
    pagenumber->SetFont(number);
    pagenumber->SetBevelOuter(bvLowered);
    pagenumber->SetCaption("1");
    pagenumber->SetBounds(140, 50, 80, 26);
    AbortButton = Create<TButton>(this);
    AbortButton->SetCaption("Abort");
    AbortButton->SetDefault(true);
    AbortButton->SetBounds(116, 92, 80, 28);
    AbortButton->OnClick = [this](TObject *) { AbortClick(); };
    // The close box asks as Abort does; the window stays while the print run goes on.
    OnCloseQuery = [this](TObject *, bool &canClose) {
        AbortClick();
        canClose = false;
    };

    // Unlike in the print dialog, the captions come from the string table once, in the
    // constructor.
    Label1->SetCaption(LoadStrUtf8(56441));
    AbortButton->SetCaption(LoadStrUtf8(56444));
    lbPage->SetCaption(LoadStrUtf8(56443));
    SetCaption(LoadStrUtf8(56445));
}

void TQelPreviewStatus::UpdatePage(TQelPrinter &printer)
{
    // Repaint draws the new number at once rather than at the next paint.
    pagenumber->SetCaption(std::to_string(printer.CurrentPage));
    pagenumber->Repaint();
}

void TQelPreviewStatus::AbortClick()
{
    // Without a preview the question is still asked but changes nothing. Yes sets both Stopped and
    // Aborted, No sets only Stopped, and any other answer leaves the flags as they were.
    TQelPrinter *printer = Preview ? Preview->Printer() : nullptr;
    switch (ConfirmCancelReport()) {
    case caYes:
        if (printer)
            printer->Stopped = printer->Aborted = true;
        break;
    case caNo:
        if (printer)
            printer->Stopped = true;
        break;
    default:
        break;
    }
}

//----- TQelGotoPage

TQelGotoPage::TQelGotoPage(TComponent *owner) : TForm(owner)
{
    SetCaption("Page Movement");
    SetClientSize(244, 111);
    SetPosition(poScreenCenter);
    SetBorderIcons(false);
    Label1 = Create<TLabel>(this);
    Label1->SetCaption("Goto Page: ");
    Label1->SetBounds(16, 20, 90, 20);
    PageNum = Create<TEdit>(this);
    PageNum->SetDigitsMask(6);
    PageNum->SetBounds(110, 16, 110, 24);
    Button1 = Create<TButton>(this);
    Button1->SetCaption("&Go");
    Button1->SetDefault(true);
    // Go and Cancel close only through their modal results; no handler here checks the entry.
    Button1->ModalResult = mrOk;
    Button1->SetBounds(30, 64, 80, 28);
    Button2 = Create<TButton>(this);
    Button2->SetCaption("&Cancel");
    Button2->Cancel = true;
    Button2->ModalResult = mrCancel;
    Button2->SetBounds(130, 64, 80, 28);
    // Focus goes to the page number each time the dialog shows.
    OnShow = [this](TObject *) { PageNum->SetFocus(); };
}

} // namespace qel
