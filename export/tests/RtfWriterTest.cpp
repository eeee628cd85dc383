// The RTF writer: golden documents in both layouts, the document frame and tables, text
// escaping (Big5 trail bytes included), frames and lines, drawing objects, pictures, merged
// rich text and the spill file.
#include "ReportFixtures.h"

#include "export/ExportMessages.h"
#include "export/ExportRtf.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/StringTable.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace qel
{
namespace
{

using testing::MakeFont;
using testing::MakeReport;
using testing::TScratchFolder;

TZqDocumentInfo LetterInfo(int orientation = 1)
{
    TZqDocumentInfo info;
    info.Orientation = orientation;
    info.PageWidth = orientation == 2 ? 1056 : 816;
    info.PageHeight = orientation == 2 ? 816 : 1056;
    info.PixelsPerInchX = info.PixelsPerInchY = 96;
    info.LeftMargin = info.TopMargin = 24;
    info.RightMargin = info.BottomMargin = 24;
    return info;
}

using TPageFn = std::function<void(TZqQelExportRTF &w, int page)>;

AnsiString Export(TZqQelExportRTF &w, int pages, const TPageFn &draw,
                  const TZqDocumentInfo &info = LetterInfo())
{
    TMemoryStream out;
    w.StartManualExport(out, info, pages);
    w.BeginDoc();
    for (int p = 1; p <= pages; ++p) {
        w.BeginPage();
        draw(w, p);
        w.EndPage();
    }
    w.EndDoc();
    return AnsiString(reinterpret_cast<const char *>(out.Memory()), size_t(out.Size()));
}

void Text(TZqQelExportRTF &w, int x, int y, const AnsiString &text, uint16_t align = TA_LEFT | TA_TOP,
          const char *face = "Arial", int points = 10)
{
    w.SetFont(MakeFont(face, points));
    w.SetTextAlign(align);
    w.TextOut(x, y, text);
}

bool Has(const AnsiString &s, const AnsiString &part)
{
    return s.find(part) != AnsiString::npos;
}

int Count(const AnsiString &s, const AnsiString &part)
{
    int n = 0;
    for (size_t at = s.find(part); at != AnsiString::npos; at = s.find(part, at + 1))
        ++n;
    return n;
}

// The document with its creation time masked.
AnsiString Masked(const AnsiString &rtf)
{
    return std::regex_replace(rtf, std::regex(R"(\{\\creatim[^}]*\})"), "{\\creatim}");
}

// Braces balance outside escapes, and the document is one group.
bool Balanced(const AnsiString &rtf)
{
    int depth = 0;
    for (size_t i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        if (c == '\\') {
            if (rtf.compare(i, 4, "\\bin") == 0) {
                size_t d = i + 4;
                size_t n = 0;
                while (d < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[d])))
                    n = n * 10 + size_t(rtf[d++] - '0');
                i = d + n; // the blank, then n bytes of data
                continue;
            }
            ++i;
            continue;
        }
        if (c == '{')
            ++depth;
        if (c == '}' && --depth == 0 && i + 1 != rtf.size())
            return false;
        if (depth < 0)
            return false;
    }
    return depth == 0;
}

AnsiString ReadFile(const AnsiString &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

//----- the fixed report of the golden files

void GoldenPage(TZqQelExportRTF &w, int page)
{
    Text(w, 96, 40, "Sales Report", TA_CENTER | TA_TOP, "Arial", 14);
    Text(w, 40, 80, "Name");
    Text(w, 300, 80, "Amount", TA_RIGHT | TA_TOP);
    TPen pen;
    pen.SetWidth(1);
    w.SelectPen(&pen);
    w.MoveTo(40, 98);
    w.LineTo(300, 98);
    Text(w, 40, 100, page == 1 ? "Apples {red}" : "Pears \\ green");
    Text(w, 300, 100, page == 1 ? "12.50" : "7.25", TA_RIGHT | TA_TOP);
    TBrush brush;
    brush.SetColor(TColor(0xC0C0C0));
    w.SelectBrush(&brush);
    w.Rectangle(30, 30, 310, 130);
}

AnsiString GoldenPath(const char *name)
{
    return AnsiString(QEL_SOURCE_DIR) + "/export/tests/golden/" + name;
}

void CheckGolden(const AnsiString &got, const char *name)
{
    const AnsiString masked = Masked(got);
    const AnsiString expected = ReadFile(GoldenPath(name));
    if (std::getenv("QEL_UPDATE_GOLDEN")) {
        std::ofstream(GoldenPath(name), std::ios::binary) << masked;
        return;
    }
    EXPECT_EQ(masked, expected) << "golden " << name;
}

TEST(RtfWriter, GoldenPositionalAccuracy)
{
    TZqQelExportRTF w;
    const AnsiString rtf = Export(w, 2, GoldenPage);
    EXPECT_TRUE(Balanced(rtf));
    CheckGolden(rtf, "rtf_positional.rtf");
}

TEST(RtfWriter, GoldenEaseOfEditing)
{
    TZqQelExportRTF w;
    w.OptimizationMode = omEaseOfEditing;
    const AnsiString rtf = Export(w, 2, GoldenPage);
    EXPECT_TRUE(Balanced(rtf));
    CheckGolden(rtf, "rtf_editing.rtf");
}

//----- document frame

TEST(RtfWriter, DefaultsAndRefusedImageFormat)
{
    TZqQelExportRTF w;
    EXPECT_EQ(AnsiToUtf8(w.DisplayName, 950), "RTF 文件 (*.rtf)");
    EXPECT_EQ(w.FileExtension, "*.rtf");
    EXPECT_EQ(w.OptimizationMode, omPositionalAccuracy);
    EXPECT_FALSE(w.GraphicDataInBinary);
    std::vector<AnsiString> errors;
    w.OnError = [&](TQelExportFilter &, const AnsiString &m) { errors.push_back(m); };
    w.SetExportImageFormat(ifBMP);
    EXPECT_EQ(w.ExportImageFormat(), ifBMP);
    w.SetExportImageFormat(ifGIF);
    EXPECT_EQ(w.ExportImageFormat(), ifBMP);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], LoadStr(sZqRtfImageFormatRefused));
}

