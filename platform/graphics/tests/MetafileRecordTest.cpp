// What the metafile device context writes: header fields, objects made once, Unicode text with
// its advances, and the same calls coming back when the metafile is played.
#include "platform/gdi/RasterDC.h"
#include "platform/gdi/RecordingDC.h"
#include "platform/gdi/tests/PatternDibs.h"
#include "platform/graphics/ByteReader.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/MetafileConvert.h"
#include "platform/graphics/MetafileFormat.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/rtl/CodePage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace qel
{
namespace
{

using ::testing::Contains;
using ::testing::HasSubstr;

TDeviceCaps Caps(int dpi)
{
    TDeviceCaps caps;
    caps.LogPixelsX = caps.LogPixelsY = dpi;
    return caps;
}

std::vector<const TMetaRecord *> OfType(const TEmfDocument &doc, uint32_t type)
{
    std::vector<const TMetaRecord *> out;
    for (const auto &r : doc.Records)
        if (r.Type == type)
            out.push_back(&r);
    return out;
}

TEST(MetafileRecord, HeaderStatesSizeResolutionRecordsAndHandles)
{
    TMetafileDC dc(Caps(300), 600, 300);
    EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_METAFILE);
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 300);
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(1, 2, 3));
    dc.SelectPen(pen);
    dc.Rectangle(10, 10, 100, 50);
    dc.SelectPen(GetStockPen(BLACK_PEN));
    dc.SelectPen(CreatePen(PS_SOLID, 2, RGB(1, 2, 3))); // same record: same handle
    TEmfDocument emf = dc.Finish();
    EXPECT_THROW(dc.Finish(), Exception);

    const auto &h = emf.Header;
    EXPECT_EQ(h.Frame, (TRect{0, 0, 5080, 2540})); // 2 x 1 inches in 0.01 mm
    EXPECT_LE(h.Bounds.Left, 9);                   // the rectangle widened by its pen
    EXPECT_GE(h.Bounds.Right, 100);
    EXPECT_EQ(h.RecordCount, emf.Records.size());
    EXPECT_EQ(h.Handles, 2); // slot 0 and one pen
    EXPECT_EQ(OfType(emf, emf::EMR_CREATEPEN).size(), 1u);
    auto selects = OfType(emf, emf::EMR_SELECTOBJECT);
    ASSERT_EQ(selects.size(), 3u);
    TByteReader stock(emf.Record(*selects[1]), "test");
    EXPECT_EQ(stock.U32At(8), emf::kStockObjectFlag | uint32_t(BLACK_PEN));
    EXPECT_EQ(emf.Records.back().Type, emf::EMR_EOF);
}

TEST(MetafileRecord, TextIsRecordedAsUtf16WithOneAdvancePerCharacter)
{
    TMetafileDC dc(Caps(96), 200, 50);
    dc.SetFakeFonts(true);
    TLogFont lf;
    lf.lfHeight = -16;
    lf.lfCharSet = CHINESEBIG5_CHARSET;
    lf.lfFaceName = "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9"; // 新細明體 in Big5
    dc.SelectFont(CreateFontIndirect(lf));
    const int dx[] = {10, 0, 7, 12, 0};
    dc.ExtTextOut(5, 6, ETO_CLIPPED, nullptr,
                  "\xA4\xA4"
                  "a\xA4\xE5",
                  dx); // 中a文
    TEmfDocument emf = dc.Finish();

    auto fonts = OfType(emf, emf::EMR_EXTCREATEFONTINDIRECTW);
    ASSERT_EQ(fonts.size(), 1u);
    TByteReader f(emf.Record(*fonts[0]), "test");
    EXPECT_EQ(f.U16At(40), 0x65B0); // 新
    EXPECT_EQ(f.U16At(46), 0x9AD4); // 體

    auto texts = OfType(emf, emf::EMR_EXTTEXTOUTW);
    ASSERT_EQ(texts.size(), 1u);
    TByteReader t(emf.Record(*texts[0]), "test");
    ASSERT_EQ(t.U32At(44), 3u); // three UTF-16 units
    uint32_t offString = t.U32At(48), offDx = t.U32At(72);
    EXPECT_EQ(t.U16At(offString), 0x4E2D);
    EXPECT_EQ(t.U16At(offString + 2), u'a');
    EXPECT_EQ(t.U16At(offString + 4), 0x6587);
    EXPECT_EQ(t.I32At(offDx), 10);
    EXPECT_EQ(t.I32At(offDx + 4), 7);
    EXPECT_EQ(t.I32At(offDx + 8), 12);

    // Played back: the same Big5 bytes, advances per byte.
    TRecordingDeviceContext log;
    PlayEmf(emf, log, TRect{0, 0, 200, 50});
    EXPECT_THAT(log.LogText(),
                HasSubstr("ExtTextOut(5,6,0x0,null,\"\\xA4\\xA4a\\xA4\\xE5\",[10,0,7,12,0])"));
}

