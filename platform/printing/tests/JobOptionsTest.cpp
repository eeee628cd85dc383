// A device mode becomes the job options the printer offers, and nothing else.
#include "platform/printing/JobOptions.h"
#include "platform/printing/FakePrinterBackend.h"
#include "platform/printing/PageGeometry.h"
#include "platform/printing/PaperSizes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace qel
{
namespace
{

// Gathers the name-value pairs of MakeJobOptions into a map, so tests compare by name regardless
// of order. A name given twice keeps its last value.
std::map<std::string, std::string> Options(const TDeviceMode &mode,
                                           const TPrinterCapabilities &caps)
{
    std::map<std::string, std::string> result;
    for (const auto &[name, value] : MakeJobOptions(mode, caps))
        result[name] = value;
    return result;
}

TEST(JobOptionsTest, TheStandardPrinterSettingsBecomeOptions)
{
    // The standard defaults give one copy of A4 from the top tray, one side, colour and 600 dpi.
    // Exactly these six options are expected, with no orientation or collation.
    TPrinterCapabilities caps = TFakePrinterBackend::StandardCapabilities();
    std::map<std::string, std::string> expected{
        {"copies", "1"},        {"media", "iso_a4_210x297mm"}, {"media-source", "top"},
        {"sides", "one-sided"}, {"print-color-mode", "color"}, {"printer-resolution", "600dpi"}};
    EXPECT_EQ(Options(caps.Defaults, caps), expected);
}

TEST(JobOptionsTest, EachValueMapsOnlyWhenThePrinterOffersIt)
{
    TPrinterCapabilities caps = TFakePrinterBackend::StandardCapabilities();
    TPrinterCapabilities plain = caps; // a simplex, monochrome printer with normal quality only
    plain.Duplex = false;
    plain.Color = false;
    plain.Qualities = {DMRES_MEDIUM};

    struct Case {
        const char *What;
        uint32_t Field;
        int32_t Value;
        const TPrinterCapabilities *Caps;
        const char *Option;
        const char *Expected; // null: the option is not sent
    };
    // Each case sets one field on a mode that otherwise has only copies, then checks the one
    // option that field maps to. A value the printer does not offer sends no option, not a near
    // one. The quality codes map to 3, 4 and 5 only when listed in Qualities. A code the paper
    // table knows but the printer lacks is still sent by its table name.
    const Case cases[] = {
        {"copies", DM_COPIES, 3, &caps, "copies", "3"},
        {"bin lower", DM_DEFAULTSOURCE, DMBIN_LOWER, &caps, "media-source", "bottom"},
        {"bin the printer lacks", DM_DEFAULTSOURCE, DMBIN_ENVELOPE, &caps, "media-source", nullptr},
        {"long edge", DM_DUPLEX, DMDUP_VERTICAL, &caps, "sides", "two-sided-long-edge"},
        {"short edge", DM_DUPLEX, DMDUP_HORIZONTAL, &caps, "sides", "two-sided-short-edge"},
        {"duplex on simplex printer", DM_DUPLEX, DMDUP_VERTICAL, &plain, "sides", nullptr},
        {"monochrome", DM_COLOR, DMCOLOR_MONOCHROME, &caps, "print-color-mode", "monochrome"},
        {"colour on mono printer", DM_COLOR, DMCOLOR_COLOR, &plain, "print-color-mode", nullptr},
        {"bad colour", DM_COLOR, 7, &caps, "print-color-mode", nullptr},
        {"300 dpi", DM_PRINTQUALITY, 300, &caps, "printer-resolution", "300dpi"},
        {"1200 dpi not offered", DM_PRINTQUALITY, 1200, &caps, "printer-resolution", nullptr},
        {"draft", DM_PRINTQUALITY, DMRES_DRAFT, &caps, "print-quality", "3"},
        {"medium", DM_PRINTQUALITY, DMRES_MEDIUM, &caps, "print-quality", "4"},
        {"high", DM_PRINTQUALITY, DMRES_HIGH, &caps, "print-quality", "5"},
        {"draft not offered", DM_PRINTQUALITY, DMRES_DRAFT, &plain, "print-quality", nullptr},
        {"paper code", DM_PAPERSIZE, DMPAPER_LEGAL, &caps, "media", "na_legal_8.5x14in"},
        {"paper the printer lacks", DM_PAPERSIZE, 70, &caps, "media", "iso_a6_105x148mm"},
        {"paper nobody knows", DM_PAPERSIZE, 48, &caps, "media", nullptr},
    };
    for (const Case &c : cases) {
        TDeviceMode mode;
        mode.SetField(DM_COPIES, 1);
        mode.SetField(c.Field, c.Value);
        auto options = Options(mode, *c.Caps);
        auto it = options.find(c.Option);
        if (c.Expected) {
            ASSERT_NE(it, options.end()) << c.What;
            EXPECT_EQ(it->second, c.Expected) << c.What;
        } else {
            EXPECT_EQ(it, options.end()) << c.What << ": " << it->second;
        }
        // Orientation is never expected, whatever the case.
        EXPECT_EQ(options.count("orientation-requested"), 0u) << c.What;
    }
}

TEST(JobOptionsTest, CopiesAreKeptWithinWhatAJobAndThePrinterTake)
{
    TPrinterCapabilities caps = TFakePrinterBackend::StandardCapabilities();
    TDeviceMode mode;
    // Writing the fields directly skips SetField's clamping, so MakeJobOptions must clamp on its
    // own. 0 and -5 give 1, and 32000 gives 9999; once MaxCopies is 99, the same 32000 gives 99.
    mode.dmFields = DM_COPIES;
    mode.dmCopies = 0; // written past SetField, as a raw device mode could hold it
    EXPECT_EQ(Options(mode, caps)["copies"], "1");
    mode.dmCopies = -5;
    EXPECT_EQ(Options(mode, caps)["copies"], "1");
    mode.dmCopies = 32000;
    EXPECT_EQ(Options(mode, caps)["copies"], "9999");
    caps.MaxCopies = 99;
    EXPECT_EQ(Options(mode, caps)["copies"], "99");
}

TEST(JobOptionsTest, AResolutionThePrinterLacksFallsBackToTheSquareOne)
{
    TPrinterCapabilities caps = TFakePrinterBackend::StandardCapabilities();
    // Setting the quality to 300 leaves the defaults' Y resolution at 600. Since 300 by 600 is not
    // offered, the square 300 is sent; once the pair is added, it is sent as 300x600dpi.
    TDeviceMode mode = caps.Defaults; // 600 x 600
    mode.SetField(DM_PRINTQUALITY, 300);
    EXPECT_EQ(Options(mode, caps)["printer-resolution"], "300dpi");
    caps.Resolutions.push_back({300, 600});
    EXPECT_EQ(Options(mode, caps)["printer-resolution"], "300x600dpi");
}

TEST(JobOptionsTest, CollationGoesWithMoreThanOneCopy)
{
    TPrinterCapabilities caps = TFakePrinterBackend::StandardCapabilities();
    TDeviceMode mode;
    // With one copy, collation is left out; with two, it is sent as either true or false.
    mode.SetField(DM_COLLATE, DMCOLLATE_TRUE);
    mode.SetField(DM_COPIES, 1);
    EXPECT_EQ(Options(mode, caps).count("collate"), 0u);
    mode.SetField(DM_COPIES, 2);
    EXPECT_EQ(Options(mode, caps)["collate"], "true");
    mode.SetField(DM_COLLATE, DMCOLLATE_FALSE);
    EXPECT_EQ(Options(mode, caps)["collate"], "false");
}

TEST(JobOptionsTest, TheFormNameSelectsThePaperBeforeTheCode)
{
    TPrinterCapabilities caps = TFakePrinterBackend::StandardCapabilities();
    TDeviceMode mode;
    mode.SetField(DM_PAPERSIZE, DMPAPER_A4);
    // The form name is matched regardless of case and wins over the code. An unknown form name
    // falls back to the code's A4.
    mode.SetFormName("legal");
    EXPECT_EQ(MediaKeyword(mode, caps), "na_legal_8.5x14in");
    mode.SetFormName("No such form");
    EXPECT_EQ(MediaKeyword(mode, caps), "iso_a4_210x297mm");
}

// A page that names no paper is drawn on the printer's default paper, which the print system
// takes unasked; on a printer that names none it is drawn on the locale's, and the job asks for
// that by name.
TEST(JobOptionsTest, WithoutAPaperTheJobAsksForTheOneThePageIsDrawnOn)
{
    TPrinterCapabilities caps = TFakePrinterBackend::StandardCapabilities();
    // noDefault names no paper in its defaults, and noA4 also drops A4 from its papers.
    TPrinterCapabilities noDefault = caps;
    noDefault.Defaults.Clear(DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME);
    TPrinterCapabilities noA4 = noDefault;
    std::erase_if(noA4.Papers, [](const TPrinterPaper &p) { return p.Code == DMPAPER_A4; });
    struct Case {
        const char *Locale;
        const TPrinterCapabilities *Caps;
        int Code; // 0: none
        const char *Expected;
    };
    // With a default paper the keyword is empty, even for the unknown code 48, and the print
    // system's default applies. Without one the locale decides: C gives A4 and en_US gives Letter,
    // and A4 is asked for by name even when the printer lacks it. An explicit Legal is sent as is.
    const Case cases[] = {
        {"C", &caps, 0, ""},
        {"C", &caps, 48, ""},
        {"C", &noDefault, 0, "iso_a4_210x297mm"},
        {"C", &noDefault, 48, "iso_a4_210x297mm"},
        {"en_US.UTF-8", &noDefault, 0, "na_letter_8.5x11in"},
        {"C", &noA4, 0, "iso_a4_210x297mm"},
        {"C", &noDefault, DMPAPER_LEGAL, "na_legal_8.5x14in"},
    };
    // LC_ALL is process-wide, so it is saved and put back afterwards, or removed if it was unset,
    // leaving later tests the locale they started with.
    const char *saved = std::getenv("LC_ALL");
    const std::string keep = saved ? saved : "";
    for (const Case &c : cases) {
        ::setenv("LC_ALL", c.Locale, 1);
        TDeviceMode mode;
        if (c.Code)
            mode.SetField(DM_PAPERSIZE, c.Code);
        EXPECT_EQ(MediaKeyword(mode, *c.Caps), c.Expected) << c.Locale << " " << c.Code;
        const TPageGeometry page = ComputePageGeometry(mode, *c.Caps);
        // Where a locale paper was chosen, the page must be drawn on it. The page width in
        // hundredths of a millimetre is ten times the table's, so 2100 becomes 21000 for A4. Empty
        // keywords and the explicit Legal are skipped.
        if (*c.Expected && c.Code != DMPAPER_LEGAL) {
            EXPECT_EQ(page.Width, PaperSizeByCode(LocalePaperCode())->Width * 10);
        }
    }
    if (saved)
        ::setenv("LC_ALL", keep.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}

TEST(JobOptionsTest, CustomPaperIsSentBySize)
{
    TPrinterCapabilities caps = TFakePrinterBackend::StandardCapabilities();
    TDeviceMode mode;
    // 1000 and 2125 tenths of a millimetre become 100 by 212.5 mm in the keyword. Without a length
    // there is no size to send, so the keyword is empty.
    mode.SetField(DM_PAPERSIZE, DMPAPER_USER);
    mode.SetField(DM_PAPERWIDTH, 1000);
    mode.SetField(DM_PAPERLENGTH, 2125);
    EXPECT_EQ(MediaKeyword(mode, caps), "custom_qel_100x212.5mm");
    mode.Clear(DM_PAPERLENGTH);
    EXPECT_EQ(MediaKeyword(mode, caps), "");
}

} // namespace
} // namespace qel
