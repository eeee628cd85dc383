// The PDF writer's drawing as poppler renders it (pdftoppm at 96 dots per inch, the screen's
// resolution, so a pixel of the page is a pixel of both pictures) beside the raster playback of
// the same report page, region by region: each region holds one shape, line, text or picture,
// and is compared by what the page shows of it, with tolerances for what may differ (edge
// pixels, glyph shapes, the hatch lines' spacing and the dash lengths in points):
//   - figures: every pixel of outline, fill or hatch colour has one of that colour within two
//     pixels in the other picture;
//   - hatching: the same directions of lines, over every quarter of the shape;
//   - dashed lines: the same sequence of long and short dashes, about the same share inked;
//   - text: the ink's centre within a pixel (also turned by 45 to 270 degrees, every horizontal
//     alignment on the top and the bottom), decoration lines on the same rows;
//   - shades and pictures (JPEG and raw): the same colours.
// The pictures are left in ${QEL_BINARY_DIR}/demo/ (pdf_shapes_*.png, pdf_turned_*.png).
#include "ReportFixtures.h"

#include "export/ExportPDF.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/gdi/RasterDC.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/JPEGImage.h"
#include "platform/rtl/Files.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace qel
{
namespace
{

using testing::MakeFont;
using testing::MakeReport;
using testing::TScratchFolder;

//----- pictures

struct TImage {
    int W = 0, H = 0;
    std::vector<uint32_t> Px; // 0xRRGGBB
    uint32_t At(int x, int y) const { return Px[size_t(y) * size_t(W) + size_t(x)]; }
};

TImage FromSurface(cairo_surface_t *surface)
{
    TImage image;
    cairo_surface_flush(surface);
    image.W = cairo_image_surface_get_width(surface);
    image.H = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const uint8_t *data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < image.H; ++y)
        for (int x = 0; x < image.W; ++x)
            image.Px.push_back(
                reinterpret_cast<const uint32_t *>(data + size_t(y) * size_t(stride))[x] &
                0xFFFFFF);
    return image;
}

int R(uint32_t p)
{
    return int(p >> 16 & 255);
}
int G(uint32_t p)
{
    return int(p >> 8 & 255);
}
int B(uint32_t p)
{
    return int(p & 255);
}

// How much of a pixel is ink of a kind, 0 to 1.
using TInk = std::function<double(uint32_t)>;

// Grey to black: outlines, text, dashes.
double Dark(uint32_t p)
{
    const int hi = std::max({R(p), G(p), B(p)}), lo = std::min({R(p), G(p), B(p)});
    if (hi - lo > 90)
        return 0;
    return std::clamp((230.0 - (R(p) * 299 + G(p) * 587 + B(p) * 114) / 1000.0) / 200.0, 0.0, 1.0);
}

// The hatch colour, red.
double Red(uint32_t p)
{
    return std::clamp((R(p) - std::max(G(p), B(p)) - 40) / 120.0, 0.0, 1.0);
}

// The fill colour, 0xF0C080 (red 128, green 192, blue 240).
double Fill(uint32_t p)
{
    const int d = std::abs(R(p) - 128) + std::abs(G(p) - 192) + std::abs(B(p) - 240);
    return d < 60 ? 1 : 0;
}

bool Inked(const TInk &ink, uint32_t p)
{
    return ink(p) >= 0.35;
}

//----- comparisons within a region

// Pixels of ink in one picture with no such ink within radius pixels in the other, both ways.
int Unmatched(const TImage &a, const TImage &b, const TRect &r, const TInk &ink, int radius = 2)
{
    int lost = 0;
    for (const auto &[one, other] : {std::pair{&a, &b}, std::pair{&b, &a}})
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x) {
                if (!Inked(ink, one->At(x, y)))
                    continue;
                bool found = false;
                for (int dy = -radius; dy <= radius && !found; ++dy)
                    for (int dx = -radius; dx <= radius && !found; ++dx)
                        found = Inked(ink, other->At(x + dx, y + dy));
                lost += !found;
            }
    return lost;
}

int InkedCount(const TImage &a, const TRect &r, const TInk &ink)
{
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            n += Inked(ink, a.At(x, y));
    return n;
}