TEST(RtfWriter, ExportWithoutTextHasEmptyTables)
{
    TZqQelExportRTF w;
    w.Title = "T{1}";
    const AnsiString rtf = Export(w, 1, [](TZqQelExportRTF &, int) {});
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg950\\deff0\\deftab720{\\fonttbl}{\\colortbl;}", 0), 0u)
        << rtf;
    EXPECT_TRUE(Has(rtf, "{\\info{\\title T\\{1\\}}{\\author }{\\keywords }{\\doccomm Produced by: "
                         "Torvanik QelReporter Export Filters V1.0 for Qel Reporter}{\\creatim\\yr"));
    EXPECT_FALSE(Has(rtf, "\\subject"));
    EXPECT_TRUE(Has(rtf, "\\viewkind1\\paperw12240\\paperh15840\\margl360\\margr360\\margt360"
                         "\\margb360\\headery0\\footery0\r\n{\\par\\pard}}"));
    EXPECT_TRUE(Balanced(rtf));
}

TEST(RtfWriter, LandscapeAndPageEnds)
{
    TZqQelExportRTF w;
    const AnsiString rtf = Export(w, 3, [](TZqQelExportRTF &, int) {}, LetterInfo(2));
    EXPECT_TRUE(Has(rtf, "\\paperw15840\\paperh12240"));
    EXPECT_TRUE(Has(rtf, "\\margb360\\landscape\\headery0"));
    EXPECT_EQ(Count(rtf, "\\par\\pard\\page}\r\n"), 2);
    EXPECT_EQ(rtf.substr(rtf.size() - 11), "\\par\\pard}}");
    TZqQelExportRTF one;
    EXPECT_FALSE(Has(Export(one, 1, [](TZqQelExportRTF &, int) {}), "\\page"));
}

TEST(RtfWriter, FontsAndColoursShareNumbers)
{
    TZqQelExportRTF w;
    const AnsiString rtf = Export(w, 1, [](TZqQelExportRTF &w, int) {
        Text(w, 10, 10, "a", TA_LEFT | TA_TOP, "Arial");
        Text(w, 10, 40, "b", TA_LEFT | TA_TOP, "ARIAL");
        Text(w, 10, 70, "", TA_LEFT | TA_TOP, "Courier New");
    });
    EXPECT_TRUE(Has(rtf, "{\\fonttbl{\\f0\\fcharset136 Arial;}{\\f1\\fcharset136 Courier New;}}"))
        << rtf;
    EXPECT_EQ(Count(rtf, "{\\shptxt"), 2) << "an empty text writes no box";
    EXPECT_TRUE(Has(rtf, "{\\colortbl;\\red0\\green0\\blue0;}"));
}

//----- text

TEST(RtfWriter, EncodeTextEscapesAndBreaksParagraphs)
{
    TZqQelExportRTF w;
    AnsiString out;
    w.EncodeText("a{b}\\c\r\nd\r\n", out);
    EXPECT_EQ(out, "a\\{b\\}\\\\c\r\n\\par d");
    // Big5 characters whose trail byte is "\" (0x5C), "{" or "}": both bytes as \'hh.
    const AnsiString gong = Utf8ToAnsi("功", 950, cmStrict);
    ASSERT_EQ(gong, AnsiString("\xA5\x5C", 2));
    w.EncodeText(gong + "\\", out);
    EXPECT_EQ(out, "\\'a5\\'5c\\\\");
    w.EncodeText(AnsiString("\xA4\x7B\xA4\x7D", 4), out);
    EXPECT_EQ(out, "\\'a4\\'7b\\'a4\\'7d");
    w.EncodeText(AnsiString("\x80", 1), out);
    EXPECT_EQ(out, "\\'80");
}

// An edge of the text's box in the text box shape of the first text that begins with text:
// word is \\shpleft, \\shptop, \\shpright or \\shpbottom, and the shape's edge is moved in by
// its inner margin (the readers' default, a tenth of an inch beside the text and half that
// above and below, unless the shape gives its margins as none); -1 when there is none.
int BoxNumber(const AnsiString &rtf, const AnsiString &text, const AnsiString &word)
{
    size_t at = rtf.find("{\\shptxt");
    at = at == AnsiString::npos ? at : rtf.find(" " + text, at);
    const size_t shape = at == AnsiString::npos ? at : rtf.rfind("{\\shp{", at);
    if (shape == AnsiString::npos)
        return -1;
    const size_t hit = rtf.find(word, shape);
    if (hit > at)
        return -1;
    const bool noMargins = rtf.find("dxTextLeft", shape) < at;
    const int inset = noMargins              ? 0
                      : word == "\\shpleft"  ? 144
                      : word == "\\shptop"   ? 72
                      : word == "\\shpright" ? -144
                                             : -72;
    return std::atoi(rtf.c_str() + hit + word.size()) + inset;
}

TEST(RtfWriter, OneRunHasABoxOfItsOwnParagraphLinesJoin)
{
    TZqQelExportRTF w;
    const AnsiString rtf = Export(w, 1, [](TZqQelExportRTF &w, int) {
        Text(w, 96, 48, "alone");
        w.MoveTo(0, 0); // flushes
        // Three lines of one justified paragraph, flushed together.
        const TRect clip{96, 96, 296, 144};
        w.TextRectAligned(TRect{96, 96, 296, 112}, 96, 96, "one ", true, clip);
        w.TextRectAligned(TRect{96, 112, 296, 128}, 96, 112, "two ", true, clip);
        w.TextRectAligned(TRect{96, 128, 296, 144}, 96, 128, "three", false, clip);
    });
    EXPECT_EQ(BoxNumber(rtf, "alone", "\\shpleft"), 1440);
    EXPECT_EQ(BoxNumber(rtf, "alone", "\\shptop"), 720);
    EXPECT_TRUE(Has(rtf, "{\\shptxt\\pard\\plain\\f0\\cf1\\fs20\\ql alone\\par}}")) << rtf;
    EXPECT_EQ(BoxNumber(rtf, "one", "\\shpleft"), 1440);
    EXPECT_EQ(BoxNumber(rtf, "one", "\\shptop"), 1440);
    EXPECT_EQ(BoxNumber(rtf, "one", "\\shpright"), 4441);
    EXPECT_EQ(BoxNumber(rtf, "one", "\\shpbottom"), 2880);
    EXPECT_TRUE(Has(rtf, "{\\shptxt\\pard\\plain\\f0\\cf1\\fs20\\qj one \r\n\\par two \r\n"
                         "\\par three\\line\\par}}"))
        << rtf;
    EXPECT_EQ(Count(rtf, "{\\shptxt"), 2);
}

