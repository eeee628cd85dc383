// Shading patterns pixel by pixel on the raster device.
#include "report/format/QelUtil.h"

#include "platform/gdi/RasterDC.h"
#include "report/format/tests/DrawFixtures.h"

#include <gtest/gtest.h>

namespace qel
{
namespace
{

using test::Rgb;

// The shades' rows as published: top to bottom, most significant bit leftmost, 0 = text colour.
const uint8_t Rows[7][8] = {
    {},
    {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},
    {0x55, 0xBB, 0x66, 0xDD, 0x55, 0xBB, 0x66, 0xDD},
    {0xBB, 0xEE, 0x77, 0xDD, 0xBB, 0xEE, 0x77, 0xDD},
    {0xFB, 0xF7, 0xBE, 0xDF, 0xFB, 0x7D, 0xEF, 0xBF},
    {0xFF, 0xFF, 0xBB, 0xFF, 0xFF, 0xFF, 0xDD, 0xFF},
    {0xFF, 0xBF, 0xFF, 0xFF, 0xFF, 0xFD, 0xFF, 0xFF},
};

constexpr uint32_t Text = 0x0000C0; // blue (0xRRGGBB)
constexpr uint32_t Back = 0xFFFF00; // yellow
constexpr uint32_t Paper = 0xFFFFFF;
const TRect Box{3, 5, 37, 22}; // not aligned to the pattern: its phase is the device's

// Paints a shade on a fresh page and compares every pixel with the pattern of `rows` (or with
// the untouched page when rows is null).
void CheckShade(int shade, const uint8_t *rows)
{
    TRasterDeviceContext dc(40, 26);
    dc.SetTextColor(RGB(0x00, 0x00, 0xC0));
    dc.SetBkColor(RGB(0xFF, 0xFF, 0x00));
    PaintShade(dc, Box, shade);
    int wrong = 0;
    for (int y = 0; y < dc.Height(); ++y)
        for (int x = 0; x < dc.Width(); ++x) {
            uint32_t expected = Paper;
            if (rows && Box.Contains(TPoint{x, y}))
                expected = (rows[y % 8] >> (7 - x % 8)) & 1 ? Back : Text;
            if (Rgb(dc, x, y) != expected && ++wrong <= 3)
                ADD_FAILURE() << "shade " << shade << " pixel " << x << "," << y << ": " << std::hex
                              << Rgb(dc, x, y) << " not " << expected;
        }
    EXPECT_EQ(wrong, 0) << "shade " << shade;
    EXPECT_EQ(dc.GetBkMode(), shade == spNone ? OPAQUE : TRANSPARENT);
}

TEST(QelShade, SixPatternsPixelByPixel)
{
    for (int shade = spVeryDark; shade <= spLight; ++shade)
        CheckShade(shade, Rows[shade]);
}

TEST(QelShade, NoneDrawsNothingAndOutOfRangeIsMedium)
{
    CheckShade(spNone, nullptr);
    CheckShade(7, Rows[spMedium]);
    CheckShade(255, Rows[spMedium]);
    CheckShade(-3, Rows[spMedium]);
}

TEST(QelShade, VeryDarkIsACheckerboard)
{
    TRasterDeviceContext dc(8, 8);
    dc.SetTextColor(RGB(0, 0, 0));
    PaintShade(dc, TRect{0, 0, 8, 8}, spVeryDark);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(Rgb(dc, x, y), (x + y) % 2 == 0 ? 0x000000u : 0xFFFFFFu) << x << "," << y;
}

} // namespace
} // namespace qel