// The ink-weighted centre of a region.
struct TCentre {
    double X = 0, Y = 0, Weight = 0;
};
TCentre CentreOf(const TImage &a, const TRect &r, const TInk &ink)
{
    TCentre c;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
            const double w = ink(a.At(x, y));
            c.X += w * x;
            c.Y += w * y;
            c.Weight += w;
        }
    if (c.Weight > 0) {
        c.X /= c.Weight;
        c.Y /= c.Weight;
    }
    return c;
}

// The directions of lines in a region: rows, columns, "\" and "/" diagonals. Along the lines of
// a direction the ink is all or nothing, so the share inked per line varies strongly across
// them; across the others it stays level.
std::string HatchDirections(const TImage &a, const TRect &r, const TInk &ink)
{
    const int w = r.Right - r.Left, h = r.Bottom - r.Top;
    std::string found;
    const char *names = "-|\\/";
    double spreads[4] = {};
    for (int d = 0; d < 4; ++d) {
        auto line = [&](int x, int y) {
            switch (d) {
            case 0:
                return y;
            case 1:
                return x;
            case 2:
                return x - y + h;
            default:
                return x + y;
            }
        };
        std::vector<double> inked(size_t(w + h + 1)), all(size_t(w + h + 1));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const size_t k = size_t(line(x, y));
                all[k] += 1;
                inked[k] += Inked(ink, a.At(r.Left + x, r.Top + y));
            }
        double sum = 0, sum2 = 0;
        int n = 0;
        for (size_t k = 0; k < all.size(); ++k)
            if (all[k] >= 8) {
                const double share = inked[k] / all[k];
                sum += share;
                sum2 += share * share;
                ++n;
            }
        const double mean = sum / n;
        spreads[d] = std::sqrt(std::max(0.0, sum2 / n - mean * mean));
    }
    // Lines cross the other directions' lines at a steady rate: those stay well below.
    const double strongest = *std::max_element(spreads, spreads + 4);
    for (int d = 0; d < 4; ++d)
        if (spreads[d] > std::max(0.1, 0.7 * strongest))
            found += names[d];
    return found;
}

// The share of each quarter of a region that is inked.
std::vector<double> QuarterShares(const TImage &a, const TRect &r, const TInk &ink)
{
    std::vector<double> shares;
    const int mx = (r.Left + r.Right) / 2, my = (r.Top + r.Bottom) / 2;
    for (const TRect &q : {Rect(r.Left, r.Top, mx, my), Rect(mx, r.Top, r.Right, my),
                           Rect(r.Left, my, mx, r.Bottom), Rect(mx, my, r.Right, r.Bottom)})
        shares.push_back(double(InkedCount(a, q, ink)) / ((q.Right - q.Left) * (q.Bottom - q.Top)));
    return shares;
}

// A dashed line's dashes along a band of rows: "L" for a dash longer than 6 pixels, "s" for a
// shorter one, from the first gap on; and the share of the band's length inked.
std::string Dashes(const TImage &a, const TRect &r, double &share)
{
    std::vector<bool> on;
    for (int x = r.Left; x < r.Right; ++x) {
        bool inked = false;
        for (int y = r.Top; y < r.Bottom && !inked; ++y)
            inked = Dark(a.At(x, y)) >= 0.5;
        on.push_back(inked);
    }
    share = double(std::count(on.begin(), on.end(), true)) / double(on.size());
    std::string runs;
    size_t i = 0;
    while (i < on.size() && on[i]) // a dash cut by the band's start is no dash
        ++i;
    while (i < on.size()) {
        while (i < on.size() && !on[i])
            ++i;
        size_t n = 0;
        while (i < on.size() && on[i])
            ++i, ++n;
        if (n > 0 && i < on.size())
            runs += n > 6 ? 'L' : 's';
    }
    return runs;
}

// The rows of a region inked across most of the text's width: decoration lines.
std::vector<int> DecorationRows(const TImage &a, const TRect &r)
{
    int left = r.Right, right = r.Left;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (Dark(a.At(x, y)) >= 0.5)
                left = std::min(left, x), right = std::max(right, x);
    std::vector<int> rows;
    for (int y = r.Top; y < r.Bottom; ++y) {
        int n = 0;
        for (int x = left; x <= right; ++x)
            n += Dark(a.At(x, y)) >= 0.5;
        if (right > left && n > (right - left) * 9 / 10)
            rows.push_back(y);
    }
    return rows;
}

