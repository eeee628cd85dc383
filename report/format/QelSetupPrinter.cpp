// Printer access of the setup: applying it to the current printer and reading it back with the
// printer's unprintable margins.
#include "report/format/QelPrinterSetup.h"

#include "platform/gdi/DeviceContext.h"
#include "platform/printing/Printer.h"
#include "platform/printing/PrinterErrors.h"
#include "report/format/QelPrinterInfo.h"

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

namespace
{

// Inches of an unprintable margin; 0 for a device that reports no resolution.
double MarginInches(int pixels, int pixelsPerInch)
{
    return pixelsPerInch > 0 ? static_cast<double>(pixels) / pixelsPerInch : 0.0;
}

} // namespace

void TQelPrinterSetup::ReadFromPrinter()
{
    if (PrinterCount() == 0)
        return;
    FSettings.ReadFromPrinter();
    FromSettings();
    double left = 0, top = 0, right = 0, bottom = 0;
    try {
        TDeviceContext &dc = Printer().Handle();
        int ppiX = dc.GetDeviceCaps(LOGPIXELSX), ppiY = dc.GetDeviceCaps(LOGPIXELSY);
        int offsetX = dc.GetDeviceCaps(PHYSICALOFFSETX),
            offsetY = dc.GetDeviceCaps(PHYSICALOFFSETY);
        left = MarginInches(offsetX, ppiX);
        top = MarginInches(offsetY, ppiY);
        right = MarginInches(dc.GetDeviceCaps(PHYSICALWIDTH) - offsetX - dc.GetDeviceCaps(HORZRES),
                             ppiX);
        bottom = MarginInches(
            dc.GetDeviceCaps(PHYSICALHEIGHT) - offsetY - dc.GetDeviceCaps(VERTRES), ppiY);
    } catch (const EPrinter &) {
        // A printer that cannot be asked gives no margins.
        left = top = right = bottom = 0;
    }
    SetUnprintableMargins(left, top, right, bottom);
}

} // namespace qel
