// The page navigator of the HTML writer: links, link styles, the element and the script.
#include "export/HtmlNavigator.h"
#include "export/HtmlText.h"
#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

namespace qel
{
namespace
{

// These are full paths, but the expected links hold only the file names, so the folder is dropped
// from each target.
const std::vector<AnsiString> Files{"/out/r.htm", "/out/r0002.htm", "/out/r0003.htm"};

// Link titles come out in Big5 (code page 950). Converting them to UTF-8 lets the expected strings
// hold the Chinese titles as written.
std::string Utf8(const AnsiString &s)
{
    return AnsiToUtf8(s, 950);
}

TEST(HtmlNavigator, LinksOfTheFirstMiddleAndLastPage)
{
    // Webdings draws its arrows at the codes of digits: they go out as the arrows themselves,
    // which a browser without Webdings draws too.
    TZqHTMLNavigator nav;
    // The first arrow is a bar before a left-pointing triangle, and the last arrow is a
    // right-pointing triangle before a bar.
    const std::string first = ">|&#x25C4;</A>", prev = ">&#x25C4;</A>", next = ">&#x25BA;</A>",
                      last = ">&#x25BA;|</A>";
    // On page 1 the first and previous links are disabled and carry no HREF. On page 2 both
    // backward links lead to r.htm, and on page 3 the forward links are disabled. Horizontal links
    // are joined by &nbsp;.
    EXPECT_EQ(Utf8(BuildNavigatorLinks(nav, Files, 1, 3)),
              "<A disabled TITLE=\"首頁\"" + first + "&nbsp;<A disabled TITLE=\"上頁\"" + prev +
                  "&nbsp;<A HREF=\"r0002.htm\" TITLE=\"次頁\"" + next +
                  "&nbsp;<A HREF=\"r0003.htm\" TITLE=\"末頁\"" + last);
    EXPECT_EQ(Utf8(BuildNavigatorLinks(nav, Files, 2, 3)),
              "<A HREF=\"r.htm\" TITLE=\"首頁\"" + first +
                  "&nbsp;<A HREF=\"r.htm\" TITLE=\"上頁\"" + prev +
                  "&nbsp;<A HREF=\"r0003.htm\" TITLE=\"次頁\"" + next +
                  "&nbsp;<A HREF=\"r0003.htm\" TITLE=\"末頁\"" + last);
    EXPECT_EQ(Utf8(BuildNavigatorLinks(nav, Files, 3, 3)),
              "<A HREF=\"r.htm\" TITLE=\"首頁\"" + first +
                  "&nbsp;<A HREF=\"r0002.htm\" TITLE=\"上頁\"" + prev +
                  "&nbsp;<A disabled TITLE=\"次頁\"" + next + "&nbsp;<A disabled TITLE=\"末頁\"" +
                  last);
}

TEST(HtmlNavigator, LinkTextsInOtherFontsStayAsTheyAre)
{
    TZqHTMLNavigator nav;
    TFont font;
    font.SetName("Arial");
    nav.SetLinkFont(font);
    nav.LinkTextFirst = "<<";
    nav.LinkTextPrev = "3";
    const AnsiString links = BuildNavigatorLinks(nav, Files, 2, 3);
    // With Arial as the link font the texts are only escaped. No character becomes an arrow, so no
    // numeric character reference appears.
    EXPECT_NE(links.find(">&lt;&lt;</A>"), std::string::npos) << links;
    EXPECT_NE(links.find(">3</A>"), std::string::npos) << links;
    EXPECT_EQ(links.find("&#x"), std::string::npos) << links;
    // Other Webdings characters than the four arrows pass unchanged.
    nav.SetLinkFont(TZqHTMLNavigator().LinkFont());
    nav.LinkTextFirst = "a7";
    // Back on the default font, a stays as it is and 7 becomes the first arrow, a bar and a left
    // triangle.
    EXPECT_NE(BuildNavigatorLinks(nav, Files, 2, 3).find(">a|&#x25C4;</A>"), std::string::npos);
}

TEST(HtmlNavigator, PictureLinksAndVerticalSeparators)
{
    TZqHTMLNavigator nav;
    nav.UseTextLinks = false;
    nav.NavigatorOrientation = noVertical;
    nav.LinkImgSRCFirst = "first.gif";
    nav.LinkImgSRCPrev = "p\"rev.gif";
    nav.LinkImgSRCNext = "next.gif";
    nav.LinkImgSRCLast = "last.gif";
    // In vertical order the links are joined by <BR> instead of &nbsp;. Disabled picture links
    // simply lack an HREF, the quote in an image source becomes &quot;, and ALT repeats the title.
    EXPECT_EQ(Utf8(BuildNavigatorLinks(nav, Files, 1, 3)),
              "<A TITLE=\"首頁\"><IMG SRC=\"first.gif\" ALT=\"首頁\"></A><BR>"
              "<A TITLE=\"上頁\"><IMG SRC=\"p&quot;rev.gif\" ALT=\"上頁\"></A><BR>"
              "<A HREF=\"r0002.htm\" TITLE=\"次頁\"><IMG SRC=\"next.gif\" ALT=\"次頁\"></A><BR>"
              "<A HREF=\"r0003.htm\" TITLE=\"末頁\"><IMG SRC=\"last.gif\" ALT=\"末頁\"></A>");
}

TEST(HtmlNavigator, LinkTextsAndTargetsAreEscaped)
{
    TZqHTMLNavigator nav;
    nav.LinkTextFirst = "<b>&";
    const std::vector<AnsiString> odd{"/o/a \"b\".htm", "/o/c#d?.htm"};
    // With two files, page 2 is the last page, so the first and previous links lead to the first
    // file. Its name is percent-encoded, and the link text is HTML-escaped.
    const AnsiString links = BuildNavigatorLinks(nav, odd, 2, 2);
    EXPECT_NE(links.find("<A HREF=\"a%20%22b%22.htm\" TITLE="), std::string::npos);
    EXPECT_NE(links.find(">&lt;b&gt;&amp;</A>"), std::string::npos);
}

TEST(HtmlNavigator, LinkStyles)
{
    TZqHTMLNavigator nav;
    nav.LinkBackColor = clRed; // kept, never written
    // The default styles give 18pt Webdings, blue links that turn white on blue when hovered, and
    // grey disabled links. The rules are joined by CRLF, with none after the last.
    EXPECT_EQ(BuildNavigatorLinkStyles(nav),
              "A:link {font: 18pt 'Webdings'; text-decoration: none; color: #0000FF; "
              "background-color: transparent}\r\n"
              "A:visited {font: 18pt 'Webdings'; text-decoration: none; color: #0000FF; "
              "background-color: transparent}\r\n"
              "A:hover {font: 18pt 'Webdings'; text-decoration: none; color: #FFFFFF; "
              "background-color: #0000FF}\r\n"
              "A[disabled], A[disabled]:hover {font: 18pt 'Webdings'; text-decoration: none; "
              "color: #808080; background-color: transparent; cursor: default}");
}

TEST(HtmlNavigator, ElementFixedToThePage)
{
    TZqHTMLNavigator nav;
    nav.NavigatorType = ntFixedToPage;
    nav.NavigatorOrientation = noVertical;
    nav.NavigatorPosition = npBottomCenter;
    // The arguments are the links, a style prefix, the page width and height, then the box width
    // and height. Bottom centre with a 25 by 100 box gives top = 1000 - 100 = 900 and left = (800
    // - 25) / 2 = 387.5, written as 388. A vertical box also gets width: 1px.
    EXPECT_EQ(BuildNavigatorElement(nav, "L", "", 800, 1000, 25, 100),
              "<DIV STYLE=\"top: 900px; left: 388px; width: 1px; font: 18pt 'Webdings'; "
              "color: #0000FF\">L</DIV>\r\n");
    nav.NavigatorOrientation = noHorizontal;
    nav.NavigatorPosition = npTopRight;
    // Top right with a 100 by 25 box gives top 0 and left 800 - 100 = 700. The prefix goes first
    // in the style.
    EXPECT_EQ(BuildNavigatorElement(nav, "L", "position:absolute; ", 800, 1000, 100, 25),
              "<DIV STYLE=\"position:absolute; top: 0px; left: 700px; font: 18pt 'Webdings'; "
              "color: #0000FF\">L</DIV>\r\n");
}

TEST(HtmlNavigator, FloatingElementIsHiddenUntilTheScriptShowsIt)
{
    TZqHTMLNavigator nav;
    // A floating navigator has no position in its style; it sits in the span whose ID the script
    // moves.
    EXPECT_EQ(BuildNavigatorElement(nav, "L", "", 800, 1000, 100, 25),
              "<SPAN ID=\"ZqNavigator\"><DIV STYLE=\"font: 18pt 'Webdings'; color: #0000FF\">L"
              "</DIV>\r\n</SPAN>");
}

TEST(HtmlNavigator, ScriptPlacesTheBoxByPosition)
{
    TZqHTMLNavigator nav;
    nav.NavigatorPosition = npCenter;
    const AnsiString script = BuildNavigatorScript(nav, 101, 25);
    // For a 101 by 25 box at the centre, half of 101 is 50.5, written as 50, and half of 25 is
    // 12.5, written as 12.
    EXPECT_NE(script.find("pixelLeft = document.body.scrollLeft + (document.body.clientWidth / 2) "
                          "- 50;"),
              std::string::npos); // 50.5 rounds to the even 50
    EXPECT_NE(script.find("pixelTop = document.body.scrollTop + (document.body.clientHeight / 2) "
                          "- 12;"),
              std::string::npos);
    // The script has 14 lines and starts by testing document.all.
    EXPECT_EQ(std::count(script.begin(), script.end(), '\n'), 13);
    EXPECT_EQ(script.rfind("function floatNavigator(){\r\n\tif (document.all){", 0), 0u);
    EXPECT_EQ(script.substr(script.size() - 3), "\r\n}");
    nav.NavigatorPosition = npBottomRight;
    // Bottom right subtracts the whole box width and height from the visible area.
    EXPECT_NE(BuildNavigatorScript(nav, 100, 25)
                  .find("pixelTop = document.body.scrollTop + document.body.clientHeight - 25;"
                        "document.all.ZqNavigator.style.pixelLeft = document.body.scrollLeft + "
                        "document.body.clientWidth - 100;"),
              std::string::npos);
}

TEST(HtmlNavigator, AssignCopiesEveryOption)
{
    TZqHTMLNavigator a, b;
    a.LinkTextNext = "n";
    a.LinkHoverBackColor = clRed;
    a.LinkImgSRCLast = "l.gif";
    a.NavigatorType = ntFixedToPage;
    a.UseTextLinks = false;
    a.LinkFont().SetSize(9);
    // A default navigator reports its link texts as not stored. Once Assign copies a changed
    // LinkTextNext, it reports them as stored.
    EXPECT_FALSE(b.IsLinkTextStored());
    b.Assign(a);
    EXPECT_EQ(b.LinkTextNext, "n");
    EXPECT_EQ(b.LinkHoverBackColor, clRed);
    EXPECT_EQ(b.LinkImgSRCLast, "l.gif");
    EXPECT_EQ(b.NavigatorType, ntFixedToPage);
    EXPECT_FALSE(b.UseTextLinks);
    EXPECT_EQ(b.LinkFont().Size(), 9);
    EXPECT_TRUE(b.IsLinkTextStored());
}

TEST(HtmlText, EscapingKeepsDoubleByteCharactersWhole)
{
    // 0xA4 0x40 is one character; a lone lead byte before "<" must not hide the "<", and is
    // no character: it is dropped, at the end of a text as elsewhere.
    EXPECT_EQ(HtmlEscape("\xA4\x40<"), "\xA4\x40&lt;");
    // The lone lead byte swallows nothing: it is dropped, and the < after it is still escaped.
    EXPECT_EQ(HtmlEscape("\xA4<script>"), "&lt;script&gt;");
    EXPECT_EQ(HtmlEscape("ab\xA4"), "ab");
    // Space, backslash, # and % are percent-encoded, while / stays as a path separator.
    EXPECT_EQ(HtmlUrlPath("a b/\\c#%.htm"), "a%20b/%5Cc%23%25.htm");
    // Both bytes of the Big5 pair are percent-encoded.
    EXPECT_EQ(HtmlUrlPath("\xB3\x5C.htm"), "%B3%5C.htm");
    EXPECT_EQ(CharsetNameForCodePage(950), "csbig5");
    // A code page with no charset name gives empty text.
    EXPECT_EQ(CharsetNameForCodePage(437), "");
    EXPECT_EQ(HtmlEncodingForCodePage(950), "big5");
    EXPECT_EQ(HtmlEncodingForCodePage(1252), "windows-1252");
}

} // namespace
} // namespace qel