// The mean colour of a region, red, green and blue.
std::array<double, 3> MeanColour(const TImage &a, const TRect &r)
{
    std::array<double, 3> m{};
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
            const uint32_t p = a.At(x, y);
            m[0] += R(p), m[1] += G(p), m[2] += B(p);
        }
    for (double &c : m)
        c /= double((r.Right - r.Left) * (r.Bottom - r.Top));
    return m;
}

double MeanDifference(const TImage &a, const TImage &b, const TRect &r)
{
    double d = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x) {
            const uint32_t p = a.At(x, y), q = b.At(x, y);
            d += std::abs(R(p) - R(q)) + std::abs(G(p) - G(q)) + std::abs(B(p) - B(q));
        }
    return d / (3.0 * (r.Right - r.Left) * (r.Bottom - r.Top));
}

//----- the pages

// What one region holds and how it is compared.
enum TCheck { ckFigure, ckHatch, ckNothing, ckDashes, ckText, ckDecorated, ckShade, ckPicture };

struct TRegion {
    std::string Name;
    TRect Area;
    TCheck Check;
};

constexpr int Cell = 100;

TRect CellRect(int column, int row)
{
    return Rect(8 + Cell * column, 8 + Cell * row, 8 + Cell * (column + 1), 8 + Cell * (row + 1));
}

// A .bmp file of a picture with soft colours (a JPEG keeps them well).
AnsiString PictureBmp()
{
    TBitmap bitmap(72, 54);
    for (int y = 0; y < 54; ++y)
        for (int x = 0; x < 72; ++x)
            bitmap.ScanLine(y)[x] = 0xFF000000u | uint32_t(60 + x * 2) << 16 |
                                    uint32_t(200 - y * 2) << 8 | uint32_t(90 + (x + y));
    TMemoryStream s;
    bitmap.SaveToStream(s);
    return AnsiString(s.Bytes().begin(), s.Bytes().end());
}

