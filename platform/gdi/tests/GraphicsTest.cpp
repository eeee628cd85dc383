// The class library's font, pen, brush and canvas over a device context.
#include "platform/gdi/Canvas.h"
#include "platform/gdi/RasterDC.h"
#include "platform/gdi/RecordingDC.h"

#include <gtest/gtest.h>

namespace qel
{
namespace
{

TEST(Colors, SystemColoursResolveAndExplicitOnesPass)
{
    // System colour constants are expected to be negative, which sets them apart from explicit
    // colours; ColorToRGB resolves them through GetSysColor.
    EXPECT_LT(clBtnFace, 0);
    EXPECT_EQ(ColorToRGB(clBtnFace), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(ColorToRGB(clWindow), 0xFFFFFFu);
    EXPECT_EQ(ColorToRGB(clWindowText), 0u);
    // Colours are in COLORREF order with red in the low byte, so clRed reads 0x0000FF.
    EXPECT_EQ(ColorToRGB(clRed), 0x0000FFu);
    // clNone passes through ColorToRGB unchanged.
    EXPECT_EQ(ColorToRGB(clNone), TColorRef(clNone));
}

TEST(Font, SizeAndHeightFollowThePixelsPerInch)
{
    TFont f;
    f.SetPixelsPerInch(96);
    f.SetSize(10);
    // At 96 pixels per inch a 10-point font is 10 * 96 / 72 = 13.3 pixels, kept as -13; the
    // negative sign asks for the character height rather than the cell height.
    EXPECT_EQ(f.Height(), -13);
    EXPECT_EQ(f.Size(), 10);
    f.SetPixelsPerInch(600);
    EXPECT_EQ(f.Height(), -13); // the height stays; the size is read through the new resolution
    f.SetSize(10);
    // At 600 pixels per inch, 10 * 600 / 72 = 83.3 gives -83.
    EXPECT_EQ(f.Height(), -83);
}

TEST(Font, ChangesFireOnceAndDropTheHandle)
{
    TFont f;
    int changes = 0;
    f.OnChange = [&](TGraphicsObject &) { ++changes; };
    HFONT first = f.Handle();
    f.SetName("Arial");
    f.SetName("Arial"); // no change
    f.SetStyle(TFontStyles{fsBold, fsUnderline});
    f.SetColor(clRed);
    // Three, not four: setting the name it already has fires no OnChange.
    EXPECT_EQ(changes, 3);
    HFONT second = f.Handle();
    // A change drops the cached handle, so Handle() builds a new font from the changed logical
    // record.
    EXPECT_NE(first, second);
    TLogFont lf = second->LogFont();
    EXPECT_EQ(lf.lfFaceName, "Arial");
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfItalic, 0);
    EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);

