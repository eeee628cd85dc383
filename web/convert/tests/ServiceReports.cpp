/*
 * Records the three-page service report through MakeReport, drawing each page from a callback that
 * receives its page number. Text, rules and footer are drawn on every page, then the callback
 * returns early on pages 2 and 3, so the heading, figures, picture and bar code appear only on
 * page 1. The heading is kept in UTF-8 and converted to code page 950 where it is written, and the
 * picture is a gradient saved as a .bmp into a string.
 */
#include "web/convert/tests/ServiceReports.h"

#include "export/tests/ReportFixtures.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/CodePage.h"

#include <string>

namespace qel::testing
{

namespace
{

// A .bmp file of a colour gradient.
std::string GradientBmp(int w, int h)
{
    // Pixels are set as 32-bit values: opaque, red falling with y, green rising with x, blue fixed
    // at 160; at 120 by 80 red runs from 255 down to 97 and green from 0 up to 238, each within
    // its byte.
    TBitmap bitmap(w, h);
    for (int y = 0; y < h; ++y) {
        uint32_t *row = bitmap.ScanLine(y);
        for (int x = 0; x < w; ++x)
            row[x] = 0xFF000000u | uint32_t(255 - y * 2) << 16 | uint32_t(x * 2) << 8 | 160u;
    }
    // The gradient is drawn in 32-bit rows and then saved at 24 bits per pixel.
    bitmap.SetPixelFormat(pf24bit);
    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    // The whole stream becomes the byte string that WriteDrawBitmap takes.
    return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

} // namespace

const char *ServiceReportChineseUtf8()
{
    // Kept in UTF-8 so tests can look for it in readers' output; page 1 converts it strictly to
    // code page 950 before writing it.
    return "魚類價目表";
}

std::unique_ptr<TMemoryStream> ServiceReport()
{
    // The page number is 1-based: rows read "Fish 1" to "Fish 5" on page 1 and "Fish 11" to "Fish
    // 15" on page 3, since (page - 1) * 5 + row + 1 gives 11 for page 3, row 0.
    return MakeReport(3, [](TQelQelFile &doc, int page) {
        TFont title = MakeFont("Arial", 18);
        title.SetStyle({fsBold});
        title.SetColor(clNavy);
        TFont body = MakeFont("Arial", 10);
        TBrush clear;
        // A clear brush is selected before any text, so the text is drawn without a filled
        // background.
        clear.SetStyle(bsClear);
        doc.SelectBrush(clear);
        doc.SelectFont(title);
        doc.WriteTextOut(40, 30, "Price list");
        doc.SelectFont(body);
        for (int row = 0; row < 5; ++row)
            doc.WriteTextOut(40, 150 + 20 * row,
                             "Fish " + std::to_string((page - 1) * 5 + row + 1));
        // Right alignment makes x 776 the footer's right edge, the same x where the rule ends;
        // alignment goes back to left-top for the text drawn after it.
        doc.WriteTextAlign(TA_RIGHT | TA_TOP);
        doc.WriteTextOut(776, 1010, "page " + std::to_string(page) + " of 3");
        doc.WriteTextAlign(TA_LEFT | TA_TOP);
        TPen pen;
        pen.SetWidth(2);
        pen.SetColor(clTeal);
        doc.SelectPen(pen);
        doc.WriteMoveTo(40, 70);
        doc.WriteLineTo(776, 70);
        // Pages 2 and 3 end here.
        if (page != 1)
            return;
        TFont chinese = MakeFont("", 14);
        // The font is given a name converted to code page 950 and charset 136, matching the Big5
        // text it writes.
        chinese.SetName(Utf8ToAnsi("細明體", 950, cmStrict));
        chinese.SetCharset(136);
        doc.SelectFont(chinese);
        doc.WriteTextOut(40, 90, Utf8ToAnsi(ServiceReportChineseUtf8(), 950, cmStrict));
        doc.SelectFont(body);
        // A default pen outlines the box and ellipse and draws the diagonal, unlike the 2-wide
        // teal rule.
        TPen thin;
        doc.SelectPen(thin);
        TBrush yellow;
        yellow.SetColor(clYellow);
        doc.SelectBrush(yellow);
        doc.WriteRectangle(300, 140, 560, 200);
        TBrush tan;
        tan.SetColor(RGB(0xF0, 0xC0, 0x80));
        doc.SelectBrush(tan);
        doc.WriteEllipse(600, 140, 740, 220);
        doc.WriteMoveTo(300, 260);
        doc.WriteLineTo(460, 320);
        doc.WriteShadeRect(Rect(40, 300, 200, 340), 3);
        doc.WriteDrawBitmap(480, 260, GradientBmp(120, 80));
        TBrush black;
        black.SetColor(clBlack);
        doc.SelectBrush(black);
        doc.WriteBarCode3of9(40, 380, 0, 50, 2, 5, false, false, "QEL-18");
    });
}

} // namespace qel::testing
