// The page objects of the HTML writer, driven by hand on a page of 800 by 1000 pixels: text
// DIVs and their classes, justified paragraphs, rectangles, lines and pictures.
#include "HtmlFixtures.h"

#include "platform/gdi/GdiConsts.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace qel
{
namespace
{

using testing::ReadWholeFile;
using testing::TQuietHtml;
using testing::TScratchFolder;

struct THtmlPage : ::testing::Test {
    TScratchFolder Dir;
    TQuietHtml W;
    TMemoryStream Out;
    void SetUp() override
    {
        W.SideFileFolder = Dir.Path();
        W.SeparateFilePerPage = false;
        W.PageEndLines = false;
    }
    void TearDown() override { std::filesystem::remove_all(Dir.Path()); }
    void Start(int pages = 1)
    {
        TZqDocumentInfo info;
        info.PageWidth = 800;
        info.PageHeight = 1000;
        W.StartManualExport(Out, info, pages);
        W.BeginDoc();
        W.BeginPage();
        W.SetFont(Font("Arial", 10)); // the writer's default font: no class
    }
    std::vector<AnsiString> Styles; // the style list as the page ended
    // The DIVs of the page (everything after the BODY tag, before the closing tags).
    std::string Body()
    {
        W.EndPage();
        Styles = W.StyleList();
        W.EndDoc();
        std::string html(Out.Bytes().begin(), Out.Bytes().end());
        size_t body = html.find('>', html.find("<BODY")) + 3;
        return html.substr(body, html.find("</BODY>") - body);
    }
    TFont Font(const char *face, int points)
    {
        TFont f;
        f.SetName(face);
        f.SetSize(points);
        return f;
    }
};

TEST_F(THtmlPage, TextInTheDefaultFontNeedsNoClass)
{
    Start();
    W.SetFont(Font("Arial", 10));
    W.TextOut(10, 20, "a b");
    TFont other = Font("Arial", 10);
    other.SetCharset(136); // charset and pitch alone make no class
    other.SetPitch(fpFixed);
    W.SetFont(other);
    W.TextOut(10, 40, "c");
    W.SetFont(Font("Courier New", 9));
    W.SetTextAlign(TA_RIGHT | TA_TOP);
    W.TextOut(300, 60, "d");
    EXPECT_EQ(Body(), "<DIV STYLE=\"top: 20px; left: 10px; width: 18px\">a&nbsp;b</DIV>\r\n"
                      "<DIV STYLE=\"top: 40px; left: 10px; width: 6px\">c</DIV>\r\n"
                      "<DIV STYLE=\"top: 60px; left: 294px; width: 6px; text-align: right\" "
                      "CLASS=\"S0\">d</DIV>\r\n");
    EXPECT_EQ(Styles, std::vector<AnsiString>{"font: 9pt 'Courier New'; color: #000000"});
}

TEST_F(THtmlPage, FontStyleTexts)
{
    Start();
    TZqFontAttrib f;
    f.Name = "Arial";
    f.Size = 12;
    f.Color = clRed;
    f.Style = TFontStyles{fsBold, fsUnderline};
    EXPECT_EQ(W.BuildFontStyle(f), "bold 12pt 'Arial'; text-decoration: underline; color: #FF0000");
    f.Style = TFontStyles{fsItalic, fsBold, fsStrikeOut};
    EXPECT_EQ(W.BuildFontStyle(f),
              "italic bold 12pt 'Arial'; text-decoration: line-through; color: #FF0000");
    // Names that are no CSS identifier unquoted (a word starting with a digit, "@") are quoted
    // like every other; what could end the quotes or the declaration is dropped.
    f.Style = TFontStyles();
    struct TCase {
        const char *Name, *Style;
    } cases[] = {
        {"Wingdings 2", "12pt 'Wingdings 2'; color: #FF0000"},
        {"@PMingLiU", "12pt '@PMingLiU'; color: #FF0000"},
        {"Evil}<x>;\"", "12pt 'Evilx'; color: #FF0000"},
        {"O'Brien\\", "12pt 'OBrien'; color: #FF0000"},
    };
    for (const TCase &c : cases) {
        f.Name = c.Name;
        EXPECT_EQ(W.BuildFontStyle(f), c.Style);
    }
    Body();
}

TEST_F(THtmlPage, ThreeCodeOneCharactersPassSpacesUnchanged)
{
    Start();
    W.TextOut(0, 0, "\x01\x01\x01 two  spaces & <tag>");
    EXPECT_NE(Body().find("> two  spaces &amp; &lt;tag&gt;</DIV>"), std::string::npos);
}

TEST_F(THtmlPage, EveryLineOfAJustifiedParagraphIsADivAtItsPlace)
{
    // Positioned text never wraps: a browser's font wider than the report's would break a line
    // inside its box onto the line below. Each line keeps the report's own line and place.
    Start();
    const TRect clip = Rect(20, 100, 320, 164);
    W.TextRectAligned(Rect(20, 100, 320, 116), 20, 100, "first <line>", false, clip);
    W.TextRectAligned(Rect(20, 116, 320, 132), 20, 116, "ends here.", true, clip);
    W.TextRectAligned(Rect(20, 148, 320, 164), 20, 148, "after a blank line", true, clip);
    W.TextOut(20, 200, "next");
    EXPECT_EQ(Body(), "<DIV STYLE=\"top: 100px; left: 20px; width: 300px; text-align: justify; "
                      "text-align-last: justify\">"
                      "first &lt;line&gt;</DIV>\r\n"
                      "<DIV STYLE=\"top: 116px; left: 20px; width: 300px; text-align: justify\">"
                      "ends here.</DIV>\r\n"
                      "<DIV STYLE=\"top: 148px; left: 20px; width: 300px; text-align: justify\">"
                      "after a blank line</DIV>\r\n"
                      "<DIV STYLE=\"top: 200px; left: 20px; width: 24px\">next</DIV>\r\n");
}

TEST_F(THtmlPage, TwoParagraphsInOneFlushKeepBothTexts)
{
    Start();
    W.TextRectAligned(Rect(0, 0, 100, 16), 0, 0, "one", true, Rect(0, 0, 100, 16));
    W.TextRectAligned(Rect(0, 50, 100, 66), 0, 50, "two", true, Rect(0, 50, 100, 66));
    EXPECT_EQ(Body(), "<DIV STYLE=\"top: 0px; left: 0px; width: 100px; text-align: justify\">one"
                      "</DIV>\r\n"
                      "<DIV STYLE=\"top: 50px; left: 0px; width: 100px; text-align: justify\">two"
                      "</DIV>\r\n");
}

TEST_F(THtmlPage, ALoneLeadByteIsNoCharacterAndIsDropped)
{
    // A lead byte of the code page with nothing after it (or nothing that can follow it) would
    // take the next byte of the file into a character that is none: readers refuse the file.
    Start();
    const AnsiString big5 = Utf8ToAnsi("表", 950, cmStrict);
    W.TextOut(0, 0, "end" + AnsiString("\xA4", 1));
    W.TextOut(0, 20, big5 + AnsiString("\xA4<", 2));
    const std::string body = Body();
    EXPECT_NE(body.find(">end</DIV>"), std::string::npos) << body;
    EXPECT_NE(body.find(">" + big5 + "&lt;</DIV>"), std::string::npos) << body;
    EXPECT_NO_THROW(AnsiToUtf8(body, 950, cmStrict));
}

TEST_F(THtmlPage, RectanglesBordersAndClasses)
{
    Start();
    TPen pen;
    TBrush brush;
    brush.SetColor(clRed);
    W.SelectPen(&pen);
    W.SelectBrush(&brush);
    W.Rectangle(50, 10, 10, 30); // X2 < X1: starts at X2
    W.Rectangle(0, 40, 100, 41); // one pixel high: a pen one pixel thinner
    brush.SetStyle(bsClear);
    W.SelectBrush(&brush);
    W.SelectPen(nullptr);
    W.Rectangle(0, 50, 10, 60); // neither fill nor outline
    EXPECT_EQ(Body(), "<DIV STYLE=\"font: 0pt; top: 10px; left: 10px; width: 40px; height: 20px; "
                      "background-color: #FF0000\" CLASS=\"S0\"></DIV>\r\n"
                      "<DIV STYLE=\"font: 0pt; top: 40px; left: 0px; width: 100px; height: 1px; "
                      "background-color: #FF0000\" CLASS=\"S1\"></DIV>\r\n"
                      "<DIV STYLE=\"font: 0pt; top: 50px; left: 0px; width: 10px; height: 10px; "
                      "\"></DIV>\r\n");
    EXPECT_EQ(Styles,
              (std::vector<AnsiString>{"border: 1px solid #000000", "border: 0px solid #000000"}));
}

TEST_F(THtmlPage, StraightLinesAreDivsAndTheCurrentPointMoves)
{
    Start();
    TPen pen;
    pen.SetWidth(2);
    pen.SetStyle(psDashDot);
    W.SelectPen(&pen);
    W.MoveTo(10, 10);
    W.LineTo(50, 10);
    W.LineTo(50, 40);
    W.IncludeLines = false;
    W.LineTo(80, 40); // not written, but the point moves on
    W.IncludeLines = true;
    W.LineTo(80, 60);
    EXPECT_EQ(Body(), "<DIV STYLE=\"font: 0pt; top: 9px; left: 10px; width: 40px; height: 2px; "
                      "border-top: 2px dashed #000000\"></DIV>\r\n"
                      "<DIV STYLE=\"font: 0pt; top: 9px; left: 50px; width: 2px; height: 30px; "
                      "border-left: 2px dashed #000000\"></DIV>\r\n"
                      "<DIV STYLE=\"font: 0pt; top: 39px; left: 80px; width: 2px; height: 20px; "
                      "border-left: 2px dashed #000000\"></DIV>\r\n");
}

TEST_F(THtmlPage, FiguresBecomePicturesNumberedInOrder)
{
    Start();
    TBrush hatched;
    hatched.SetStyle(bsCross);
    W.SelectBrush(&hatched);
    W.Rectangle(100, 100, 140, 130); // a hatched rectangle is a picture
    W.MoveTo(200, 240);
    W.LineTo(160, 200); // diagonal: a picture at the smaller corner
    W.Ellipse(300, 300, 260, 280);
    // A hatched polygon is drawn as the page draws it, its last column and row of points too.
    const TPoint points[] = {Point(10, 500), Point(60, 450), Point(90, 520)};
    W.Polygon(points);
    const std::string body = Body();
    EXPECT_EQ(body, "<DIV STYLE=\"top: 100px; left: 100px; width: 40px; height: 30px;\"><IMG "
                    "SRC=\"Dummy_I0001.jpg\" ALT=\"\" Width=40 Height=30></DIV>\r\n"
                    "<DIV STYLE=\"top: 200px; left: 160px; width: 40px; height: 40px;\"><IMG "
                    "SRC=\"Dummy_I0002.jpg\" ALT=\"\" Width=40 Height=40></DIV>\r\n"
                    "<DIV STYLE=\"top: 280px; left: 260px; width: 40px; height: 20px;\"><IMG "
                    "SRC=\"Dummy_I0003.jpg\" ALT=\"\" Width=40 Height=20></DIV>\r\n"
                    "<DIV STYLE=\"top: 450px; left: 10px; width: 81px; height: 71px;\"><IMG "
                    "SRC=\"Dummy_I0004.jpg\" ALT=\"\" Width=81 Height=71></DIV>\r\n");
    for (int i = 1; i <= 4; ++i)
        EXPECT_TRUE(FileExists(Dir / ("Dummy_I000" + std::to_string(i) + ".jpg"))) << i;
}

TEST_F(THtmlPage, PicturesAtTwiceTheScreenResolutionKeepTheirPlaceSize)
{
    W.ImageDPI = 2 * int(ScreenPixelsPerInch());
    W.SetExportImageFormat(ifBMP);
    Start();
    TBitmap picture(30, 20);
    W.StretchDraw(Rect(5, 5, 65, 45), picture);
    EXPECT_EQ(Body(), "<DIV STYLE=\"top: 5px; left: 5px; width: 60px; height: 40px;\"><IMG "
                      "SRC=\"Dummy_I0001.bmp\" ALT=\"\" Width=60 Height=40></DIV>\r\n");
    TBitmap saved;
    saved.LoadFromFile(Dir / "Dummy_I0001.bmp");
    EXPECT_EQ(saved.Width(), 120);
    EXPECT_EQ(saved.Height(), 80);
}

// A figure drawn again where it was just written, nothing on the page since, would lie on its
// own copy: it is written once (2,000 alike hatched frames at one place made 2,000 page-size
// pictures). Drawn again after something else, or otherwise, it is written again.
TEST_F(THtmlPage, AFigureRepeatedWhereItWasJustWrittenIsWrittenOnce)
{
    Start();
    TBrush hatched;
    hatched.SetStyle(bsCross);
    W.SelectBrush(&hatched);
    for (int i = 0; i < 3; ++i)
        W.Rectangle(100, 100, 140, 130); // 1
    W.TextOut(0, 0, "between");
    W.Rectangle(100, 100, 140, 130); // 2: above the text
    W.Rectangle(100, 100, 141, 130); // 3: another figure
    W.Rectangle(100, 100, 140, 130); // 4: drawn on the other one
    TBrush red;
    red.SetStyle(bsCross);
    red.SetColor(clRed);
    W.SelectBrush(&red);
    W.Rectangle(100, 100, 140, 130); // 5: another brush
    W.Ellipse(10, 10, 50, 40);       // 6
    W.Ellipse(10, 10, 50, 40);
    W.RoundRect(10, 10, 50, 40, 0, 0); // 7: another kind
    const std::string body = Body();
    EXPECT_EQ(W.ImageFiles().size(), 7u) << body;
    EXPECT_NE(body.find(">between</DIV>"), std::string::npos) << body;
}

TEST_F(THtmlPage, WithoutImagesPicturesLeaveNoTraceButTextAndBoxesStay)
{
    W.IncludeImages = false;
    Start();
    TBitmap picture(30, 20);
    W.DrawGraphic(0, 0, picture);
    W.DrawCheckMark(Rect(0, 0, 10, 10), 0, clBlack, 1);
    W.BarCode3of9(0, 0, 100, 20, 1, 3, false, false, "A1");
    W.TextOut(0, 0, "kept");
    W.Rectangle(0, 0, 5, 5);
    const std::string body = Body();
    EXPECT_EQ(body.find("<IMG"), std::string::npos);
    EXPECT_NE(body.find(">kept</DIV>"), std::string::npos);
    EXPECT_NE(body.find("width: 5px; height: 5px"), std::string::npos);
    EXPECT_TRUE(W.ImageFiles().empty());
}

TEST_F(THtmlPage, MakeImageFileNameMayRenameAndDescribe)
{
    W.OnMakeImageFileName = [](TQelExportFilter &, AnsiString &name, AnsiString &alt, int page) {
        name = ExtractFilePath(name) + "chart" + std::to_string(page) + ".bmp";
        alt = "Sales \"chart\"";
    };
    Start();
    TBitmap picture(4, 4);
    W.DrawGraphic(1, 2, picture);
    EXPECT_EQ(Body(), "<DIV STYLE=\"top: 2px; left: 1px; width: 4px; height: 4px;\"><IMG "
                      "SRC=\"chart1.jpg\" ALT=\"Sales &quot;chart&quot;\" Width=4 "
                      "Height=4></DIV>\r\n");
}

TEST_F(THtmlPage, APictureThatCannotBeSizedCancelsTheExport)
{
    W.ImageDPI = 96;
    Start();
    TBitmap picture(4, 4);
    W.StretchDraw(Rect(0, 0, 0, 10), picture); // no width at any resolution
    EXPECT_TRUE(W.Cancelled());
    EXPECT_EQ(W.Errors.size(), 1u);
    EXPECT_TRUE(W.ImageFiles().empty());
    W.EndPage();
    W.EndDoc();
}

} // namespace
} // namespace qel