// Page 1: shapes, hatching, lines, shades, decorated text and pictures, one to a cell.
std::vector<TRegion> DrawShapes(TQelQelFile &doc)
{
    std::vector<TRegion> regions;
    TPen pen;
    TPen clear;
    clear.SetStyle(psClear);
    TBrush fill;
    fill.SetColor(TColor(0xF0C080));
    auto hatch = [](TBrushStyle style) {
        TBrush b;
        b.SetColor(clRed);
        b.SetStyle(style);
        return b;
    };
    auto shape = [&](int column, int row, const std::string &name, TCheck check,
                     const std::function<void(const TRect &)> &draw) {
        const TRect c = CellRect(column, row);
        draw(Rect(c.Left + 10, c.Top + 10, c.Right - 10, c.Bottom - 10));
        regions.push_back({name, c, check});
    };
    doc.SelectPen(pen);
    doc.SelectBrush(fill);
    shape(0, 0, "rectangle", ckFigure, [&](TRect r) { doc.WriteRectangle(r.Left, r.Top, r.Right, r.Bottom); });
    const std::pair<TBrushStyle, const char *> styles[] = {
        {bsHorizontal, "horizontal"}, {bsVertical, "vertical"},   {bsFDiagonal, "forward"},
        {bsBDiagonal, "backward"},    {bsCross, "cross"},         {bsDiagCross, "diagonal cross"}};
    for (int i = 0; i < 6; ++i) {
        doc.SelectBrush(hatch(styles[i].first));
        doc.SelectPen(pen);
        shape(1 + i, 0, std::string(styles[i].second) + " hatch", ckHatch,
              [&](TRect r) { doc.WriteRectangle(r.Left, r.Top, r.Right, r.Bottom); });
        doc.SelectPen(clear);
        shape(1 + i, 1, std::string(styles[i].second) + " hatch, clear pen, corners reversed",
              ckHatch, [&](TRect r) { doc.WriteRectangle(r.Right, r.Bottom, r.Left, r.Top); });
    }
    doc.SelectPen(pen);
    doc.SelectBrush(fill);
    shape(0, 1, "ellipse", ckFigure, [&](TRect r) { doc.WriteEllipse(r.Left, r.Top, r.Right, r.Bottom - 20); });
    shape(0, 2, "round rectangle", ckFigure,
          [&](TRect r) { doc.WriteRoundRect(r.Left, r.Top, r.Right, r.Bottom - 10, 30, 20); });
    shape(1, 2, "round rectangle, corners reversed", ckFigure,
          [&](TRect r) { doc.WriteRoundRect(r.Right, r.Bottom - 10, r.Left, r.Top, 30, 20); });
    auto arc = [&](int kind, const TRect &r) {
        doc.WriteArc(kind, r.Left, r.Top, r.Right, r.Bottom, r.Right, (r.Top + r.Bottom) / 2,
                     (r.Left + r.Right) / 2, r.Top);
    };
    shape(2, 2, "pie", ckFigure, [&](TRect r) { arc(2, r); });
    shape(3, 2, "chord", ckFigure, [&](TRect r) { arc(1, r); });
    shape(4, 2, "arc", ckFigure, [&](TRect r) { arc(0, r); });
    // Three quarters, from the top round the left to the right: large enough for hatching.
    auto longArc = [&](int kind, const TRect &r) {
        doc.WriteArc(kind, r.Left, r.Top, r.Right, r.Bottom, (r.Left + r.Right) / 2, r.Top,
                     r.Right, (r.Top + r.Bottom) / 2);
    };
    doc.SelectBrush(hatch(bsBDiagonal));
    shape(5, 2, "hatched pie", ckHatch, [&](TRect r) { longArc(2, r); });
    doc.SelectBrush(hatch(bsVertical));
    shape(6, 2, "hatched chord", ckHatch, [&](TRect r) { longArc(1, r); });
    doc.SelectBrush(hatch(bsHorizontal));
    shape(7, 2, "hatched polygon", ckHatch, [&](TRect r) {
        const TPoint points[] = {{r.Left, r.Bottom}, {r.Left, r.Top}, {r.Right, r.Bottom}};
        doc.WritePolygon(0, points);
    });
    doc.SelectPen(clear);
    shape(7, 0, "arc with a clear pen", ckNothing, [&](TRect r) { arc(0, r); });
    shape(7, 1, "hatched ellipse with a clear pen", ckHatch,
          [&](TRect r) { doc.WriteEllipse(r.Left, r.Top, r.Right, r.Bottom); });

    // Row 3: the four dashed styles across the page.
    const std::pair<TPenStyle, const char *> dashes[] = {
        {psDash, "dash"}, {psDot, "dot"}, {psDashDot, "dash dot"}, {psDashDotDot, "dash dot dot"}};
    for (int i = 0; i < 4; ++i) {
        TPen dashed;
        dashed.SetStyle(dashes[i].first);
        doc.SelectPen(dashed);
        const int y = 8 + 3 * Cell + 12 + 24 * i;
        doc.WriteMoveTo(20, y);
        doc.WriteLineTo(796, y);
        regions.push_back({std::string(dashes[i].second) + " line", Rect(8, y - 6, 808, y + 6), ckDashes});
    }

    // Row 4: the six shades in a dark blue on a light green, as the font and brush give them.
    TFont navy = MakeFont("Arial", 12);
    navy.SetColor(TColor(0x800000));
    doc.SelectFont(navy);
    TBrush green;
    green.SetColor(TColor(0x80FFC0));
    doc.SelectBrush(green);
    for (int shade = 1; shade <= 6; ++shade)
        shape(shade - 1, 4, "shade " + std::to_string(shade), ckShade,
              [&](TRect r) { doc.WriteShadeRect(r, shade); });

    // Row 5: decorated text (large enough for the lines to lie apart from the baseline), a
    // picture.
    TFont text = MakeFont("Arial", 28);
    TLogFont lf = text.GetLogFont();
    lf.lfUnderline = 1;
    doc.SelectFont(text, lf);
    doc.WriteTextAlign(TA_LEFT | TA_TOP);
    doc.WriteTextOut(20, 8 + 5 * Cell + 40, "Underlined");
    regions.push_back({"underlined text", Rect(8, 8 + 5 * Cell, 258, 8 + 6 * Cell), ckDecorated});
    lf.lfUnderline = 0;
    lf.lfStrikeOut = 1;
    doc.SelectFont(text, lf);
    doc.WriteTextOut(270, 8 + 5 * Cell + 40, "Struck out");
    regions.push_back({"struck-out text", Rect(258, 8 + 5 * Cell, 508, 8 + 6 * Cell), ckDecorated});
    shape(5, 5, "picture", ckPicture,
          [&](TRect r) { doc.WriteStretchBitmap(Rect(r.Left, r.Top, r.Left + 72, r.Top + 54), PictureBmp()); });
    return regions;
}

