// Drawing pictures onto the raster device: stretched bitmaps at known sizes, and metafiles that
// replay exactly what was drawn while they were recorded.
#include "platform/classes/Stream.h"
#include "platform/gdi/RasterDC.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Icon.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileConvert.h"
#include "platform/graphics/MetafileFormat.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/graphics/tests/SamplePictures.h"

#include <gtest/gtest.h>

namespace qel
{
namespace
{

// Spreads a 0xRRGGBB value into a TColorRef, for comparing with GetPixel.
TColorRef Ref(uint32_t rgb)
{
    return RGB(uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb));
}

class Drawing : public ::testing::Test
{
protected:
    // Fake fonts are turned on for every test and back off after it, so the setting does not leak
    // into other tests.
    void SetUp() override { SetFakeFontsDefault(true); }
    void TearDown() override { SetFakeFontsDefault(false); }
};

TEST_F(Drawing, BitmapStretchedOntoTheRasterDeviceCoversItsRectangle)
{
    TMemoryStream s(test::SampleBmp(test::sb24Bit));
    TBitmap bitmap;
    bitmap.LoadFromStream(s);
    TRasterDeviceContext dc(40, 30);
    dc.Clear(RGB(128, 128, 128));
    TCanvas canvas;
    canvas.SetHandle(&dc);
    // 4 x 2 pixels into (10, 10)-(30, 20): each source pixel becomes 5 x 5 device pixels.
    canvas.StretchDraw(TRect{10, 10, 30, 20}, bitmap);
    // Checks the corner pixels of each 5 x 5 block (offsets 0 and 4), so each source pixel must
    // fill its whole block.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            for (int dy : {0, 4})
                for (int dx : {0, 4})
                    EXPECT_EQ(dc.GetPixel(10 + 5 * x + dx, 10 + 5 * y + dy),
                              Ref(test::kSampleColors[y][x]))
                        << x << "," << y;
    // The grey stays just left of the rectangle, just right of it (x 30 lies past its edge) and
    // just below it (y 20).
    EXPECT_EQ(dc.GetPixel(9, 10), RGB(128, 128, 128));
    EXPECT_EQ(dc.GetPixel(30, 19), RGB(128, 128, 128));
    EXPECT_EQ(dc.GetPixel(29, 20), RGB(128, 128, 128));
}

TEST_F(Drawing, TransparentBitmapAndIconLeaveTheBackground)
{
    TRasterDeviceContext dc(8, 8);
    dc.Clear(RGB(10, 20, 30));
    TCanvas canvas;
    canvas.SetHandle(&dc);
    TMemoryStream s(test::SampleIcon());
    TIcon icon;
    icon.LoadFromStream(s);
    canvas.StretchDraw(TRect{0, 0, 4, 4}, icon);
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(10, 20, 30)); // masked column
    EXPECT_EQ(dc.GetPixel(1, 0), Ref(test::kSampleColors[0][1]));

    TBitmap bitmap(2, 2);
    bitmap.ScanLine(0)[0] = 0xFFFF0000; // red; the others stay white, the transparent colour
    bitmap.SetTransparent(true);
    canvas.StretchDraw(TRect{4, 4, 6, 6}, bitmap);
    EXPECT_EQ(dc.GetPixel(4, 4), RGB(255, 0, 0));
    // The 2 x 2 bitmap is drawn 1:1, so (5,5) is its white pixel, and the background shows through
    // it.
    EXPECT_EQ(dc.GetPixel(5, 5), RGB(10, 20, 30));
}

