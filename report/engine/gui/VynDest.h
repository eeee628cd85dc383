// TVynReportDestination: the prompt shown before a run that asks for it.
//
// The dialog edits a report's TVynPageSetup in place: destination (printer or screen), page
// range, copies and collation, and the printer's own settings through the printer setup dialog.
// Its user sets PageSetup, then shows it modally (ShowModal, through the dialog service); the
// result mrOk means run with the edited page setup, anything else cancels the run. The page setup
// is not owned and must outlive the dialog. Texts come from the string table when it is shown.
#pragma once

#include "platform/forms/Form.h"

namespace qel
{

class TVynPageSetup;

class TVynReportDestination : public TForm
{
public:
    explicit TVynReportDestination(TComponent *owner = nullptr);

    TVynPageSetup *PageSetup = nullptr; // set before showing

    TGroupBox *destgroup;
    TRadioButton *goPrinter;
    TRadioButton *goScreen;
    TGroupBox *rangegroup;
    TRadioButton *rangeAll;
    TRadioButton *rangePages;
    TLabel *lbFrom;
    TLabel *lbTo;
    TEdit *StartRange;
    TEdit *EndRange;
    TLabel *lbCopies;
    TEdit *Copies;
    TCheckBox *CollatedCopies;
    TButton *btnPrint;
    TButton *btnCancel;
    TButton *printersetup;

private:
    void FormShow();
    void rangeAllClick();
    void rangePagesClick();
    void printersetupClick();
    void btnPrintClick();
};

} // namespace qel
