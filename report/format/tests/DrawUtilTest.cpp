// Text helpers, justified memo lines, check marks, arcs and polygons through the recording
// device context with the fake font.
#include "report/format/QelUtil.h"

#include "platform/classes/Component.h"
#include "platform/gdi/RecordingDC.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace qel
{
namespace
{

//----- text helpers

TEST(QelUtilText, BlanksAndVersion)
{
    EXPECT_EQ(QelVersion(), "1.40 beta 1");
    EXPECT_TRUE(IsBlank(""));
    EXPECT_TRUE(IsBlank("   "));
    EXPECT_FALSE(IsBlank(" x "));

    struct Case {
        const char *text;
        int inner;
    };
    for (Case c : {Case{"", 0}, Case{"word", 0}, Case{"  two words  ", 1}, Case{"a b  c", 3},
                   Case{"   ", -3}, Case{" lead", 0}}) {
        EXPECT_EQ(CountInnerBlanks(c.text), c.inner) << '"' << c.text << '"';
    }

    AnsiString line(298, 'x');
    line[10] = ' ';
    EXPECT_EQ(TrimTrailingBlanks(line + "  "), line);
    EXPECT_EQ(TrimTrailingBlanks("   "), "");
    EXPECT_EQ(DecimalText(-1205), "-1205");
    EXPECT_EQ(DecimalText(0), "0");
}

TEST(QelUtilText, TempFileIsNewAndEmpty)
{
    AnsiString a = MakeTempFileName("Qel");
    AnsiString b = MakeTempFileName("Qel");
    EXPECT_NE(a, b);
    EXPECT_EQ(ExtractFileName(a).substr(0, 3), "Qel");
    EXPECT_EQ(FileSize(a), 0);
    DeleteFile(a);
    DeleteFile(b);
}

TEST(QelUtilText, ConfirmCancelAsksTheQuestion)
{
    AnsiString text, caption;
    int type = 0;
    SetQelMessageBoxHook([&](const AnsiString &t, const AnsiString &c, int ty) {
        text = t;
        caption = c;
        type = ty;
        return int(caNo);
    });
    EXPECT_EQ(ConfirmCancelReport(), caNo);
    SetQelMessageBoxHook(nullptr);
    EXPECT_EQ(type, 3);
    // Three lines joined by carriage returns, in the ANSI code page (Big5).
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 2);
    EXPECT_EQ(text.substr(0, 2), "\xAC\x4F");                // 是
    EXPECT_EQ(caption, "\xA8\xFA\xAE\xF8\xB3\xF8\xAA\xED?"); // 取消報表?
    // Nobody to ask: the report is cancelled, as the pressed Cancel button asked.
    EXPECT_EQ(ConfirmCancelReport(), caYes);
}

//----- device helpers

TEST(QelUtilDevice, TechnologyAndMeasurements)
{
    for (int tech = 0; tech <= 6; ++tech) {
        TDeviceCaps caps;
        caps.Technology = tech;
        TRecordingDeviceContext dc(caps);
        EXPECT_EQ(IsDisplayDevice(dc), tech == 1 || tech == 3 || tech == 5) << tech;
    }
    TDeviceCaps printer;
    printer.Technology = DT_RASPRINTER;
    printer.LogPixelsX = 600;
    printer.LogPixelsY = 300;
    printer.HorzRes = 4800;
    printer.VertRes = 3150;
    printer.PhysicalWidth = 5100;
    printer.PhysicalHeight = 3300;
    printer.PhysicalOffsetX = 150;
    printer.PhysicalOffsetY = 75;
    TRecordingDeviceContext dc(printer);
    EXPECT_EQ(DevicePixelsPerInch(dc), (TPoint{600, 300}));
    EXPECT_EQ(DevicePhysicalOffset(dc), (TPoint{150, 75}));
    EXPECT_EQ(DevicePrintableSize(dc), (TSize{4800, 3150}));
    EXPECT_EQ(DevicePhysicalSize(dc), (TSize{5100, 3300}));
    EXPECT_EQ(DevicePrintableRect(dc), (TRect{150, 75, 4950, 3225}));
}

TEST(QelUtilDevice, ViewportOriginRefusesZeroUnits)
{
    TDeviceCaps caps;
    caps.LogPixelsX = 600;
    caps.LogPixelsY = 300;
    TRecordingDeviceContext dc(caps);
    EXPECT_TRUE(SetViewportOrigin(dc, 96, 96, 10, -20));
    EXPECT_EQ(dc.GetViewportOrgEx(), (TPoint{63, -63})); // 62.5 and -62.5 away from zero
    EXPECT_FALSE(SetViewportOrigin(dc, 0, 96, 10, 10));
    EXPECT_FALSE(SetViewportOrigin(dc, 96, -1, 10, 10));
    EXPECT_EQ(dc.GetViewportOrgEx(), (TPoint{63, -63}));
}

TEST(QelUtilDevice, AncestorComponents)
{
    EXPECT_FALSE(IsAncestorComponent(nullptr));
    TComponent form;
    TComponent *own = form.Create<TComponent>();
    TComponent *inherited = form.Create<TComponent>();
    inherited->SetComponentState(csAncestor, true);
    inherited->SetComponentState(csDesigning, true);
    own->SetComponentState(csDesigning, true);
    EXPECT_FALSE(IsAncestorComponent(own));
    EXPECT_TRUE(IsAncestorComponent(inherited));
    inherited->SetComponentState(csAncestor, false);
    EXPECT_FALSE(IsAncestorComponent(inherited));
    EXPECT_EQ(inherited->ComponentState(), csDesigning);
}

//----- justified lines

// The text calls of a log as "x:text[advances]" and current-position moves as ">x",
// blank-separated: a line is drawn in one call that places every character by its advance.
std::string Trace(const TRecordingDeviceContext &dc)
{
    std::ostringstream out;
    for (const std::string &line : dc.Log()) {
        if (line.rfind("ExtTextOut(", 0) == 0) {
            // ExtTextOut(x,y,options,rect,"text",[dx])
            const size_t comma = line.find(',');
            const size_t text = line.find(",\"");
            const size_t dx = line.rfind(",[");
            out << ' ' << line.substr(11, comma - 11) << ':' << line.substr(text + 1, dx - text - 1)
                << line.substr(dx + 1, line.size() - dx - 2);
        } else if (line.rfind("TextOut(", 0) == 0) {
            out << " TextOut";
        } else if (line.rfind("MoveToEx(", 0) == 0) {
            out << " >" << line.substr(9, line.find(',') - 9);
        }
    }
    return out.str().empty() ? "" : out.str().substr(1);
}

class JustifyTest : public ::testing::Test
{
protected:
    // The fake font: one-byte characters 10 pixels wide, double-byte ones 20 (or lfWidth and
    // twice that).
    void UseFont(int width = 0, uint8_t charset = ANSI_CHARSET)
    {
        dc.SelectFont(CreateFont(-20, width, 0, 0, FW_NORMAL, false, false, false, charset, 0, 0, 0,
                                 0, kFakeFontFace));
        dc.ClearLog();
    }
    TRecordingDeviceContext dc;
    const TRect wide{0, 0, 1000, 100};
};

TEST_F(JustifyTest, SpreadsAJustifiedLineToTheRightEdge)
{
    UseFont();
    // Natural width 100, rectangle edge at X + 199: one gap of 99 pixels.
    DrawJustifiedLine(dc, TRect{0, 0, 209, 100}, 10, 50, "abcde fghi  ", false, wide);
    EXPECT_EQ(Trace(dc), ">10 10:\"abcde fghi\"[10,10,10,10,10,109,10,10,10,10]");
    EXPECT_EQ(dc.GetCurrentPositionEx().x, 209);
    EXPECT_EQ(dc.Log().front(), "SetTextAlign(0x1)");
    EXPECT_EQ(dc.Log().back(), "SetTextAlign(0x0)");
}

TEST_F(JustifyTest, SplitsTheRoomOverSeveralBlanks)
{
    UseFont();
    // Natural width 80, 20 pixels of room over three blanks: 6, then 7 of the 14 left, then 7.
    DrawJustifiedLine(dc, TRect{0, 0, 100, 100}, 0, 0, "ab c d e", false, wide);
    EXPECT_EQ(Trace(dc), ">0 0:\"ab c d e\"[10,10,16,10,17,10,17,10]");
    EXPECT_EQ(dc.GetCurrentPositionEx().x, 100);
}

TEST_F(JustifyTest, LastLineKeepsItsSpacingOrShrinksToTheClip)
{
    UseFont();
    // Fits: natural spacing (every gap 0).
    DrawJustifiedLine(dc, TRect{0, 0, 300, 100}, 0, 0, "aa bb cc dd ee", true, wide);
    EXPECT_EQ(Trace(dc), ">0 0:\"aa bb cc dd ee\"[10,10,10,10,10,10,10,10,10,10,10,10,10,10]");
    // 20 pixels too wide for the clip: the first letter of each word gives 4; the letters before
    // a blank and the last keep their width, and so do the blanks, which keep the words apart.
    dc.ClearLog();
    DrawJustifiedLine(dc, TRect{0, 0, 300, 100}, 0, 0, "aa bb cc dd ee", true,
                      TRect{0, 0, 120, 100});
    EXPECT_EQ(Trace(dc), ">0 0:\"aa bb cc dd ee\"[6,10,10,6,10,10,6,10,10,6,10,10,6,10]");
    EXPECT_EQ(dc.GetCurrentPositionEx().x, 120);
}

TEST_F(JustifyTest, CentredLineLosesItsCentreAlignment)
{
    UseFont(17); // 17-pixel characters: "abc" is 51 wide
    dc.SetTextAlign(TA_CENTER | TA_BASELINE);
    dc.ClearLog();
    DrawJustifiedLine(dc, wide, 100, 0, "abc", true, wide);
    EXPECT_EQ(Trace(dc), ">75 75:\"abc\"[17,17,17]");
    EXPECT_EQ(dc.GetTextAlign(), TA_BASELINE);
    EXPECT_EQ(dc.GetCurrentPositionEx().x, 126);

    // Clipped on the left: drawn from the clip edge, its letters but the last narrowed to end
    // where the line's place (80 to 126) does; the last keeps its width, so that its ink does too.
    dc.SetTextAlign(TA_CENTER);
    dc.ClearLog();
    DrawJustifiedLine(dc, wide, 100, 0, "abc", true, TRect{80, 0, 1000, 100});
    EXPECT_EQ(Trace(dc), ">80 80:\"abc\"[15,14,17]");
    EXPECT_EQ(dc.GetCurrentPositionEx().x, 126);
}

TEST_F(JustifyTest, RightAlignedLineRunsLeftwardsFromX)
{
    UseFont();
    dc.SetTextAlign(TA_RIGHT);
    dc.ClearLog();
    DrawJustifiedLine(dc, wide, 200, 0, "ab cd", true, wide);
    EXPECT_EQ(Trace(dc), ">200 200:\"ab cd\"[10,10,10,10,10]");
    EXPECT_EQ(dc.GetCurrentPositionEx().x, 150);
    EXPECT_EQ(dc.GetTextAlign(), TA_RIGHT);

    // Cut at the clip's left edge, 10 pixels too wide: the letters that may give ("a" and "c":
    // not the one before the blank, nor the last) give 5 each, so the words stay apart and inside
    // the clip.
    dc.ClearLog();
    DrawJustifiedLine(dc, wide, 200, 0, "ab cd", true, TRect{160, 0, 1000, 100});
    EXPECT_EQ(Trace(dc), ">200 200:\"ab cd\"[5,10,10,5,10]");
    // 20 pixels too wide, more than the letters and the blank (half its width) can give: what the
    // clip holds is drawn, from X.
    dc.ClearLog();
    DrawJustifiedLine(dc, wide, 200, 0, "ab cd", true, TRect{170, 0, 1000, 100});
    EXPECT_EQ(Trace(dc), ">200 200:\"b cd\"[10,5,5,10]");
}

// A line far wider than its place (50,000 characters of 10 pixels in 690), justified or cut by
// its clip: the characters drawn are what the place can show at half their width, from the side
// the line is drawn from, and they end at the place's edge.
TEST_F(JustifyTest, ALineFarTooWideDrawsWhatItsPlaceShows)
{
    const AnsiString text = AnsiString(49999, 'W') + " W";
    const TRect place{0, 0, 689, 100};
    for (uint32_t align : {uint32_t(TA_LEFT), uint32_t(TA_RIGHT)}) {
        SCOPED_TRACE(align);
        UseFont();
        dc.SetTextAlign(align);
        if (align == TA_RIGHT) // a last line, right-aligned
            DrawJustifiedLine(dc, place, place.Right, 0, text, true, place);
        else
            DrawJustifiedLine(dc, place, place.Left, 0, text, false, wide);
        const auto call = std::find_if(dc.Log().begin(), dc.Log().end(), [](const std::string &l) {
            return l.rfind("ExtTextOut(", 0) == 0;
        });
        ASSERT_NE(call, dc.Log().end());
        // ExtTextOut(x,y,options,rect,"text",[dx])
        const size_t quote = call->find('"'), close = call->find('"', quote + 1);
        const std::string drawn = call->substr(quote + 1, close - quote - 1);
        EXPECT_LE(drawn.size(), 690u / 5u + 1u);
        if (align == TA_RIGHT)
            EXPECT_TRUE(text.ends_with(drawn)) << drawn;
        else
            EXPECT_TRUE(text.starts_with(drawn)) << drawn;
        int sum = 0;
        std::istringstream dx(call->substr(call->find('[', close) + 1));
        for (int v; dx >> v; dx.ignore(1))
            sum += v;
        EXPECT_EQ(sum, 689);
        EXPECT_EQ(dc.GetCurrentPositionEx().x, align == TA_RIGHT ? 0 : 689);
    }
}

TEST_F(JustifyTest, BlankLineDrawsNothing)
{
    UseFont();
    DrawJustifiedLine(dc, wide, 0, 0, "     ", false, wide);
    DrawJustifiedLine(dc, wide, 0, 0, "", false, wide);
    EXPECT_EQ(Trace(dc), ">0 >0");
}

TEST_F(JustifyTest, DoubleByteCharactersStayWhole)
{
    UseFont(0, CHINESEBIG5_CHARSET);
    // 乙 (A4 41) and 許 (B3 5C) have trail bytes that are ASCII letters; 中 is A4 A4.
    const AnsiString text = "\xA4\x41\xB3\x5C \xA4\xA4";
    DrawJustifiedLine(dc, TRect{0, 0, 99, 100}, 0, 0, text, false, wide);
    const std::string drawn = ">0 0:" + LogText(text);
    // Natural width 70, room 29 after the blank; each pair advances as one character.
    EXPECT_EQ(Trace(dc), drawn + "[20,0,20,0,39,20,0]");
    EXPECT_EQ(dc.GetCurrentPositionEx().x, 99);

    // Right to left, pairs are still drawn whole.
    dc.SetTextAlign(TA_RIGHT);
    dc.ClearLog();
    DrawJustifiedLine(dc, wide, 100, 0, text, true, wide);
    EXPECT_EQ(Trace(dc), ">100 100:" + LogText(text) + "[20,0,20,0,10,20,0]");
}

//----- check marks, arcs, polygons

// The log lines from the first that starts with `from`.
std::vector<std::string> LogFrom(const TRecordingDeviceContext &dc, const std::string &from)
{
    const auto &log = dc.Log();
    for (size_t i = 0; i < log.size(); ++i)
        if (log[i].rfind(from, 0) == 0)
            return std::vector<std::string>(log.begin() + ptrdiff_t(i), log.end());
    return {};
}

TEST(QelPaint, CheckMarkEndPoints)
{
    struct Case {
        TRect rect;
        int kind;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // 10 x 10: margins 2, 2 and 2.
        {{0, 0, 9, 9}, ckTick, {"MoveToEx(8,2)", "LineTo(6,8)", "LineTo(4,5)"}},
        {{0, 0, 9, 9}, ckCross, {"MoveToEx(2,2)", "LineTo(8,8)", "MoveToEx(8,2)", "LineTo(2,8)"}},
        // 100 x 50 at (20, 30): f = 10, g = 5, t = 20.
        {{20, 30, 119, 79}, ckTick, {"MoveToEx(100,35)", "LineTo(70,75)", "LineTo(50,55)"}},
        {{20, 30, 119, 79},
         ckCross,
         {"MoveToEx(30,35)", "LineTo(110,75)", "MoveToEx(110,35)", "LineTo(30,75)"}},
        {{0, 0, 9, 9}, 2, {}},
    };
    for (const Case &c : cases) {
        TRecordingDeviceContext dc;
        PaintCheckMark(dc, c.rect, c.kind, clRed, 3);
        std::vector<std::string> expected{"SelectPen(Pen(0,3,0x0000FF))", "SetROP2(13)"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        std::vector<std::string> got = LogFrom(dc, "SelectPen(Pen(0,3");
        ASSERT_EQ(got.size(), expected.size() + 1) << c.kind;
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.end() - 1), expected) << c.kind;
        // The caller's pen is back.
        EXPECT_EQ(got.back().rfind("SelectPen(", 0), 0u);
        EXPECT_EQ(dc.GetCurrentPen(), GetStockPen(BLACK_PEN));
    }
}

