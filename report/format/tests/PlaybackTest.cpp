// Page playback: one-record pages played onto the recording device context and into a logging
// export filter, and the rules of the page loop.
#include "report/format/tests/DocumentFixtures.h"

#include "platform/gdi/Graphics.h"
#include "platform/gdi/RecordingDC.h"
#include "report/format/QelFile.h"

#include "platform/classes/BinaryIO.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace qel;
using namespace qel::test;

namespace
{

// Describes a target device by its resolution and technology; Caps turns it into the capabilities
// a recording device context reports.
struct TDevice {
    int Dpi = 96;
    int Technology = DT_RASDISPLAY;
    int DpiY = 0; // 0: as Dpi
};

// The page size in pixels always uses Dpi, even when DpiY differs: Dpi 192 with DpiY 96 gives
// HorzRes 1536 and VertRes 2112, while LogPixelsY is 96.
TDeviceCaps Caps(const TDevice &d)
{
    TDeviceCaps caps;
    caps.Technology = d.Technology;
    caps.LogPixelsX = d.Dpi;
    caps.LogPixelsY = d.DpiY != 0 ? d.DpiY : d.Dpi;
    caps.HorzRes = 8 * d.Dpi;
    caps.VertRes = 11 * d.Dpi;
    return caps;
}

// Parses a complete file image from memory; the stream exists only during LoadFromStream, and the
// returned document is owned by the caller.
std::unique_ptr<TQelQelFile> Load(const TBytes &file)
{
    TMemoryStream stream(file.Data());
    auto doc = std::make_unique<TQelQelFile>();
    doc->LoadFromStream(stream);
    return doc;
}

// Plays page 1 onto a recording device context and gives its log without the three stock
// selections that end every page.
std::vector<std::string> PlayOnDC(TQelQelFile &doc, const TDevice &device, int page = 1)
{
    TRecordingDeviceContext dc(Caps(device));
    doc.PlayPage(dc, page);
    // The log is copied, so trimming it leaves the device context's own log untouched.
    std::vector<std::string> log = dc.Log();
    // rfind with position 0 is a prefix test. The trim happens only when the third entry from the
    // end is a font selection, so a log shorter than three entries, as from a page that plays
    // nothing, comes back unchanged.
    if (log.size() >= 3 && log[log.size() - 3].rfind("SelectFont(", 0) == 0)
        log.resize(log.size() - 3);
    return log;
}

// Plays page 1 through a logging export filter and returns that filter's log.
std::vector<std::string> PlayOnFilter(TQelQelFile &doc, const TDevice &device)
{
    // The device context is still passed because PlayPage draws onto it; the check below shows
    // that only the closing selections arrive there.
    TRecordingDeviceContext dc(Caps(device));
    TLoggingFilter filter;
    doc.UseExportFilter = true;
    doc.ExportFilter = &filter;
    doc.PlayPage(dc, 1);
    // Both settings are reset because filter is destroyed when this function returns, and the
    // document is played again with the same object afterwards.
    doc.UseExportFilter = false;
    doc.ExportFilter = nullptr;
    // Nothing but the closing stock selections reaches the device context.
    EXPECT_EQ(dc.Log().size(), 3u);
    return filter.Log;
}

// Record builders.
TBytes Rec(int16_t code)
{
    // Each record starts with its 16-bit code; the builders below chain the record's fields after
    // it.
    TBytes b;
    b.I16(code);
    return b;
}
// A string field is a 32-bit byte count followed by the raw bytes, with no terminator: "Hi" adds
// the count 2, then 'H' and 'i'.
TBytes Str(TBytes b, const std::string &s)
{
    return b.I32(static_cast<int32_t>(s.size())).Raw(s);
}
TBytes SelectFont()
{
    // Selects entry 0 of the fixture document's object table. The expectations show an Arial font
    // of colour 0x0000FF that is 13 pixels high at 96 dpi.
    return Rec(rcSelectObject).I16(0);
}
TBytes SelectPen()
{
    // Entry 1: the expectations show a pen of style 0, width 2 and colour 0xFF0000.
    return Rec(rcSelectObject).I16(1);
}
TBytes SelectSolid()
{
    // Entry 2: a brush of style 0 and colour 0x00FF00. On a device context, selecting it also sets
    // the background colour and background mode 2.
    return Rec(rcSelectObject).I16(2);
}
TBytes SelectClear()
{
    // Entry 3: the same colour with brush style 1. It sets background mode 1, so text drawn over
    // it is not opaque.
    return Rec(rcSelectObject).I16(3);
}

// One playback scenario. DC is the expected device log once the closing selections are trimmed,
// and Filter is the expected filter log. A DC of just "*" skips the device comparison.
struct TCase {
    const char *Name;
    TBytes Records;
    TDevice Device;
    int Zoom;
    std::vector<std::string> DC;
    std::vector<std::string> Filter;
};

// The expected font selection at 96 pixels per inch vertically. FontDC is the device context form
// and FontFilter the export filter form of the same font.
const char *const FontDC = "SelectFont(Font(-13,0,0,0,400,0,0,0,0,0,0,0,0,\"Arial\"))";
const char *const FontFilter = "SelectFont(Arial,-13,0x0000FF,w400,e0)";

} // namespace

