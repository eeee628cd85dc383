/*
 * Shows a run's progress in a modeless window and turns Abort or a close attempt into the cancel
 * question. The constructor builds the panel, labels, page box, meter and button, wires the
 * handlers, and then installs UpdateStatus on the source. Each status refreshes the page number
 * and the meter from the source. vsFinished marks the window finished, removes the handler and
 * closes the window, which frees itself on close. The destructor removes the handler only if the
 * run has not finished, so the source is never left calling a freed window.
 */
#include "report/engine/gui/VynStat.h"

#include "platform/forms/Application.h"
#include "platform/rtl/StringTable.h"
#include "report/format/QelUtil.h"
#include "platform/forms/QelMeter.h"

#include <cmath>

namespace qel
{

TFormPrintStatus::TFormPrintStatus(TVynStatusSource &source, TComponent *owner)
    : TForm(owner), FSource(source)
{
    SetCaption("Print Status");
    SetClientSize(302, 131);
    SetPosition(poScreenCenter);
    Panel1 = Create<TPanel>(this);
    Panel1->SetBevelOuter(bvRaised);
    Panel1->SetAlign(alClient);

    TControlFont bold = Font();
    bold.Bold = true;
    lbWait = Create<TLabel>(Panel1);
    TControlFont wait = bold;
    wait.Height = -16;
    lbWait->SetFont(wait);
    lbWait->SetCaption("Printing Please Wait...");
    lbWait->SetBounds(16, 8, 270, 22);
    lbPage = Create<TLabel>(Panel1);
    lbPage->SetFont(bold);
    lbPage->SetCaption("Page:");
    lbPage->SetBounds(40, 38, 60, 20);
    pagenumber = Create<TPanel>(Panel1);
    TControlFont number = bold;
    number.Height = -17;
    pagenumber->SetFont(number);
    pagenumber->SetBevelOuter(bvLowered);
    pagenumber->SetCaption("1");
    pagenumber->SetBounds(110, 34, 80, 26);
    LoadMeter = Create<TQelMeter>(Panel1);
    LoadMeter->SetMeterColor(clRed);
    LoadMeter->SetBackGroundColor(clWhite);
    LoadMeter->SetBorderStyle(bsSingle);
    LoadMeter->SetMin(0);
    LoadMeter->SetMax(100);
    LoadMeter->SetShowText(true);
    LoadMeter->SetBounds(16, 66, 270, 20);
    abortbutton = Create<TButton>(Panel1);
    abortbutton->SetCaption("Abort");
    abortbutton->SetDefault(true);
    abortbutton->SetBounds(111, 94, 80, 28);

    // Abort never closes the window; it only asks, and the answer goes to the source.
    abortbutton->OnClick = [this](TObject *) { AskCancel(); };
    OnShow = [this](TObject *) { FormShow(); };
    // While the run goes on, every close is refused after the question. Once Finished is set,
    // canClose is left as it came, so the Close that follows vsFinished goes through.
    OnCloseQuery = [this](TObject *, bool &canClose) {
        if (Finished)
            return;
        AskCancel();
        canClose = false;
    };
    // caFree makes the form free itself once it has closed.
    OnClose = [](TObject *, TCloseAction &action) { action = caFree; };
    // The string-table texts are set here as well as on show, so they are in place before the
    // first show.
    FormShow();
    // The handler is installed only after every control exists, because UpdateStatus writes to
    // them.
    FSource.SetStatusHandler([this](TVynStatus status) { UpdateStatus(status); });
}

TFormPrintStatus::~TFormPrintStatus()
{
    if (!Finished) // the source must never call a window that is gone
        FSource.SetStatusHandler({});
}

void TFormPrintStatus::FormShow()
{
    lbPage->SetCaption(LoadStrUtf8(56443));
    abortbutton->SetCaption(LoadStrUtf8(56444));
    SetCaption(LoadStrUtf8(56445));
}

void TFormPrintStatus::UpdateStatus(TVynStatus status)
{
    // Any other status, such as vsPrintingSuspended, leaves the wait text as it was and updates
    // only the number and the meter.
    if (status == vsPrinting)
        lbWait->SetCaption(LoadStrUtf8(56441));
    else if (status == vsGenerating)
        lbWait->SetCaption(LoadStrUtf8(56442));
    pagenumber->SetCaption(std::to_string(FSource.StatusPageNumber()));
    // Rounds half away from zero to the meter's 0 to 100 range: 42.6 shows as 43.
    LoadMeter->SetProgress(static_cast<int>(std::lround(FSource.StatusPercentDone())));
    if (status == vsFinished) {
        // Finished is set before Close so the close query lets the window go, and the destructor
        // then leaves the handler alone.
        Finished = true;
        FSource.SetStatusHandler({});
        Close();
    }
}

void TFormPrintStatus::AskCancel()
{
    // Yes cancels the report, No stops it, and any other answer leaves the run going on.
    switch (ConfirmCancelReport()) {
    case caYes:
        FSource.CancelReport();
        break;
    case caNo:
        FSource.StopReport();
        break;
    default:
        break;
    }
}

TFormPrintStatus *ShowPrintStatus(TVynStatusSource &source)
{
    // The application owns the form. The returned pointer stays valid only until the form frees
    // itself on close.
    auto *form = Application().CreateForm(std::make_unique<TFormPrintStatus>(source));
    form->Show();
    return form;
}

} // namespace qel
