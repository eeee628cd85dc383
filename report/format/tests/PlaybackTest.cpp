// Page playback: one-record pages played onto the recording device context and into a logging
// export filter, and the rules of the page loop.
#include "report/format/tests/DocumentFixtures.h"

#include "platform/gdi/RecordingDC.h"
#include "report/format/QelFile.h"

#include <gtest/gtest.h>

using namespace qel;
using namespace qel::test;

namespace
{

struct TDevice {
    int Dpi = 96;
    int Technology = DT_RASDISPLAY;
};

TDeviceCaps Caps(const TDevice &d)
{
    TDeviceCaps caps;
    caps.Technology = d.Technology;
    caps.LogPixelsX = caps.LogPixelsY = d.Dpi;
    caps.HorzRes = 8 * d.Dpi;
    caps.VertRes = 11 * d.Dpi;
    return caps;
}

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
    std::vector<std::string> log = dc.Log();
    if (log.size() >= 3 && log[log.size() - 3].rfind("SelectFont(", 0) == 0)
        log.resize(log.size() - 3);
    return log;
}

std::vector<std::string> PlayOnFilter(TQelQelFile &doc, const TDevice &device)
{
    TRecordingDeviceContext dc(Caps(device));
    TLoggingFilter filter;
    doc.UseExportFilter = true;
    doc.ExportFilter = &filter;
    doc.PlayPage(dc, 1);
    doc.UseExportFilter = false;
    doc.ExportFilter = nullptr;
    // Nothing but the closing stock selections reaches the device context.
    EXPECT_EQ(dc.Log().size(), 3u);
    return filter.Log;
}

// Record builders.
TBytes Rec(int16_t code)
{
    TBytes b;
    b.I16(code);
    return b;
}
TBytes Str(TBytes b, const std::string &s)
{
    return b.I32(static_cast<int32_t>(s.size())).Raw(s);
}
TBytes SelectFont()
{
    return Rec(rcSelectObject).I16(0);
}
TBytes SelectPen()
{
    return Rec(rcSelectObject).I16(1);
}
TBytes SelectSolid()
{
    return Rec(rcSelectObject).I16(2);
}
TBytes SelectClear()
{
    return Rec(rcSelectObject).I16(3);
}

struct TCase {
    const char *Name;
    TBytes Records;
    TDevice Device;
    int Zoom;
    std::vector<std::string> DC;
    std::vector<std::string> Filter;
};

const char *const FontDC = "SelectFont(Font(-13,0,0,0,400,0,0,0,0,0,0,0,0,\"Arial\"))";
const char *const FontFilter = "SelectFont(Arial,-13,0x0000FF,w400,e0)";

} // namespace

TEST(Playback, OneRecordPages)
{
    const TDevice screen;
    const TDevice printer{600, DT_RASPRINTER};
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
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        auto doc = Load(OnePageFile(4.0f, c.Records));
        doc->ZoomX = doc->ZoomY = c.Zoom;
        // "*": drawn by the drawing utilities, whose own tests check the calls.
        if (c.DC != std::vector<std::string>{"*"})
            EXPECT_EQ(PlayOnDC(*doc, c.Device), c.DC);
        else
            PlayOnDC(*doc, c.Device);
        EXPECT_EQ(PlayOnFilter(*doc, c.Device), c.Filter);
    }
}