    TFont copy;
    int copyChanges = 0;
    copy.OnChange = [&](TGraphicsObject &) { ++copyChanges; };
    // Assign copies every property but fires the copy's OnChange only once.
    copy.Assign(f);
    EXPECT_EQ(copyChanges, 1);
    EXPECT_EQ(copy.GetLogFont(), f.GetLogFont());
    EXPECT_EQ(copy.Color(), clRed);
}

TEST(Font, TakesAHandleAndReadsItBack)
{
    TFont f;
    // The arguments ask for height -40, escapement 900, bold, italic, no underline, strikeout,
    // Big5 charset and fixed pitch.
    HFONT h = CreateFont(-40, 0, 900, 0, FW_BOLD, true, false, true, CHINESEBIG5_CHARSET, 0, 0, 0,
                         FIXED_PITCH, "MingLiU");
    f.SetHandle(h);
    EXPECT_EQ(f.Handle(), h); // escapement and all, until the next change
    EXPECT_EQ(f.Name(), "MingLiU");
    EXPECT_EQ(f.Height(), -40);
    EXPECT_EQ(f.Style(), (TFontStyles{fsBold, fsItalic, fsStrikeOut}));
    EXPECT_EQ(f.Charset(), CHINESEBIG5_CHARSET);
    EXPECT_EQ(f.Pitch(), fpFixed);
    f.SetSize(12);
    // A font rebuilt after a change keeps no escapement, only what the properties hold.
    EXPECT_EQ(f.GetLogFont().lfEscapement, 0);
}

TEST(Font, LongFaceNamesAreCutBetweenCharacters)
{
    TFont f;
    f.SetCharset(CHINESEBIG5_CHARSET);
    AnsiString name;
    for (int i = 0; i < 16; ++i)
        name += "\xB7\x73"; // 新, 2 bytes each: 32 bytes in all
    f.SetName(name);
    // The face-name field holds 31 bytes, but with a double-byte charset the cut falls before the
    // 16th two-byte character, leaving 30 bytes, so no lead byte is left without its trail.
    EXPECT_EQ(f.GetLogFont().lfFaceName, name.substr(0, 30)); // 15 whole characters
    f.SetCharset(ANSI_CHARSET);
    f.SetName(AnsiString(40, 'x'));
    // With a single-byte charset the cut is simply at 31 bytes.
    EXPECT_EQ(f.GetLogFont().lfFaceName, AnsiString(31, 'x'));
}

TEST(PenAndBrush, LogicalRecords)
{
    TPen pen;
    EXPECT_EQ(pen.GetLogPen(), (TLogPen{PS_SOLID, 1, 0}));
    pen.SetStyle(psDashDot);
    pen.SetWidth(3);
    // A system colour given to a pen is resolved when the handle is built, as the GetSysColor
    // value in the expected record shows.
    pen.SetColor(clBtnShadow);
    EXPECT_EQ(pen.Handle()->LogPen(), (TLogPen{PS_DASHDOT, 3, GetSysColor(COLOR_BTNSHADOW)}));
    EXPECT_EQ(PenModeToRop2(pmXor), R2_XORPEN);
    EXPECT_EQ(PenModeToRop2(pmCopy), R2_COPYPEN);

    TBrush brush;
    // The default brush is solid white, and the default pen is solid, one pixel wide and black.
    EXPECT_EQ(brush.GetLogBrush(), (TLogBrush{BS_SOLID, 0xFFFFFF, 0}));
    brush.SetStyle(bsClear);
    EXPECT_EQ(brush.GetLogBrush().lbStyle, BS_NULL);
    brush.SetStyle(bsDiagCross);
    brush.SetColor(clBlue);
    // A hatch style becomes BS_HATCHED with the hatch kind in the third field; clBlue is 0xFF0000
    // in COLORREF order.
    EXPECT_EQ(brush.Handle()->LogBrush(), (TLogBrush{BS_HATCHED, 0xFF0000, HS_DIAGCROSS}));
}

TEST(LogicalRecords, StoredFormsRoundTrip)
{
    TLogFont lf;
    lf.lfHeight = -13;
    lf.lfEscapement = 2700;
    lf.lfWeight = 700;
    lf.lfItalic = 1;
    lf.lfCharSet = 136;
    lf.lfPitchAndFamily = 0x31;
    lf.lfFaceName = "\xB2\xD3\xA9\xFA\xC5\xE9";
    uint8_t bytes[LOGFONT_BYTES];
    WriteLogFont(lf, bytes);
    // The stored form follows the LOGFONTA layout: five 4-byte fields take 20 bytes, then italic,
    // underline, strikeout and the charset at byte 23.
    EXPECT_EQ(bytes[23], 136);
    EXPECT_EQ(bytes[28], 0xB2);
    // The face name starts at byte 28, and its six bytes end with a NUL at 28 + 6 = 34.
    EXPECT_EQ(bytes[34], 0);
    EXPECT_EQ(ReadLogFont(bytes), lf);
    // A name longer than 31 bytes is cut, and its NUL always fits.
    lf.lfFaceName = std::string(40, 'x');
    WriteLogFont(lf, bytes);
    EXPECT_EQ(ReadLogFont(bytes).lfFaceName, std::string(31, 'x'));

    uint8_t pen[LOGPEN_BYTES];
    WriteLogPen(TLogPen{PS_DOT, 4, 0x123456}, pen);
    EXPECT_EQ(ReadLogPen(pen), (TLogPen{PS_DOT, 4, 0x123456}));
    uint8_t brush[LOGBRUSH_BYTES];
    WriteLogBrush(TLogBrush{BS_HATCHED, 0xABCDEF, HS_CROSS}, brush);
    EXPECT_EQ(ReadLogBrush(brush), (TLogBrush{BS_HATCHED, 0xABCDEF, HS_CROSS}));
}

TEST(Canvas, SelectsItsObjectsBeforeDrawingAndOnlyWhenChanged)
{
    TRecordingDeviceContext dc;
    TCanvas canvas;
    canvas.SetHandle(&dc);
    canvas.Font().SetName("Arial");
    canvas.Font().SetColor(clRed);
    canvas.Brush().SetStyle(bsClear);
    canvas.TextOut(5, 6, "hi");
    canvas.TextOut(5, 30, "ho");
    canvas.Pen().SetMode(pmXor);
    canvas.LineTo(9, 9);
    // The font and text colour are set before the first text, and the clear brush gives
    // SetBkMode(1), transparent. The second TextOut selects nothing again. After each text the
    // current position moves to its end, 5 + 10 = 15. The pen and the XOR mix, ROP2 7, are set
    // only before LineTo.
    EXPECT_EQ(dc.Log(),
              (std::vector<std::string>{
                  "SelectFont(Font(-11,0,0,0,400,0,0,0,1,0,0,0,0,\"Arial\"))",
                  "SetTextColor(0x0000FF)", "SelectBrush(Brush(1,0xFFFFFF,0))",
                  "SetBkColor(0xFFFFFF)", "SetBkMode(1)", "ExtTextOut(5,6,0x0,null,\"hi\",null)",
                  "MoveToEx(15,6)", "ExtTextOut(5,30,0x0,null,\"ho\",null)", "MoveToEx(15,30)",
                  "SelectPen(Pen(0,1,0x000000))", "SetROP2(7)", "LineTo(9,9)"}));
    canvas.SetHandle(nullptr); // lets go: stock objects back into the device context
    // The font and brush restored on release are the stock objects.
    EXPECT_EQ(dc.GetCurrentFont(), GetStockFont(SYSTEM_FONT));
    EXPECT_EQ(dc.GetCurrentBrush(), GetStockBrush(WHITE_BRUSH));
}

TEST(Canvas, TextRectIsOpaqueUnlessTheBrushIsClear)
{
    TRasterDeviceContext dc(40, 20);
    dc.SetFakeFonts(true);
    TCanvas canvas;
    canvas.SetHandle(&dc);
    canvas.Brush().SetColor(clRed);
    canvas.TextRect(TRect{0, 0, 20, 20}, 2, 2, "a");
    // A solid brush fills the whole rectangle behind the text, so a pixel far from the glyph shows
    // the brush colour.
    EXPECT_EQ(dc.GetPixel(15, 15), 0x0000FFu);
    canvas.Brush().SetStyle(bsClear);
    canvas.TextRect(TRect{20, 0, 40, 20}, 22, 2, "a");
    EXPECT_EQ(dc.GetPixel(35, 15), 0xFFFFFFu);
    // The fake font draws black at the text origin.
    EXPECT_EQ(dc.GetPixel(22, 2), 0x000000u);
    EXPECT_EQ(canvas.TextHeight("a"), 11);
}

// A picture that fills its rectangle with one colour, to see StretchDraw pass the rectangle.
class TSolidGraphic : public TGraphic
{
public:
    int Width() const override { return 4; }
    int Height() const override { return 3; }
    bool Empty() const override { return false; }
    void Draw(TCanvas &canvas, const TRect &rect) override
    {
        // Fills exactly the rectangle it is given, so the tests can read back where Draw and
        // StretchDraw put the picture.
        canvas.Handle()->FillRect(rect, CreateSolidBrush(0x00FF00));
    }
    void LoadFromStream(TStream &) override {}
    void SaveToStream(TStream &) const override {}
};

TEST(Canvas, DrawsPicturesAtTheirSizeOrStretched)
{
    TRasterDeviceContext dc(20, 20);
    TCanvas canvas;
    canvas.SetHandle(&dc);
    TSolidGraphic g;
    canvas.Draw(2, 3, g);
    EXPECT_EQ(dc.GetPixel(5, 5), 0x00FF00u);
    // Draw uses the picture's own 4 by 3 size at (2, 3), covering x 2 to 5 and y 3 to 5, so (6, 5)
    // and (5, 6) stay white.
    EXPECT_EQ(dc.GetPixel(6, 5), 0xFFFFFFu);
    EXPECT_EQ(dc.GetPixel(5, 6), 0xFFFFFFu);
    canvas.StretchDraw(TRect{10, 10, 20, 20}, g);
    // StretchDraw passes its rectangle through, so the fill reaches the last pixel at (19, 19).
    EXPECT_EQ(dc.GetPixel(19, 19), 0x00FF00u);
}

} // namespace
} // namespace qel