// Page 2: "Turn" at 45, 90, 180 and 270 degrees, aligned left, centre and right on the top and
// the bottom, each about the middle of a cell of 130 pixels.
std::vector<TRegion> DrawTurnedText(TQelQelFile &doc)
{
    std::vector<TRegion> regions;
    TFont font = MakeFont("Arial", 12);
    int k = 0;
    for (int angle : {45, 90, 180, 270}) {
        TLogFont lf = font.GetLogFont();
        lf.lfEscapement = angle * 10;
        doc.SelectFont(font, lf);
        for (uint32_t vertical : {uint32_t(TA_TOP), uint32_t(TA_BOTTOM)})
            for (uint32_t horizontal : {uint32_t(TA_LEFT), uint32_t(TA_CENTER), uint32_t(TA_RIGHT)}) {
                const TRect c = Rect(8 + 130 * (k % 6), 8 + 130 * (k / 6), 138 + 130 * (k % 6),
                                     138 + 130 * (k / 6));
                doc.WriteTextAlign(horizontal | vertical);
                doc.WriteTextOut((c.Left + c.Right) / 2, (c.Top + c.Bottom) / 2, "Turn");
                regions.push_back({"text at " + std::to_string(angle) + " degrees, alignment " +
                                       std::to_string(horizontal | vertical),
                                   c, ckText});
                ++k;
            }
    }
    doc.WriteTextAlign(TA_LEFT | TA_TOP);
    return regions;
}

class TPdfRendering : public ::testing::Test
{
protected:
    // The page as poppler renders the writer's document and as the raster playback draws it.
    void Render(const std::function<std::vector<TRegion>(TQelQelFile &)> &draw, const char *name,
                const std::function<void(TZqQelExportPDF &)> &settings = {})
    {
        auto report = MakeReport(1, [&](TQelQelFile &doc, int) { Regions = draw(doc); });
        TZqQelExportPDF w;
        w.ShowSetupDialog = false;
        w.ShowProgress = false;
        if (settings)
            settings(w);
        const AnsiString file = Dir / "page.pdf";
        w.ExportToFile(*report, file, 1);
        ASSERT_FALSE(w.Cancelled());
        const std::string demo = std::string(QEL_BINARY_DIR) + "/demo/";
        ForceDirectories(demo);
        const std::string png = demo + "pdf_" + name + "_pdftoppm";
        const std::string command = "pdftoppm -r 96 -png -singlefile '" + file + "' '" + png +
                                    "' 2>'" + (Dir / "err") + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        cairo_surface_t *surface = cairo_image_surface_create_from_png((png + ".png").c_str());
        ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
        Pdf = FromSurface(surface);
        cairo_surface_destroy(surface);

        TQelQelFile doc;
        report->SetPosition(0);
        doc.LoadFromStream(*report);
        TRasterDeviceContext dc(816, 1056);
        dc.SetFakeFonts(false);
        doc.PlayPage(dc, 1);
        dc.SaveToPng(demo + "pdf_" + name + "_raster.png");
        Raster = FromSurface(dc.Surface());
        ASSERT_EQ(Pdf.W, Raster.W);
        ASSERT_EQ(Pdf.H, Raster.H);
    }