TEST(RtfWriter, TextSitsInATextBoxWithoutFillWhoseTopIsTheTextsTop)
{
    // Each run in a text box shape of its own with no fill, line or margin, its top on the
    // text's top, its aligned edge on the text's (room to spare on the other side and below);
    // the lines of a paragraph in one box as wide as their clip. Its result, for readers
    // without shapes, is the run as a paragraph framed at its place.
    TZqQelExportRTF w;
    const AnsiString rtf = Export(w, 1, [](TZqQelExportRTF &w, int) {
        Text(w, 96, 48, "left");
        Text(w, 400, 48, "right", TA_RIGHT | TA_TOP);
        Text(w, 300, 200, "middle", TA_CENTER | TA_TOP);
        w.MoveTo(0, 0);
        w.SetTextAlign(TA_LEFT | TA_TOP);
        const TRect clip{96, 96, 296, 128};
        w.TextRectAligned(TRect{96, 96, 296, 112}, 96, 96, "one ", true, clip);
        w.TextRectAligned(TRect{96, 112, 296, 128}, 96, 112, "two", false, clip);
        w.SetTextAlign(TA_LEFT | TA_TOP);
        Text(w, 96, 1040, "foot"); // the box keeps to the page
    });
    EXPECT_EQ(BoxNumber(rtf, "left", "\\shptop"), 720);
    EXPECT_EQ(BoxNumber(rtf, "left", "\\shpleft"), 1440);
    EXPECT_GT(BoxNumber(rtf, "left", "\\shpright"), 1440 + 4 * 150);
    EXPECT_EQ(BoxNumber(rtf, "right", "\\shpright"), 6001);
    EXPECT_LT(BoxNumber(rtf, "right", "\\shpleft"), 6000 - 5 * 150);
    EXPECT_EQ(BoxNumber(rtf, "middle", "\\shptop"), 3000);
    EXPECT_NEAR(BoxNumber(rtf, "middle", "\\shpleft") + BoxNumber(rtf, "middle", "\\shpright"),
                2 * 4500, 2);
    EXPECT_EQ(BoxNumber(rtf, "one", "\\shpleft"), 1440);
    EXPECT_EQ(BoxNumber(rtf, "one", "\\shpright"), 1440 + 3001);
    EXPECT_EQ(BoxNumber(rtf, "one", "\\shptop"), 1440);
    EXPECT_EQ(BoxNumber(rtf, "one", "\\shpbottom"), 1440 + 2 * 480);
    EXPECT_EQ(BoxNumber(rtf, "foot", "\\shpbottom"), 15840);
    EXPECT_EQ(Count(rtf, "{\\sp{\\sn fFilled}{\\sv 0}}{\\sp{\\sn fLine}{\\sv 0}}"), 5);
    EXPECT_EQ(Count(rtf, "{\\sp{\\sn dxTextLeft}{\\sv 0}}"), 1)
        << "only the foot's box leaves the page";
    EXPECT_EQ(Count(rtf, "{\\shprslt\\pard\\pvpg\\phpg\\posy"), 5);
    // A paragraph's lines keep their breaks (a line that does not end it ends with a line break)
    EXPECT_TRUE(Has(rtf, "{\\shptxt\\pard\\plain\\f0\\cf1\\fs20\\qj one \r\n\\par two\\line\\par}"))
        << rtf;
    EXPECT_TRUE(Has(rtf, "\\posx1440\\absw3001\\f0\\cf1\\fs20\\qj one \r\n\\par two\\line\\par}}"))
        << rtf;
    EXPECT_TRUE(Balanced(rtf));
}

TEST(RtfWriter, AParagraphAfterOtherTextInOneFlushIsPlacedByItsPositionOnly)
{
    // A title, then a two-line paragraph far below it, flushed together: the paragraph's box
    // starts at its own place with its own text, not with the gap as blank lines as well.
    TZqQelExportRTF w;
    const AnsiString rtf = Export(w, 1, [](TZqQelExportRTF &w, int) {
        Text(w, 96, 48, "title");
        const TRect clip{96, 480, 296, 512};
        w.TextRectAligned(TRect{96, 480, 296, 496}, 96, 480, "one ", false, clip);
        w.TextRectAligned(TRect{96, 496, 296, 512}, 96, 496, "two", true, clip);
    });
    EXPECT_EQ(BoxNumber(rtf, "one", "\\shpleft"), 1440);
    EXPECT_EQ(BoxNumber(rtf, "one", "\\shptop"), 7200);
    EXPECT_EQ(BoxNumber(rtf, "one", "\\shpright"), 4441);
    EXPECT_TRUE(Has(rtf, "\\f0\\cf1\\fs20\\qj one \\line two\\par}}")) << rtf;
    EXPECT_EQ(Count(rtf, "\\par "), 0) << rtf;
}

