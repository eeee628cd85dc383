// The small forms of the viewer around printing and paging: the print dialog
// (TQelPrintDestination: copies, collation, page range, printer setup), the printing progress
// dialog (TQelPreviewStatus: page being printed, abort) and the go-to-page dialog
// (TQelGotoPage). The viewer window, the browser control and the engine's status window use
// them.
//
// Each is a form its user creates, sets up and shows: the print and go-to-page dialogs modally
// (their results are read afterwards), the progress dialog modeless for the length of a print
// run, with UpdatePage as the printer's page event. Texts come from the string table.
#pragma once

#include "platform/forms/Form.h"
#include "platform/rtl/NumberFormat.h" // StrToInt, as the dialogs read their edits
#include "report/format/QelPrinter.h"

namespace qel
{

class TQelPreview;
class TQelPrinterSetup;

class TQelPrintDestination : public TForm
{
public:
    explicit TQelPrintDestination(TComponent *owner = nullptr);

    // Set by the caller before showing.
    TForm *Viewer = nullptr;
    TQelPreview *Preview = nullptr;
    TQelPrinterSetup *Setup = nullptr;

    // Results (0 and 0: all pages).
    int FromPage = 0;
    int ToPage = 0;

    TLabel *lbCopies;
    TEdit *Copies;
    TCheckBox *CollatedCopies;
    TGroupBox *rangegroup;
    TRadioButton *rangeAll;
    TRadioButton *rangeCurrent;
    TRadioButton *rangePages;
    TLabel *lbFrom;
    TLabel *lbTo;
    TEdit *StartRange;
    TEdit *EndRange;
    TButton *btnPrint;
    TButton *btnCancel;
    TButton *printersetup;

private:
    void FormShow();
    void RangeClick(TObject *sender);
    void PrinterSetupClick();
    void PrintClick();
};

class TQelPreviewStatus : public TForm
{
public:
    explicit TQelPreviewStatus(TComponent *owner = nullptr);

    TQelPreview *Preview = nullptr;
    // The printer's page event: shows the page being printed.
    void UpdatePage(TQelPrinter &printer);

    TLabel *Label1;
    TLabel *lbPage;
    TPanel *pagenumber;
    TButton *AbortButton;

private:
    void AbortClick();
};

class TQelGotoPage : public TForm
{
public:
    explicit TQelGotoPage(TComponent *owner = nullptr);
    TLabel *Label1;
    TEdit *PageNum;
    TButton *Button1;
    TButton *Button2;
};

} // namespace qel