TEST(MetafileRecord, WindowsMetafileFontsNameTheCharsetOfTheirTextsBytes)
{
    // A Windows metafile holds text as bytes: a font of the default or the ANSI charset gets the
    // charset of the ANSI code page its text's bytes are in (136 for Big5), or readers decode the
    // bytes as another code page. Other charsets stay as they are.
    SetAnsiCodePage(950);
    struct TCase {
        uint8_t Charset, Written;
    } cases[] = {{DEFAULT_CHARSET, CHINESEBIG5_CHARSET},
                 {ANSI_CHARSET, CHINESEBIG5_CHARSET},
                 {CHINESEBIG5_CHARSET, CHINESEBIG5_CHARSET},
                 {SYMBOL_CHARSET, SYMBOL_CHARSET},
                 {SHIFTJIS_CHARSET, SHIFTJIS_CHARSET}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Charset));
        TMetafileDC dc(Caps(96), 200, 50);
        dc.SetFakeFonts(true);
        TLogFont lf;
        lf.lfHeight = -16;
        lf.lfCharSet = c.Charset;
        lf.lfFaceName = "Arial";
        dc.SelectFont(CreateFontIndirect(lf));
        dc.TextOut(5, 6, "\xA4\xA4\xA4\xE5"); // 中文
        const TWmfDocument wmf = ParseWmf(EmfToPlaceableWmf(dc.Finish()));
        int arial = 0;
        for (const TMetaRecord &r : wmf.Records) {
            if (r.Type != wmf::META_CREATEFONTINDIRECT)
                continue;
            // size, function, then height, width, escapement, orientation, weight, italic,
            // underline, strike-out: the charset is byte 19 of the record, the face from 24.
            const auto record = wmf.Record(r);
            const std::string face(reinterpret_cast<const char *>(record.data()) + 24);
            if (face == "Arial") {
                ++arial;
                EXPECT_EQ(record[19], c.Written);
            } else { // the device context's own first font
                EXPECT_EQ(record[19], CHINESEBIG5_CHARSET) << face;
            }
        }
        EXPECT_EQ(arial, 1);
    }
}

TEST(MetafileRecord, ClipSaveRestoreAndMappingComeBackOnPlayback)
{
    TMetafileDC dc(Caps(96), 100, 100);
    dc.SaveDC();
    dc.IntersectClipRect(10, 10, 50, 50);
    dc.SetROP2(R2_XORPEN);
    dc.RestoreDC(-1);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExtEx(200, 200);
    dc.SetViewportExtEx(100, 100);
    dc.Ellipse(20, 20, 60, 60); // half size on the device
    TEmfDocument emf = dc.Finish();

    TRecordingDeviceContext log;
    PlayEmf(emf, log, TRect{0, 0, 100, 100});
    const auto &lines = log.Log();
    EXPECT_THAT(lines, Contains("IntersectClipRect(10,10,50,50)"));
    EXPECT_THAT(lines, Contains("SetROP2(7)"));
    EXPECT_THAT(lines, Contains("Ellipse(10,10,30,30)"));
    auto restore = std::find(lines.begin(), lines.end(), "RestoreDC(-1)");
    auto rop = std::find(lines.begin(), lines.end(), "SetROP2(7)");
    EXPECT_LT(rop - lines.begin(), restore - lines.begin());
}

// An RLE8 picture of 3000 x 2000 pixels: runs of 50 pixels whose colour index goes up along the
// row and every 4 rows; palette entry i is (i, 7i, 13i).
struct TRlePicture {
    TBitmapInfo Info;
    std::vector<uint8_t> Bits;
    TRlePicture()
    {
        constexpr int W = 3000, H = 2000;
        for (int row = 0; row < H; ++row) { // the bottom row first
            for (int x = 0; x < W; x += 50)
                Bits.insert(Bits.end(), {50, uint8_t(x / 50 + (H - 1 - row) / 4)});
            Bits.insert(Bits.end(), {0, uint8_t(row + 1 < H ? 0 : 1)});
        }
        Info.bmiHeader.biWidth = W;
        Info.bmiHeader.biHeight = H;
        Info.bmiHeader.biBitCount = 8;
        Info.bmiHeader.biCompression = BI_RLE8;
        Info.bmiHeader.biSizeImage = uint32_t(Bits.size());
        for (int i = 0; i < 256; ++i)
            Info.bmiColors.push_back(TRgbQuad{uint8_t(i * 13), uint8_t(i * 7), uint8_t(i), 0});
    }
};

