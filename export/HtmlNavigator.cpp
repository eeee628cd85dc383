/*
 * Builds the HTML of the page navigator from its settings: four links to the first, previous, next
 * and last page files, the CSS that colours them, a script that keeps the navigator in view while
 * the page scrolls, and the element that places it on the page. TZqHTMLNavigator holds the
 * settings, with link texts that default to string-table entries and an 18-point blue Webdings
 * link font. The position is one of nine cells read row by row, which ColumnOf and RowOf split
 * apart for both the script and the fixed placement. The free functions only read the navigator,
 * so they may be called in any order.
 */
#include "export/HtmlNavigator.h"

#include "export/ExportUtils.h"
#include "export/HtmlText.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/NumberFormat.h"
#include "platform/rtl/StringTable.h"

namespace qel
{

namespace
{

// String-table ids that LoadStr turns into the four link texts (the defaults) and the four link
// titles (TITLE and ALT).
constexpr int sZqLinkTextFirst = 65219;
constexpr int sZqLinkTextPrev = 65220;
constexpr int sZqLinkTextNext = 65221;
constexpr int sZqLinkTextLast = 65222;
constexpr int sZqLinkTitleFirst = 65223;
constexpr int sZqLinkTitlePrev = 65224;
constexpr int sZqLinkTitleNext = 65225;
constexpr int sZqLinkTitleLast = 65226;

// "Spt Name" of the link font.
AnsiString LinkFontText(const TZqHTMLNavigator &nav)
{
    // The size and family in CSS font shorthand order, for example an 18-point font gives "18pt "
    // followed by CssFontFamily's text for the name.
    return HtmlNumber(nav.LinkFont().Size()) + "pt " + CssFontFamily(nav.LinkFont().Name());
}

// A link's text as the page shows it. Webdings draws its arrows at the codes of digits, so a
// browser without the font (every one but on Windows) would show the digits: the four arrows
// the navigator uses go out as the Unicode characters they are, which common fonts draw, and
// browsers with Webdings show them all the same. Every other text is escaped as it is.
AnsiString LinkText(const TZqHTMLNavigator &nav, const AnsiString &text)
{
    // The mapping applies only when the link font's name matches Webdings regardless of case.
    if (!SameText(nav.LinkFont().Name(), "Webdings"))
        return HtmlEscape(text);
    AnsiString out;
    // Steps a whole character at a time: CharLength gives its byte length, and the switch sees
    // '\0' for a multi-byte character, so a lead or trail byte is never taken for a digit. For
    // example "78" becomes "|&#x25C4;&#x25BA;|".
    for (size_t i = 0, n = 0; i < text.size(); i += n) {
        n = CharLength(text, i);
        switch (n == 1 ? text[i] : '\0') {
        case '7': // first: a bar and a pointer to the left
            out += "|&#x25C4;";
            break;
        case '3': // previous
            out += "&#x25C4;";
            break;
        case '4': // next
            out += "&#x25BA;";
            break;
        case '8': // last
            out += "&#x25BA;|";
            break;
        default:
            // Escapes only the n bytes of this one character.
            out += HtmlEscape(ByteView(text).substr(i, n));
        }
    }
    return out;
}

// Column 0..2 and row 0..2 of a position.
int ColumnOf(TZqHTMLNavigatorPosition p)
{
    // Positions count row by row, three to a row: the value 5 is column 2, row 1 (right edge,
    // middle).
    return int(p) % 3;
}

int RowOf(TZqHTMLNavigatorPosition p)
{
    return int(p) / 3;
}

} // namespace

// The texts come from the string table; the font is set after the member initialisers run.
TZqHTMLNavigator::TZqHTMLNavigator()
    : LinkTextFirst(LoadStr(sZqLinkTextFirst)), LinkTextNext(LoadStr(sZqLinkTextNext)),
      LinkTextPrev(LoadStr(sZqLinkTextPrev)), LinkTextLast(LoadStr(sZqLinkTextLast))
{
    FLinkFont.SetName("Webdings");
    FLinkFont.SetSize(18);
    FLinkFont.SetColor(clBlue);
}

void TZqHTMLNavigator::Assign(const TZqHTMLNavigator &source)
{
    // Returns early when assigning to itself, leaving everything as it is.
    if (&source == this)
        return;
    LinkTextFirst = source.LinkTextFirst;
    LinkTextNext = source.LinkTextNext;
    LinkTextPrev = source.LinkTextPrev;
    LinkTextLast = source.LinkTextLast;
    FLinkFont.Assign(source.FLinkFont);
    LinkBackColor = source.LinkBackColor;
    LinkHoverForeColor = source.LinkHoverForeColor;
    LinkHoverBackColor = source.LinkHoverBackColor;
    LinkImgSRCFirst = source.LinkImgSRCFirst;
    LinkImgSRCNext = source.LinkImgSRCNext;
    LinkImgSRCPrev = source.LinkImgSRCPrev;
    LinkImgSRCLast = source.LinkImgSRCLast;
    NavigatorOrientation = source.NavigatorOrientation;
    NavigatorPosition = source.NavigatorPosition;
    NavigatorType = source.NavigatorType;
    UseTextLinks = source.UseTextLinks;
}

bool TZqHTMLNavigator::IsLinkTextStored() const
{
    // True when any link text differs from its string-table default, so only changed texts count
    // as stored.
    return LinkTextFirst != LoadStr(sZqLinkTextFirst) || LinkTextNext != LoadStr(sZqLinkTextNext) ||
           LinkTextPrev != LoadStr(sZqLinkTextPrev) || LinkTextLast != LoadStr(sZqLinkTextLast);
}

// targets holds the page file names in page order (index 0 is page 1); k is the current page
// counting from 1 and n the page count. For k = 3 and n = 5 the links go to targets[0], [1], [3]
// and [4]. ExtractFileName keeps only the name, so each HREF is relative to the page's own folder.
AnsiString BuildNavigatorLinks(const TZqHTMLNavigator &nav, const std::vector<AnsiString> &targets,
                               int k, int n)
{
    const char *separator = nav.NavigatorOrientation == noHorizontal ? "&nbsp;" : "<BR>";
    auto target = [&](int index) -> AnsiString {
        // An index outside targets gives no HREF at all rather than failing.
        if (index < 0 || size_t(index) >= targets.size())
            return AnsiString();
        return "HREF=\"" + HtmlUrlPath(ExtractFileName(targets[size_t(index)])) + "\" ";
    };
    AnsiString first, prev, next, last;
    // The first page has no first or previous target, and the last page has no next or last
    // target.
    if (k != 1) {
        first = target(0);
        prev = target(k - 2);
    }
    if (k != n) {
        next = target(k);
        last = target(n - 1);
    }
    auto link = [&](const AnsiString &href, int titleId, const AnsiString &text,
                    const AnsiString &picture) {
        const AnsiString title = HtmlEscape(LoadStr(titleId));
        // A text link without a target gets the disabled attribute that BuildNavigatorLinkStyles
        // greys out; a picture link gets no attribute, only an anchor without HREF.
        if (nav.UseTextLinks)
            return "<A " + (href.empty() ? AnsiString("disabled ") : href) + "TITLE=\"" + title +
                   "\">" + LinkText(nav, text) + "</A>";
        return "<A " + href + "TITLE=\"" + title + "\"><IMG SRC=\"" + HtmlEscape(picture) +
               "\" ALT=\"" + title + "\"></A>";
    };
    // There are always four links in the order first, previous, next, last, joined by three
    // separators.
    return link(first, sZqLinkTitleFirst, nav.LinkTextFirst, nav.LinkImgSRCFirst) + separator +
           link(prev, sZqLinkTitlePrev, nav.LinkTextPrev, nav.LinkImgSRCPrev) + separator +
           link(next, sZqLinkTitleNext, nav.LinkTextNext, nav.LinkImgSRCNext) + separator +
           link(last, sZqLinkTitleLast, nav.LinkTextLast, nav.LinkImgSRCLast);
}

AnsiString BuildNavigatorLinkStyles(const TZqHTMLNavigator &nav)
{
    const AnsiString font = LinkFontText(nav);
    const AnsiString rest = font + "; text-decoration: none; color: #" +
                            ColorToHtmlHex(nav.LinkFont().Color()) +
                            "; background-color: transparent}";
    // The link and visited states share one rule; hover keeps the font but takes the hover
    // colours.
    return "A:link {font: " + rest + ZqLineBreak + "A:visited {font: " + rest + ZqLineBreak +
           "A:hover {font: " + font + "; text-decoration: none; color: #" +
           ColorToHtmlHex(nav.LinkHoverForeColor) + "; background-color: #" +
           ColorToHtmlHex(nav.LinkHoverBackColor) + "}" + ZqLineBreak +
           // A link with nowhere to go is drawn in the grey of disabled controls, also under
           // the mouse: browsers give an anchor's disabled attribute no look of its own.
           "A[disabled], A[disabled]:hover {font: " + font +
           "; text-decoration: none; color: #808080; background-color: transparent; "
           "cursor: default}";
}

// In browsers with document.all the navigator is placed by column and row: centred is scrollLeft +
// clientWidth/2 - width/2, so a width of 120 adds " - 60". Other browsers get follow, which pins
// it to the scroll offset whatever the position.
AnsiString BuildNavigatorScript(const TZqHTMLNavigator &nav, double width, double height)
{
    AnsiString left = "document.body.scrollLeft";
    switch (ColumnOf(nav.NavigatorPosition)) {
    case 1:
        left += " + (document.body.clientWidth / 2) - " + HtmlNumber(width / 2);
        break;
    case 2:
        left += " + document.body.clientWidth - " + HtmlNumber(width);
        break;
    default:
        break;
    }
    AnsiString top = "document.body.scrollTop";
    switch (RowOf(nav.NavigatorPosition)) {
    case 1:
        top += " + (document.body.clientHeight / 2) - " + HtmlNumber(height / 2);
        break;
    case 2:
        top += " + document.body.clientHeight - " + HtmlNumber(height);
        break;
    default:
        break;
    }
    const AnsiString place = "document.all.ZqNavigator.style.pixelTop = " + top +
                             ";document.all.ZqNavigator.style.pixelLeft = " + left;
    // This is the tail of a getElementById( call opened before it, and it also closes the function
    // body's brace.
    const char *follow = "'ZqNavigator').style.top = window.pageYOffset + 'px';"
                         "document.getElementById('ZqNavigator').style.left = "
                         "window.pageXOffset + 'px';}";
    AnsiString s;
    s += "function floatNavigator(){";
    s += ZqLineBreak;
    s += "\tif (document.all){" + place + ";}";
    s += ZqLineBreak;
    s += "\telse if(document.getElementById){document.getElementById(";
    s += follow;
    s += ZqLineBreak;
    s += "}";
    s += ZqLineBreak;
    // In document.all browsers, scrolling and resizing re-place the navigator; elsewhere a timer
    // does so every 100 ms.
    s += "if (document.all){window.onresize = SetResizeLeft;window.onscroll = floatNavigator;}";
    s += ZqLineBreak;
    s += "else setInterval ('floatNavigator()', 100);";
    s += ZqLineBreak;
    s += "function initNavigator(){";
    s += ZqLineBreak;
    // initNavigator places the navigator the same way and only then makes it visible.
    s += "if (document.all){" + place + ";document.all.ZqNavigator.style.visibility = 'visible';}";
    s += ZqLineBreak;
    s += "\telse if (document.getElementById){document.getElementById('ZqNavigator').style.top = "
         "window.pageYOffset + 'px';document.getElementById('ZqNavigator').style.left = "
         "window.pageXOffset + 'px';document.getElementById('ZqNavigator').style.visibility = "
         "'visible';}";
    s += ZqLineBreak;
    s += "}";
    s += ZqLineBreak;
    s += "function SetResizeLeft(){";
    s += ZqLineBreak;
    s += "\tif (document.all){" + place + ";}";
    s += ZqLineBreak;
    s += "\telse if (document.getElementById){document.getElementById(";
    s += follow;
    s += ZqLineBreak;
    s += "}";
    return s;
}

AnsiString BuildNavigatorElement(const TZqHTMLNavigator &nav, const AnsiString &links,
                                 const AnsiString &positionPrefix, double pageWidth,
                                 double pageHeight, double width, double height)
{
    const AnsiString font =
        "font: " + LinkFontText(nav) + "; color: #" + ColorToHtmlHex(nav.LinkFont().Color());
    // Fixed to the screen, the element has no top or left of its own; the script moves the
    // ZqNavigator SPAN.
    if (nav.NavigatorType == ntFixedToScreen)
        return "<SPAN ID=\"ZqNavigator\"><DIV STYLE=\"" + positionPrefix + font + "\">" + links +
               "</DIV>" + ZqLineBreak + "</SPAN>";
    // Otherwise the navigator is placed once on the page: on an 800-pixel page a 200-pixel
    // navigator in column 1 sits at left 300.
    const double lefts[3] = {0, (pageWidth - width) / 2, pageWidth - width};
    const double tops[3] = {0, (pageHeight - height) / 2, pageHeight - height};
    return "<DIV STYLE=\"" + positionPrefix +
           "top: " + HtmlNumber(tops[RowOf(nav.NavigatorPosition)]) +
           "px; left: " + HtmlNumber(lefts[ColumnOf(nav.NavigatorPosition)]) + "px; " +
           (nav.NavigatorOrientation == noVertical ? "width: 1px; " : "") + font + "\">" + links +
           "</DIV>" + ZqLineBreak;
}

} // namespace qel
