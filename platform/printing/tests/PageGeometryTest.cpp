// The page a device mode gives: paper, margins turned with the orientation, resolution.
#include "platform/printing/PageGeometry.h"
#include "platform/printing/FakePrinterBackend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace qel
{
namespace
{

class PageGeometryTest : public ::testing::Test
{
protected:
    PageGeometryTest() : Caps(TFakePrinterBackend::StandardCapabilities())
    {
        // Different margins on every side, so turning the page shows.
        for (TPrinterPaper &p : Caps.Papers) {
            // Margins of 254, 508, 762 and 1016 hundredths of a millimetre are 0.1 to 0.4 inch,
            // which is 60, 120, 180 and 240 dots at 600 dpi.
            p.MarginLeft = 254;    // 0.1 inch
            p.MarginTop = 508;     // 0.2 inch
            p.MarginRight = 762;   // 0.3 inch
            p.MarginBottom = 1016; // 0.4 inch
        }
    }
    TPrinterCapabilities Caps;
};

TEST_F(PageGeometryTest, PortraitA4AtSixHundredDpi)
{
    // 210 mm at 600 dpi is 4960.6 dots, rounded to 4961, and 297 mm gives 7016. The printable area
    // starts after the 60-dot left and 120-dot top margins. Its width loses both side margins, 60
    // and 180, and its height loses 120 and 240.
    TPageGeometry g = ComputePageGeometry(Caps.Defaults, Caps);
    EXPECT_NEAR(g.WidthPt(), 595.28, 0.01);
    EXPECT_NEAR(g.LengthPt(), 841.89, 0.01);
    TDeviceCaps c = g.Caps();
    EXPECT_EQ(c.Technology, DT_RASPRINTER);
    EXPECT_EQ(c.LogPixelsX, 600);
    EXPECT_EQ(c.PhysicalWidth, 4961);  // 210 mm
    EXPECT_EQ(c.PhysicalHeight, 7016); // 297 mm
    EXPECT_EQ(c.PhysicalOffsetX, 60);
    EXPECT_EQ(c.PhysicalOffsetY, 120);
    EXPECT_EQ(c.HorzRes, 4961 - 60 - 180);
    EXPECT_EQ(c.VertRes, 7016 - 120 - 240);
}

TEST_F(PageGeometryTest, LandscapeTurnsPaperAndMargins)
{
    TDeviceMode mode = Caps.Defaults;
    // A quarter turn maps the paper's bottom margin to the left and its left margin to the top, so
    // the offsets become 240 and 60. The width then loses 240 on the left and the top margin, 120,
    // on the right.
    mode.SetField(DM_ORIENTATION, DMORIENT_LANDSCAPE);
    TPageGeometry g = ComputePageGeometry(mode, Caps);
    EXPECT_EQ(g.Width, 29700);
    EXPECT_EQ(g.Length, 21000);
    TDeviceCaps c = g.Caps();
    EXPECT_EQ(c.PhysicalWidth, 7016);
    EXPECT_EQ(c.PhysicalHeight, 4961);
    EXPECT_EQ(c.PhysicalOffsetX, 240); // the paper's bottom margin
    EXPECT_EQ(c.PhysicalOffsetY, 60);  // the paper's left margin
    EXPECT_EQ(c.HorzRes, 7016 - 240 - 120);
    EXPECT_EQ(c.VertRes, 4961 - 60 - 180);
}

TEST_F(PageGeometryTest, PaperChoices)
{
    struct Case {
        const char *What;
        int16_t Code;
        int16_t Width, Length; // tenths of a millimetre, for DMPAPER_USER
        int32_t ExpectWidth, ExpectLength;
    };
    // Sizes go in as tenths of a millimetre and come out as hundredths, so a custom 1000 by 1500
    // gives 10000 by 15000. A custom code without a size and an unknown code both fall back to the
    // default A4. Every case expects the 254 left margin.
    const Case cases[] = {
        {"listed paper", DMPAPER_LETTER, 0, 0, 21590, 27940},
        {"table paper the printer lacks", 70, 0, 0, 10500, 14800},
        {"custom size", DMPAPER_USER, 1000, 1500, 10000, 15000},
        {"custom without size: default paper", DMPAPER_USER, 0, 0, 21000, 29700},
        {"unknown code: default paper", 48, 0, 0, 21000, 29700},
    };
    for (const Case &c : cases) {
        TDeviceMode mode;
        mode.SetField(DM_PAPERSIZE, c.Code);
        if (c.Width) {
            mode.SetField(DM_PAPERWIDTH, c.Width);
            mode.SetField(DM_PAPERLENGTH, c.Length);
        }
        TPageGeometry g = ComputePageGeometry(mode, Caps);
        EXPECT_EQ(g.Width, c.ExpectWidth) << c.What;
        EXPECT_EQ(g.Length, c.ExpectLength) << c.What;
        EXPECT_EQ(g.MarginLeft, 254) << c.What;
    }
}

// A printer whose default media is none of its papers names no default paper: a page that sets
// no paper gets the locale's, listed or not, never the printer's first paper.
TEST_F(PageGeometryTest, WithoutADefaultPaperThePageTakesTheLocalesPaper)
{
    TPrinterCapabilities caps = Caps;
    // Moving the last paper, Envelope #10, to the front puts a non-locale paper first in the list,
    // so a page that took the first paper would show it.
    std::rotate(caps.Papers.begin(), caps.Papers.end() - 1, caps.Papers.end());
    ASSERT_EQ(caps.Papers.front().Code, DMPAPER_ENV_10);
    caps.Defaults.Clear(DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME);
    TPrinterCapabilities noA4 = caps;
    std::erase_if(noA4.Papers, [](const TPrinterPaper &p) { return p.Code == DMPAPER_A4; });

    struct Case {
        const char *Locale;
        const TPrinterCapabilities *Caps;
        int32_t Width, Length, MarginLeft;
    };
    // C gives A4 and en_US gives Letter, both taken from the printer's list with their margins.
    const Case cases[] = {
        {"C", &caps, 21000, 29700, 254},
        {"en_US.UTF-8", &caps, 21590, 27940, 254},
        {"C", &noA4, 21000, 29700, 0}, // the table's A4, without margins of its own
    };
    // LC_ALL is restored after the loop because the environment is shared with later tests.
    const char *saved = std::getenv("LC_ALL");
    const std::string keep = saved ? saved : "";
    for (const Case &c : cases) {
        ::setenv("LC_ALL", c.Locale, 1);
        TDeviceMode mode;
        mode.SetField(DM_ORIENTATION, DMORIENT_PORTRAIT);
        TPageGeometry g = ComputePageGeometry(mode, *c.Caps);
        EXPECT_EQ(g.Width, c.Width) << c.Locale;
        EXPECT_EQ(g.Length, c.Length) << c.Locale;
        EXPECT_EQ(g.MarginLeft, c.MarginLeft) << c.Locale;
    }
    if (saved)
        ::setenv("LC_ALL", keep.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}

TEST_F(PageGeometryTest, Resolution)
{
    struct Case {
        const char *What;
        int16_t Quality, YResolution; // 0: not set
        std::vector<TPrinterResolution> Offered;
        int X, Y;
    };
    const std::vector<TPrinterResolution> standard{{300, 300}, {600, 600}};
    // A quality of 300 with no Y resolution means 300 both ways. An offered pair is kept as given.
    // A pair that is not offered falls back to the square of its X value. When the printer lists
    // nothing, the request is taken as it stands. A quality code instead of a dpi value gives the
    // printer's default, 600 by 600 here.
    const Case cases[] = {
        {"dots per inch", 300, 0, standard, 300, 300},
        {"offered pair", 300, 150, {{300, 150}}, 300, 150},
        {"pair not offered, square one is", 300, 600, standard, 300, 300},
        {"printer lists none", 1200, 0, {}, 1200, 1200},
        {"quality code: the printer's own", DMRES_DRAFT, 0, standard, 600, 600},
    };
    for (const Case &c : cases) {
        TPrinterCapabilities caps = Caps;
        caps.Resolutions = c.Offered;
        TDeviceMode mode;
        mode.SetField(DM_PRINTQUALITY, c.Quality);
        if (c.YResolution)
            mode.SetField(DM_YRESOLUTION, c.YResolution);
        int x = 0, y = 0;
        DeviceResolution(mode, caps, x, y);
        EXPECT_EQ(x, c.X) << c.What;
        EXPECT_EQ(y, c.Y) << c.What;
    }
}

} // namespace
} // namespace qel