// The same drawing, once directly and once through a recorded metafile.
void DrawScene(TDeviceContext &dc)
{
    // Filling the whole 120 x 90 area white first sets every pixel of the device drawn on.
    dc.FillRect(TRect{0, 0, 120, 90}, CreateSolidBrush(RGB(255, 255, 255)));
    dc.SelectPen(CreatePen(PS_SOLID, 1, RGB(0, 0, 255)));
    dc.SelectBrush(CreateSolidBrush(RGB(255, 0, 0)));
    dc.Rectangle(5, 5, 40, 30);
    dc.SelectPen(CreatePen(PS_SOLID, 3, RGB(0, 128, 0)));
    dc.MoveToEx(50, 5);
    dc.LineTo(110, 40);
    dc.SelectBrush(CreateHatchBrush(HS_CROSS, RGB(0, 0, 0)));
    dc.Ellipse(60, 45, 110, 85);
    const TPoint tri[] = {{5, 85}, {30, 45}, {55, 85}};
    dc.SelectBrush(CreateSolidBrush(RGB(255, 255, 0)));
    dc.Polygon(tri);
    dc.FillRect(TRect{70, 10, 80, 20}, CreateSolidBrush(RGB(0, 200, 200)));
    dc.SetTextColor(RGB(128, 0, 128));
    dc.SetBkMode(TRANSPARENT);
    TLogFont lf;
    lf.lfHeight = -12;
    lf.lfFaceName = "Arial";
    dc.SelectFont(CreateFontIndirect(lf));
    dc.TextOut(8, 32, "Qel 1.4");
    // The clip sits between SaveDC and RestoreDC, so the dark fill shows only inside
    // (0,60)-(20,70), and a replay must apply the clip to that fill.
    dc.SaveDC();
    dc.IntersectClipRect(0, 60, 20, 70);
    dc.FillRect(TRect{0, 50, 40, 80}, CreateSolidBrush(RGB(20, 20, 20)));
    dc.RestoreDC(-1);
}

// Walks a's size, so b must be at least as large as a.
int DifferentPixels(TRasterDeviceContext &a, TRasterDeviceContext &b)
{
    int diff = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            diff += a.GetPixel(x, y) != b.GetPixel(x, y);
    return diff;
}

TEST_F(Drawing, RecordedMetafilePlaysBackTheSamePixels)
{
    TRasterDeviceContext direct(120, 90);
    DrawScene(direct);

    // The recorder takes the direct device's caps, so the metafile's units match its pixels.
    TMetafileDC recorder(direct.Caps(), 120, 90);
    EXPECT_EQ(recorder.GetDeviceCaps(TECHNOLOGY), DT_METAFILE);
    EXPECT_EQ(recorder.GetDeviceCaps(LOGPIXELSX), direct.GetDeviceCaps(LOGPIXELSX));
    DrawScene(recorder);
    TEmfDocument emf = recorder.Finish();

    TRasterDeviceContext played(120, 90);
    // The black background differs from the scene's white base, so any pixel the replay misses
    // counts as a difference.
    played.Clear(RGB(0, 0, 0));
    PlayEmf(emf, played, TRect{0, 0, 120, 90});
    EXPECT_EQ(DifferentPixels(direct, played), 0);

    // Saved and loaded again as a picture, it draws the same.
    TMetafile mf;
    // A round trip through a stream: the loaded picture must keep the 120 x 90 size and draw the
    // same pixels.
    mf.SetEmf(emf);
    TMemoryStream saved;
    mf.SaveToStream(saved);
    saved.SetPosition(0);
    TMetafile loaded;
    loaded.LoadFromStream(saved);
    EXPECT_EQ(loaded.Width(), 120);
    EXPECT_EQ(loaded.Height(), 90);
    TRasterDeviceContext again(120, 90);
    TCanvas canvas;
    canvas.SetHandle(&again);
    canvas.StretchDraw(TRect{0, 0, 120, 90}, loaded);
    EXPECT_EQ(DifferentPixels(direct, again), 0);
}

TEST_F(Drawing, PlaceableWmfConversionDrawsTheShapes)
{
    TRasterDeviceContext direct(120, 90);
    DrawScene(direct);
    TMetafileDC recorder(direct.Caps(), 120, 90);
    DrawScene(recorder);
    TEmfDocument emf = recorder.Finish();

    // After conversion, the bounding box is the scene's size at 96 units per inch, and PlayWmf
    // maps it one unit to one pixel.
    std::vector<uint8_t> wmfBytes = EmfToPlaceableWmf(emf);
    ASSERT_TRUE(LooksLikePlaceableWmf(wmfBytes));
    TWmfDocument wmf = ParseWmf(wmfBytes);
    EXPECT_EQ(wmf.UnitsPerInch, 96);
    EXPECT_EQ(wmf.BoundingBox, (TRect{0, 0, 120, 90}));
    TRasterDeviceContext played(120, 90);
    PlayWmf(wmf, played, TRect{0, 0, 120, 90});
    // Same geometry in the same units: the shapes land on the same pixels.
    EXPECT_EQ(DifferentPixels(direct, played), 0);
}

