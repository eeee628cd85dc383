// Figures, marks, bar codes and rotated text rasterised for the writers, and image files.
#include "export/ExportBitmaps.h"
#include "export/ExportUtils.h"

#include "ReportFixtures.h"

#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qel
{
namespace
{

using testing::TScratchFolder;

bool IsWhite(TBitmap &b, int x, int y)
{
    return (b.ScanLine(y)[x] & 0xFFFFFF) == 0xFFFFFF;
}

int InkedPixels(TBitmap &b)
{
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            n += IsWhite(b, x, y) ? 0 : 1;
    return n;
}

TEST(ExportBitmaps, FiguresFillTheirBox)
{
    TPen pen;
    TBrush brush;
    brush.SetColor(clBlue);
    auto ellipse = EllipseBitmap(pen, brush, 50, 40, 10, 10);
    EXPECT_EQ(ellipse->Width(), 40);
    EXPECT_EQ(ellipse->Height(), 30);
    EXPECT_TRUE(ellipse->Transparent());
    EXPECT_TRUE(IsWhite(*ellipse, 0, 0)); // corners stay background
    EXPECT_FALSE(IsWhite(*ellipse, 20, 15));

    auto pie = PieBitmap(pen, brush, 0, 0, 20, 20, 20, 10, 10, 0);
    EXPECT_EQ(pie->Width(), 20);
    EXPECT_GT(InkedPixels(*pie), 0);
    EXPECT_GT(InkedPixels(*ArcBitmap(pen, 0, 0, 20, 20, 20, 10, 10, 0)), 0);

    // A figure without extent still makes a bitmap of one pixel.
    auto flat = RoundRectBitmap(pen, brush, 5, 5, 5, 5, 2, 2);
    EXPECT_EQ(flat->Width(), 1);
    EXPECT_EQ(flat->Height(), 1);
}

TEST(ExportBitmaps, LinesRunFromTheFirstPointsCorner)
{
    TPen pen;
    // From bottom-left to top-right: (10, 50) -> (40, 20).
    auto line = LineBitmap(pen, 10, 50, 40, 20);
    ASSERT_EQ(line->Width(), 30);
    ASSERT_EQ(line->Height(), 30);
    EXPECT_FALSE(IsWhite(*line, 2, 28));
    EXPECT_FALSE(IsWhite(*line, 15, 15));
    EXPECT_TRUE(IsWhite(*line, 1, 1));
    EXPECT_TRUE(IsWhite(*line, 28, 28));
}

TEST(ExportBitmaps, PolygonsOfTheirExtent)
{
    TPen pen;
    TBrush brush;
    const TPoint points[] = {{10, 20}, {50, 20}, {30, 60}};
    double minX = 10, minY = 20;
    auto poly = PolyBitmap(pen, brush, minX, minY, points, true);
    EXPECT_EQ(poly->Width(), 40);
    EXPECT_EQ(poly->Height(), 40);
    EXPECT_EQ(minX, 10);
    EXPECT_EQ(minY, 20);
    minX = 30;
    minY = 60;
    PolyBitmap(pen, brush, minX, minY, points, false);
    EXPECT_EQ(minX, 10);
    EXPECT_EQ(minY, 20);
}

TEST(ExportBitmaps, MarksShadesAndBarCodes)
{
    auto tick = CheckMarkBitmap(Rect(0, 0, 16, 16), 1, clBlack, 2);
    EXPECT_EQ(tick->Width(), 16);
    EXPECT_GT(InkedPixels(*tick), 0);
    auto shade = ShadeBitmap(Rect(10, 10, 26, 18), 4);
    EXPECT_EQ(shade->Width(), 16);
    EXPECT_EQ(shade->Height(), 8);
    EXPECT_GT(InkedPixels(*shade), 0);

    TBrush black;
    black.SetColor(clBlack);
    auto code = BarCode3of9Bitmap(black, 0, 30, 1, 3, false, false, "AB");
    EXPECT_EQ(code->Width(), (2 + 2) * (3 * 3 + 7 * 1)); // start, two characters, stop
    EXPECT_EQ(code->Height(), 30);
    EXPECT_GT(InkedPixels(*code), 0);
    auto fixed = BarCode2of5Bitmap(black, 200, 20, 1, 3, false, false, "1234");
    EXPECT_EQ(fixed->Width(), 200);
}

TEST(ExportBitmaps, RotatedText)
{
    TZqFontAttrib font;
    font.Name = "Arial";
    font.Size = 12; // fake font: 16 pixels high, 8 a character
    double x = 100, y = 50;
    auto flat = RotatedTextBitmap("abcd", 0, x, y, 32, 16, tfLeft, font);
    EXPECT_EQ(flat->Width(), 32);
    EXPECT_EQ(flat->Height(), 16);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    x = 100;
    y = 50;
    auto up = RotatedTextBitmap("abcd", 90, x, y, 32, 16, tfLeft, font);
    EXPECT_EQ(up->Width(), 16);
    EXPECT_EQ(up->Height(), 32);
    EXPECT_EQ(x, 100 - 16);
    EXPECT_EQ(y, 50 - 32 + 16);
    EXPECT_GT(InkedPixels(*up), 0);
}

TEST(ExportBitmaps, ImageFiles)
{
    TScratchFolder dir;
    TBitmap bitmap(8, 4);
    AnsiString name;
    struct TCase {
        TZqExportImageFormat Format;
        const char *Ext;
        std::string Magic;
    };
    const TCase cases[] = {
        {ifGIF, ".jpg", "\xFF\xD8"}, {ifJPG, ".jpg", "\xFF\xD8"}, {ifBMP, ".bmp", "BM"}};
    for (const TCase &c : cases) {
        SaveImageFile(bitmap, c.Format, 80, dir / "image", name);
        EXPECT_EQ(name, dir / ("image" + std::string(c.Ext)));
        std::ifstream in(name, std::ios::binary);
        std::string head(2, '\0');
        in.read(head.data(), 2);
        EXPECT_EQ(head, c.Magic);
    }
    auto jpeg = JPEGStreamFromBitmap(bitmap, ifBMP, 50);
    EXPECT_GT(jpeg->Size(), 2);
    EXPECT_EQ(jpeg->Bytes()[0], 0xFF);
    EXPECT_EQ(jpeg->Bytes()[1], 0xD8);

    // Report-file bitmaps come back at their natural size; other bytes are refused.
    TMemoryStream bmp;
    bitmap.SaveToStream(bmp);
    bmp.SetPosition(0);
    auto loaded = BitmapFromStream(bmp);
    EXPECT_EQ(loaded->Width(), 8);
    EXPECT_EQ(loaded->Height(), 4);
    TMemoryStream junk(std::vector<uint8_t>(40, 7));
    EXPECT_THROW(BitmapFromStream(junk), EInvalidGraphic);
}

TEST(ExportBitmaps, RichTextAndStretchedPictures)
{
    TMemoryStream rtf;
    const std::string text = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Hello rich text}";
    rtf.WriteBuffer(text.data(), int64_t(text.size()));
    auto metafile = RichTextMetafile(Rect(10, 10, 210, 60), rtf, 0, -1);
    EXPECT_EQ(metafile->Width(), 200);
    EXPECT_EQ(metafile->Height(), 50);
    TBitmap shown(200, 50);
    shown.Canvas().StretchDraw(Rect(0, 0, 200, 50), *metafile);
    EXPECT_GT(InkedPixels(shown), 0);

    TBitmap small(2, 2);
    small.Canvas().Pen().SetColor(clBlack);
    small.Canvas().Brush().SetColor(clBlack);
    small.Canvas().FillRect(Rect(0, 0, 1, 2)); // left half black
    TBitmap big(20, 10);
    StretchGraphicToBitmap(small, big);
    EXPECT_FALSE(IsWhite(big, 2, 5));
    EXPECT_TRUE(IsWhite(big, 17, 5));
}

} // namespace
} // namespace qel