TEST(Playback, OneRecordPages)
{
    // Default TDevice: a 96-dpi display, with the vertical resolution equal to the horizontal one.
    const TDevice screen;
    // DpiY is left at 0, so the printer is 600 dpi on both axes and every coordinate is multiplied
    // by 600 / 96: (96, 48) becomes (600, 300).
    const TDevice printer{600, DT_RASPRINTER};
    // The font height at 600 dpi is -83, which matches 10 × 600 / 72 and not 13 scaled. At zoom 50
    // the rectangle (10,10,21,21) keeps origin 5 and size 11 → 6, giving a right edge of 11. An
    // empty fill widens to one pixel only on a display. ExtTextOut options are 0x6 (ETO_CLIPPED |
    // ETO_OPAQUE) over a solid brush and 0x4 over a clear one. At 192 dpi the pen is reselected at
    // width 4 for the shape and then restored to width 2, and an arc's 40000 doubles to 80000.
    const TCase cases[] = {
        {"text at 96 to 600 pixels per inch, 10-point font",
         SelectFont().Append(Str(Rec(rcTextOut).I16(96).I16(48), "Hi")),
         printer,
         100,
         {"SelectFont(Font(-83,0,0,0,400,0,0,0,0,0,0,0,0,\"Arial\"))", "SetTextColor(0x0000FF)",
          "TextOut(600,300,\"Hi\")"},
         {"SelectFont(Arial,-83,0x0000FF,w400,e0)", "TextOut(600,300,\"Hi\")"}},
        {"zoom 50: a rectangle scales by origin and size",
         SelectSolid().Append(Rec(rcFillRect).I16(10).I16(10).I16(21).I16(21)),
         screen,
         50,
         {"SelectBrush(Brush(0,0x00FF00,0))", "SetBkColor(0x00FF00)", "SetBkMode(2)",
          "FillRect(5,5,11,11,Brush(0,0x00FF00,0))"},
         {"SelectBrush(0,0x00FF00)", "FillRect(5,5,11,11)"}},
        {"text alignment, lines and the pen",
         SelectPen()
             .Append(Rec(rcTextAlign).U16(6))
             .Append(Rec(rcMoveTo).I16(1).I16(2))
             .Append(Rec(rcLineTo).I16(30).I16(40)),
         screen,
         100,
         {"SelectPen(Pen(0,2,0xFF0000))", "SetTextAlign(0x6)", "MoveToEx(1,2)", "LineTo(30,40)"},
         {"SelectPen(0,2,0xFF0000)", "SetTextAlign(6)", "MoveTo(1,2)", "LineTo(30,40)"}},
        {"a fill before any brush draws nothing",
         Rec(rcFillRect).I16(0).I16(0).I16(5).I16(5),
         screen,
         100,
         {},
         {}},
        {"an empty fill widens to one pixel on a display",
         SelectSolid().Append(Rec(rcFillRect).I16(10).I16(10).I16(10).I16(8)),
         screen,
         100,
         {"SelectBrush(Brush(0,0x00FF00,0))", "SetBkColor(0x00FF00)", "SetBkMode(2)",
          "FillRect(10,10,11,11,Brush(0,0x00FF00,0))"},
         {"SelectBrush(0,0x00FF00)", "FillRect(10,10,11,11)"}},
        {"an empty fill on a printer stays empty",
         SelectSolid().Append(Rec(rcFillRect).I16(10).I16(10).I16(10).I16(8)),
         TDevice{96, DT_RASPRINTER},
         100,
         {"SelectBrush(Brush(0,0x00FF00,0))", "SetBkColor(0x00FF00)", "SetBkMode(2)",
          "FillRect(10,10,10,8,Brush(0,0x00FF00,0))"},
         {"SelectBrush(0,0x00FF00)", "FillRect(10,10,10,8)"}},
        {"clipped text over a solid brush is opaque",
         SelectSolid().Append(
             Str(Rec(rcTextRect).I16(0).I16(0).I16(50).I16(20).I16(2).I16(3), "t")),
         screen,
         100,
         {"SelectBrush(Brush(0,0x00FF00,0))", "SetBkColor(0x00FF00)", "SetBkMode(2)",
          "ExtTextOut(2,3,0x6,0,0,50,20,\"t\",null)"},
         {"SelectBrush(0,0x00FF00)", "TextRect(0,0,50,20,2,3,\"t\")"}},
        {"clipped text over a clear brush is only clipped",
         SelectClear().Append(
             Str(Rec(rcTextRect).I16(0).I16(0).I16(50).I16(20).I16(2).I16(3), "t")),
         screen,
         100,
         {"SelectBrush(Brush(1,0x00FF00,0))", "SetBkColor(0x00FF00)", "SetBkMode(1)",
          "ExtTextOut(2,3,0x4,0,0,50,20,\"t\",null)"},
         {"SelectBrush(1,0x00FF00)", "TextRect(0,0,50,20,2,3,\"t\")"}},
        {"justified text before any font draws nothing",
         Str(Rec(rcJustifiedText).I16(0).I16(0).I16(90).I16(20).I16(0).I16(0), "a b")
             .U8(0)
             .I16(0)
             .I16(0)
             .I16(90)
             .I16(20),
         screen,
         100,
         {},
         {}},
        {"rich text before any font draws nothing",
         Rec(rcRichText).I32(0).I16(0).I16(0).I16(9).I16(9).U8(1).I32(0).I32(-1).I32(3).Raw("abc"),
         screen,
         100,
         {},
         {}},
        {"a bar code before any brush draws nothing",
         Str(Rec(rcBarCode3of9).I16(0).I16(0).I16(0).I16(20).I16(1).I16(3).U8(0).U8(0), "A"),
         screen,
         100,
         {},
         {}},
        {"shapes are outlined with the pen width scaled",
         SelectPen().Append(Rec(rcRectangle).I16(10).I16(10).I16(48).I16(96)),
         TDevice{192, DT_RASDISPLAY},
         100,
         {"SelectPen(Pen(0,2,0xFF0000))", "SelectPen(Pen(0,4,0xFF0000))", "Rectangle(20,20,96,192)",
          "SelectPen(Pen(0,2,0xFF0000))"},
         {"SelectPen(0,2,0xFF0000)", "Rectangle(20,20,96,192)"}},
        {"rounded rectangle and ellipse without a pen",
         Rec(rcRoundRect)
             .I16(0)
             .I16(0)
             .I16(10)
             .I16(10)
             .I16(4)
             .I16(4)
             .Append(Rec(rcEllipse).I16(1).I16(2).I16(3).I16(4)),
         screen,
         100,
         {"RoundRect(0,0,10,10,4,4)", "Ellipse(1,2,3,4)"},
         {"RoundRect(0,0,10,10,4,4)", "Ellipse(1,2,3,4)"}},
        {"counted and extended text",
         Str(Rec(rcTextOutCount).I16(5).I16(6), "ab")
             .Append(Str(Rec(rcExtTextOut).I16(7).I16(8).U16(4).I16(0).I16(0).I16(9).I16(9), "cd")),
         screen,
         100,
         {"TextOut(5,6,\"ab\")", "ExtTextOut(7,8,0x4,0,0,9,9,\"cd\",null)"},
         {"TextOutLen(5,6,\"ab\",2,nul)", "ExtTextOut(7,8,4,0,0,9,9,\"cd\",2)"}},
        {"background colour as stored",
         Rec(rcBkColor).I32(0x123456),
         screen,
         100,
         {"SetBkColor(0x123456)"},
         {"SetBkColor(0x123456)"}},
        {"check mark, pen width scaled",
         Rec(rcCheckMark).I16(0).I16(0).I16(20).I16(20).I16(1).I32(0xFF).I16(2),
         TDevice{192, DT_RASDISPLAY},
         100,
         {"*"},
         {"DrawCheckMark(0,0,40,40,1,0x0000FF,4)"}},
        {"arc points keep 32 bits",
         Rec(rcArc).I16(2).I32(0).I32(40000).I32(0).I32(40000).I32(0).I32(100).I32(0).I32(100),
         TDevice{192, DT_RASDISPLAY},
         100,
         {"*"},
         {"ArcShape(2,0,0,80000,200,0,0,80000,200)"}},
        {"polygon",
         Rec(rcPolygon).I16(1).I16(2).I32(1).I32(2).I32(3).I32(4),
         TDevice{192, DT_RASDISPLAY},
         100,
         {"Polyline((2,4)(6,8))"},
         {"PolyShape(1,(2,4)(6,8),2)"}},
        {"bar code widths scaled on a display even in thousandths",
         SelectSolid().Append(Str(
             Rec(rcBarCode2of5).I16(10).I16(20).I16(5).I16(30).I16(2).I16(6).U8(1).U8(0), "12")),
         TDevice{192, DT_RASDISPLAY},
         100,
         {"*"},
         {"SelectBrush(0,0x00FF00)", "BarCode2of5(20,40,10,60,4,12,1,0,\"12\")"}},
        {"bar code widths in thousandths unscaled on a printer",
         SelectSolid().Append(
             Str(Rec(rcBarCode3of9).I16(10).I16(20).I16(5).I16(30).I16(2).I16(6).U8(1).U8(1), "A")),
         TDevice{192, DT_RASPRINTER},
         100,
         {"*"},
         {"SelectBrush(0,0x00FF00)", "BarCode3of9(20,40,10,60,2,6,1,1,\"A\")"}},
        {"a picture stream that holds no picture draws nothing",
         Rec(rcStretchGraphic).I16(0).I16(0).I16(9).I16(9).I16(0).I32(3).Raw("xyz"),
         screen,
         100,
         {},
         {}},
        {"an entry of unknown kind selects nothing",
         Rec(rcSelectObject).I16(4).Append(Rec(rcFillRect).I16(0).I16(0).I16(5).I16(5)),
         screen,
         100,
         {},
         {}},
        {"a tagged setup record changes no drawing",
         Rec(rcPageSetup).I32(4).I16(stOrientation).I16(2),
         screen,
         100,
         {},
         {}},
        {"a record code nobody knows ends the page",
         Rec(7).Append(Rec(rcBkColor).I32(0x123456)),
         screen,
         100,
         {},
         {}},
    };
    // Each case gets a fresh document, so no selection or position carries over from one case to
    // the next.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Every case here is a version 4.0 file holding one page made of the case's records.
        auto doc = Load(OnePageFile(4.0f, c.Records));
        // The same zoom goes on both axes; zoom 100 leaves coordinates at the device scale.
        doc->ZoomX = doc->ZoomY = c.Zoom;
        // "*": drawn by the drawing utilities, whose own tests check the calls.
        if (c.DC != std::vector<std::string>{"*"})
            EXPECT_EQ(PlayOnDC(*doc, c.Device), c.DC);
        else
            PlayOnDC(*doc, c.Device);
        // The filter play reuses the document already played on the device context, so the page
        // must replay from its start.
        EXPECT_EQ(PlayOnFilter(*doc, c.Device), c.Filter);
    }
}

