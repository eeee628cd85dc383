// TQelBitmap: every bitmap kind, its natural size at a device's resolution, palettes, and a
// table of damaged bitmaps that must load nothing.
#include "report/format/QelBitmap.h"

#include "platform/classes/Stream.h"
#include "platform/gdi/RasterDC.h"
#include "platform/gdi/RecordingDC.h"
#include "report/format/tests/DrawFixtures.h"

#include <gtest/gtest.h>

namespace qel
{
namespace
{

using namespace qel::test;

// Tests that TQelBitmap reads BMP bytes through a memory stream, measures itself at a device's
// resolution and draws onto raster or recording device contexts. Load feeds raw bytes to
// LoadFromStream, the pixel helpers give the colour each picture pixel should have, and
// ExpectDrawnAt checks every device pixel against them. The tests cover each header kind and bit
// depth, a file header whose size and offset are wrong, natural size from the bitmap's own
// resolution with a fallback to the caller's, stretching into inclusive rectangles, palette choice
// per device, and a table of damaged files. Each test loads first and draws afterwards; a failed
// load must also clear a bitmap that was loaded before it.
void Load(TQelBitmap &bmp, const Bytes &bytes)
{
    TMemoryStream s(bytes);
    bmp.LoadFromStream(s);
}

// Expected colour of the 12-pixel-wide test picture, taken from the fixtures' SplitPixel; the
// natural-size test reads it back as green on the top row and red and blue on the left and right
// halves.
uint32_t Split12(int x, int y)
{
    return SplitPixel(12, x, y);
}

// Black, red, green and blue as 0xRRGGBB, in palette order.
const std::vector<uint32_t> Four = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
// Palette indices cycle along diagonals: pixel (2,3) gets (2+3)%4 = 1, which is red.
int FourIndex(int x, int y)
{
    return (x + y) % 4;
}
uint32_t FourPixel(int x, int y)
{
    return Four[size_t(FourIndex(x, y))];
}

// Every pixel of the page inside [x0, x0 + w) x [y0, y0 + h) against the picture drawn 1:1,
// and white elsewhere.
void ExpectDrawnAt(TRasterDeviceContext &dc, int x0, int y0, int w, int h, const TPixelFunc &pixel)
{
    // Every mismatch is counted but only the first three are reported, so a badly drawn page does
    // not flood the output; the final check still fails on the total.
    int wrong = 0;
    for (int y = 0; y < dc.Height(); ++y)
        for (int x = 0; x < dc.Width(); ++x) {
            bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
            // When w or h is 0, inside is never true and pixel is never called, which lets the
            // damaged-bitmap test pass nullptr.
            uint32_t expected = inside ? pixel(x - x0, y - y0) : 0xFFFFFF;
            if (Rgb(dc, x, y) != expected && ++wrong <= 3)
                ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << Rgb(dc, x, y)
                              << " not " << expected;
        }
    EXPECT_EQ(wrong, 0);
}

TEST(QelBitmap, EveryKindDrawsItsPixels)
{
    struct Case {
        const char *name;
        Bytes bytes;
        int kind, bitCount;
        TPixelFunc pixel;
    };
    // Each case gives the file bytes, the header kind and bit count the loader must report, and
    // the colour expected at each picture pixel.
    const Case cases[] = {
        {"24-bit", Bmp24(12, 6, Split12), TQelBitmap::hkInfo, 24, Split12},
        {"24-bit top-down", Bmp24(12, 6, Split12, 0, true), TQelBitmap::hkInfo, 24, Split12},
        {"32-bit bit fields", Bmp32BitFields(12, 6, Split12), TQelBitmap::hkInfo, 32, Split12},
        {"8-bit", BmpIndexed(12, 6, 8, Four, FourIndex), TQelBitmap::hkInfo, 8, FourPixel},
        {"4-bit", BmpIndexed(12, 6, 4, Four, FourIndex), TQelBitmap::hkInfo, 4, FourPixel},
        {"1-bit", BmpIndexed(12, 6, 1, {0x000000, 0xFFFFFF}, [](int x, int) { return x % 2; }),
         TQelBitmap::hkInfo, 1, [](int x, int) { return x % 2 ? 0xFFFFFFu : 0u; }},
        {"core 24-bit", BmpCore24(12, 6, Split12), TQelBitmap::hkCore, 24, Split12},
        {"core 8-bit", BmpIndexed(12, 6, 8, Four, FourIndex, true), TQelBitmap::hkCore, 8,
         FourPixel},
        {"RLE8", BmpRle8(12, 6, Four, [](int y) { return y % 4; }), TQelBitmap::hkInfo, 8,
         [](int, int y) { return Four[size_t(y % 4)]; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TQelBitmap bmp;
        Load(bmp, c.bytes);
        ASSERT_FALSE(bmp.Empty());
        EXPECT_EQ(bmp.HeaderKind(), c.kind);
        EXPECT_EQ(bmp.BitCount(), c.bitCount);
        EXPECT_EQ(bmp.Width(), 12);
        EXPECT_EQ(bmp.Height(), 6);
        EXPECT_EQ(bmp.Monochrome(), c.bitCount == 1);
        TRasterDeviceContext dc(20, 12);
        // Right and bottom are inclusive: 14 - 3 + 1 = 12 and 7 - 2 + 1 = 6, the picture's own
        // size, so the drawing is 1:1.
        bmp.StretchDraw(dc, TRect{3, 2, 14, 7}); // inclusive: 12 x 6 pixels
        ExpectDrawnAt(dc, 3, 2, 12, 6, c.pixel);
    }
}

TEST(QelBitmap, FileHeaderSizeAndOffsetAreNotConsulted)
{
    Bytes b = Bmp24(12, 6, Split12);
    // In a BMP, offset 2 holds the file size and offset 10 the pixel-data offset; both are now
    // wrong, yet the pixels must still be found and drawn.
    PutU32(b, 2, 7);       // file size
    PutU32(b, 10, 100000); // bits offset
    TQelBitmap bmp;
    Load(bmp, b);
    ASSERT_FALSE(bmp.Empty());
    TRasterDeviceContext dc(12, 6);
    bmp.StretchDraw(dc, TRect{0, 0, 11, 5});
    ExpectDrawnAt(dc, 0, 0, 12, 6, Split12);
}

TEST(QelBitmap, NaturalSizeFollowsTheBitmapsOwnResolution)
{
    // 2835 pixels per metre is 72 per inch: on a 300 dpi page 12 x 6 pixels become 50 x 25.
    TQelBitmap bmp;
    Load(bmp, Bmp24(12, 6, Split12, 2835));
    bmp.SetPixelsPerInch(96); // the caller's resolution does not count
    TRasterDeviceContext dc(80, 50, 300, 300);
    EXPECT_EQ(bmp.DeviceWidth(dc), 50);
    EXPECT_EQ(bmp.DeviceHeight(dc), 25);
    bmp.Draw(dc, 10, 10);
    // ASSERT stops at the first wrong pixel instead of reporting thousands of them.
    for (int y = 0; y < dc.Height(); ++y)
        for (int x = 0; x < dc.Width(); ++x) {
            bool inside = x >= 10 && x < 60 && y >= 10 && y < 35;
            ASSERT_EQ(Rgb(dc, x, y) != 0xFFFFFF, inside) << x << "," << y;
        }
    EXPECT_EQ(Rgb(dc, 10, 10), 0x00FF00u); // top row
    EXPECT_EQ(Rgb(dc, 12, 30), 0xFF0000u); // left half
    EXPECT_EQ(Rgb(dc, 57, 30), 0x0000FFu); // right half

    // Without a stated resolution the caller's counts; 0 or less is refused.
    TQelBitmap plain;
    Load(plain, Bmp24(12, 6, Split12));
    plain.SetPixelsPerInch(150);
    plain.SetPixelsPerInch(0);
    plain.SetPixelsPerInch(-5);
    // Only 150 took effect; the later 0 and -5 were ignored.
    EXPECT_EQ(plain.PixelsPerInch(), 150);
    // 12 pixels at 150 per inch is 0.08 inch, which is 24 pixels at 300 dpi; 6 pixels become 12.
    EXPECT_EQ(plain.DeviceWidth(dc), 24);
    EXPECT_EQ(plain.DeviceHeight(dc), 12);

    // A resolution too small to be a whole pixel per inch falls back too.
    TQelBitmap tiny;
    // One pixel per metre is far below one per inch, so the caller's 150 is used and the width
    // comes out at 24 again; a negative resolution falls back the same way.
    Load(tiny, Bmp24(12, 6, Split12, 1));
    tiny.SetPixelsPerInch(150);
    EXPECT_EQ(tiny.DeviceWidth(dc), 24);
    TQelBitmap negative;
    Load(negative, Bmp24(12, 6, Split12, -2835));
    negative.SetPixelsPerInch(150);
    EXPECT_EQ(negative.DeviceWidth(dc), 24);
}

TEST(QelBitmap, StretchedIntoAnInclusiveRectangle)
{
    TQelBitmap bmp;
    Load(bmp, Bmp24(3, 3, [](int, int) { return 0x102030u; }));
    TRasterDeviceContext dc(30, 30);
    // Both spans of 10..19 inclusive are 10 pixels, so the 3 x 3 picture is enlarged; a single
    // colour keeps the expected page independent of how source pixels are mapped.
    bmp.StretchDraw(dc, TRect{10, 10, 19, 19});
    ExpectDrawnAt(dc, 10, 10, 10, 10, [](int, int) { return 0x102030u; });
}

TEST(QelBitmap, PaletteForPaletteDevicesOnly)
{
    // Sixteen greys; entry 3 is 3 x 0x0F = 0x2D in each channel, the value read back on the
    // true-colour device.
    std::vector<uint32_t> sixteen;
    for (uint32_t i = 0; i < 16; ++i)
        sixteen.push_back(i * 0x0F0F0F);
    const Bytes b16 = BmpIndexed(4, 4, 4, sixteen, FourIndex);

    // An 8-bit device with a 256-entry palette: there, the bitmap's first eight entries must take
    // their red from the first eight system entries, and its last eight their blue from the last
    // eight system entries.
    TDeviceCaps paletteDisplay;
    paletteDisplay.BitsPixel = 8;
    paletteDisplay.SizePalette = 256;
    TRecordingDeviceContext onPalette(paletteDisplay);
    TQelBitmap a;
    Load(a, b16);
    a.StretchDraw(onPalette, TRect{0, 0, 3, 3});
    ASSERT_TRUE(a.Palette());
    const auto &system = AsPalette(GetStockObject(DEFAULT_PALETTE))->Entries();
    const auto &entries = a.Palette()->Entries();
    ASSERT_EQ(entries.size(), 16u);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(entries[i].peRed, system[i].peRed) << i;
        EXPECT_EQ(entries[8 + i].peBlue, system[system.size() - 8 + i].peBlue) << i;
    }

    // A recording context built with no caps is treated as true colour: the palette keeps the
    // bitmap's own colours, with flags 0.
    TRecordingDeviceContext trueColour;
    TQelBitmap b;
    Load(b, b16);
    b.StretchDraw(trueColour, TRect{0, 0, 3, 3});
    ASSERT_TRUE(b.Palette());
    ASSERT_EQ(b.Palette()->Entries().size(), 16u);
    EXPECT_EQ(b.Palette()->Entries()[3].peRed, 0x2D);
    EXPECT_EQ(b.Palette()->Entries()[3].peFlags, 0);

    // Two colours: no palette, and the stretch mode is left alone.
    TRecordingDeviceContext mono;
    TQelBitmap c;
    Load(c, BmpIndexed(4, 4, 1, {0, 0xFFFFFF}, FourIndex));
    c.StretchDraw(mono, TRect{0, 0, 3, 3});
    EXPECT_FALSE(c.Palette());
    for (const std::string &line : mono.Log()) {
        EXPECT_EQ(line.find("SetStretchBltMode"), std::string::npos) << line;
        EXPECT_EQ(line.find("SelectPalette"), std::string::npos) << line;
    }
    // Colour bitmaps set colour-on-colour.
    TRecordingDeviceContext colour;
    TQelBitmap d;
    Load(d, Bmp24(2, 2, Split12));
    d.StretchDraw(colour, TRect{0, 0, 1, 1});
    EXPECT_NE(std::find(colour.Log().begin(), colour.Log().end(), "SetStretchBltMode(3)"),
              colour.Log().end());
}

// Damaged bitmaps: each loads nothing, measures 0 x 0 and draws nothing.
TEST(QelBitmap, DamagedBitmapsLoadNothing)
{
    const Bytes good = BmpIndexed(4, 4, 8, Four, FourIndex);
    // The 14-byte file header comes first; from h, the info header holds width at +4, height at
    // +8, planes at +12, bit count at +14, compression at +16 and colours used at +32.
    const size_t h = 14; // info header start
    // Copies the good file and applies one change, so each case differs from a valid bitmap in one
    // field only.
    auto with = [&](auto change) {
        Bytes b = good;
        change(b);
        return b;
    };
    struct Case {
        const char *name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"short file header", Bytes(good.begin(), good.begin() + 10)},
        {"no header size", Bytes(good.begin(), good.begin() + 16)},
        {"not BM", with([](Bytes &b) { b[1] = 'N'; })},
        {"header size 20", with([&](Bytes &b) { PutU32(b, h, 20); })},
        {"header size 108", with([&](Bytes &b) { PutU32(b, h, 108); })},
        {"header cut", Bytes(good.begin(), good.begin() + 14 + 30)},
        {"negative width", with([&](Bytes &b) { PutU32(b, h + 4, uint32_t(-4)); })},
        {"zero height", with([&](Bytes &b) { PutU32(b, h + 8, 0); })},
        {"lowest height", with([&](Bytes &b) { PutU32(b, h + 8, 0x80000000u); })},
        {"two planes", with([&](Bytes &b) { PutU16(b, h + 12, 2); })},
        {"bit count 7", with([&](Bytes &b) { PutU16(b, h + 14, 7); })},
        // 4 x 0x40000001 is 4 in 32 bits: the colour table must not shrink to one entry.
        {"colour count wraps", with([&](Bytes &b) { PutU32(b, h + 32, 0x40000001u); })},
        {"colour count beyond data", with([&](Bytes &b) { PutU32(b, h + 32, 1000); })},
        // A 16-bit table size would wrap to 0 and take the rows for the colour table.
        {"colour table size wraps 16 bits",
         [&] {
             Bytes b = Bmp24(64, 64, Split12);
             PutU32(b, h + 32, 0x4000);
             return b;
         }()},
        {"colour count 2^32-1", with([&](Bytes &b) { PutU32(b, h + 32, 0xFFFFFFFFu); })},
        {"pixels one byte short", Bytes(good.begin(), good.end() - 1)},
        {"pixels missing", Bytes(good.begin(), good.begin() + 14 + 40 + 16)},
        {"huge dimensions", with([&](Bytes &b) {
             PutU32(b, h + 4, 30000);
             PutU32(b, h + 8, 30000);
         })},
        {"width times bits overflow", with([&](Bytes &b) {
             // A row of 0x7FFFFFFF pixels at 32 bits does not fit a 32-bit byte count.
             PutU32(b, h + 4, 0x7FFFFFFF);
             PutU16(b, h + 14, 32);
         })},
        {"RLE top-down", with([&](Bytes &b) {
             // Compression 1 is 8-bit run-length encoding; it is combined here with a negative,
             // top-down height.
             PutU32(b, h + 16, 1);
             PutU32(b, h + 8, uint32_t(-4));
         })},
        {"RLE without data",
         [] {
             Bytes b = BmpRle8(4, 4, Four, [](int y) { return y % 4; });
             b.resize(14 + 40 + 16);
             return b;
         }()},
        {"compression 4 on 8 bits", with([&](Bytes &b) { PutU32(b, h + 16, 4); })},
        {"bit fields masks cut",
         [] {
             Bytes b = Bmp32BitFields(2, 2, Split12);
             // Only 6 of the 12 bytes of the three 32-bit colour masks remain.
             b.resize(14 + 40 + 6);
             return b;
         }()},
        {"core palette cut",
         [] {
             Bytes b = BmpIndexed(4, 4, 8, Four, FourIndex, true);
             // The core header is 12 bytes and its palette entries are 3 bytes each, so four
             // entries need 12 bytes; only 10 remain.
             b.resize(14 + 12 + 10);
             return b;
         }()},
        {"core zero width",
         [] {
             Bytes b = BmpCore24(4, 4, Split12);
             // The core header stores width as a 16-bit value at offset 4 within the header.
             PutU16(b, 14 + 4, 0);
             return b;
         }()},
        {"core pixels short",
         [] {
             Bytes b = BmpCore24(4, 4, Split12);
             b.pop_back();
             return b;
         }()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TQelBitmap bmp;
        // Loading a good bitmap first means each case also checks that a failed load leaves
        // nothing behind.
        Load(bmp, good); // a loaded bitmap is replaced by nothing
        ASSERT_FALSE(bmp.Empty());
        Load(bmp, c.bytes);
        EXPECT_TRUE(bmp.Empty());
        EXPECT_EQ(bmp.Width(), 0);
        EXPECT_EQ(bmp.Height(), 0);
        TRasterDeviceContext dc(8, 8);
        EXPECT_EQ(bmp.DeviceWidth(dc), 0);
        EXPECT_EQ(bmp.DeviceHeight(dc), 0);
        bmp.StretchDraw(dc, TRect{0, 0, 7, 7});
        bmp.Draw(dc, 0, 0);
        // A zero-size area means every device pixel must still be white after both draw calls.
        ExpectDrawnAt(dc, 0, 0, 0, 0, nullptr);
    }
}

} // namespace
} // namespace qel
