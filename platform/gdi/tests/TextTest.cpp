// Text output and measurement: the fake font's fixed geometry on the raster backend, and real
// faces through fontconfig.
#include "platform/gdi/FontConfig.h"
#include "platform/gdi/RasterDC.h"
#include "platform/gdi/tests/RasterTestUtil.h"
#include "platform/rtl/CodePage.h"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace qel
{
namespace
{

using namespace qel::test;

HFONT FakeFont(int height, int escapement = 0, uint8_t charset = ANSI_CHARSET)
{
    return CreateFont(height, 0, escapement, 0, FW_NORMAL, false, false, false, charset, 0, 0, 0, 0,
                      kFakeFontFace);
}

HFONT RealFont(int height, const AnsiString &face, uint8_t charset = ANSI_CHARSET,
               int weight = FW_NORMAL)
{
    return CreateFont(height, 0, 0, 0, weight, false, false, false, charset, 0, 0, 0, 0, face);
}

TEST(FakeFont, MetricsAreFixed)
{
    TRasterDeviceContext dc(10, 10);
    dc.SelectObject(FakeFont(-20));
    TTextMetric tm;
    ASSERT_TRUE(dc.GetTextMetrics(tm));
    EXPECT_EQ(tm.tmHeight, 20);
    EXPECT_EQ(tm.tmAscent, 16);
    EXPECT_EQ(tm.tmDescent, 4);
    EXPECT_EQ(tm.tmInternalLeading, 0);
    EXPECT_EQ(tm.tmAveCharWidth, 10);
    EXPECT_EQ(tm.tmMaxCharWidth, 20);
    EXPECT_EQ(dc.GetTextFace(), "Qel Fake");
    TSize size;
    dc.GetTextExtentPoint32("Abc d", size);
    EXPECT_EQ(size, (TSize{50, 20}));
    // A double-byte character is as wide as the cell.
    dc.SelectObject(FakeFont(-20, 0, CHINESEBIG5_CHARSET));
    dc.GetTextExtentPoint32("a\xA4\xA4"
                            "b",
                            size);
    EXPECT_EQ(size.cx, 40);
    int fit = 0;
    std::vector<int> partial;
    dc.GetTextExtentExPoint("a\xA4\xA4"
                            "b",
                            25, &fit, &partial, size);
    EXPECT_EQ(fit, 1);
    EXPECT_EQ(partial, (std::vector<int>{10, 30, 30, 40}));
}

TEST(FakeFont, SwitchOnTheDeviceContextMakesAnyFaceFake)
{
    TRasterDeviceContext dc(10, 10);
    dc.SelectObject(RealFont(-13, "Arial"));
    dc.SetFakeFonts(true);
    TSize size;
    dc.GetTextExtentPoint32("abcd", size);
    EXPECT_EQ(size, (TSize{24, 13}));
}

// Heights and widths at the ends of the integer range (a font mapped through a large scale)
// are held to the largest cell a face is realized at.
TEST(FakeFont, ExtremeSizesAreHeldToTheLargestCell)
{
    const int sizes[] = {INT32_MIN, INT32_MIN + 1, INT32_MAX};
    for (bool fake : {true, false})
        for (int height : sizes)
            for (int width : {0, INT32_MIN, INT32_MAX}) {
                if (!fake && width != 0)
                    continue; // real faces: see WideFontsLeaveTheFaceUsable
                TRasterDeviceContext dc(10, 10);
                dc.SetFakeFonts(fake);
                dc.SelectObject(CreateFont(height, width, 0, 0, FW_NORMAL, false, false, false,
                                           ANSI_CHARSET, 0, 0, 0, 0, "Arial"));
                TTextMetric tm;
                ASSERT_TRUE(dc.GetTextMetrics(tm));
                EXPECT_GT(tm.tmHeight, 0) << fake << " " << height << " " << width;
                EXPECT_LE(tm.tmAscent, 32767) << fake << " " << height << " " << width;
                TSize size;
                ASSERT_TRUE(dc.GetTextExtentPoint32("Ab\xA4\xA4", size));
                EXPECT_GT(size.cx, 0) << fake << " " << height << " " << width;
            }
}

TEST(TextOut, FakeGlyphBoxesAtTheTopLeftReference)
{
    TRasterDeviceContext dc(40, 30);
    dc.SelectObject(FakeFont(-10)); // cell 10, ascent 8, advance 5
    dc.TextOut(2, 3, "A B");
    EXPECT_EQ(Picture(dc, TRect{0, 2, 18, 14}), "..................\n"
                                                "..####......####..\n"
                                                "..####......####..\n"
                                                "..####......####..\n"
                                                "..####......####..\n"
                                                "..####......####..\n"
                                                "..####......####..\n"
                                                "..####......####..\n"
                                                "..####......####..\n"
                                                "..................\n"
                                                "..................\n"
                                                "..................\n");
}

TEST(TextOut, AlignmentMovesTheReferencePoint)
{
    struct TCase {
        uint32_t align;
        TRect box; // ink of "AB" drawn at (50, 40) with cell 10 (ascent 8)
    };
    const TCase cases[] = {
        {TA_LEFT | TA_TOP, {50, 40, 59, 48}},
        {TA_RIGHT | TA_TOP, {40, 40, 49, 48}},
        {TA_CENTER | TA_BASELINE, {45, 32, 54, 40}},
        {TA_LEFT | TA_BOTTOM, {50, 30, 59, 38}},
    };
    for (const TCase &c : cases) {
        TRasterDeviceContext dc(100, 80);
        dc.SelectObject(FakeFont(-10));
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextAlign(c.align);
        dc.TextOut(50, 40, "AB");
        EXPECT_EQ(InkBox(dc), c.box) << "align " << c.align;
    }
}

TEST(TextOut, OpaqueModeFillsTheCharacterCells)
{
    TRasterDeviceContext dc(40, 30);
    dc.SelectObject(FakeFont(-10));
    dc.SetBkColor(kRed);
    dc.TextOut(5, 5, "A ");
    EXPECT_EQ(InkBox(dc), (TRect{5, 5, 15, 15}));
    EXPECT_EQ(dc.GetPixel(5, 5), kBlack);
    EXPECT_EQ(dc.GetPixel(9, 5), kRed);  // the pixel between the box and the next cell
    EXPECT_EQ(dc.GetPixel(5, 14), kRed); // descent
    EXPECT_EQ(dc.GetPixel(12, 8), kRed); // the blank
}

TEST(TextOut, UpdateCurrentPositionAdvances)
{
    TRasterDeviceContext dc(60, 20);
    dc.SelectObject(FakeFont(-10));
    dc.SetTextAlign(TA_UPDATECP);
    dc.MoveToEx(10, 2);
    dc.TextOut(0, 0, "AB"); // the coordinates are not used
    EXPECT_EQ(dc.GetCurrentPositionEx(), (TPoint{20, 2}));
    dc.TextOut(0, 0, "C");
    EXPECT_EQ(dc.GetCurrentPositionEx(), (TPoint{25, 2}));
    EXPECT_EQ(dc.GetPixel(10, 2), kBlack);
    EXPECT_EQ(dc.GetPixel(20, 2), kBlack);
    // Right-aligned output runs to the left of the position.
    dc.SetTextAlign(TA_UPDATECP | TA_RIGHT);
    dc.TextOut(0, 0, "D");
    EXPECT_EQ(dc.GetCurrentPositionEx(), (TPoint{20, 2}));
}

TEST(ExtTextOut, ClippedToTheRectangleAndOpaque)
{
    TRasterDeviceContext dc(40, 20);
    dc.SelectObject(FakeFont(-10));
    dc.SetBkColor(kRed);
    dc.SetBkMode(TRANSPARENT);
    TRect r{3, 4, 12, 10};
    dc.ExtTextOut(5, 2, ETO_CLIPPED | ETO_OPAQUE, &r, "AB");
    // Text only inside r; the part of r without glyphs takes the background colour.
    EXPECT_EQ(InkBox(dc), r);
    EXPECT_EQ(dc.GetPixel(5, 4), kBlack);
    EXPECT_EQ(dc.GetPixel(10, 9), kBlack); // "B" begins at 10 and is cut at 12
    EXPECT_EQ(dc.GetPixel(12, 5), kWhite);
    EXPECT_EQ(dc.GetPixel(3, 4), kRed);
    EXPECT_EQ(dc.GetPixel(9, 4), kRed);
}

TEST(ExtTextOut, SpacingArrayPlacesEveryCharacter)
{
    TRasterDeviceContext dc(60, 20);
    dc.SelectObject(FakeFont(-10, 0, CHINESEBIG5_CHARSET));
    dc.SetBkMode(TRANSPARENT);
    const int dx[] = {20, 7, 8, 5}; // the double-byte character advances by 7 + 8
    dc.ExtTextOut(0, 0, 0, nullptr,
                  "a\xA4\xA4"
                  "b",
                  dx);
    // Boxes are one pixel narrower than the advances: [0,19), [20,34), [35,39).
    EXPECT_EQ(Picture(dc, TRect{0, 0, 40, 1}), "###################.##############.####.\n");
}

TEST(ExtTextOut, RotatedTextBoundingBox)
{
    // Escapement 90 degrees: the baseline runs upwards, the cell's top faces left.
    TRasterDeviceContext dc(120, 120);
    dc.SelectObject(FakeFont(-20, 900)); // ascent 16, advance 10
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(50, 100, "AB");
    EXPECT_EQ(InkBox(dc), (TRect{50, 81, 66, 100}));
    EXPECT_EQ(CountInk(dc, TRect{0, 90, 120, 91}), 0); // the gap between the boxes
    // 180 degrees: upside down, to the left.
    TRasterDeviceContext dc2(120, 120);
    dc2.SelectObject(FakeFont(-20, 1800));
    dc2.SetBkMode(TRANSPARENT);
    dc2.TextOut(100, 50, "AB");
    EXPECT_EQ(InkBox(dc2), (TRect{81, 34, 100, 50}));
}

TEST(ExtTextOut, UnderlineAndStrikeOut)
{
    TRasterDeviceContext dc(60, 30);
    dc.SelectObject(
        CreateFont(-20, 0, 0, 0, FW_NORMAL, false, true, true, 0, 0, 0, 0, 0, kFakeFontFace));
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(0, 0, "  ");
    // Underline: 2 pixels below the baseline (16), 1 thick; strike-out 5 above it.
    EXPECT_EQ(Picture(dc, TRect{0, 10, 1, 20}), ".\n#\n.\n.\n.\n.\n.\n.\n#\n.\n");
}

//----- real faces

class RealFonts : public ::testing::Test
{
protected:
    void SetUp() override { SetAnsiCodePage(950); }
};

TEST_F(RealFonts, ArialMetricsAsGdiReportsThem)
{
    TRasterDeviceContext dc(100, 100);
    dc.SelectObject(RealFont(-13, "Arial"));
    EXPECT_EQ(dc.GetTextFace(), "Liberation Sans");
    TTextMetric tm;
    ASSERT_TRUE(dc.GetTextMetrics(tm));
    EXPECT_EQ(tm.tmAscent, 12);
    EXPECT_EQ(tm.tmDescent, 3);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_EQ(tm.tmInternalLeading, tm.tmHeight - 13);
    EXPECT_EQ(tm.tmExternalLeading, 0);
    EXPECT_EQ(tm.tmAveCharWidth, 6); // weighted lower-case average, as Arial
    EXPECT_EQ(tm.tmPitchAndFamily & 0xF0, FF_SWISS);
    EXPECT_EQ(tm.tmPitchAndFamily & 0x0F, TMPF_FIXED_PITCH | TMPF_VECTOR | TMPF_TRUETYPE);
    EXPECT_EQ(tm.tmCharSet, ANSI_CHARSET);
    // Whole-pixel advances: a run measures the sum of its characters.
    TSize one, many;
    dc.GetTextExtentPoint32("W", one);
    dc.GetTextExtentPoint32("WWWWWWW", many);
    EXPECT_EQ(many.cx, 7 * one.cx);
    EXPECT_EQ(many.cy, 15);
    std::vector<int> widths;
    dc.GetCharWidth32('a', 'c', widths);
    TSize abc;
    dc.GetTextExtentPoint32("abc", abc);
    EXPECT_EQ(widths[0] + widths[1] + widths[2], abc.cx);
    // A positive height is the cell height.
    dc.SelectObject(RealFont(30, "Arial"));
    dc.GetTextMetrics(tm);
    EXPECT_EQ(tm.tmHeight, 30);
    TOutlineTextMetric otm;
    ASSERT_TRUE(dc.GetOutlineTextMetrics(otm));
    EXPECT_EQ(otm.otmEMSquare, 2048u);
    EXPECT_LT(otm.otmsUnderscorePosition, 0);
    EXPECT_GT(otm.otmsStrikeoutPosition, 0);
}

TEST_F(RealFonts, AliasesPickTheStandInFaces)
{
    struct TCase {
        AnsiString face;
        uint8_t charset;
        const char *family;
    };
    const TCase cases[] = {
        {"Times New Roman", ANSI_CHARSET, "Liberation Serif"},
        {"Courier New", ANSI_CHARSET, "Liberation Mono"},
        {"\xB2\xD3\xA9\xFA\xC5\xE9", CHINESEBIG5_CHARSET, "AR PL UMing TW"},         // 細明體
        {"\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9", CHINESEBIG5_CHARSET, "AR PL UMing TW"}, // 新細明體
        {"MingLiU", CHINESEBIG5_CHARSET, "AR PL UMing TW"},
        {"\xBC\xD0\xB7\xA2\xC5\xE9", CHINESEBIG5_CHARSET, "AR PL UKai TW"}, // 標楷體
        {"DFKai-SB", ANSI_CHARSET, "AR PL UKai TW"},
    };
    TRasterDeviceContext dc(10, 10);
    for (const TCase &c : cases) {
        dc.SelectObject(RealFont(-16, c.face, c.charset));
        EXPECT_EQ(dc.GetTextFace(), c.family) << c.family;
    }
    // Courier New is fixed pitch: the pitch bit is clear and every character is as wide.
    dc.SelectObject(RealFont(-16, "Courier New"));
    TTextMetric tm;
    dc.GetTextMetrics(tm);
    EXPECT_EQ(tm.tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
    TSize i, m;
    dc.GetTextExtentPoint32("iiii", i);
    dc.GetTextExtentPoint32("MMMM", m);
    EXPECT_EQ(i.cx, m.cx);
}

TEST_F(RealFonts, ChineseTextDrawsGlyphs)
{
    TRasterDeviceContext dc(200, 60);
    dc.SelectObject(RealFont(-24, "MingLiU", CHINESEBIG5_CHARSET));
    TSize size;
    dc.GetTextExtentPoint32("\xA4\xA4\xA4\xE5", size); // 中文
    EXPECT_EQ(size.cx, 48);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(10, 10, "\xA4\xA4");
    dc.TextOut(50, 10, "\xA4\xE5");
    // Real glyphs: ink in both cells, and different shapes (a missing glyph would draw the
    // same box twice).
    int a = CountInk(dc, TRect{10, 10, 34, 40}), b = CountInk(dc, TRect{50, 10, 74, 40});
    EXPECT_GT(a, 30);
    EXPECT_GT(b, 30);
    EXPECT_NE(Picture(dc, TRect{10, 10, 34, 40}), Picture(dc, TRect{50, 10, 74, 40}));
    // 中 has a vertical stroke through its middle column.
    EXPECT_GT(CountInk(dc, TRect{21, 10, 23, 36}), 15);
}

TEST_F(RealFonts, MissingGlyphsComeFromAFallbackFace)
{
    TRasterDeviceContext dc(10, 10);
    dc.SelectObject(RealFont(-16, "Arial", ANSI_CHARSET)); // charset 0: the ANSI code page 950
    TFontInstancePtr font = dc.CurrentFontInstance();
    std::vector<TFontChar> chars = font->Layout("A\xA4\xA4");
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_EQ(chars[1].CodePoint, 0x4E2Du);
    EXPECT_NE(chars[1].Glyph, 0u);
    EXPECT_NE(chars[1].Face, chars[0].Face);
    EXPECT_EQ(chars[1].Advance, 16);
}

// A face fontconfig lists whose file can't be opened now (here: gone since fontconfig read its
// folder) gives way to the next face: here none has its characters, which the font then lacks;
// once it can be opened a font realized afterwards uses it. The family asked for is one the
// small configuration lacks, so the faces come from the usual configuration, made here of a
// folder of the test's own.
TEST_F(RealFonts, AFaceThatCannotBeLoadedGivesWayUntilItCan)
{
    namespace fs = std::filesystem;
    const fs::path latin = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                   ming = "/usr/share/fonts/truetype/arphic/uming.ttc";
    if (!fs::exists(latin) || !fs::exists(ming))
        GTEST_SKIP() << "the Liberation and AR PL Ming faces are not installed";
    char tmpl[] = "/tmp/qel-fonts-XXXXXX";
    const fs::path folder = ::mkdtemp(tmpl);
    fs::copy_file(latin, folder / latin.filename());
    fs::copy_file(ming, folder / ming.filename());
    std::ofstream(folder / "fonts.conf")
        << "<?xml version=\"1.0\"?><fontconfig><dir>" << folder.string() << "</dir><cachedir>"
        << (folder / "cache").string() << "</cachedir></fontconfig>";
    ::setenv("FONTCONFIG_FILE", (folder / "fonts.conf").c_str(), 1);
    const TFontConfig *config = SystemFontConfig(); // reads the folder now, with both faces in it
    ASSERT_NE(config, nullptr);
    bool ours = false;
    FcStrList *dirs = FcConfigGetFontDirs(config->Config);
    for (FcChar8 *dir; (dir = FcStrListNext(dirs)) != nullptr;)
        ours = ours || folder == reinterpret_cast<const char *>(dir);
    FcStrListDone(dirs);
    if (!ours) {
        ::unsetenv("FONTCONFIG_FILE");
        fs::remove_all(folder);
        GTEST_SKIP() << "an earlier test of this process made the usual configuration: run this "
                        "test by itself, as ctest does";
    }
    fs::rename(folder / ming.filename(), folder / "away");
    TLogFont lf;
    lf.lfHeight = -16;
    lf.lfCharSet = CHINESEBIG5_CHARSET;
    lf.lfFaceName = "Qel Test Face";
    auto layout = [&](int height) {
        return RealizeFont(lf, height, 0, 96, 96, false)->Layout("A\xA4\xA4");
    };
    std::vector<TFontChar> chars = layout(-16);
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_NE(chars[0].Glyph, 0u);
    EXPECT_EQ(chars[1].Glyph, 0u);
    fs::rename(folder / "away", folder / ming.filename());
    chars = layout(-17);
    ASSERT_EQ(chars.size(), 2u);
    EXPECT_NE(chars[1].Glyph, 0u);
    ::unsetenv("FONTCONFIG_FILE");
    fs::remove_all(folder);
}

TEST_F(RealFonts, SyntheticBoldForFacesWithoutABoldStyle)
{
    TRasterDeviceContext dc(120, 40);
    dc.SetBkMode(TRANSPARENT);
    dc.SelectObject(RealFont(-24, "MingLiU", CHINESEBIG5_CHARSET));
    dc.TextOut(0, 0, "\xA4\xA4");
    int normal = CountInk(dc, TRect{0, 0, 30, 40});
    dc.SelectObject(RealFont(-24, "MingLiU", CHINESEBIG5_CHARSET, FW_BOLD));
    dc.TextOut(60, 0, "\xA4\xA4");
    int bold = CountInk(dc, TRect{60, 0, 90, 40});
    EXPECT_GT(bold, normal);
    TTextMetric tm;
    dc.GetTextMetrics(tm);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
}

// A font stretched beyond what the rasterizer takes still measures, and leaves the face it
// shares with every other size of the font usable.
TEST_F(RealFonts, WideFontsLeaveTheFaceUsable)
{
    auto extent = [](int height, int width) {
        TRasterDeviceContext dc(10, 10);
        dc.SelectObject(CreateFont(height, width, 0, 0, FW_NORMAL, false, false, false,
                                   ANSI_CHARSET, 0, 0, 0, 0, "Liberation Serif"));
        TSize size;
        dc.GetTextExtentPoint32("Ab", size);
        return size.cx;
    };
    for (int width : {32767, INT32_MAX, INT32_MIN})
        for (int height : {-9, -32767, INT32_MIN}) {
            EXPECT_GT(extent(height, width), 0) << height << " " << width;
        }
    const int heights[] = {-17, -18, -19};
    for (int height : heights)
        EXPECT_GT(extent(height, 0), 0) << height;
}

TEST_F(RealFonts, FontCacheOpensEachFaceOnce)
{
    TRasterDeviceContext dc(10, 10);
    dc.SelectObject(RealFont(-11, "Arial"));
    dc.GetTextFace();
    size_t before = FontCacheFaceCount();
    for (int h = 8; h < 40; ++h) {
        dc.SelectObject(RealFont(-h, "Arial"));
        TSize s;
        dc.GetTextExtentPoint32("abc", s);
    }
    EXPECT_EQ(FontCacheFaceCount(), before);
}

} // namespace
} // namespace qel
