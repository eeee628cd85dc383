// Zoom and fit arithmetic of the preview.
#include "viewer/QelZoom.h"

#include <gtest/gtest.h>

namespace qel
{
namespace
{

TEST(Zoom, FixedPercentagesByOrdinal)
{
    const int expected[] = {200, 150, 100, 75, 50, 25, 10, 0, 0, 0};
    for (int z = 0; z < 10; ++z)
        EXPECT_EQ(FixedZoomPercent(z), expected[z]) << z;
    EXPECT_EQ(FixedZoomPercent(-1), 0);
    EXPECT_EQ(FixedZoomPercent(10), 0);
}

TEST(Zoom, LetterAt75PercentIs612By792)
{
    EXPECT_EQ(ZoomedPageExtent(8.5, 75, 96), 612);
    EXPECT_EQ(ZoomedPageExtent(11.0, 75, 96), 792);
}

TEST(Zoom, Fits)
{
    struct {
        int Extent;
        double Paper;
        int Percent;
    } cases[] = {
        {700, 8.5, 84},   // Round(70000 / 816) - 2
        {816, 8.5, 98},   // exactly the page: 100 - 2
        {1056, 11.0, 98}, // height of Letter
        {500, 11.0, 45},  // Round(47.35) - 2
        {1, 8.5, 1},      // a tiny control stays at the smallest zoom
        {0, 8.5, 1},
        {-50, 8.5, 1},
        {10000000, 8.5, QelMaxZoom},
        {700, 0.0, 100}, // no paper width: nothing to fit
    };
    for (const auto &c : cases)
        EXPECT_EQ(FitWidthPercent(c.Extent, c.Paper, 96), c.Percent) << c.Extent << " " << c.Paper;
    EXPECT_EQ(FitHeightPercent(700, 8.5, 96), 84);
}

TEST(Zoom, WholePageComparesByCrossMultiplication)
{
    // Exactly as tall relative to its width as Letter: a tie fits the height.
    EXPECT_FALSE(FitPageByWidth(850, 1100, 8.5, 11.0));
    EXPECT_FALSE(FitPageByWidth(85, 110, 8.5, 11.0));
    EXPECT_TRUE(FitPageByWidth(850, 1101, 8.5, 11.0));
    EXPECT_FALSE(FitPageByWidth(851, 1100, 8.5, 11.0));
    // A4 (210 x 297 mm): 2100 x 2970 is a tie as well.
    EXPECT_FALSE(FitPageByWidth(2100, 2970, 210 / 25.4, 297 / 25.4));
}

TEST(Zoom, ClampKeepsSaneBounds)
{
    EXPECT_EQ(ClampZoom(0), QelMinZoom);
    EXPECT_EQ(ClampZoom(-7), QelMinZoom);
    EXPECT_EQ(ClampZoom(75), 75);
    EXPECT_EQ(ClampZoom(1 << 30), QelMaxZoom);
}

} // namespace
} // namespace qel