    // Every region compared as its check says.
    void Compare()
    {
        for (const TRegion &region : Regions) {
            SCOPED_TRACE(region.Name);
            const TRect &r = region.Area;
            switch (region.Check) {
            case ckFigure:
                for (const TInk &ink : {TInk(Dark), TInk(Red), TInk(Fill)})
                    EXPECT_LE(Unmatched(Pdf, Raster, r, ink), 6);
                EXPECT_GT(InkedCount(Raster, r, Dark), 40);
                break;
            case ckHatch: {
                EXPECT_LE(Unmatched(Pdf, Raster, r, Dark), 6) << "outline";
                EXPECT_EQ(HatchDirections(Pdf, r, Red), HatchDirections(Raster, r, Red));
                EXPECT_NE(HatchDirections(Raster, r, Red), "");
                // Lines 8 points apart and a point wide (a little more ink on the diagonals)
                // against lines 8 pixels apart and a pixel wide: each quarter hatched alike.
                const std::vector<double> pdf = QuarterShares(Pdf, r, Red);
                const std::vector<double> raster = QuarterShares(Raster, r, Red);
                for (size_t q = 0; q < 4; ++q) {
                    if (raster[q] < 0.005)
                        EXPECT_LT(pdf[q], 0.005) << "quarter " << q;
                    else
                        EXPECT_TRUE(pdf[q] > 0.5 * raster[q] && pdf[q] < 2.5 * raster[q])
                            << "quarter " << q << ": " << pdf[q] << " against " << raster[q];
                }
                break;
            }
            case ckNothing:
                EXPECT_EQ(InkedCount(Raster, r, Dark), 0);
                EXPECT_EQ(InkedCount(Pdf, r, Dark), 0);
                break;
            case ckDashes: {
                double pdfShare = 0, rasterShare = 0;
                const std::string pdf = Dashes(Pdf, r, pdfShare);
                const std::string raster = Dashes(Raster, r, rasterShare);
                const size_t n = std::min<size_t>(8, raster.size());
                EXPECT_EQ(pdf.substr(0, n), raster.substr(0, n));
                EXPECT_NEAR(pdfShare, rasterShare, 0.2);
                break;
            }
            case ckText: {
                const TCentre p = CentreOf(Pdf, r, Dark), q = CentreOf(Raster, r, Dark);
                EXPECT_GT(q.Weight, 40);
                EXPECT_NEAR(p.X, q.X, 1.0);
                EXPECT_NEAR(p.Y, q.Y, 1.0);
                // Turned glyphs are smoothed differently: about the same ink.
                EXPECT_TRUE(p.Weight > 0.5 * q.Weight && p.Weight < 2 * q.Weight) << p.Weight;
                break;
            }
            case ckDecorated: {
                // The line's middle row, seen from the middle of the text's ink, within 1.5
                // pixels (the lines are whole points thick). The writer sets the baseline 3
                // pixels above the bottom of the run's box, where the device has the font's
                // descent: at this size its text sits lower, so rows are compared from the
                // text's own middle.
                const std::vector<int> pdf = DecorationRows(Pdf, r);
                const std::vector<int> raster = DecorationRows(Raster, r);
                ASSERT_FALSE(raster.empty());
                ASSERT_FALSE(pdf.empty());
                const TCentre p = CentreOf(Pdf, r, Dark), q = CentreOf(Raster, r, Dark);
                EXPECT_NEAR((pdf.front() + pdf.back()) / 2.0 - p.Y,
                            (raster.front() + raster.back()) / 2.0 - q.Y, 1.5);
                EXPECT_NEAR(p.X, q.X, 1.5);
                break;
            }
            case ckShade: {
                // Poppler smooths the pattern's pixels into each other: the mean colours match.
                const std::array<double, 3> pdf = MeanColour(Pdf, r), raster = MeanColour(Raster, r);
                for (size_t c = 0; c < 3; ++c)
                    EXPECT_NEAR(pdf[c], raster[c], 6.0) << "channel " << c;
                break;
            }
            case ckPicture:
                EXPECT_LT(MeanDifference(Pdf, Raster, r), 6.0);
                break;
            }
        }
    }

    TScratchFolder Dir;
    std::vector<TRegion> Regions;
    TImage Pdf, Raster;
};

TEST_F(TPdfRendering, ShapesLinesShadesAndPicturesAsThePageShowsThem)
{
    Render(DrawShapes, "shapes");
    Compare();
}

// JPEG pictures read back by poppler as the pixels they were made of.
TEST_F(TPdfRendering, JpegPicturesAsThePageShowsThem)
{
    Render(DrawShapes, "shapes_jpeg", [](TZqQelExportPDF &w) { w.SetExportImageFormat(ifJPG); });
    Compare();
}

TEST_F(TPdfRendering, TurnedTextWhereTheDevicePlacesIt)
{
    Render(DrawTurnedText, "turned");
    Compare();
}

} // namespace
} // namespace qel