TEST(RtfWriter, RunsAtDifferentPlacesKeepTheirOwnBoxes)
{
    TZqQelExportRTF w;
    const AnsiString rtf = Export(w, 1, [](TZqQelExportRTF &w, int) {
        Text(w, 40, 80, "Name");
        Text(w, 300, 80, "Amount", TA_RIGHT | TA_TOP);
        Text(w, 40, 100, "Apples");
    });
    EXPECT_EQ(Count(rtf, "{\\shptxt"), 3);
    EXPECT_EQ(BoxNumber(rtf, "Name", "\\shpleft"), 600);
    EXPECT_EQ(BoxNumber(rtf, "Name", "\\shptop"), 1200);
    EXPECT_TRUE(Has(rtf, "\\qr Amount\\par}"));
}

TEST(RtfWriter, StyleWordsInOrder)
{
    TZqQelExportRTF w;
    const AnsiString rtf = Export(w, 1, [](TZqQelExportRTF &w, int) {
        TFont f = MakeFont("Arial", 12);
        f.SetStyle({fsUnderline, fsBold, fsStrikeOut, fsItalic});
        w.SetFont(f);
        w.SetTextAlign(TA_LEFT | TA_TOP);
        w.TextOut(10, 10, "x");
    });
    EXPECT_TRUE(Has(rtf, "\\fs24 \\b \\i \\strike \\ul\\ql x\\par}")) << rtf;
}

TEST(RtfWriter, EaseOfEditingLinesShareRowsAndOrderByX)
{
    TZqQelExportRTF w;
    w.OptimizationMode = omEaseOfEditing;
    const AnsiString rtf = Export(w, 1, [](TZqQelExportRTF &w, int) {
        Text(w, 400, 102, "right");
        Text(w, 120, 100, "left");
        Text(w, 120, 200, "next");
    });
    const size_t left = rtf.find(" left}"), right = rtf.find(" right}"), next = rtf.find(" next}");
    ASSERT_NE(left, AnsiString::npos);
    ASSERT_NE(right, AnsiString::npos);
    ASSERT_NE(next, AnsiString::npos);
    EXPECT_LT(left, right);
    EXPECT_LT(right, next);
    // The first line's spacer is its distance from the top margin; each line lists its tabs.
    EXPECT_TRUE(Has(rtf, "\\pard\\sl-1140\\par \\pard\\sl-"));
    EXPECT_TRUE(Has(rtf, "\\tx1440 \\tx5640 {\\cgrid0\\plain \\tab}{\\f0\\cf1\\cgrid0\\fs20 left}"))
        << rtf;
    EXPECT_FALSE(Has(rtf, "\\posx"));
}

TEST(RtfWriter, TextBeforeTheMarginsTakesNoNegativeSpacingOrTab)
{
    // Margins of 24 pixels: a text above the top margin and one left of the left margin are
    // put at the margins, not at negative distances readers print as text ("\sl--360").
    TZqQelExportRTF w;
    w.OptimizationMode = omEaseOfEditing;
    const AnsiString rtf = Export(w, 1, [](TZqQelExportRTF &w, int) {
        Text(w, 5, 0, "corner");
        Text(w, 20, 0, "r", TA_RIGHT | TA_TOP);
        Text(w, 10, 60, "left");
    });
    EXPECT_FALSE(Has(rtf, "\\sl--")) << rtf;
    EXPECT_FALSE(Has(rtf, "\\tx-")) << rtf;
    EXPECT_TRUE(Has(rtf, "\\tx0 ")) << rtf;
    EXPECT_TRUE(Has(rtf, "\\tqr\\tx0 ")) << rtf;
    EXPECT_EQ(rtf.find("\\pard\\sl-0\\par "), AnsiString::npos) << "no spacer of no height";
}

//----- drawing objects

TEST(RtfWriter, RectangleAndShapes)
{
    TZqQelExportRTF w;
    const AnsiString rtf = Export(w, 1, [](TZqQelExportRTF &w, int) {
        TBrush solid;
        solid.SetColor(TColor(0x332211));
        w.SelectBrush(&solid);
        w.Rectangle(10, 20, 110, 70);
        TBrush clear;
        clear.SetStyle(bsClear);
        w.SelectBrush(&clear);
        w.Ellipse(10, 20, 110, 70);
        w.RoundRect(10, 20, 110, 70, 5, 5);
    });
    EXPECT_TRUE(Has(rtf, "{\\lang1024 {\\*\\do\\dobxpage\\dobypage\\dprect\\dpx150\\dpy300"
                         "\\dpxsize1500\\dpysize750\\dplinesolid\\dpfillfgcr17\\dpfillfgcg34"
                         "\\dpfillfgcb51\\dpfillbgcr17\\dpfillbgcg34\\dpfillbgcb51\\dpfillpat1"
                         "\\dplinew15\\dplinecor0\\dplinecog0\\dplinecob0\r\n}}"))
        << rtf;
    EXPECT_TRUE(Has(rtf, "\\dpellipse\\dpx150"));
    EXPECT_TRUE(Has(rtf, "\\dpfillbgcr255\\dpfillbgcg255\\dpfillbgcb255\\dpfillpat0"));
    EXPECT_TRUE(Has(rtf, "\\dprect\\dproundr\\dpx150"));
}

TEST(RtfWriter, WithoutLinesShapesKeepTheirStyleWordOnly)
{
    TZqQelExportRTF w;
    w.IncludeLines = false;
    const AnsiString rtf = Export(w, 1, [](TZqQelExportRTF &w, int) {
        w.Rectangle(10, 20, 110, 70);
        w.MoveTo(0, 0);
        w.LineTo(50, 50);
        const TPoint pts[] = {{0, 0}, {10, 10}, {20, 0}};
        w.Polyline(pts);
        w.LineTo(80, 50);
        EXPECT_EQ(w.CurrentX, 80);
    });
    EXPECT_TRUE(Has(rtf, "\\dplinesolid\\dpfill"));
    EXPECT_FALSE(Has(rtf, "\\dplinew"));
    EXPECT_FALSE(Has(rtf, "\\dpline\\"));
    EXPECT_FALSE(Has(rtf, "\\dppolygon"));
}

