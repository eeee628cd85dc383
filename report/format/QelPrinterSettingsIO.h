// Reading printer settings through a given printer info, for the printer info's cache, which
// reads an entry's settings through the entry itself while it is being made.
#pragma once

#include "report/format/QelPrinterSettings.h"

namespace qel
{

class TQelPrinterInfo;

// TQelPrinterSettings::ReadFromPrinter with the capabilities of info.
void ReadSettingsFromPrinter(TQelPrinterSettings &settings, TQelPrinterInfo &info);

} // namespace qel
