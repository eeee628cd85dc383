// Printer access of the setup, for a system without printer support compiled in: PrinterCount
// is 0, so the printer's device mode is never touched and values and margins stay as they are.
#include "report/format/QelPrinterSetup.h"

namespace qel
{

int TQelPrinterSetup::PrinterCount()
{
    return qel::PrinterCount();
}

void TQelPrinterSetup::ApplyToPrinter()
{
    ToSettings();
    if (PrinterCount() > 0)
        FSettings.WriteToPrinter();
    ReadFromPrinter();
}

void TQelPrinterSetup::ReadFromPrinter()
{
    // Reading the device mode and measuring the margins need a printer; there is none here.
}

} // namespace qel