TEST(RtfWriter, LinesLieInTheirBox)
{
    TZqQelExportRTF w;
    const AnsiString rtf = Export(w, 1, [](TZqQelExportRTF &w, int) {
        w.MoveTo(10, 20);
        w.LineTo(110, 20); // horizontal
        w.MoveTo(110, 40);
        w.LineTo(10, 60); // right to left, downwards
        w.MoveTo(10, 100);
        w.LineTo(110, 80); // right and up
    });
    EXPECT_TRUE(Has(rtf, "\\dpline\\dpptx0\\dppty0\\dpptx1500\\dppty0\\dpx150\\dpy300\\dpxsize1500"
                         "\\dpysize0"))
        << rtf;
    EXPECT_TRUE(Has(rtf, "\\dpline\\dpptx1500\\dppty0\\dpptx0\\dppty300\\dpx150\\dpy600"));
    EXPECT_TRUE(Has(rtf, "\\dpline\\dpptx1500\\dppty0\\dpptx0\\dppty300\\dpx150\\dpy1200"));
}

TEST(RtfWriter, PolygonPointsInPageTwips)
{
    TZqQelExportRTF w;
    const AnsiString rtf = Export(w, 1, [](TZqQelExportRTF &w, int) {
        const TPoint pts[] = {{10, 10}, {50, 10}, {30, 40}};
        w.Polygon(pts);
    });
    EXPECT_TRUE(Has(rtf, "\\dppolygon\\dppolycount3\\dpptx150\\dppty150\\dpptx750\\dppty150"
                         "\\dpptx450\\dppty600\\dpx0\\dpy0\\dpxsize750\\dpysize600\\dplinew15"))
        << rtf;
}

// A polygon of n points zigzagging from the top to the bottom of the box and back, left to
// right: every hatch row crosses each of its edges, so its hatch has thousands of pieces.
std::vector<TPoint> Zigzag(int n, const TRect &box)
{
    std::vector<TPoint> points;
    for (int i = 0; i < n; ++i)
        points.push_back(
            {box.Left + int(int64_t(box.Width()) * i / (n - 1)), i % 2 ? box.Bottom : box.Top});
    return points;
}

// A hatched figure of a few hundred pieces is its drawing object with the hatch's lines as
// drawing lines, one per piece; a figure of more is a picture of what the page shows of it (a
// 32,000-point zigzag running far past the page: a picture of the page's size at its corner,
// without its drawing object or lines). Figures hatched alike over the same place, with nothing
// drawn between them, draw their lines once.
TEST(RtfWriter, HatchedFiguresPastAFewHundredPiecesArePicturesOfWhatThePageShows)
{
    auto hatched = [](TZqQelExportRTF &w) {
        static TBrush cross;
        cross.SetStyle(bsCross);
        cross.SetColor(clBlue);
        w.SelectBrush(&cross);
    };
    TZqQelExportRTF w;
    const AnsiString small = Export(w, 1, [&](TZqQelExportRTF &w, int) {
        hatched(w);
        w.Rectangle(100, 100, 180, 140);
    });
    // Columns at x = 8 m + 4 from 100 to 172, rows at y = 8 m + 7 from 103 to 135.
    EXPECT_EQ(Count(small, "{\\*\\do\\dobxpage\\dobypage\\dpline\\"), 10 + 5) << small;
    EXPECT_EQ(Count(small, "\\dprect"), 1);
    EXPECT_EQ(Count(small, "{\\pict"), 0);

    const std::vector<TPoint> zigzag = Zigzag(32000, Rect(-2000, -1500, 3000, 2500));
    const AnsiString many = Export(w, 1, [&](TZqQelExportRTF &w, int) {
        hatched(w);
        TPen none; // its outline would cover the page
        none.SetStyle(psClear);
        w.SelectPen(&none);
        w.Polygon(zigzag);
    });
    EXPECT_EQ(Count(many, "{\\pict"), 1);
    // A drawing object over the page holding the picture, drawn in its turn among the others.
    EXPECT_TRUE(Has(many,
                    "{\\*\\do\\dobxpage\\dobypage\\dptxbx\\dptxbxmar0{\\dptxbxtext\\pard\\plain "
                    "{\\pict\\jpegblip\\picscalex100\\picscaley100"))
        << many.substr(0, 400);
    EXPECT_TRUE(Has(many, "\\dpx0\\dpy0\\dpxsize12240\\dpysize15840\\dplinehollow\\dpfillpat0}"));
    const size_t head = many.find("\\picbmp\\picbpp4 ");
    ASSERT_NE(head, AnsiString::npos);
    std::vector<uint8_t> jpeg;
    for (size_t i = head + 16, end = many.find('}', head); i + 1 < end; i += 2)
        jpeg.push_back(uint8_t(std::stoi(many.substr(i, 2), nullptr, 16)));
    const TPixelBuffer pixels = DecodeJpeg(jpeg);
    EXPECT_EQ(pixels.Width, 816);
    EXPECT_EQ(pixels.Height, 1056);
    // The hatch's pixels (dark: the picture's coding keeps their brightness, not their hue) lie
    // on its rows and columns, y = 8 m + 7 and x = 8 m + 4, as its drawing lines do: neither a
    // solid fill nor lines out of step with those of other figures.
    int ink = 0, astray = 0;
    for (int y = 0; y < pixels.Height; ++y)
        for (int x = 0; x < pixels.Width; ++x) {
            const uint32_t c = pixels.At(x, y);
            if ((c >> 16 & 0xFF) * 299 + (c >> 8 & 0xFF) * 587 + (c & 0xFF) * 114 < 128000) {
                ++ink;
                astray += y % 8 != 7 && x % 8 != 4;
            }
        }
    EXPECT_GT(ink, 816 * 1056 / 16);
    EXPECT_LT(astray, ink / 100);
    EXPECT_EQ(Count(many, "\\dpline\\"), 0);
    EXPECT_EQ(Count(many, "\\dppolygon"), 0);
    EXPECT_LT(many.size(), 4u << 20);
    EXPECT_TRUE(Balanced(many));

    // Three alike over the page, one on the other: the page shows one. A solid figure between
    // two hatched ones covers the first one, so the second is written again.
    auto pageRect = [&](TZqQelExportRTF &w) {
        hatched(w);
        w.Rectangle(0, 0, 816, 1056);
    };
    const AnsiString one = Export(w, 1, [&](TZqQelExportRTF &w, int) { pageRect(w); });
    const int lines = Count(one, "\\dpline\\");
    EXPECT_GT(lines, 200);
    const AnsiString alike = Export(w, 1, [&](TZqQelExportRTF &w, int) {
        for (int i = 0; i < 3; ++i)
            pageRect(w);
    });
    EXPECT_EQ(Count(alike, "\\dprect"), 1);
    EXPECT_EQ(Count(alike, "\\dpline\\"), lines);
    const AnsiString covered = Export(w, 1, [&](TZqQelExportRTF &w, int) {
        pageRect(w);
        TBrush solid;
        solid.SetColor(clYellow);
        w.SelectBrush(&solid);
        w.Rectangle(100, 100, 200, 200);
        pageRect(w);
    });
    EXPECT_EQ(Count(covered, "\\dpline\\"), 2 * lines);
}

