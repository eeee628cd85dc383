// What one printer can do, in the printer codes: its papers with sizes and unprintable
// margins, its bins, resolutions, qualities, copies, duplex and colour, and its default device
// settings.
//
// A backend fills a TPrinterCapabilities per printer; the printer object keeps it for the
// current printer. Plain values, no ownership beyond the vectors.
#pragma once

#include "platform/printing/DeviceMode.h"
#include "platform/rtl/AnsiString.h"

#include <cstdint>
#include <vector>

namespace qel
{

// Lengths of papers and margins are in hundredths of a millimetre, as IPP gives them.
inline constexpr int32_t HmmPerInch = 2540;

struct TPrinterPaper {
    int16_t Code = 0;     // DMPAPER_* or a code from DMPAPER_USER + 1 for the printer's own sizes
    AnsiString Name;      // as the printer's paper list shows it
    AnsiString MediaName; // IPP media keyword (of a self-describing name, the part up to the size)
    int32_t Width = 0;    // portrait width
    int32_t Length = 0;   // portrait length
    int32_t MarginLeft = 0;
    int32_t MarginTop = 0;
    int32_t MarginRight = 0;
    int32_t MarginBottom = 0;
    bool operator==(const TPrinterPaper &) const = default;
};

struct TPrinterBin {
    int16_t Code = 0;   // DMBIN_* or a code from DMBIN_USER for the printer's own sources
    AnsiString Name;    // as the printer's bin list shows it
    AnsiString Keyword; // IPP media-source
    bool operator==(const TPrinterBin &) const = default;
};

struct TPrinterResolution {
    int32_t X = 0; // dots per inch
    int32_t Y = 0;
    bool operator==(const TPrinterResolution &) const = default;
};

struct TPrinterCapabilities {
    std::vector<TPrinterPaper> Papers;
    std::vector<TPrinterBin> Bins;
    std::vector<TPrinterResolution> Resolutions;
    std::vector<int16_t> Qualities; // DMRES_* the printer offers
    int32_t MaxCopies = 1;
    bool Duplex = false;
    bool Color = false;
    TDeviceMode Defaults; // the printer's own settings, every field it has set

    const TPrinterPaper *PaperByCode(int code) const;
    // The paper of a media keyword; what follows the size of a self-describing name
    // ("_borderless", ...) does not count.
    const TPrinterPaper *PaperByMediaName(const AnsiString &media) const;
    // The first paper within a millimetre of width by length (hundredths of a millimetre).
    const TPrinterPaper *PaperBySize(int32_t width, int32_t length) const;
    const TPrinterBin *BinByCode(int code) const;
    const TPrinterBin *BinByKeyword(const AnsiString &keyword) const;
    bool HasResolution(int32_t x, int32_t y) const;
};

// Adds the printer's paper for a media keyword and size (hundredths of a millimetre; a
// self-describing keyword's own size takes precedence): with the paper table's code, name and
// exact size when the keyword or the size is known there and no paper of that code is listed
// yet, else with the next code above DMPAPER_USER and a name made from the keyword. Returns the
// added paper; the caller sets its margins.
TPrinterPaper &AddPrinterPaper(TPrinterCapabilities &caps, const AnsiString &media, int32_t width,
                               int32_t length);
// Adds the printer's bin for a media-source keyword: a DMBIN_* code when the bin table knows it
// and no bin of that code is listed yet, else the next code from DMBIN_USER.
TPrinterBin &AddPrinterBin(TPrinterCapabilities &caps, const AnsiString &keyword);

} // namespace qel
