// The IPP job options of a device mode.
#include "platform/printing/JobOptions.h"

#include "platform/printing/PageGeometry.h"
#include "platform/printing/PaperSizes.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

namespace qel
{

// Looks for the form name first, comparing names without regard to case, and only then for the
// paper-size code; a form name the printer does not list falls through to the code.
const TPrinterPaper *SelectedPaper(const TDeviceMode &mode, const TPrinterCapabilities &caps)
{
    const TPrinterPaper *paper = nullptr;
    if (mode.Has(DM_FORMNAME) && !mode.dmFormName.empty()) {
        auto it =
            std::find_if(caps.Papers.begin(), caps.Papers.end(), [&mode](const TPrinterPaper &p) {
                return ::strcasecmp(p.Name.c_str(), mode.dmFormName.c_str()) == 0;
            });
        if (it != caps.Papers.end())
            paper = &*it;
    }
    if (!paper && mode.Has(DM_PAPERSIZE))
        paper = caps.PaperByCode(mode.dmPaperSize);
    // The custom paper has no size of its own: the device mode's length and width are its size.
    return paper && paper->Code != DMPAPER_USER ? paper : nullptr;
}

namespace
{

// "custom_qel_210x297mm": a size the printer's list does not name, in millimetres.
std::string CustomMediaKeyword(int32_t widthTenths, int32_t lengthTenths)
{
    // Writes tenths of a millimetre as millimetres with at most one decimal: 2100 gives "210" and
    // 2155 gives "215.5". The caller passes only positive sizes, so CustomMediaKeyword(2100, 2970)
    // is "custom_qel_210x297mm".
    auto mm = [](int32_t tenths) {
        char text[32];
        if (tenths % 10 == 0)
            std::snprintf(text, sizeof text, "%d", tenths / 10);
        else
            std::snprintf(text, sizeof text, "%d.%d", tenths / 10, tenths % 10);
        return std::string(text);
    };
    return "custom_qel_" + mm(widthTenths) + "x" + mm(lengthTenths) + "mm";
}

// Null for any duplex value outside the three DMDUP codes, and MakeJobOptions then sends no sides
// option.
const char *SidesKeyword(int duplex)
{
    switch (duplex) {
    case DMDUP_SIMPLEX:
        return "one-sided";
    case DMDUP_VERTICAL:
        return "two-sided-long-edge";
    case DMDUP_HORIZONTAL:
        return "two-sided-short-edge";
    default:
        return nullptr;
    }
}

// IPP print-quality: 3 draft, 4 normal, 5 high.
const char *QualityValue(int quality)
{
    // Reached only for a print quality of zero or less; any value other than the four DMRES codes
    // gives null.
    switch (quality) {
    case DMRES_DRAFT:
    case DMRES_LOW:
        return "3";
    case DMRES_MEDIUM:
        return "4";
    case DMRES_HIGH:
        return "5";
    default:
        return nullptr;
    }
}

// True when caps.Qualities lists the code, with DMRES_LOW looked up as DMRES_DRAFT, so a printer
// that lists draft also takes low.
bool OffersQuality(const TPrinterCapabilities &caps, int quality)
{
    // Low shares IPP's draft quality.
    int offered = quality == DMRES_LOW ? DMRES_DRAFT : quality;
    return std::find(caps.Qualities.begin(), caps.Qualities.end(), offered) != caps.Qualities.end();
}

void AddCopies(TJobOptions &options, const TDeviceMode &mode, const TPrinterCapabilities &caps)
{
    if (!mode.Has(DM_COPIES))
        return;
    int copies = ClampCopies(mode.dmCopies);
    // A MaxCopies below MinCopies counts as no limit; otherwise it caps the count, so 50 copies on
    // a printer with MaxCopies 20 go out as "20".
    if (caps.MaxCopies >= MinCopies)
        copies = std::min(copies, caps.MaxCopies);
    options.emplace_back("copies", std::to_string(copies));
    // Collation is sent only for more than one copy, and only when the device mode sets it.
    if (copies > 1 && mode.Has(DM_COLLATE))
        options.emplace_back("collate", mode.dmCollate == DMCOLLATE_TRUE ? "true" : "false");
}

void AddResolution(TJobOptions &options, const TDeviceMode &mode, const TPrinterCapabilities &caps)
{
    if (!mode.Has(DM_PRINTQUALITY))
        return;
    int quality = mode.dmPrintQuality;
    // A positive print quality is a resolution in dots per inch; zero or less is a quality code.
    if (quality > 0) {
        int x = 0, y = 0;
        // DeviceResolution settles the pair the same way the page geometry does, so the job asks
        // for the resolution the pages were drawn at. For example, quality 600 with y 1200 on a
        // printer offering only 600 by 600 gives "600dpi".
        DeviceResolution(mode, caps, x, y);
        // A pair the printer does not list sends nothing, which leaves the resolution to the print
        // system.
        if (caps.HasResolution(x, y))
            options.emplace_back("printer-resolution",
                                 y == x ? std::to_string(x) + "dpi"
                                        : std::to_string(x) + "x" + std::to_string(y) + "dpi");
    } else if (const char *value = QualityValue(quality); value && OffersQuality(caps, quality)) {
        options.emplace_back("print-quality", value);
    }
}

} // namespace

std::string MediaKeyword(const TDeviceMode &mode, const TPrinterCapabilities &caps)
{
    if (const TPrinterPaper *paper = SelectedPaper(mode, caps))
        return paper->MediaName;
    if (mode.Has(DM_PAPERSIZE)) {
        // A custom size needs both length and width set and positive; otherwise it falls through
        // to the default-paper steps below.
        if (mode.dmPaperSize == DMPAPER_USER) {
            if (mode.Has(DM_PAPERLENGTH) && mode.Has(DM_PAPERWIDTH) && mode.dmPaperLength > 0 &&
                mode.dmPaperWidth > 0)
                return CustomMediaKeyword(mode.dmPaperWidth, mode.dmPaperLength);
        } else if (const TPaperSizeInfo *known = PaperSizeByCode(mode.dmPaperSize)) {
            return known->PwgName;
        }
    }
    // The page is drawn on the printer's default paper, which the print system takes unasked;
    // a printer that names none has the page drawn on the locale's paper, asked for by name.
    if (SelectedPaper(caps.Defaults, caps))
        return {};
    const int local = LocalePaperCode();
    if (const TPrinterPaper *paper = caps.PaperByCode(local))
        return paper->MediaName;
    // LocalePaperCode yields only DMPAPER_LETTER or DMPAPER_A4, so this looks up one of those two
    // codes.
    return PaperSizeByCode(local)->PwgName;
}

TJobOptions MakeJobOptions(const TDeviceMode &mode, const TPrinterCapabilities &caps)
{
    TJobOptions options;
    AddCopies(options, mode, caps);
    if (std::string media = MediaKeyword(mode, caps); !media.empty())
        options.emplace_back("media", media);
    // The source code is looked up among the printer's own bins; a code the printer lacks sends no
    // media-source.
    if (mode.Has(DM_DEFAULTSOURCE))
        if (const TPrinterBin *bin = caps.BinByCode(mode.dmDefaultSource))
            options.emplace_back("media-source", bin->Keyword);
    // Sides go out only when the printer reports duplex.
    if (mode.Has(DM_DUPLEX) && caps.Duplex)
        if (const char *sides = SidesKeyword(mode.dmDuplex))
            options.emplace_back("sides", sides);
    // Any other dmColor value sends no colour mode.
    if (mode.Has(DM_COLOR) && caps.Color &&
        (mode.dmColor == DMCOLOR_MONOCHROME || mode.dmColor == DMCOLOR_COLOR))
        options.emplace_back("print-color-mode",
                             mode.dmColor == DMCOLOR_COLOR ? "color" : "monochrome");
    AddResolution(options, mode, caps);
    return options;
}

} // namespace qel