// A picture's drawing object (a text box holding only the picture).
const AnsiString PictureObject = "\\dptxbx\\dptxbxmar0{\\dptxbxtext\\pard\\plain {\\pict";

// The bitmap of the picture object at or after at in an RTF of pictures in BMP (a device-
// independent bitmap in a Windows metafile), as its .bmp file reads back; at moves past it.
std::unique_ptr<TBitmap> ObjectBitmap(const AnsiString &rtf, size_t &at)
{
    at = rtf.find(PictureObject, at);
    if (at == AnsiString::npos)
        return nullptr;
    // The metafile's records up to its bitmap end a line; the bitmap's bytes follow in hex.
    const size_t from = rtf.find("\r\n", rtf.find("{\\pict\\wmetafile8", at)) + 2;
    const size_t to = rtf.find("030000000000}", from);
    std::vector<uint8_t> dib;
    for (size_t i = from; i + 1 < to; i += 2)
        dib.push_back(uint8_t(std::stoi(rtf.substr(i, 2), nullptr, 16)));
    at = to;
    // The file's header: its size, two reserved words, where the pixels begin (24 bits a pixel:
    // no colour table after the 40-byte header).
    std::vector<uint8_t> file{'B', 'M'};
    for (const uint32_t v : {uint32_t(14 + dib.size()), 0u, uint32_t(14 + 40)})
        for (int k = 0; k < 4; ++k)
            file.push_back(uint8_t(v >> 8 * k));
    file.insert(file.end(), dib.begin(), dib.end());
    TMemoryStream stream(std::move(file));
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->LoadFromStream(stream);
    return bitmap;
}

// A word, then hatched rectangles over the page, each a little different, then a box and a word
// over them: the rectangles past a budget of drawing lines are one picture object of what the
// page's image shows where they lie (its very pixels), in their place between the words and the
// box; the rectangles before it are drawing objects, and the document stays small.
TEST(RtfWriter, HatchedFiguresPastABudgetOfLinesAreOnePictureOfWhatThePageShows)
{
    SetFakeFontsDefault(true);
    auto run =
        MakeReport(1, [](TQelQelFile &doc, int) { testing::WriteManyHatchedRectangles(doc, 200); });
    auto page =
        MakeReport(1, [](TQelQelFile &doc, int) { testing::WriteHatchedRunPage(doc, 200); });
    const std::vector<uint32_t> want = testing::PageImage(*run);
    for (const TZqRTFOptimizationMode mode : {omPositionalAccuracy, omEaseOfEditing}) {
        SCOPED_TRACE(int(mode));
        TZqQelExportRTF w;
        w.OptimizationMode = mode;
        w.ShowSetupDialog = false;
        w.ShowProgress = false;
        w.SetExportImageFormat(ifBMP);
        TMemoryStream out;
        page->SetPosition(0);
        w.ExportToStream(*page, out, 1);
        ASSERT_FALSE(w.Cancelled());
        const AnsiString rtf(reinterpret_cast<const char *>(out.Memory()), size_t(out.Size()));
        EXPECT_TRUE(Balanced(rtf));
        EXPECT_LT(rtf.size(), 8u << 20);
        // A few rectangles as drawing objects, the box after them, and one picture.
        const int objects = Count(rtf, "\\dprect");
        EXPECT_GE(objects, 2);
        EXPECT_LT(objects, 20);
        EXPECT_LT(Count(rtf, "\\dpline\\"), 2048 + 512);
        EXPECT_EQ(Count(rtf, PictureObject), 1);
        const size_t picture = rtf.find(PictureObject);
        const size_t box = rtf.rfind("\\dprect");
        EXPECT_LT(rtf.find("\\dprect"), picture);
        EXPECT_GT(box, picture);
        if (mode == omPositionalAccuracy) {
            EXPECT_LT(rtf.find("Before"), rtf.find("\\dprect"));
            EXPECT_GT(rtf.find("After"), box);
        }
        // The picture: what the page's image shows of the rectangles, where it lies.
        size_t at = 0;
        const std::unique_ptr<TBitmap> bitmap = ObjectBitmap(rtf, at);
        ASSERT_TRUE(bitmap);
        const std::regex place(R"(\\par\}\\dpx(\d+)\\dpy(\d+)\\dpxsize(\d+)\\dpysize(\d+))");
        std::smatch m;
        const std::string tail = rtf.substr(at, 200);
        ASSERT_TRUE(std::regex_search(tail, m, place));
        const int left = std::stoi(m[1]) / 15, top = std::stoi(m[2]) / 15;
        EXPECT_EQ(std::stoi(m[3]) / 15, bitmap->Width());
        EXPECT_EQ(std::stoi(m[4]) / 15, bitmap->Height());
        EXPECT_GT(bitmap->Width() * bitmap->Height(), 700 * 700);
        int differ = 0;
        for (int y = 0; y < bitmap->Height(); ++y)
            for (int x = 0; x < bitmap->Width(); ++x)
                differ += (bitmap->ScanLine(y)[x] & 0xFFFFFF) !=
                          want[size_t(top + y) * testing::PageImageWidth + size_t(left + x)];
        EXPECT_EQ(differ, 0);
    }
}