TEST(QelPaint, CheckMarkResolvesSystemColours)
{
    TRecordingDeviceContext dc;
    PaintCheckMark(dc, TRect{0, 0, 9, 9}, ckTick, clHighlight, 1);
    EXPECT_EQ(dc.Log().front(),
              "SelectPen(Pen(0,1," + LogColor(GetSysColor(COLOR_HIGHLIGHT)) + "))");
}

TEST(QelPaint, ArcAndPolyShapesByKind)
{
    TRecordingDeviceContext dc;
    for (int kind = -1; kind <= 3; ++kind)
        PaintArcShape(dc, kind, 1, 2, 30, 40, 5, 6, 7, 8);
    const TPoint points[] = {{0, 0}, {10, 0}, {5, 8}};
    for (int kind = -1; kind <= 2; ++kind)
        PaintPolyShape(dc, kind, points);
    EXPECT_EQ(dc.Log(), (std::vector<std::string>{
                            "Arc(1,2,30,40,5,6,7,8)",
                            "Chord(1,2,30,40,5,6,7,8)",
                            "Pie(1,2,30,40,5,6,7,8)",
                            "Polygon((0,0)(10,0)(5,8))",
                            "Polyline((0,0)(10,0)(5,8))",
                        }));
}

} // namespace
} // namespace qel
