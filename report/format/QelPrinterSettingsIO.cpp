// Printer access of the printer settings, for a system without printer support compiled in:
// there is no printer, so reading and writing leave everything as it is.
#include "report/format/QelPrinterSettings.h"

namespace qel
{

int PrinterCount()
{
    return 0;
}

void TQelPrinterSettings::ReadFromPrinter() {}

void TQelPrinterSettings::WriteToPrinter() const {}

} // namespace qel