//----- pictures

TBitmap &Red(TBitmap &b)
{
    b.Canvas().Brush().SetColor(clRed);
    b.Canvas().FillRect(TRect{0, 0, b.Width(), b.Height()});
    return b;
}

TEST(RtfWriter, PicturesInBothEncodings)
{
    TBitmap pic(20, 10);
    Red(pic);
    {
        TZqQelExportRTF w;
        const AnsiString rtf = Export(w, 1, [&](TZqQelExportRTF &w, int) {
            w.StretchDraw(TRect{10, 10, 50, 30}, pic);
            w.StretchDraw(TRect{10, 10, 10, 30}, pic); // no width: nothing
        });
        EXPECT_EQ(Count(rtf, "{\\pict"), 1);
        EXPECT_TRUE(Has(rtf, "\\par\\pard\\pvpg\\phpg\\posx150\\posy150{\\pict\\jpegblip\\picscalex100"
                             "\\picscaley100\\picbmp\\picbpp4 FFD8"))
            << rtf.substr(0, 2000);
    }
    {
        TZqQelExportRTF w;
        w.GraphicDataInBinary = true;
        const AnsiString rtf = Export(w, 1, [&](TZqQelExportRTF &w, int) {
            w.StretchDraw(TRect{10, 10, 50, 30}, pic);
        });
        const size_t bin = rtf.find("\\bin");
        ASSERT_NE(bin, AnsiString::npos);
        size_t d = bin + 4;
        size_t n = 0;
        while (std::isdigit(static_cast<unsigned char>(rtf[d])))
            n = n * 10 + size_t(rtf[d++] - '0');
        EXPECT_EQ(rtf[d], ' ');
        EXPECT_EQ(rtf.substr(d + 1, 2), "\xFF\xD8");
        EXPECT_EQ(rtf.substr(d + 1 + n - 2, 3), "\xFF\xD9}");
        EXPECT_TRUE(Balanced(rtf));
    }
    {
        TZqQelExportRTF w;
        w.SetExportImageFormat(ifBMP);
        const AnsiString rtf = Export(w, 1, [&](TZqQelExportRTF &w, int) {
            w.StretchDraw(TRect{10, 10, 50, 30}, pic);
        });
        // A 40 x 20 bitmap of 24 bits: 54 + 120 * 20 bytes, N = S / 2 + 7. The metafile's
        // extent (1058 x 529 hundredths of a millimetre) and its size shown (600 x 300 twips).
        const uint32_t s = 54 + 120 * 20, n = s / 2 + 7;
        EXPECT_TRUE(Has(rtf, "{\\pict\\wmetafile8\\picw1058\\pich529\\picwgoal600\\pichgoal300"
                             "\\picscalex100\\picscaley100\\picbmp\\picbpp4 "
                             "010009000003" +
                                 ReverseHexBytes(n + 36, 4) + "0000" + ReverseHexBytes(n, 4) +
                                 "0000050000000b0200000000050000000c02" + "14002800"))
            << rtf.substr(0, 3000);
        EXPECT_TRUE(Has(rtf, "030000000000}"));
        EXPECT_TRUE(Has(rtf, "430f2000cc000000" + AnsiString("14002800") + "00000000" +
                                 "14002800" + "00000000\r\n28000000"));
    }
}

TEST(RtfWriter, JpegPicturesTakeTheImagePixelFormat)
{
    // In black and white a dark orange becomes black: the JPEG shows the pixel format's colours.
    TBitmap pic(40, 20);
    pic.Canvas().Brush().SetColor(RGB(200, 100, 50));
    pic.Canvas().FillRect(TRect{0, 0, 40, 20});
    for (TPixelFormat format : {pf24bit, pf1bit}) {
        SCOPED_TRACE(int(format));
        TZqQelExportRTF w;
        w.ImagePixelFormat = format;
        const AnsiString rtf = Export(w, 1, [&](TZqQelExportRTF &w, int) {
            w.StretchDraw(TRect{10, 10, 50, 30}, pic);
        });
        const size_t head = rtf.find("\\picbmp\\picbpp4 ");
        ASSERT_NE(head, AnsiString::npos);
        const size_t begin = head + 16, end = rtf.find('}', begin);
        std::vector<uint8_t> jpeg;
        for (size_t i = begin; i + 1 < end; i += 2)
            jpeg.push_back(uint8_t(std::stoi(rtf.substr(i, 2), nullptr, 16)));
        TPixelBuffer pixels = DecodeJpeg(jpeg);
        ASSERT_EQ(pixels.Width, 40);
        const uint32_t middle = pixels.At(20, 10);
        const int r = int(middle >> 16 & 0xFF), g = int(middle >> 8 & 0xFF), b = int(middle & 0xFF);
        if (format == pf24bit) {
            EXPECT_NEAR(r, 200, 12);
            EXPECT_NEAR(g, 100, 12);
            EXPECT_NEAR(b, 50, 12);
        } else {
            EXPECT_LT(std::max({r, g, b}), 24) << std::hex << middle;
        }
    }
}

TEST(RtfWriter, PicturesInTextBoxesWhenEditable)
{
    TBitmap pic(20, 10);
    Red(pic);
    TZqQelExportRTF w;
    w.OptimizationMode = omEaseOfEditing;
    const AnsiString rtf = Export(w, 1, [&](TZqQelExportRTF &w, int) {
        w.StretchDraw(TRect{10, 10, 30, 20}, pic);
    });
    EXPECT_TRUE(Has(rtf, "{\\*\\do\\dobxpage\\dobypage\\dptxbx{\\dptxbxtext\\dpx150\\dpy150"
                         "\\dpxsize300\\dpysize150\\dplinehollow{\\lang1024 {\\pict\\jpegblip"));
    EXPECT_FALSE(Has(rtf, "\\posx"));
}

