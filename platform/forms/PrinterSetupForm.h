// The printer setup dialog over the printer object: printer, paper, orientation, paper source,
// duplex, copies and scale. It reads the printer's current settings when made and, on OK,
// answers only what the user changed (TPrinterSetupChoice, Dialogs.h), so applying it leaves
// every other setting as it was.
//
// The interactive dialog service shows it for Dialogs().PrinterSetup(printer); tests drive it
// through a scripted modal answer like any form.
#pragma once

#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"

#include <initializer_list>

namespace qel
{

class TPrinterSetupForm : public TForm
{
public:
    explicit TPrinterSetupForm(TPrinter &printer);
    // What the user changed; meaningful after OK.
    TPrinterSetupChoice Choice() const;

    TComboBox *PrinterName;
    TComboBox *PaperSize;
    TRadioButton *Portrait;
    TRadioButton *Landscape;
    TComboBox *Source;
    TComboBox *DuplexMode;
    TEdit *CopiesEdit;
    TEdit *ScaleEdit;
    TButton *OkButton;
    TButton *CancelButton;

private:
    void FillPrinter(); // the lists and values of the printer chosen in PrinterName
    TPrinter &FPrinter;
    int FInitialPrinter;
    TDeviceMode FInitial;
    std::vector<int16_t> FPaperCodes, FBinCodes;
    int FShownPaper = -1; // the code of the paper the dialog opened on; -1 none
};

// Runs the printer setup dialog over the printer object (Dialogs().PrinterSetup) above the
// given forms (null ones are skipped): a form on the topmost band leaves it while the dialog
// shows, staying where it is and still shown (its modal loop goes on), and returns to it after.
// Answers true when the dialog's choice was applied; chosenCopies then holds the printer's
// copies.
bool PrinterSetupAbove(std::initializer_list<TForm *> forms, int &chosenCopies);

} // namespace qel
