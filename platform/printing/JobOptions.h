// The IPP job options that carry a device mode to the print system.
//
// Copies (1 to 9999, and no more than the printer takes), collation, media, media source,
// sides, colour mode and resolution or print quality, each only when the device mode holds it
// and the printer offers it. Orientation is not an option: every page of a job is drawn at its
// own size and orientation, and asking the print system to turn pages as well would turn them
// twice.
#pragma once

#include "platform/printing/DeviceMode.h"
#include "platform/printing/PrinterCapabilities.h"

#include <string>
#include <utility>
#include <vector>

namespace qel
{

using TJobOptions = std::vector<std::pair<std::string, std::string>>;

TJobOptions MakeJobOptions(const TDeviceMode &mode, const TPrinterCapabilities &caps);

// The printer's paper a device mode selects: the paper named by the form name (ignoring case)
// when there is one, else the paper of the paper-size code; null when the printer has neither or
// the paper is the custom one (DMPAPER_USER), whose size is the device mode's length and width.
const TPrinterPaper *SelectedPaper(const TDeviceMode &mode, const TPrinterCapabilities &caps);

// The IPP media keyword of a device mode: the selected paper's, a custom size from the length
// and width for DMPAPER_USER, or the paper table's for a code the printer does not list. When
// none of these applies: empty (the printer's default paper) for a printer with a default paper,
// else the locale's paper (PaperSizes.h), as the page is drawn on it (PageGeometry.h).
std::string MediaKeyword(const TDeviceMode &mode, const TPrinterCapabilities &caps);

} // namespace qel