TEST_F(Drawing, MetafileStretchedToHalfSizeScalesItsContent)
{
    TMetafileDC recorder(ScreenCaps(), 100, 100);
    recorder.FillRect(TRect{0, 0, 50, 100}, CreateSolidBrush(RGB(255, 0, 0)));
    recorder.FillRect(TRect{50, 0, 100, 100}, CreateSolidBrush(RGB(0, 0, 255)));
    TEmfDocument emf = recorder.Finish();
    TRasterDeviceContext dc(60, 60);
    // 100 units into 50 pixels halve everything: red covers x 5 to 29, blue covers 30 to 54, and
    // pixels outside (5,5)-(55,55) stay white.
    PlayEmf(emf, dc, TRect{5, 5, 55, 55});
    EXPECT_EQ(dc.GetPixel(5, 5), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(29, 54), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(30, 5), RGB(0, 0, 255));
    EXPECT_EQ(dc.GetPixel(54, 54), RGB(0, 0, 255));
    EXPECT_EQ(dc.GetPixel(55, 30), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(4, 30), RGB(255, 255, 255));
}

TEST_F(Drawing, MetafileCanvasRecordsIntoItsMetafile)
{
    TMetafile mf;
    mf.SetWidth(30);
    mf.SetHeight(20);
    {
        // The canvas is ended with its block before mf is inspected.
        TMetafileCanvas canvas(mf, nullptr);
        canvas.Brush().SetColor(clRed);
        canvas.FillRect(TRect{0, 0, 30, 20});
    }
    ASSERT_FALSE(mf.Empty());
    EXPECT_EQ(mf.Width(), 30);
    EXPECT_EQ(mf.Height(), 20);
    // With enhanced turned off, the metafile saves as a placeable WMF.
    mf.SetEnhanced(false);
    TMemoryStream wmf;
    mf.SaveToStream(wmf);
    EXPECT_TRUE(LooksLikePlaceableWmf(wmf.Bytes()));
    TBitmap bitmap;
    // Assigning the metafile to a bitmap draws it, so the bitmap's middle pixel must be the red
    // fill.
    bitmap.Assign(mf);
    EXPECT_EQ(bitmap.Pixels().At(15, 10) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(Drawing, BrokenRecordsInsideAValidFrameAreSkipped)
{
    // A rectangle record whose size leaves out its coordinates, then a good fill.
    TMetafileDC recorder(ScreenCaps(), 10, 10);
    recorder.FillRect(TRect{0, 0, 10, 10}, CreateSolidBrush(RGB(0, 255, 0)));
    TEmfDocument emf = recorder.Finish();
    std::vector<uint8_t> bytes = emf.Bytes;
    // Insert an EMR_RECTANGLE of 8 bytes (no box) right after the header.
    uint32_t headerSize = bytes[4] | bytes[5] << 8;
    std::vector<uint8_t> bad;
    test::Put32(bad, emf::EMR_RECTANGLE);
    test::Put32(bad, 8);
    bytes.insert(bytes.begin() + headerSize, bad.begin(), bad.end());
    // The total file size at byte 48 of the EMF header is updated to count the 8 inserted bytes.
    test::Patch32(bytes, 48, uint32_t(bytes.size()));
    TEmfDocument doc = ParseEmf(bytes);
    TRasterDeviceContext dc(10, 10);
    PlayEmf(doc, dc, TRect{0, 0, 10, 10});
    // The fill after the broken record still lands.
    EXPECT_EQ(dc.GetPixel(5, 5), RGB(0, 255, 0));
}

} // namespace
} // namespace qel