// A page metafile records a large picture as far as the page shows it, at the size it is drawn,
// and playing it onto the page gives exactly the pixels drawing the picture there gives: at its
// own size, smaller and larger, picked or smoothed.
TEST(MetafileRecord, APageRecordsAPictureAsFarAsItShows)
{
    constexpr int PageW = 480, PageH = 360; // whole hundredths of a millimetre at 96 ppi
    const TRlePicture picture;
    struct TCase {
        const char *Name;
        TRect Dest; // left, top, width, height
        int Mode;
    };
    const TCase cases[] = {
        {"own size", {-100, -50, 3000, 2000}, COLORONCOLOR},
        {"smaller", {10, 20, 700, 450}, COLORONCOLOR},
        {"smaller, smoothed", {10, 20, 700, 450}, HALFTONE},
        {"larger, smoothed", {-400, -300, 6000, 4000}, HALFTONE},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto draw = [&](TDeviceContext &dc) {
            dc.SetStretchBltMode(c.Mode);
            dc.StretchDIBits(c.Dest.Left, c.Dest.Top, c.Dest.Right, c.Dest.Bottom, 0, 0, 3000, 2000,
                             picture.Bits.data(), picture.Bits.size(), picture.Info, DIB_RGB_COLORS,
                             SRCCOPY);
        };
        TRasterDeviceContext direct(PageW, PageH);
        draw(direct);
        TMetafileDC page(Caps(96), PageW, PageH);
        page.SetFrameOnly(true);
        draw(page);
        const TEmfDocument emf = page.Finish();
        EXPECT_LT(emf.Bytes.size(), size_t(PageW * PageH * 4 + 4096));
        TRasterDeviceContext played(PageW, PageH);
        PlayEmf(emf, played, TRect{0, 0, PageW, PageH});
        EXPECT_TRUE(played.Pixels().Pixels == direct.Pixels().Pixels);
    }
}

// DIB pictures of every depth drawn on a page at their own size running past it or clipped or
// of a part of them, shrunk, enlarged: the page metafile records each no larger than it came
// nor than the page's part of it at the picture's depth (with the record's header, the bitmap
// header, colour table and masks), and the page played from the EMF, and from the WMF made of
// it, has exactly the pixels drawing the page directly gives.
TEST(MetafileRecord, APageRecordsADibNoLargerThanItCameNorThanThePageShowsOfIt)
{
    constexpr int PageW = 480, PageH = 360;
    constexpr int W = 700, H = 500;
    struct TPlacement {
        const char *Name;
        TRect Dest, Source; // left, top, width, height
        TRect Clip;         // empty: none
    };
    const TPlacement placements[] = {
        {"own size, past the page", {-100, -50, W, H}, {0, 0, W, H}, {}},
        {"own size, clipped", {10, 10, W, H}, {0, 0, W, H}, {50, 40, 300, 200}},
        {"own size, a part of it", {30, 20, 200, 150}, {300, 100, 200, 150}, {}},
        {"shrunk", {10, 20, 300, 200}, {0, 0, W, H}, {}},
        {"shrunk, past the page and clipped", {-50, 100, 400, 300}, {0, 0, W, H}, {0, 0, 200, 300}},
        {"enlarged, past the page", {-400, -300, 2 * W, 2 * H}, {0, 0, W, H}, {}},
        {"enlarged, a part of it", {20, 20, 400, 300}, {100, 100, 50, 40}, {}},
    };
    for (const test::TPatternDib &picture : test::PatternDibs(W, H)) {
        const size_t ownBits = picture.Bits.size();
        const size_t infoBytes = BitmapInfoBytes(picture.Info).size();
        for (const TPlacement &p : placements) {
            SCOPED_TRACE(picture.Name + ", " + p.Name);
            auto page = [&](TDeviceContext &dc, bool withPicture) {
                if (!p.Clip.IsEmpty())
                    dc.IntersectClipRect(p.Clip.Left, p.Clip.Top, p.Clip.Right, p.Clip.Bottom);
                dc.SetStretchBltMode(COLORONCOLOR);
                if (withPicture)
                    dc.StretchDIBits(p.Dest.Left, p.Dest.Top, p.Dest.Right, p.Dest.Bottom,
                                     p.Source.Left, p.Source.Top, p.Source.Right, p.Source.Bottom,
                                     picture.Bits.data(), picture.Bits.size(), picture.Info,
                                     DIB_RGB_COLORS, SRCCOPY);
            };
            auto record = [&](bool withPicture) {
                TMetafileDC dc(Caps(96), PageW, PageH);
                dc.SetFrameOnly(true);
                page(dc, withPicture);
                return dc.Finish();
            };
            TRasterDeviceContext direct(PageW, PageH);
            page(direct, true);
            const TEmfDocument emf = record(true), empty = record(false);

            // What shows: the destination inside the page and the clip, at the picture's depth.
            TRect shown{std::max(p.Dest.Left, 0), std::max(p.Dest.Top, 0),
                        std::min(p.Dest.Left + p.Dest.Right, PageW),
                        std::min(p.Dest.Top + p.Dest.Bottom, PageH)};
            if (!p.Clip.IsEmpty())
                IntersectRect(shown, shown, p.Clip);
            const size_t shownBits =
                size_t((shown.Width() * picture.Info.bmiHeader.biBitCount + 31) / 32 * 4) *
                size_t(shown.Height());
            const size_t most = infoBytes + std::min(ownBits, shownBits) + 3;
            EXPECT_LE(emf.Bytes.size() - empty.Bytes.size(), emf::kStretchDIBitsSize + most);
            const std::vector<uint8_t> wmf = EmfToPlaceableWmf(emf);
            const std::vector<uint8_t> emptyWmf = EmfToPlaceableWmf(empty);
            EXPECT_LE(wmf.size() - emptyWmf.size(), 28 + most); // META_STRETCHDIB's 28 bytes

            TRasterDeviceContext fromEmf(PageW, PageH), fromWmf(PageW, PageH);
            PlayEmf(emf, fromEmf, TRect{0, 0, PageW, PageH});
            EXPECT_TRUE(fromEmf.Pixels().Pixels == direct.Pixels().Pixels);
            PlayWmf(ParseWmf(wmf), fromWmf, TRect{0, 0, PageW, PageH});
            EXPECT_TRUE(fromWmf.Pixels().Pixels == direct.Pixels().Pixels);
        }
    }
}

