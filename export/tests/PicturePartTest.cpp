// The part of a bitmap picture the document writers write: a picture grid's part holds exactly
// the pixels of the whole picture the writers made before there (every depth, at its natural
// size and stretched), and the part the page shows is found by where the grid's pixels fall.
#include "export/ExportBitmaps.h"
#include "export/PicturePart.h"

#include "platform/gdi/tests/PatternDibs.h"
#include "platform/graphics/Bitmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qel
{
namespace
{

TMemoryStream StreamOf(const std::string &bytes)
{
    return TMemoryStream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Pixel by pixel, part of whole against the part's own bitmap; the first difference.
std::string Differences(TBitmap &whole, const TRect &part, TBitmap &pixels)
{
    if (pixels.Width() != part.Width() || pixels.Height() != part.Height())
        return "a part of " + std::to_string(pixels.Width()) + " x " +
               std::to_string(pixels.Height());
    for (int y = part.Top; y < part.Bottom; ++y)
        for (int x = part.Left; x < part.Right; ++x) {
            const uint32_t want = whole.ScanLine(y)[x] & 0xFFFFFF;
            const uint32_t got = pixels.ScanLine(y - part.Top)[x - part.Left] & 0xFFFFFF;
            if (want != got)
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
                       std::to_string(got) + ", not " + std::to_string(want);
        }
    return {};
}

// Parts of a picture of width x height: corners, edges, the middle, one pixel, all of it.
std::vector<TRect> PartsOf(int width, int height)
{
    std::vector<TRect> parts;
    for (const TRect &part : {TRect{0, 0, width, height}, TRect{0, 0, width / 3, height / 4},
                              TRect{width / 2, height / 3, width, height},
                              TRect{width / 5, height / 7, width / 5 + 1, height / 7 + 1},
                              TRect{width - 1, 0, width, height},
                              TRect{1, height - 2, width - 1, height - 1}})
        if (part.Width() > 0 && part.Height() > 0)
            parts.push_back(part);
    return parts;
}

// Every depth, at resolutions the screen shows at its own size and larger or smaller, then
// stretched as a writer stretches it to the size it writes: the grid's parts are the whole
// picture's pixels there.
TEST(PicturePart, AGridsPartsAreThePixelsOfTheWholePicture)
{
    const int pelsPerMeter[] = {0, 3780, 2835, 5000, 1181};
    const TSize stretched[] = {{300, 200}, {97, 61}, {641, 433}, {1, 1}, {300, 7}};
    for (const test::TPatternDib &dib : test::PatternDibs(151, 103)) {
        for (const int ppm : pelsPerMeter) {
            SCOPED_TRACE(dib.Name + " at " + std::to_string(ppm) + " pixels a metre");
            test::TPatternDib picture = dib;
            picture.Info.bmiHeader.biXPelsPerMeter = ppm;
            picture.Info.bmiHeader.biYPelsPerMeter = ppm;
            const std::string bmp = picture.BmpFile();
            TMemoryStream a = StreamOf(bmp), b = StreamOf(bmp);
            std::unique_ptr<TBitmap> natural = BitmapFromStream(a);
            TZqPictureGrid grid = TZqPictureGrid::OfReportBitmap(b);
            ASSERT_EQ(grid.Width(), natural->Width());
            ASSERT_EQ(grid.Height(), natural->Height());
            for (const TRect &part : PartsOf(grid.Width(), grid.Height())) {
                std::unique_ptr<TBitmap> pixels = grid.Pixels(part);
                EXPECT_EQ(Differences(*natural, part, *pixels), "");
            }
            for (const TSize &size : stretched) {
                SCOPED_TRACE("stretched to " + std::to_string(size.cx) + " x " +
                             std::to_string(size.cy));
                TBitmap whole(size.cx, size.cy);
                StretchGraphicToBitmap(*natural, whole);
                TZqPictureGrid sized = grid;
                sized.StretchTo(size.cx, size.cy);
                for (const TRect &part : PartsOf(size.cx, size.cy)) {
                    std::unique_ptr<TBitmap> pixels = sized.Pixels(part);
                    EXPECT_EQ(Differences(whole, part, *pixels), "");
                }
            }
        }
        // A loaded bitmap, not decoded, stretched from its own pixels.
        SCOPED_TRACE(dib.Name + " loaded");
        TMemoryStream stream = StreamOf(dib.BmpFile());
        TBitmap loaded;
        loaded.LoadFromStream(stream);
        for (const TSize &size : stretched) {
            TZqPictureGrid grid = TZqPictureGrid::OfBitmap(loaded);
            grid.StretchTo(size.cx, size.cy);
            const TRect part{size.cx / 4, size.cy / 3, size.cx, size.cy};
            std::unique_ptr<TBitmap> pixels = grid.Pixels(part);
            TBitmap whole(size.cx, size.cy);
            StretchGraphicToBitmap(loaded, whole);
            EXPECT_EQ(Differences(whole, part, *pixels), "");
        }
    }
}

// A report bitmap whose pixel data is cut short draws nothing: its part is white.
TEST(PicturePart, ADamagedPicturesPartIsWhite)
{
    test::TPatternDib dib = test::PatternDibs(40, 30).front(); // RLE8
    dib.Bits.resize(dib.Bits.size() / 2);
    dib.Info.bmiHeader.biSizeImage = uint32_t(dib.Bits.size());
    TMemoryStream stream = StreamOf(dib.BmpFile());
    TZqPictureGrid grid = TZqPictureGrid::OfReportBitmap(stream);
    std::unique_ptr<TBitmap> pixels = grid.Pixels(TRect{5, 5, 25, 15});
    ASSERT_EQ(pixels->Width(), 20);
    for (int y = 0; y < pixels->Height(); ++y)
        for (int x = 0; x < pixels->Width(); ++x)
            ASSERT_EQ(pixels->ScanLine(y)[x] & 0xFFFFFF, 0xFFFFFFu);
}

// Where a grid placed over a box lies on a page of 800 x 600 pixels.
TEST(PicturePart, ThePartThePageShowsIsWhereTheGridsPixelsFall)
{
    const TRect page{0, 0, 800, 600};
    struct TCase {
        const char *Name;
        int Width, Height;
        int64_t Left, Top, BoxWidth, BoxHeight;
        TZqCutRule Rule;
        bool Shown;
        TRect Part;
        double X, Y, W, H;
    };
    const TCase cases[] = {
        {"on the page", 100, 50, 10, 20, 100, 50, {}, true, {0, 0, 100, 50}, 10, 20, 100, 50},
        {"past the top left", 1000, 800, -300, -100, 1000, 800, {}, true, {300, 100, 1000, 700},
         0, 0, 700, 600},
        {"past the bottom right", 1000, 800, 500, 400, 1000, 800, {}, true, {0, 0, 300, 200},
         500, 400, 300, 200},
        {"beside the page", 100, 50, 800, 0, 100, 50, {}, false, {}, 0, 0, 0, 0},
        {"above the page", 100, 50, 0, -50, 100, 50, {}, false, {}, 0, 0, 0, 0},
        // Three grid pixels a page pixel: grid pixels 300 to 2700 fall on page pixels 0 to 800.
        {"shrunk", 3000, 300, -100, 0, 1000, 100, {}, true, {300, 0, 2700, 300}, 0, 0, 800, 100},
        // A grid pixel of three page pixels, the first on the page partly.
        {"enlarged", 100, 100, -301, 590, 300, 300, {}, false, {}, 0, 0, 0, 0},
        {"enlarged, a sliver shown", 100, 100, -298, 590, 300, 300, {}, true, {99, 0, 100, 4},
         -1, 590, 3, 12},
        {"enlarged past both edges", 100, 100, -100, -100, 3000, 3000, {}, true,
         {3, 3, 30, 24}, -10, -10, 810, 630},
        {"mirrored", 100, 50, 400, 300, -300, -150, {}, true, {0, 0, 100, 50}, 400, 300, -300,
         -150},
        // Its right part runs past the page's top left corner: its first columns and rows.
        {"mirrored past the top left", 100, 50, 200, 100, -300, -150, {}, true, {0, 0, 67, 34},
         200, 100, -201, -102},
        {"mirrored past the left edge", 100, 50, 150, 100, -300, 50, {}, true, {0, 0, 50, 50}, 150,
         100, -150, 50},
        // Blocks counted from the grid's first column, which lies on the box's right.
        {"mirrored in blocks", 100, 50, 150, 100, -300, 50, {0, 16, false}, true, {0, 0, 64, 50},
         150, 100, -192, 50},
        {"with a margin", 1000, 800, -300, -100, 1000, 800, {2, 1, false}, true,
         {298, 98, 1000, 702}, -2, -2, 702, 604},
        {"in blocks", 1000, 800, -300, -100, 1000, 800, {0, 16, false}, true,
         {288, 96, 1000, 704}, -12, -4, 712, 608},
        // Grid pixels of 3/7 page pixels: whole page pixels every 7 grid pixels.
        {"at whole pixels", 700, 70, -10, 0, 300, 30, {0, 1, true}, true, {21, 0, 700, 70}, -1,
         0, 291, 30},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        const std::optional<TZqGridPart> part = ShownGridPart(
            c.Width, c.Height, c.Left, c.Top, c.BoxWidth, c.BoxHeight, page, c.Rule);
        ASSERT_EQ(part.has_value(), c.Shown);
        if (!part)
            continue;
        EXPECT_EQ(part->Part, c.Part);
        EXPECT_DOUBLE_EQ(part->Left, c.X);
        EXPECT_DOUBLE_EQ(part->Top, c.Y);
        EXPECT_DOUBLE_EQ(part->Width, c.W);
        EXPECT_DOUBLE_EQ(part->Height, c.H);
        EXPECT_EQ(part->Whole, c.Part == TRect(0, 0, c.Width, c.Height));
    }
}

} // namespace
} // namespace qel
