// TFormPrintStatus: the window that shows a run's progress (page number, meter) with Abort.
//
// The engine's status hook makes one per run (ShowPrintStatus), hands it to the application
// (which owns it) and shows it modeless. The window installs its UpdateStatus on the run's
// status source and removes it again when the run reports vsFinished; it then closes and frees
// itself. Abort, and closing the window while the run goes on, ask the cancel question: Yes
// cancels the report, No stops it keeping what was produced, Cancel goes on; the window stays.
// The status source must outlive the window or report vsFinished before it goes.
#pragma once

#include "platform/forms/Form.h"
#include "report/engine/VynDialogHooks.h"

namespace qel
{

class TQelMeter;

class TFormPrintStatus : public TForm
{
public:
    TFormPrintStatus(TVynStatusSource &source, TComponent *owner = nullptr);
    ~TFormPrintStatus() override;

    // The status handler the window installs on its source.
    void UpdateStatus(TVynStatus status);
    bool Finished = false;

    TPanel *Panel1;
    TLabel *lbWait;
    TLabel *lbPage;
    TPanel *pagenumber;
    TQelMeter *LoadMeter;
    TButton *abortbutton;

private:
    void FormShow();
    void AskCancel();
    TVynStatusSource &FSource;
};

// Makes a status window owned by the application for source, and shows it.
TFormPrintStatus *ShowPrintStatus(TVynStatusSource &source);

} // namespace qel