// A filled figure drawn again as it was just recorded, nothing between, paints the same pixels
// over its own: it is recorded once, and the page plays back as drawing every call gives. A mix
// other than R2_COPYPEN (XOR undoes the figure drawn twice), a figure drawn elsewhere or anything
// recorded between keeps every call.
TEST(MetafileRecord, AFigureRepeatedAsItWasJustRecordedIsRecordedOnce)
{
    constexpr int PageW = 120, PageH = 90;
    struct TCase {
        const char *Name;
        int Rop2;
        bool Between; // a selection between the repeats
        size_t Figures;
    };
    const TCase cases[] = {
        {"repeated", R2_COPYPEN, false, 4},
        {"exclusive or", R2_XORPEN, false, 7},
        {"something between", R2_COPYPEN, true, 7},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto draw = [&](TDeviceContext &dc) {
            dc.SetROP2(c.Rop2);
            dc.SetBkMode(TRANSPARENT);
            dc.SelectBrush(CreateHatchBrush(HS_DIAGCROSS, RGB(200, 0, 0)));
            for (int i = 0; i < 3; ++i) {
                dc.Rectangle(5, 5, 100, 80);
                if (c.Between)
                    dc.SelectPen(GetStockPen(BLACK_PEN));
            }
            dc.Rectangle(6, 5, 100, 80); // elsewhere
            for (int i = 0; i < 2; ++i) {
                dc.Ellipse(10, 10, 60, 50);
                if (c.Between)
                    dc.SelectPen(GetStockPen(BLACK_PEN));
            }
            dc.RoundRect(10, 10, 60, 50, 8, 8);
        };
        TRasterDeviceContext direct(PageW, PageH);
        draw(direct);
        TMetafileDC page(Caps(96), PageW, PageH);
        draw(page);
        const TEmfDocument emf = page.Finish();
        EXPECT_EQ(OfType(emf, emf::EMR_RECTANGLE).size() + OfType(emf, emf::EMR_ELLIPSE).size() +
                      OfType(emf, emf::EMR_ROUNDRECT).size(),
                  c.Figures);
        TRasterDeviceContext played(PageW, PageH);
        PlayEmf(emf, played, TRect{0, 0, PageW, PageH});
        EXPECT_TRUE(played.Pixels().Pixels == direct.Pixels().Pixels);
    }
}

} // namespace
} // namespace qel