TEST(RtfWriter, ImageDpiResizesThePictureAndKeepsItsPlace)
{
    TBitmap pic(20, 10);
    Red(pic);
    TZqQelExportRTF w;
    w.ImageDPI = 192;
    const AnsiString rtf = Export(w, 1, [&](TZqQelExportRTF &w, int) {
        w.StretchDraw(TRect{10, 10, 30, 20}, pic);
    });
    EXPECT_TRUE(Has(rtf, "\\picscalex50\\picscaley50")) << rtf.substr(0, 800);
}

TEST(RtfWriter, BackgroundPictureInAHeader)
{
    TZqQelExportRTF w;
    auto pic = std::make_unique<TBitmap>(96, 48);
    Red(*pic);
    w.BackgroundImage().SetGraphic(std::move(pic));
    w.BackgroundImageDisplayType = dtBottomRight;
    const AnsiString rtf = Export(w, 1, [](TZqQelExportRTF &, int) {});
    // Page 12240 x 15840 twips, picture 1440 x 720, margins 360.
    EXPECT_TRUE(Has(rtf, "{\\header{\\*\\do\\dobxpage\\dobypage\\dptxbx{\\dptxbxtext\\dpx10440"
                         "\\dpy14760\\dpxsize1440\\dpysize720\\dplinehollow{\\lang1024 {\\pict"
                         "\\jpegblip\\picwgoal1440\\pichgoal720\\picbmp\\picbpp4 "))
        << rtf.substr(0, 1200);
    EXPECT_LT(rtf.find("\\par\\pard}"), rtf.find("{\\header")) << "after the last page group";
    EXPECT_TRUE(Balanced(rtf));
}

TEST(RtfWriter, FiguresBecomePictures)
{
    TZqQelExportRTF w;
    const AnsiString rtf = Export(w, 1, [](TZqQelExportRTF &w, int) {
        w.ArcShape(0, 10, 10, 60, 60, 60, 35, 10, 35);
        w.ArcShape(1, 10, 10, 60, 60, 60, 35, 10, 35);
        w.ArcShape(2, 10, 10, 60, 60, 60, 35, 10, 35);
        w.DrawCheckMark(TRect{100, 100, 120, 120}, 0, clBlack, 1);
        w.ShadeRect(TRect{100, 130, 160, 150}, 3);
        w.BarCode3of9(100, 200, 0, 30, 1, 3, false, false, "AB12");
    });
    EXPECT_EQ(Count(rtf, "{\\pict"), 6);
    EXPECT_TRUE(Has(rtf, "\\posx150\\posy150{\\pict"));
    EXPECT_TRUE(Balanced(rtf));
}

//----- rich text

TEST(RtfWriter, MergedRichTextTakesNumbersOfTheWritersTables)
{
    TZqQelExportRTF w;
    const AnsiString fragment =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fmodern Courier New;}}"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
        "\\viewkind4\\pard\\f0\\fs20 a\\cf1 red\\cf2 blue\\cf0\\f1 mono\\f12 x\\par}";
    const AnsiString rtf = Export(w, 1, [&](TZqQelExportRTF &w, int) {
        Text(w, 10, 10, "before");
        w.MoveTo(0, 0); // flushes the run
        w.MergeRichText(fragment, 10, 20, 200, 100);
    });
    // "before" took font 0 and colour 1; the fragment's fonts are 1 and 2, its colours 2 and 3.
    EXPECT_TRUE(Has(rtf, "{\\fonttbl{\\f0\\fcharset136 Arial;}{\\f1\\fswiss Arial;}"
                         "{\\f2\\fmodern Courier New;}}"))
        << rtf;
    EXPECT_TRUE(Has(rtf, "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;"
                         "\\red0\\green0\\blue255;}"));
    // In a text box shape, and again as its result for readers that skip shapes.
    const AnsiString merged =
        "{\\viewkind1\\pard\\f1\\expnd-1\\expndtw-6\\fs20 a\\cf2 red\\cf3 blue"
        "\\cf0\\f2 mono\\f12 x\\par}";
    EXPECT_TRUE(Has(rtf, "{\\lang1024{\\shp{\\*\\shpinst\\shpleft6\\shptop228\\shpright3294"
                         "\\shpbottom1872\\shpbxpage\\shpbypage"))
        << rtf;
    EXPECT_TRUE(Has(rtf, "{\\shptxt " + merged + "}}{\\shprslt " + merged + "\\par}}}")) << rtf;
    EXPECT_TRUE(Balanced(rtf));
}

TEST(RtfWriter, PlainRichTextRangeIsEscaped)
{
    TZqQelExportRTF w;
    const AnsiString rtf = Export(w, 1, [&](TZqQelExportRTF &w, int) {
        w.MergeRichText("a}b", 10, 20, 200, 100);
    });
    EXPECT_TRUE(Has(rtf, "{\\shptxt {a\\}b}}}{\\shprslt {a\\}b}\\par}}}")) << rtf;
    EXPECT_TRUE(Balanced(rtf));
}

//----- the spill file

TEST(RtfWriter, SpilledBodyGivesTheSameDocument)
{
    auto draw = [](TZqQelExportRTF &w, int page) {
        for (int i = 0; i < 20; ++i)
            Text(w, 20, 20 + 30 * i, "Line " + std::to_string(page) + "." + std::to_string(i));
        w.Rectangle(10, 10, 300, 700);
    };
    TZqQelExportRTF plain;
    const AnsiString expected = Masked(Export(plain, 5, draw));
    TZqQelExportRTF spilling;
    spilling.SpillThreshold = 1000;
    bool spilled = false;
    spilling.OnEndPage = [&](TQelExportFilter &) { spilled = spilled || spilling.Spilled(); };
    const AnsiString got = Masked(Export(spilling, 5, draw));
    EXPECT_TRUE(spilled);
    EXPECT_FALSE(spilling.Spilled()) << "the spill file is gone after the export";
    EXPECT_EQ(got, expected);
}

} // namespace
} // namespace qel