// Each value on its own axis: a device of 192 pixels per inch across and 96 down, and a
// rectangle whose corners round differently from its size.
TEST(Playback, EachValueScalesOnItsOwnAxis)
{
    // 192 dpi across and 96 down: x values double and y values stay, so TextOut(10,10) becomes
    // (20,10). The font keeps its 96-dpi height of -13.
    const TDevice wide{192, DT_RASDISPLAY, 96};
    // Zoom 50 on (11,11,22,22): origin 5.5 and size 5.5 each round to 6, giving (6,6,12,12), where
    // halving the corners would give 11. The arc stores x1..x4 then y1..y4, and the filter
    // receives them as pairs with only the x values doubled. Rich text (1,2,41,22) becomes
    // (2,2,82,22), and its range 3..7 and flag 1 pass through unchanged. The check mark's pen
    // width 3 becomes 6, following the horizontal axis.
    const TCase cases[] = {
        {"zoom 50: (11, 11, 22, 22) by origin and size, not corner by corner",
         SelectSolid().Append(Rec(rcFillRect).I16(11).I16(11).I16(22).I16(22)),
         TDevice{},
         50,
         {"SelectBrush(Brush(0,0x00FF00,0))", "SetBkColor(0x00FF00)", "SetBkMode(2)",
          "FillRect(6,6,12,12,Brush(0,0x00FF00,0))"},
         {"SelectBrush(0,0x00FF00)", "FillRect(6,6,12,12)"}},
        {"the font height follows the vertical resolution",
         SelectFont().Append(Str(Rec(rcTextOut).I16(10).I16(10), "a")),
         wide,
         100,
         {FontDC, "SetTextColor(0x0000FF)", "TextOut(20,10,\"a\")"},
         {FontFilter, "TextOut(20,10,\"a\")"}},
        {"a horizontal bar code's widths scale across",
         SelectSolid().Append(Str(
             Rec(rcBarCode2of5).I16(10).I16(20).I16(5).I16(30).I16(2).I16(6).U8(0).U8(0), "12")),
         wide,
         100,
         {"*"},
         {"SelectBrush(0,0x00FF00)", "BarCode2of5(20,20,10,30,4,12,0,0,\"12\")"}},
        {"a vertical bar code's widths scale down",
         SelectSolid().Append(
             Str(Rec(rcBarCode3of9).I16(10).I16(20).I16(5).I16(30).I16(2).I16(6).U8(0).U8(1), "A")),
         wide,
         100,
         {"*"},
         {"SelectBrush(0,0x00FF00)", "BarCode3of9(20,20,10,30,2,6,0,1,\"A\")"}},
        {"check mark: rectangle on both axes, pen width across",
         Rec(rcCheckMark).I16(1).I16(2).I16(20).I16(20).I16(0).I32(0xFF).I16(3),
         wide,
         100,
         {"*"},
         {"DrawCheckMark(2,2,40,20,0,0x0000FF,6)"}},
        {"arc: four x then four y",
         Rec(rcArc).I16(1).I32(1).I32(2).I32(3).I32(4).I32(10).I32(20).I32(30).I32(40),
         wide,
         100,
         {"*"},
         {"ArcShape(1,2,10,4,20,6,30,8,40)"}},
        {"rich text: its character range and flag as stored",
         SelectFont().Append(Rec(rcRichText)
                                 .I32(0)
                                 .I16(1)
                                 .I16(2)
                                 .I16(41)
                                 .I16(22)
                                 .U8(1)
                                 .I32(3)
                                 .I32(7)
                                 .I32(10)
                                 .Raw("abcdefghij")),
         wide,
         100,
         {"*"},
         {FontFilter, "DrawRichText(2,2,82,22,stream10,3,7,1)"}},
        {"shade: the rectangle and its level",
         Rec(rcShadeRect).I16(1).I16(2).I16(11).I16(12).I16(5),
         wide,
         100,
         {"*"},
         {"ShadeRect(2,2,22,12,5)"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto doc = Load(OnePageFile(4.0f, c.Records));
        doc->ZoomX = doc->ZoomY = c.Zoom;
        // Unlike the first test, "*" cases are not played on a device context here at all.
        if (c.DC != std::vector<std::string>{"*"}) {
            EXPECT_EQ(PlayOnDC(*doc, c.Device), c.DC);
        }
        EXPECT_EQ(PlayOnFilter(*doc, c.Device), c.Filter);
    }
}

// A bitmap at its natural size takes the report's horizontal resolution under the vertical zoom.
TEST(Playback, BitmapResolutionAtZoom)
{
    // A 20 by 10 pixel bitmap, the source for the scaling arithmetic in the comment below.
    const std::string bmp = SmallBmp(20, 10, 0x0000FF, 0);
    auto doc = Load(OnePageFile(
        4.0f, Rec(rcDrawBitmap).I16(4).I16(4).I32(static_cast<int32_t>(bmp.size())).Raw(bmp), 96,
        48));
    doc->ZoomX = 100;
    doc->ZoomY = 50;
    // 96 * 100 / 50 = 192 pixels per inch: 20 by 10 pixels become 10 by 5 on a 96-dpi screen.
    std::vector<std::string> drawn;
    // Only the StretchDIBits lines are kept; the selections around them vary and are not under
    // test.
    for (const std::string &line : PlayOnDC(*doc, TDevice{}))
        if (line.rfind("StretchDIBits(", 0) == 0)
            drawn.push_back(line);
    ASSERT_EQ(drawn.size(), 1u);
    // Only the prefix is checked: the destination at (4,4) with size 10 by 5. The source arguments
    // that follow are left unchecked.
    EXPECT_EQ(drawn[0].rfind("StretchDIBits(4,4,10,5,", 0), 0u) << drawn[0];
}

TEST(Playback, PageEndsWithStockObjectsAndFreesTheTableObjects)
{
    // All three table entries are selected, so each is in use when the page ends.
    auto doc = Load(OnePageFile(4.0f, SelectFont().Append(SelectPen()).Append(SelectSolid())));
    // A default-constructed device context, since only the closing selections matter here.
    TRecordingDeviceContext dc;
    doc->PlayPage(dc, 1);
    const auto &log = dc.Log();
    ASSERT_GE(log.size(), 3u);
    // The last three entries are the system stock font, a black brush of style 1 and a black pen
    // of width 0, in that order.
    EXPECT_EQ(std::vector<std::string>(log.end() - 3, log.end()),
              (std::vector<std::string>{
                  "SelectFont(" + LogFontText(GetStockFont(SYSTEM_FONT)->LogFont()) + ")",
                  "SelectBrush(Brush(1,0x000000,0))", "SelectPen(Pen(0,0,0x000000))"}));
    // Every table object, not only the three selected ones, must be unrealized once the page is
    // over.
    for (int i = 0; i < doc->ObjectCount(); ++i)
        EXPECT_FALSE(doc->Objects(i).Realized());
    // The current numbers survive the page.
    EXPECT_EQ(doc->PlayFont(), 0);
    // The pen and brush numbers are the last ones each record selected, 1 and 2.
    EXPECT_EQ(doc->PlayPen(), 1);
    EXPECT_EQ(doc->PlayBrush(), 2);
}

TEST(Playback, LargePagesScaleWithoutWrapping)
{
    // 30000 recording pixels at 96 per inch on a 600-dpi printer: 187500 device pixels.
    auto doc = Load(OnePageFile(4.0f, Str(Rec(rcTextOut).I16(30000).I16(-30000), "x")));
    // The negative y keeps its sign after scaling: -30000 becomes -187500.
    EXPECT_EQ(PlayOnFilter(*doc, TDevice{600, DT_RASPRINTER}),
              (std::vector<std::string>{"TextOut(187500,-187500,\"x\")"}));
}

TEST(Playback, ObjectNumberOutsideTheTableRaisesAndCleansUp)
{
    // Entry 4 exists in the table (an earlier case shows it selects nothing), but 5 lies outside
    // it, so the second record fails after the pen has been realized.
    auto doc = Load(OnePageFile(4.0f, SelectPen().Append(Rec(rcSelectObject).I16(5))));
    // A position is set before playing to check below that PlayPage restores the records position
    // even when it throws.
    doc->Records()->SetPosition(3);
    TRecordingDeviceContext dc;
    EXPECT_THROW(doc->PlayPage(dc, 1), EListError);
    EXPECT_EQ(doc->Records()->Position(), 3);
    // The pen realized by the first record is freed despite the exception.
    EXPECT_FALSE(doc->Objects(1).Realized());
    // The stock objects are still selected back after the error; the pen is the last of the three.
    EXPECT_EQ(dc.Log().back(), "SelectPen(Pen(0,0,0x000000))");

    // A negative object number raises the same error. The device context is reused because only
    // the exception matters here.
    auto negative = Load(OnePageFile(4.0f, Rec(rcSelectObject).I16(-1)));
    EXPECT_THROW(negative->PlayPage(dc, 1), EListError);
}

TEST(Playback, FieldsRunningPastTheDataRaise)
{
    // A text whose length runs past the end of the records.
    TBytes records = Rec(rcTextOut).I16(1).I16(2).I32(1000).Raw("abc");
    TBytes file = OnePageFile(4.0f, records);
    auto doc = Load(file);
    TRecordingDeviceContext dc;
    EXPECT_THROW(doc->PlayPage(dc, 1), EReadError);
}

TEST(Playback, RecordsCutShortByTheEndOfTheFile)
{
    // A move record (code, x, y) as the page's only record, then the end record; the file is
    // cut `cut` bytes before its end.
    const TBytes whole = OnePageFile(4.0f, Rec(rcMoveTo).I16(1).I16(2));
    struct TCase {
        size_t Cut;
        bool Corrupt;
        std::vector<std::string> Filter;
    };
    // A cut of 2 removes exactly the end record, and the page still plays in full. Cuts of 1, 3
    // and 5 leave a partial code or a missing or partial y field, and these raise the corrupt-file
    // error.
    const TCase cases[] = {
        {0, false, {"MoveTo(1,2)"}},
        {2, false, {"MoveTo(1,2)"}}, // no end record: the page ends with the records
        {1, true, {}},               // half a code
        {3, true, {}},               // half of the y field
        {5, true, {}},               // no y field
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Cut);
        // The cast to long makes the subtraction a signed iterator offset rather than one in
        // size_t.
        std::vector<uint8_t> bytes(whole.Data().begin(), whole.Data().end() - long(c.Cut));
        TMemoryStream stream(bytes);
        TQelQelFile doc;
        doc.LoadFromStream(stream);
        // A file cut short still loads and still counts its page; the damage shows up only during
        // playback.
        ASSERT_EQ(doc.PageCount(), 1);
        TRecordingDeviceContext dc;
        TLoggingFilter filter;
        doc.UseExportFilter = true;
        doc.ExportFilter = &filter;
        if (c.Corrupt) {
            try {
                doc.PlayPage(dc, 1);
                ADD_FAILURE() << "no error";
            } catch (const EReadError &e) {
                // Only the message prefix is fixed; any detail that follows it is free to change.
                EXPECT_EQ(e.Message().rfind("Report file corrupt:", 0), 0u) << e.Message();
            }
        } else {
            doc.PlayPage(dc, 1);
            EXPECT_EQ(filter.Log, c.Filter);
        }
        EXPECT_EQ(dc.Log().size(), 3u); // the stock objects are selected back either way
    }
}

TEST(Playback, PagesOutOfRangeAndTheLastPageWhileRecording)
{
    TQelQelFile doc;
    // The document is written live here rather than loaded, so page 1 is still being recorded.
    doc.BeginDoc();
    TBrush brush;
    // A default brush; the expectations below show it fills with white, 0xFFFFFF.
    doc.SelectBrush(brush);
    doc.WriteFillRect(Rect(0, 0, 1, 1));
    TRecordingDeviceContext dc;
    doc.PlayPage(dc, 1); // the only page is still being recorded
    EXPECT_TRUE(dc.Log().empty());
    doc.NewPage();
    doc.WriteFillRect(Rect(0, 0, 2, 2));
    doc.NewPage();
    doc.WriteFillRect(Rect(0, 0, 3, 3));
    // Page 0, negative pages and pages past the finished ones play nothing, not even the closing
    // stock selections, because the log stays empty.
    for (int page : {0, 3, 4, -1}) {
        dc.ClearLog();
        doc.PlayPage(dc, page);
        EXPECT_TRUE(dc.Log().empty()) << page;
    }
    // Page 2 was completed by the second NewPage and plays normally while page 3 is still being
    // recorded.
    doc.PlayPage(dc, 2);
    EXPECT_NE(std::find(dc.Log().begin(), dc.Log().end(), "FillRect(0,0,2,2,Brush(0,0xFFFFFF,0))"),
              dc.Log().end());
    // Ending the document completes page 3, so the same request that drew nothing before now draws
    // it.
    doc.EndDoc();
    dc.ClearLog();
    doc.PlayPage(dc, 3);
    EXPECT_NE(std::find(dc.Log().begin(), dc.Log().end(), "FillRect(0,0,3,3,Brush(0,0xFFFFFF,0))"),
              dc.Log().end());
    dc.ClearLog();
    // There is no page 4, so nothing is played, as before.
    doc.PlayPage(dc, 4);
    EXPECT_TRUE(dc.Log().empty());

    // The device-context target clamps the page instead.
    TQelDeviceContext target(&dc);
    // Page 9 is out of range, yet page 3, the last page, is drawn.
    doc.SendPage(target, 9);
    EXPECT_NE(std::find(dc.Log().begin(), dc.Log().end(), "FillRect(0,0,3,3,Brush(0,0xFFFFFF,0))"),
              dc.Log().end());
}

TEST(Playback, DrawDirectDrawsOnTheDeviceAndCallsNoOperation)
{
    auto doc =
        Load(OnePageFile(4.0f, SelectSolid().Append(Rec(rcFillRect).I16(1).I16(2).I16(3).I16(4))));
    TLoggingFilter filter;
    // With DrawDirect set, the filter's operations are skipped and the record is drawn on the
    // device context instead.
    filter.DrawDirect = true;
    doc->UseExportFilter = true;
    doc->ExportFilter = &filter;
    TRecordingDeviceContext dc;
    doc->PlayPage(dc, 1);
    // The empty filter log shows that not even the brush selection reached the filter.
    EXPECT_TRUE(filter.Log.empty());
    EXPECT_NE(std::find(dc.Log().begin(), dc.Log().end(), "FillRect(1,2,3,4,Brush(0,0x00FF00,0))"),
              dc.Log().end());
}

TEST(Playback, RegisteredHandlersTakeFurtherCodes)
{
    // The handler reads its own operand, a 16-bit value, from the records stream and uses it as a
    // colour. The next record is read after it, so the handler must consume exactly its record's
    // fields.
    TQelQelFile::AddRecordHandler(7, [](TDeviceContext &dc, TQelQelFile &doc) {
        const int16_t v = ReadI16(*doc.Records());
        dc.SetBkColor(static_cast<TColorRef>(v));
    });
    // The TextOut has a zero-length string, so no bytes follow its count, which shows that
    // playback continues after the handler.
    auto doc =
        Load(OnePageFile(4.0f, Rec(7).I16(0x55).Append(Rec(rcTextOut).I16(1).I16(1).I32(0))));
    EXPECT_EQ(PlayOnDC(*doc, TDevice{}),
              (std::vector<std::string>{"SetBkColor(0x000055)", "TextOut(1,1,\"\")"}));
    // The registry belongs to the class, not the document, so the handler must be removed. The
    // first test also uses 7 as an unknown code that ends the page.
    TQelQelFile::RemoveRecordHandlers(7);
    // Without its handler, code 7 ends the page at once, so even the TextOut after it is not
    // drawn.
    EXPECT_EQ(PlayOnDC(*doc, TDevice{}), std::vector<std::string>{});
}

// Files of older versions: 16-bit string lengths before 4.0, fixed setup records, and no clip
// rectangle in the justified-text records of 1.0.
TEST(Playback, OlderVersionsPlay)
{
    for (float version : {1.0f, 2.0f, 3.5f}) {
        SCOPED_TRACE(version);
        TBytes records = SelectFont();
        // Before 4.0 a string's length is 16 bits: the 2 here is an I16, not the I32 that Str
        // writes.
        records.Append(Rec(rcTextOut).I16(5).I16(6).I16(2).Raw("ab"));
        // Justified text: the rectangle (0,0,90,20), the values 1 and 2, the 16-bit length 3 with
        // "a b", then the byte 1.
        records.Append(Rec(rcJustifiedText)
                           .I16(0)
                           .I16(0)
                           .I16(90)
                           .I16(20)
                           .I16(1)
                           .I16(2)
                           .I16(3)
                           .Raw("a b")
                           .U8(1));
        // Only versions after 1.0 store a clip rectangle after the justified text.
        if (version > 1.0f)
            records.I16(0).I16(0).I16(40).I16(20);
        records.Append(Rec(rcMoveTo).I16(7).I16(8));
        auto doc = Load(OnePageFile(version, records));
        ASSERT_EQ(doc->PageCount(), 1);
        // Without a stored clip, a 1.0 file's text is clipped to its own rectangle (0,0,90,20).
        const TRect clip = version > 1.0f ? Rect(0, 0, 40, 20) : Rect(0, 0, 90, 20);
        EXPECT_EQ(PlayOnFilter(*doc, TDevice{}),
                  (std::vector<std::string>{
                      FontFilter, "TextOut(5,6,\"ab\")",
                      "TextRectAligned(0,0,90,20,1,2,\"a b\",1," + std::to_string(clip.Left) + "," +
                          std::to_string(clip.Top) + "," + std::to_string(clip.Right) + "," +
                          std::to_string(clip.Bottom) + ")",
                      "MoveTo(7,8)"}));
        // Drawn on a device too, and the setup of the old file is the document's.
        const auto drawn = PlayOnDC(*doc, TDevice{});
        // The font selection comes first and the move comes last; the justified-text drawing
        // between them is not compared.
        EXPECT_EQ(drawn.front(), FontDC);
        EXPECT_EQ(drawn.back(), "MoveToEx(7,8)");
        // Collate is expected to be 1 for every version played here.
        EXPECT_EQ(doc->PrinterSetup().Collate(), 1);
    }
}

TEST(Playback, PictureRecordsReachTheFilterScaled)
{
    // A 4 by 2 pixel bitmap, placed in all four picture record kinds below.
    const std::string bmp = SmallBmp(4, 2, 0x0000FF);
    // At 192 dpi the origin (10,10) doubles to (20,20), and the natural 4 by 2 pixels double too,
    // so the picture ends at (28,24).
    TBytes records =
        Rec(rcDrawGraphic).I16(10).I16(10).I16(0).I32(static_cast<int32_t>(bmp.size())).Raw(bmp);
    records.Append(Rec(rcStretchGraphic)
                       .I16(0)
                       .I16(0)
                       .I16(30)
                       .I16(30)
                       .I16(0)
                       .I32(static_cast<int32_t>(bmp.size()))
                       .Raw(bmp));
    // The plain bitmap record carries only an origin; its stream is passed to the filter whole,
    // shown as its byte count.
    records.Append(Rec(rcDrawBitmap).I16(1).I16(1).I32(static_cast<int32_t>(bmp.size())).Raw(bmp));
    records.Append(Rec(rcStretchBitmap)
                       .I16(0)
                       .I16(0)
                       .I16(9)
                       .I16(9)
                       .I32(static_cast<int32_t>(bmp.size()))
                       .Raw(bmp));
    auto doc = Load(OnePageFile(4.0f, records));
    // The filter logs a passed stream as "stream" followed by its length in bytes.
    const std::string size = "stream" + std::to_string(bmp.size());
    EXPECT_EQ(PlayOnFilter(*doc, TDevice{192, DT_RASDISPLAY}),
              (std::vector<std::string>{
                  "StretchDraw(20,20,28,24,4,2)", "StretchDraw(0,0,60,60,4,2)",
                  "DrawBitmap(2,2," + size + ")", "StretchDrawBitmap(0,0,18,18," + size + ")"}));
    // On a device the pictures are painted.
    const auto drawn = PlayOnDC(*doc, TDevice{192, DT_RASDISPLAY});
    // Each of the four records paints once on a device context.
    EXPECT_EQ(std::count_if(drawn.begin(), drawn.end(),
                            [](const std::string &l) { return l.rfind("StretchDIBits(", 0) == 0; }),
              4);
}

// Writes the seed corpus of fuzz_qel_play (run by hand with --gtest_also_run_disabled_tests).
TEST(Playback, DISABLED_WritePlayCorpus)
{
    // QEL_SOURCE_DIR must be defined at build time; the files are written into the source tree,
    // not the build tree.
    const std::string dir = std::string(QEL_SOURCE_DIR) + "/report/format/tests/corpus/play/";
    // Each corpus entry is a complete file image, saved as it stands under the given name.
    auto write = [&](const std::string &name, const TBytes &bytes) {
        TMemoryStream s(bytes.Data());
        s.SaveToFile(dir + name);
    };
    const std::string bmp = SmallBmp(3, 2, 0x00FF00);
    // One page holding every record kind that playback handles, so a fuzzer starting from it
    // reaches each handler.
    TBytes all = SelectFont().Append(SelectPen()).Append(SelectSolid());
    all.Append(Rec(rcTextAlign).U16(0)).Append(Str(Rec(rcTextOut).I16(5).I16(6), "text"));
    all.Append(Rec(rcMoveTo).I16(1).I16(1)).Append(Rec(rcLineTo).I16(50).I16(50));
    all.Append(Str(Rec(rcTextOutCount).I16(5).I16(6), "ab"));
    all.Append(Str(Rec(rcExtTextOut).I16(7).I16(8).U16(4).I16(0).I16(0).I16(9).I16(9), "cd"));
    all.Append(Str(Rec(rcTextRect).I16(0).I16(0).I16(50).I16(20).I16(2).I16(3), "t"));
    all.Append(Rec(rcFillRect).I16(0).I16(0).I16(5).I16(5));
    all.Append(Rec(rcRectangle).I16(0).I16(0).I16(10).I16(10));
    all.Append(Rec(rcRoundRect).I16(0).I16(0).I16(10).I16(10).I16(3).I16(3));
    all.Append(Rec(rcEllipse).I16(0).I16(0).I16(10).I16(10));
    all.Append(Rec(rcDrawGraphic).I16(1).I16(1).I16(0).I32(int32_t(bmp.size())).Raw(bmp));
    all.Append(
        Rec(rcStretchGraphic).I16(0).I16(0).I16(9).I16(9).I16(0).I32(int32_t(bmp.size())).Raw(bmp));
    all.Append(Rec(rcShadeRect).I16(0).I16(0).I16(16).I16(16).I16(3));
    all.Append(Rec(rcBkColor).I32(0xFF));
    all.Append(Str(Rec(rcJustifiedText).I16(0).I16(0).I16(90).I16(20).I16(0).I16(0), "a b c")
                   .U8(0)
                   .I16(0)
                   .I16(0)
                   .I16(90)
                   .I16(20));
    all.Append(Rec(rcDrawBitmap).I16(1).I16(1).I32(int32_t(bmp.size())).Raw(bmp));
    all.Append(Rec(rcStretchBitmap).I16(0).I16(0).I16(9).I16(9).I32(int32_t(bmp.size())).Raw(bmp));
    all.Append(Rec(rcRichText)
                   .I32(0)
                   .I16(0)
                   .I16(0)
                   .I16(90)
                   .I16(30)
                   .U8(1)
                   .I32(0)
                   .I32(-1)
                   .I32(16)
                   .Raw("{\\rtf1 {\\b x}y}"));
    all.Append(Rec(rcCheckMark).I16(0).I16(0).I16(9).I16(9).I16(1).I32(0).I16(1));
    all.Append(Rec(rcArc).I16(1).I32(0).I32(20).I32(0).I32(20).I32(0).I32(20).I32(10).I32(0));
    all.Append(Rec(rcPolygon).I16(0).I16(3).I32(0).I32(0).I32(10).I32(0).I32(5).I32(9));
    all.Append(
        Str(Rec(rcBarCode3of9).I16(0).I16(40).I16(0).I16(20).I16(1).I16(3).U8(0).U8(0), "AB12"));
    all.Append(
        Str(Rec(rcBarCode2of5).I16(0).I16(70).I16(0).I16(20).I16(1).I16(3).U8(0).U8(0), "1234"));
    // The fixed setup record is filled with 37 zero bytes.
    all.Append(Rec(rcPageSetupFixed).Zeros(37));
    all.Append(Rec(rcPageSetup).I32(4).I16(stOrientation).I16(2));
    write("all-records-v40", OnePageFile(4.0f, all));
    // Code 7 ends the page, so the background colour after it is never read.
    write("unknown-code",
          OnePageFile(4.0f, SelectFont().Append(Rec(7)).Append(Rec(rcBkColor).I32(1))));
    // Object 99 lies outside the table and raises the same error as the test above.
    write("object-outside", OnePageFile(4.0f, Rec(rcSelectObject).I16(99)));
    // The length 1 << 30 has no bytes behind it, so the read runs past the data.
    write("text-too-long", OnePageFile(4.0f, Rec(rcTextOut).I16(0).I16(0).I32(1 << 30)));
    // A negative polygon point count with no points behind it.
    write("polygon-negative", OnePageFile(4.0f, Rec(rcPolygon).I16(0).I16(-5)));
    for (float v : {1.0f, 2.0f, 3.5f}) {
        TBytes old = SelectFont().Append(Rec(rcTextOut).I16(5).I16(6).I16(2).Raw("ab"));
        old.Append(Rec(rcJustifiedText)
                       .I16(0)
                       .I16(0)
                       .I16(90)
                       .I16(20)
                       .I16(1)
                       .I16(2)
                       .I16(3)
                       .Raw("a b")
                       .U8(1));
        if (v > 1.0f)
            old.I16(0).I16(0).I16(40).I16(20);
        // The name encodes the version times ten, giving old-v10, old-v20 and old-v35.
        write("old-v" + std::to_string(int(v * 10)), OnePageFile(v, old));
    }
    // A two-page file produced by the writer itself rather than by the record builders, so the
    // corpus also holds a recorded layout.
    TQelQelFile doc;
    doc.BeginDoc();
    TFont font;
    doc.SelectFont(font);
    doc.WriteTextOut(1, 2, "one");
    doc.NewPage();
    doc.WriteTextOut(1, 2, "two");
    doc.EndDoc();
    TMemoryStream two;
    doc.SaveToStream(two);
    two.SaveToFile(dir + "recorded-two-pages");
}
