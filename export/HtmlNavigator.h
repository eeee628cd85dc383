// TZqHTMLNavigator: the options of the page navigator that links the page files of an HTML
// export (first, previous, next and last page), and the pieces of HTML, CSS and script the
// writer builds from them.
//
// The navigator owns its link font. The builders are pure functions of the options and of what
// the writer passes in (page position, page file names, box size); every report or setting text
// they put into the page is escaped, every file name written as a URL path.
#pragma once

#include "platform/gdi/Graphics.h"
#include "platform/rtl/AnsiString.h"

#include <vector>

namespace qel
{

enum TZqHTMLNavigatorOrientation { noHorizontal, noVertical };
enum TZqHTMLNavigatorPosition {
    npTopLeft,
    npTopCenter,
    npTopRight,
    npCenterLeft,
    npCenter,
    npCenterRight,
    npBottomLeft,
    npBottomCenter,
    npBottomRight
};
enum TZqHTMLNavigatorType { ntFixedToScreen, ntFixedToPage };

class TZqHTMLNavigator
{
public:
    TZqHTMLNavigator(); // the defaults: Webdings text links, floating at the bottom right

    // Copies every option (texts, font, colours, pictures, orientation, position, type).
    void Assign(const TZqHTMLNavigator &source);

    //----- published properties
    TColor LinkBackColor = clWhite; // kept and copied; not written into the output
    TColor LinkHoverForeColor = clWhite;
    TColor LinkHoverBackColor = clBlue;
    AnsiString LinkImgSRCFirst, LinkImgSRCNext, LinkImgSRCPrev, LinkImgSRCLast;
    const TFont &LinkFont() const { return FLinkFont; }
    TFont &LinkFont() { return FLinkFont; }
    void SetLinkFont(const TFont &font) { FLinkFont.Assign(font); }
    AnsiString LinkTextFirst, LinkTextNext, LinkTextPrev, LinkTextLast;
    TZqHTMLNavigatorOrientation NavigatorOrientation = noHorizontal;
    TZqHTMLNavigatorPosition NavigatorPosition = npBottomRight;
    TZqHTMLNavigatorType NavigatorType = ntFixedToScreen;
    bool UseTextLinks = true;

    // Whether a link text differs from its default (only such texts are stored with a form).
    bool IsLinkTextStored() const;

private:
    TFont FLinkFont;
};

// The four links of the page at position k (1-based) of n, each target being the file name
// (without folder) of a page of the export in page order; separated by "&nbsp;" or "<BR>". Text
// links in Webdings show their arrows as the Unicode arrows, so browsers without the font show
// arrows too.
AnsiString BuildNavigatorLinks(const TZqHTMLNavigator &nav, const std::vector<AnsiString> &targets,
                               int k, int n);
// The A:link, A:visited and A:hover rules and the grey of disabled links, joined by CR LF.
AnsiString BuildNavigatorLinkStyles(const TZqHTMLNavigator &nav);
// The floating navigator's script for a box of width by height screen pixels.
AnsiString BuildNavigatorScript(const TZqHTMLNavigator &nav, double width, double height);
// The navigator element that ends a page: at its place on the page, or hidden in a SPAN for the
// script to float. positionPrefix goes in front of the DIV's style.
AnsiString BuildNavigatorElement(const TZqHTMLNavigator &nav, const AnsiString &links,
                                 const AnsiString &positionPrefix, double pageWidth,
                                 double pageHeight, double width, double height);

} // namespace qel
