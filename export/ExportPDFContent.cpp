// The page content of the PDF writer: the page background, text blocks, lines, shapes with
// their pens, fills and hatching, and pictures placed as images.
//
// Every graphics-state operator of an element (dash, line width, colours) is written before
// the element's path is begun: a reader takes no such operator between a path and the
// operator that paints it.
#include "export/ExportBitmaps.h"
#include "export/ExportPDF.h"
#include "export/ExportUtils.h"
#include "export/PdfFormat.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/JPEGImage.h"
#include "platform/graphics/Metafile.h"
#include "platform/rtl/MathUtil.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qel
{

namespace
{

constexpr double Kappa = 0.5522847498307936; // 4/3 (sqrt 2 - 1): a quarter ellipse as a curve
constexpr double BaselineLift = 3;           // pixels between a run's box bottom and baseline

// Turns degrees into the radians that std::sin and std::cos take; the rotated text and ArcPath use
// it.
double Radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// Takes the brush styles from bsHorizontal to bsDiagCross, which the enum keeps together, as
// hatches. Paint clips and strokes lines for these, and paints the path directly for any other
// style.
bool IsHatch(const TBrush &brush)
{
    return brush.Style() >= bsHorizontal && brush.Style() <= bsDiagCross;
}

// The next piece of an element on a line of its own; an empty piece takes no line.
void AppendPiece(AnsiString &s, const AnsiString &piece)
{
    // Only a non-empty piece after non-empty text gets a '\r' first. For example, "" + "1 w" gives
    // "1 w", "1 w" + "" stays "1 w", and "1 w" + "0 rg" gives "1 w\r0 rg".
    if (!s.empty() && !piece.empty())
        s += '\r';
    s += piece;
}

} // namespace

// Num writes both numbers, and op follows verbatim after one space. With op "" the text ends in a
// space, so a caller can append a width and a height to make an "x y w h re" path.
void TZqQelExportPDF::Point(AnsiString &s, double x, double y, const char *op) const
{
    Num(s, x);
    s += ' ';
    Num(s, y);
    s += ' ';
    s += op;
}

// Queued text is flushed before the include test, so text drawn before an excluded element still
// reaches the page in its order. Cancelled is asked again after the flush, so a flush that ends
// the export adds nothing more.
bool TZqQelExportPDF::Skip(bool include)
{
    if (Cancelled())
        return true;
    if (PendingText)
        FlushText();
    return Cancelled() || !include;
}

// Is false for every plain document, so plain content always carries full pen settings, even for a
// clear pen.
bool TZqQelExportPDF::StrokesNothing() const
{
    return FCompact && CurrentPen().Style() == psClear;
}

// Builds the dash pattern, then the width in points, then the stroke colour. For example, a
// 2-pixel pen at 0.75 points per pixel gives a 1.5 line width. Compact content with a clear pen
// gets an empty string.
AnsiString TZqQelExportPDF::PenSettings() const
{
    if (StrokesNothing())
        return {};
    const TPen &pen = CurrentPen();
    AnsiString s = DashPattern(pen.Style());
    Num(s, Pt(pen.Width()));
    s += " w\r";
    Color(s, pen.Color());
    s += " RG";
    return s;
}

// The fill colour goes with rg and the stroke colour goes with RG, so the two do not clash. A
// clear brush adds nothing, and Paint then lets PaintOperator choose an operator that does not
// fill.
AnsiString TZqQelExportPDF::FillSettings() const
{
    if (CurrentBrush().Style() == bsClear)
        return {};
    AnsiString s = StrokesNothing() ? "" : "0 w\r";
    Color(s, CurrentBrush().Color());
    s += " rg";
    return s;
}

AnsiString TZqQelExportPDF::ShapeSettings() const
{
    // The pen comes first and the fill second; either may be empty, and AppendPiece puts at most
    // one '\r' between them.
    AnsiString s = PenSettings();
    AppendPiece(s, FillSettings());
    return s;
}

void TZqQelExportPDF::Element(const AnsiString &s)
{
    // The q and Q pair saves and restores the graphics state. Without it, one element's dash,
    // width and colours would stay in force for the next element on the page.
    FPageContent += "q\r";
    FPageContent += s;
    FPageContent += "\rQ\r\n";
}

// state: the element's graphics-state operators; path: its path. Solid and clear brushes paint
// the path; a hatched brush clips to it, strokes its lines over the box (whose corners may come
// in any order, as the device takes them) and, with a visible pen, draws the outline on top,
// closed as the painting operators close it.
void TZqQelExportPDF::Paint(AnsiString &s, const AnsiString &path, double left, double top,
                            double right, double bottom) const
{
    const TBrush &brush = CurrentBrush();
    // A copy of the state operators is taken before the path is added. It is written again after
    // the hatch lines, which change the dash, the width and the stroke colour, so that the outline
    // gets the pen's own settings back.
    const AnsiString state = s;
    AppendPiece(s, path);
    s += "\r";
    if (!IsHatch(brush)) {
        // PaintOperator picks the fill, stroke or both operator from the pen and the brush. The
        // whole element then ends here.
        s += PaintOperator(&CurrentPen(), &brush);
        return;
    }
    // The W operator makes the path the clip. The clip takes effect at the next painting operator,
    // which PaintOperator picks for the pen with no brush, so the hatch lines are cut to the
    // shape.
    s += "W\r";
    s += PaintOperator(&CurrentPen(), nullptr);
    // The hatch lines are solid and one point wide, in the brush colour as the stroke colour.
    s += " []0 d\r1 w ";
    Color(s, brush.Color());
    s += " RG ";
    auto line = [&](double xa, double ya, double xb, double yb) {
        s += "\r";
        Point(s, xa, ya, "m ");
        Point(s, xb, yb, "l");
    };
    // Page y grows upwards: the top is the larger y.
    double L = std::min(left, right), R = std::max(left, right);
    double T = std::max(top, bottom), B = std::min(top, bottom);
    // The page size is known only while a page is open. A zero size leaves the box as it is.
    if (FPageWidth > 0 && FPageHeight > 0) {
        // Only what the page shows is hatched: edges beyond the page (and a margin wider than a
        // line) move towards it by whole steps, so the lines left are those of the whole box.
        constexpr double Step = 8, Margin = 8;
        auto towards = [](double edge, double limit) {
            // Moves an edge by whole 8-point steps, so it keeps its place in the 8-point grid. For
            // example, L = -30 with limit -8 gives floor(22/8) = 2, so L becomes -14. For R = 700
            // on a 595-wide page the limit is 603, and -towards(-700, -603) = -(-700 + 96) = 604.
            return edge + Step * std::floor((limit - edge) / Step);
        };
        if (L < -Margin)
            L = towards(L, -Margin);
        if (B < -Margin)
            B = towards(B, -Margin);
        if (R > FPageWidth + Margin)
            R = -towards(-R, -(FPageWidth + Margin));
        if (T > FPageHeight + Margin)
            T = -towards(-T, -(FPageHeight + Margin));
    }
    const bool shown = L <= R && B <= T; // else the box lies beside the page
    auto horizontal = [&] {
        // Lines start at the top and step down 8 points while above B, so no line is drawn on the
        // bottom edge. The vertical lines likewise start at L and stop before R.
        for (double y = T; y > B; y -= 8)
            line(L, y, R, y);
    };
    auto vertical = [&] {
        for (double x = L; x < R; x += 8)
            line(x, T, x, B);
    };
    auto forward = [&] {
        // Each line runs from (R - 8k, T) to (R, T - 8k), at 45 degrees down to the right. The
        // loop goes on until both ends pass the box by its own width and height, so the longest
        // lines cross the whole box and the clip cuts them.
        for (double p = R, q = T; p > L - std::abs(R - L) || q > B - std::abs(T - B);
             p -= 8, q -= 8)
            line(p, T, R, q);
    };
    auto backward = [&] {
        // Mirrors forward: each line runs from (L + 8k, T) to (L, T - 8k), at 45 degrees down to
        // the left. It uses the same stop rule.
        for (double p = L, q = T; p < R + std::abs(R - L) || q > B - std::abs(T - B);
             p += 8, q -= 8)
            line(p, T, L, q);
    };
    // A box that lies wholly beside the page takes the bsClear branch, so it gets no hatch lines.
    switch (shown ? brush.Style() : bsClear) {
    case bsClear:
        break;
    case bsHorizontal:
        horizontal();
        break;
    case bsVertical:
        vertical();
        break;
    case bsFDiagonal:
        forward();
        break;
    case bsBDiagonal:
        backward();
        break;
    case bsCross:
        vertical();
        horizontal();
        break;
    // The default branch takes bsDiagCross, and any other style in the hatch range, as both
    // diagonals.
    default:
        forward();
        backward();
        break;
    }
    // One S strokes all the hatch lines together.
    s += "\rS";
    if (CurrentPen().Style() == psClear)
        return;
    s += "\r";
    // The outline re-sets the pen's state and repeats the path. The s operator then closes the
    // path and strokes it, under the same clip.
    s += state;
    s += "\r";
    s += path;
    s += " s";
}

//----- page background

void TZqQelExportPDF::WritePageBackground()
{
    // The background colour fills the whole page in its own q and Q, ahead of every element of the
    // page.
    AnsiString s = "q\r0 w\r";
    Color(s, BackgroundColor);
    s += " rg\r";
    Num(s, 0);
    s += ' ';
    Num(s, 0);
    s += ' ';
    Num(s, FPageWidth);
    s += ' ';
    Num(s, FPageHeight);
    s += " re\rf\rQ\r\n";
    FPageContent += s;

    TPicture &picture = BackgroundImage();
    if (picture.Empty() || picture.Width() <= 0 || picture.Height() <= 0)
        return; // a picture without pixels makes no pattern (a step of 0 is no pattern)
    const double pw = Pt(picture.Width()), ph = Pt(picture.Height());
    const TZqBackgroundDisplayType type = BackgroundImageDisplayType;
    // The two switches place the picture in points, measured from the page's top-left edge. For
    // example, dtCenter with a 100-point-high picture on an 842-point page gives top = 371. The
    // top styles, the left styles and dtTile keep 0.
    double top = 0, left = 0; // distance from the page's top, left edge, in points
    switch (type) {
    case dtCenterLeft:
    case dtCenter:
    case dtCenterRight:
        top = (FPageHeight - ph) / 2;
        break;
    case dtBottomLeft:
    case dtBottomCenter:
    case dtBottomRight:
        top = FPageHeight - ph;
        break;
    default:
        break;
    }
    switch (type) {
    case dtTopCenter:
    case dtCenter:
    case dtBottomCenter:
        left = (FPageWidth - pw) / 2;
        break;
    case dtTopRight:
    case dtCenterRight:
    case dtBottomRight:
        left = FPageWidth - pw;
        break;
    default:
        break;
    }
    // dtTile fills the whole page with the pattern, while every other style fills only the one
    // picture-sized box.
    const double width = type == dtTile ? FPageWidth : pw;
    const double height = type == dtTile ? FPageHeight : ph;
    // FlipY takes pixels, so top is turned back into pixels first. For example, 371 points / 0.75
    // = 494.67 pixels, which flips to 842 - 371 = 471.
    const double topY = FlipY(top / FPointsPerPixel);
    // The picture is made an image object on the first exported page, or whenever none exists yet.
    // Other pages reuse that index, and the pattern's resources point at it.
    if (PagesExported() == 1 || FBackgroundImageIndex < 0) {
        TBitmap bitmap(picture.Width(), picture.Height());
        // Drawing the graphic onto a bitmap of its own pixel size turns any kind of picture into
        // pixels for WriteImageObject.
        bitmap.Canvas().Draw(0, 0, *picture.Graphic());
        FBackgroundImageIndex = WriteImageObject(bitmap);
    }
    // These fields are kept for WriteBackgroundPattern, which sizes the tile and places the
    // pattern matrix from them.
    FBackgroundImageWidth = pw;
    FBackgroundImageHeight = ph;
    FBackgroundImageX = left;
    FBackgroundImageY = topY;
    // Selects the pattern colour space and /P1 as the fill colour. It then fills the rectangle
    // whose lower-left corner is the box's top minus its height. For dtTile this is (0, 0) and the
    // page size.
    s = "/Pattern cs \r/P1 scn\r";
    Point(s, left, topY - height, "");
    Num(s, width);
    s += ' ';
    Num(s, height);
    s += " re\rf\r\n";
    FPageContent += s;
}

void TZqQelExportPDF::WriteBackgroundPattern(int patternObject)
{
    const double w = FBackgroundImageWidth, h = FBackgroundImageHeight;
    // The cell's content scales the image's unit square to w x h points and paints /Img0.
    AnsiString content = "q\r\n";
    Num(content, w);
    content += " 0 0 ";
    Num(content, h);
    content += " 0 0  cm\r\n/Img0 Do\r\nQ\r\n";
    // The resources object gets its number now, so the pattern can point to it. It is written
    // after the pattern's stream.
    const int resources = NextObjectNumber();
    // PatternType 1 with PaintType 1 is a coloured tiling pattern. /Matrix moves the cell to the
    // picture's place, and an /XStep and /YStep of the picture's size set the tiles edge to edge,
    // so one tile falls exactly on the picture's box.
    AnsiString body = "/Type /Pattern\r\n/PatternType 1\r\n/PaintType 1\r\n/Resources " +
                      std::to_string(resources) + " 0 R\r\n/TilingType 1\r\n/BBox [0 0 ";
    AppendPdfNumber(body, w);
    body += ' ';
    AppendPdfNumber(body, h);
    body += "]\r\n/Matrix [1 0 0 1 ";
    AppendPdfNumber(body, FBackgroundImageX);
    body += ' ';
    AppendPdfNumber(body, FBackgroundImageY);
    body += "]\r\n/XStep ";
    AppendPdfNumber(body, w);
    body += "\r\n/YStep ";
    AppendPdfNumber(body, h);
    AnsiString stream;
    // FDeflater exists only while a document is written with compression, so the pattern stream
    // follows UseCompression like the page contents do.
    if (FDeflater) {
        // Deflated, the data is followed by the line end before "endstream", which it does
        // not count.
        std::vector<char> packed;
        FDeflater->Compress(content.data(), content.size(), packed);
        body += "\r\n/Filter /FlateDecode\r\n/Length " + std::to_string(packed.size());
        stream = "stream\r\n" + AnsiString(packed.data(), packed.size()) + "\r\n";
    } else {
        // Plain content already ends in "\r\n", and those bytes count in /Length.
        body += "\r\n/Length " + std::to_string(content.size());
        stream = "stream\r\n" + content;
    }
    stream += "endstream\r\nendobj\r\n";
    // Passing false leaves the object open, so the stream and "endobj" follow at once through
    // WriteString. FOutputSize is advanced by the bytes written, because the recorded offsets come
    // from it.
    WriteObject(body, patternObject, false);
    WriteString(stream);
    FOutputSize += int64_t(stream.size());
    // FImageList maps the background's "/Img" index to its object number, which /Img0 in the cell
    // names here.
    WriteObject("/ProcSet [/PDF /ImageC]\r\n/XObject\r\n<< /Img0 " +
                    std::to_string(FImageList[size_t(FBackgroundImageIndex)]) + " 0 R\r\n>>",
                resources, true);
}

//----- text

void TZqQelExportPDF::FlushText()
{
    // A cancelled export writes no text and leaves the queued runs as they are.
    if (Cancelled())
        return;
    // Runs are written in the order they were queued, then cleared, so a later flush does not
    // repeat them.
    for (const TZqTextDetails &run : TextRuns())
        WriteTextItem(run);
    ClearTextRuns();
}

void TZqQelExportPDF::WriteTextItem(const TZqTextDetails &run)
{
    double x = Pt(run.X);
    // The baseline is BaselineLift pixels above the box bottom. For example, Y = 100 and Height =
    // 20 put it at pixel 117, which is FPageHeight - 87.75 in points.
    double y = FlipY(run.Y + run.Height - BaselineLift);
    double w = Pt(run.Width);
    // v is the baseline's rise over its width, and stays 0 unless the run is turned.
    double v = 0;

    // The text without its line breaks.
    AnsiString &text = FScratch;
    text.assign(run.Text);
    // Only a CR LF pair is dropped; a lone CR or a lone LF stays. For example, "a\r\nb" becomes
    // "ab", compacted in place.
    if (text.find('\r') != AnsiString::npos) {
        size_t to = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
                continue;
            }
            text[to++] = text[i];
        }
        text.resize(to);
    }

    // The font table numbers any new font objects through NextObjectNumber. It is told whether the
    // text holds double-byte characters.
    const int index = FFontTable.FontIndex(run.Font, HasDoubleByteText(text), MeasureDevice(),
                                           [this] { return NextObjectNumber(); });
    // Spread the run over the width measured on the screen.
    double spacing = 0;
    // Tc spreads the difference over the characters it applies to. For example, a 100-pixel box is
    // 75 points; with a natural width of 70 points and 10 counted characters, the spacing is 0.5.
    // Empty text, no difference or no counted characters leave it at 0.
    if (!text.empty()) {
        int spaced = 0;
        const double natural = FFontTable.NaturalWidth(index, text, run.Font.Size, spaced);
        const double rest = Pt(run.Width) - natural;
        if (rest != 0 && spaced > 0)
            spacing = rest / spaced;
    }

    AnsiString &s = FPageContent;
    // Inside BT and ET the rg colour fills the glyphs. /F with the table index and the font size
    // select the font by size.
    s += "BT\r";
    Color(s, run.Font.Color);
    s += " rg\r/F";
    AppendPdfInt(s, index);
    s += ' ';
    AppendPdfInt(s, run.Font.Size);
    s += " Tf\r";
    // Character spacing is text state and outlives the text block: a run that needs none
    // after one that had some sets it back.
    if (spacing != 0 || FLastCharSpacing != 0) {
        Num(s, spacing);
        s += " Tc\r";
        FLastCharSpacing = spacing;
    }
    double upX = 0, upY = 1; // the text's upward direction on the page, for its decorations
    if (run.Font.Angle != 0) {
        const double a = Radians(run.Font.Angle);
        const double C = std::cos(a), S = std::sin(a);
        // The device turns a run about its reference point: the point of its alignment on the
        // top, the bottom or (the model's baseline alignment) the middle of its box.
        const double d = (run.Flags & tfRight)    ? run.Width
                         : (run.Flags & tfCenter) ? run.Width / 2
                                                  : 0;
        const double e = (run.Flags & tfBottom)     ? run.Height
                         : (run.Flags & tfBaseline) ? run.Height / 2
                                                    : 0;
        // The start of the baseline seen from that point before the turn, then turned
        // counter-clockwise on the page (pixel rows grow downwards).
        const double bx = -d, by = run.Height - BaselineLift - e;
        // For example, with no alignment flags and 90 degrees (C = 0, S = 1), the baseline start
        // (0, Height - 3) turns to x = Pt(X + Height - 3) and y = FlipY(Y).
        x = Pt(run.X + d + bx * C + by * S);
        y = FlipY(run.Y + e - bx * S + by * C);
        // The decorations end at (x + w, y + v), the far end of the turned baseline. upX and upY
        // are the turned upward direction, used to move them off the baseline.
        w = Pt(run.Width * C);
        v = Pt(run.Width * S);
        upX = -S;
        upY = C;
        // The Tm matrix [C S -S C x y] turns the text space and puts its origin at the baseline
        // start.
        Num(s, C);
        s += ' ';
        Num(s, S);
        s += ' ';
        Num(s, -S);
        s += ' ';
        Num(s, C);
        s += ' ';
        Point(s, x, y, "Tm (");
    } else {
        // The text space starts fresh at BT, so Td moves it straight to (x, y).
        Point(s, x, y, "Td (");
    }
    // AppendPdfText writes the text inside the string's brackets.
    AppendPdfText(s, text);
    s += ") Tj\rET";
    const TZqPDFFontInfo &font = FFontTable.Info(index);
    // Draws a line of the font's given size, parallel to the baseline and moved by position along
    // the upward direction. It is stroked in the font colour after ET.
    auto decoration = [&](int size, int position) {
        s += "\r";
        Color(s, run.Font.Color);
        s += " RG\r";
        Num(s, size);
        s += " w\r";
        Point(s, x + upX * position, y + upY * position, "m\r");
        Point(s, x + w + upX * position, y + upY * position + v, "l\rS");
    };
    if (run.Font.Style.Contains(fsUnderline))
        decoration(font.UnderlineSize, font.UnderlinePosition);
    if (run.Font.Style.Contains(fsStrikeOut))
        decoration(font.StrikeoutSize, font.StrikeoutPosition);
    s += "\r\n";
}

//----- lines

void TZqQelExportPDF::LineTo(int x, int y)
{
    if (Skip(IncludeLines))
        return;
    // A '\r' follows only settings that are present, so compact content with a clear pen starts
    // straight with the move.
    AnsiString s = PenSettings();
    if (!s.empty())
        s += '\r';
    // The line runs from the current position, which this call moves to (x, y) at its end, so a
    // chain of LineTo calls joins up.
    Point(s, Pt(CurrentX), FlipY(CurrentY), "m\r");
    Point(s, Pt(x), FlipY(y), "l\r");
    // Closing the path strokes the line back over itself: the same line when solid, but a
    // dashed one would get dashes over its gaps.
    const TPenStyle style = CurrentPen().Style();
    const bool dashed = style == psDash || style == psDot || style == psDashDot ||
                        style == psDashDotDot;
    // Dashed styles use S, which does not close the path. Other styles take whatever PaintOperator
    // chooses for the pen.
    s += dashed ? "S" : PaintOperator(&CurrentPen(), nullptr);
    Element(s);
    CurrentX = x;
    CurrentY = y;
}

namespace
{

// Bounds in pixel rows, where Top is the smallest y.
struct TBox {
    int Left, Top, Right, Bottom;
};

TBox BoxOf(std::span<const TPoint> points)
{
    // Starting from points[0] needs at least one point, which both callers check.
    TBox box{points[0].x, points[0].y, points[0].x, points[0].y};
    for (const TPoint &p : points) {
        box.Left = std::min(box.Left, p.x);
        box.Right = std::max(box.Right, p.x);
        box.Top = std::min(box.Top, p.y);
        box.Bottom = std::max(box.Bottom, p.y);
    }
    return box;
}

} // namespace

void TZqQelExportPDF::Polyline(std::span<const TPoint> points)
{
    if (Skip(IncludeLines) || points.empty())
        return;
    AnsiString s = PenSettings();
    if (!s.empty())
        s += '\r';
    Point(s, Pt(points[0].x), FlipY(points[0].y), "m\r");
    for (const TPoint &p : points)
        Point(s, Pt(p.x), FlipY(p.y), "l\r");
    // A clear pen still writes the path, but n ends it without painting.
    s += CurrentPen().Style() != psClear ? "S" : "n";
    Element(s);
}

void TZqQelExportPDF::Polygon(std::span<const TPoint> points)
{
    if (Skip(IncludeShapes) || points.empty())
        return;
    AnsiString path;
    // The path is not closed here; the operator Paint chooses closes it for a fill.
    Point(path, Pt(points[0].x), FlipY(points[0].y), "m");
    for (const TPoint &p : points) {
        path += "\r";
        Point(path, Pt(p.x), FlipY(p.y), "l");
    }
    AnsiString s = ShapeSettings();
    const TBox box = BoxOf(points);
    // The box's Top flips to the larger page y, which is the order Paint expects.
    Paint(s, path, Pt(box.Left), FlipY(box.Top), Pt(box.Right), FlipY(box.Bottom));
    Element(s);
}

//----- shapes

void TZqQelExportPDF::Rectangle(int x1, int y1, int x2, int y2)
{
    if (Skip(IncludeShapes))
        return;
    // h = y1 - y2 is negative for a box drawn downward, so re runs down from the flipped y1. For
    // example, y1 = 10 and y2 = 30 give h = -20 pixels, which is -15 points.
    double w = double(x2) - x1, h = double(y1) - y2;
    // A one-pixel rectangle outlined by a pen becomes a line of the pen's width. Filled only
    // (a rule), it keeps its pixel of thickness: a path of no area fills nothing in most readers.
    if (CurrentPen().Style() != psClear) {
        if (std::abs(w) == 1) {
            w = 0;
        } else if (std::abs(h) == 1) {
            h = 0;
            w -= 1;
        }
    }
    AnsiString path;
    Point(path, Pt(x1), FlipY(y1), "");
    Num(path, Pt(w));
    path += ' ';
    Num(path, Pt(h));
    path += " re";
    AnsiString s = ShapeSettings();
    Paint(s, path, Pt(x1), FlipY(y1), Pt(x2), FlipY(y2));
    Element(s);
}

namespace
{

// Control points of an ellipse in page points: L, R, B, T its box, Cx, Cy its centre and the
// inner control offsets.
struct TEllipse {
    double L, R, B, T, Cx, Cy, xm, xp, yp, ym;
};

// The control offsets are Kappa times the half-axes. For example, a box from 0 to 100 by 0 to 60
// gives Cx 50 and Cy 30, with xm 22.39, xp 77.61, yp 46.57 and ym 13.43. Cx - L equals R - Cx, so
// one half-width serves both sides.
TEllipse EllipseBezierPoints(double x1, double y1, double x2, double y2)
{
    TEllipse e{};
    e.L = std::min(x1, x2);
    e.R = std::max(x1, x2);
    e.B = std::min(y1, y2);
    e.T = std::max(y1, y2);
    e.Cx = (x1 + x2) / 2;
    e.Cy = (y1 + y2) / 2;
    e.xm = e.Cx - Kappa * (e.Cx - e.L);
    e.xp = e.Cx + Kappa * (e.Cx - e.L);
    e.yp = e.Cy + Kappa * (e.T - e.Cy);
    e.ym = e.Cy - Kappa * (e.T - e.Cy);
    return e;
}

// short: numbers as compact content writes them.
void CurveSegment(AnsiString &s, bool shortNumbers, double x1, double y1, double x2, double y2,
                  double x3, double y3)
{
    auto num = [&](double v) {
        if (shortNumbers)
            AppendPdfShortNumber(s, v);
        else
            AppendPdfNumber(s, v);
    };
    num(x1);
    s += ' ';
    num(y1);
    s += ' ';
    // When the second control point equals the end point, the shorter y form, which takes only the
    // first control point and the end, describes the same curve.
    if (x2 == x3 && y2 == y3) {
        num(x3);
        s += ' ';
        num(y3);
        s += " y";
        return;
    }
    num(x2);
    s += ' ';
    num(y2);
    s += ' ';
    num(x3);
    s += ' ';
    num(y3);
    s += " c";
}

} // namespace

void TZqQelExportPDF::Ellipse(int x1, int y1, int x2, int y2)
{
    if (Skip(IncludeShapes))
        return;
    const TEllipse e = EllipseBezierPoints(Pt(x1), FlipY(y1), Pt(x2), FlipY(y2));
    AnsiString path;
    // The four quarter curves run from the top to the right, the bottom and the left, then back to
    // the top.
    Point(path, e.Cx, e.T, "m");
    path += "\r";
    CurveSegment(path, FCompact, e.xp, e.T, e.R, e.yp, e.R, e.Cy);
    path += "\r";
    CurveSegment(path, FCompact, e.R, e.ym, e.xp, e.B, e.Cx, e.B);
    path += "\r";
    CurveSegment(path, FCompact, e.xm, e.B, e.L, e.ym, e.L, e.Cy);
    path += "\r";
    CurveSegment(path, FCompact, e.L, e.yp, e.xm, e.T, e.Cx, e.T);
    AnsiString s = ShapeSettings();
    Paint(s, path, Pt(x1), FlipY(y1), Pt(x2), FlipY(y2));
    Element(s);
}

void TZqQelExportPDF::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3)
{
    if (Skip(IncludeShapes))
        return;
    // The corners are measured from the top left, whatever order the box comes in.
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    // The corner ellipse is the x3 by y3 box at the top left, and its quarters make the corners.
    // dx and dy shift them to the other corners. For example, a 100-pixel-wide box with x3 = 20
    // gives dx = Pt(80) = 60 points.
    const TEllipse e = EllipseBezierPoints(Pt(x1), FlipY(y1), Pt(x1 + x3), FlipY(y1 + y3));
    const double dx = Pt(double(x2) - x1 - x3), dy = Pt(double(y2) - y1 - y3);
    AnsiString path;
    // The path runs along the top edge, the top-right corner, the right edge, the bottom-right
    // corner, the bottom edge, the bottom-left corner, the left edge and the top-left corner.
    Point(path, e.Cx, e.T, "m\r");
    Point(path, e.Cx + dx, e.T, "l\r");
    CurveSegment(path, FCompact, e.xp + dx, e.T, e.R + dx, e.yp, e.R + dx, e.Cy);
    path += "\r";
    Point(path, e.R + dx, e.Cy - dy, "l\r");
    CurveSegment(path, FCompact, e.R + dx, e.ym - dy, e.xp + dx, e.B - dy, e.Cx + dx, e.B - dy);
    path += "\r";
    Point(path, e.Cx, e.B - dy, "l\r");
    CurveSegment(path, FCompact, e.xm, e.B - dy, e.L, e.ym - dy, e.L, e.Cy - dy);
    path += "\r";
    Point(path, e.L, e.Cy, "l\r");
    CurveSegment(path, FCompact, e.L, e.yp, e.xm, e.T, e.Cx, e.T);
    AnsiString s = ShapeSettings();
    Paint(s, path, Pt(x1), FlipY(y1), Pt(x2), FlipY(y2));
    Element(s);
}

AnsiString TZqQelExportPDF::ArcPath(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
                                    double &cx, double &cy) const
{
    const double X1 = Pt(x1), Y1 = FlipY(y1), X2 = Pt(x2), Y2 = FlipY(y2);
    // The centre goes back to the caller, so Pie can draw its line to it.
    cx = (X1 + X2) / 2;
    cy = (Y1 + Y2) / 2;
    const double rx = std::abs(X1 - X2) / 2, ry = std::abs(Y1 - Y2) / 2;
    const double Cx = cx, Cy = cy;
    // Gives a point's angle about the centre in degrees, 0 to 360, counter-clockwise on the page.
    // A point straight above the centre gives 90, and any other point on the vertical line through
    // it gives 270.
    auto angleOf = [&](double x, double y) {
        if (x > Cx) {
            double a = std::atan((y - Cy) / (x - Cx)) * 180 / std::numbers::pi;
            return a < 0 ? a + 360 : a;
        }
        if (x < Cx)
            return std::atan((y - Cy) / (x - Cx)) * 180 / std::numbers::pi + 180;
        return y > Cy ? 90.0 : 270.0;
    };
    double a = angleOf(Pt(x3), FlipY(y3));
    double e = angleOf(Pt(x4), FlipY(y4));
    // The end is moved past the start, so the arc runs counter-clockwise. For example, a start of
    // 350 and an end of 10 become 350 to 370, a 20-degree arc. Equal angles leave only the move to
    // the start.
    while (e < a)
        e += 360;
    AnsiString s;
    Point(s, Cx + rx * std::cos(Radians(a)), Cy + ry * std::sin(Radians(a)), "m");
    auto segment = [&](double a1, double a2) {
        const double half = Radians(a2 - a1) / 2;
        // h equals 4/3 tan(θ/4), the usual control distance for a circular arc of θ. It is scaled
        // by rx and ry along the tangents at both ends.
        const double h = 4.0 / 3.0 * (1 - std::cos(half)) / std::sin(half);
        const double c1 = std::cos(Radians(a1)), s1 = std::sin(Radians(a1));
        const double c2 = std::cos(Radians(a2)), s2 = std::sin(Radians(a2));
        s += "\r";
        CurveSegment(s, FCompact, Cx + rx * (c1 - h * s1), Cy + ry * (s1 + h * c1),
                     Cx + rx * (c2 + h * s2), Cy + ry * (s2 - h * c2), Cx + rx * c2, Cy + ry * s2);
    };
    // The arc is cut into pieces of at most 90 degrees. For example, 0 to 200 gives 0 to 90, 90 to
    // 180 and 180 to 200.
    while (e - a > 90) {
        segment(a, a + 90);
        a += 90;
    }
    if (a != e)
        segment(a, e);
    return s;
}

void TZqQelExportPDF::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    if (Skip(IncludeShapes))
        return;
    double cx, cy;
    AnsiString s = PenSettings();
    AppendPiece(s, ArcPath(x1, y1, x2, y2, x3, y3, x4, y4, cx, cy));
    // An arc is only stroked, since its path is never filled.
    s += CurrentPen().Style() != psClear ? "\rS" : "\rn";
    Element(s);
}

void TZqQelExportPDF::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    if (Skip(IncludeShapes))
        return;
    double cx, cy;
    // Unlike FillSettings, the brush colour is set whatever the brush style; Paint then chooses
    // the operator. Closing the open arc path draws the chord.
    AnsiString fill = StrokesNothing() ? "" : "0 w\r";
    Color(fill, CurrentBrush().Color());
    fill += " rg";
    AnsiString s = PenSettings();
    AppendPiece(s, fill);
    Paint(s, ArcPath(x1, y1, x2, y2, x3, y3, x4, y4, cx, cy), Pt(x1), FlipY(y1), Pt(x2),
          FlipY(y2));
    Element(s);
}

void TZqQelExportPDF::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    if (Skip(IncludeShapes))
        return;
    double cx, cy;
    // The line to the centre and the closing step back to the arc's start make the two radii of
    // the pie.
    AnsiString path = ArcPath(x1, y1, x2, y2, x3, y3, x4, y4, cx, cy);
    path += "\r";
    Point(path, cx, cy, "l");
    AnsiString s = PenSettings();
    if (!s.empty()) {
        s += "\r";
        Num(s, Pt(CurrentPen().Width()));
        s += " w\r";
        Color(s, CurrentPen().Color());
        s += " RG";
    }
    AppendPiece(s, FillSettings());
    Paint(s, path, Pt(x1), FlipY(y1), Pt(x2), FlipY(y2));
    Element(s);
}

//----- pictures

void TZqQelExportPDF::PlaceBitmap(TBitmap &bitmap, double x, double y, double w, double h)
{
    // A picture has the colours of the pixel format it is made in.
    TBitmap reduced;
    TBitmap *pixels = &bitmap;
    // Formats below 24 bits per pixel are reduced on a shared copy, so the caller's bitmap keeps
    // its pixels.
    if (BitsOfPixelFormat(ImagePixelFormat) < 24) {
        reduced.AssignShared(bitmap);
        reduced.SetPixelFormat(ImagePixelFormat);
        ReduceToPixelFormat(reduced);
        pixels = &reduced;
    }
    const int index = WriteImageObject(*pixels);
    // The cm matrix scales the image's unit square to w x h points and moves it to the box's
    // lower-left corner. For example, x = 10, y = 20 and w = h = 40 pixels give "30 0 0 30 7.5
    // (FPageHeight - 45) cm".
    AnsiString s = "q\r";
    Num(s, Pt(w));
    s += " 0 0 ";
    Num(s, Pt(h));
    s += ' ';
    Point(s, Pt(x), FlipY(y) - Pt(h), "cm\r/Img");
    AppendPdfInt(s, index);
    s += " Do\rQ\r\n";
    FPageContent += s;
}

void TZqQelExportPDF::WriteGraphic(TGraphic &graphic, int x, int y, int w, int h)
{
    if (w == 0 || h == 0)
        return;
    std::unique_ptr<TBitmap> bitmap;
    // With an ImageDPI of 0 or less, pictures keep their own pixels. Otherwise they are redrawn to
    // the box's size at ImageDPI.
    if (ImageDPI <= 0) {
        // Natural size: a picture without pixels makes no image.
        if (graphic.Width() <= 0 || graphic.Height() <= 0)
            return;
        if (auto *own = dynamic_cast<TBitmap *>(&graphic)) {
            PlaceBitmap(*own, x, y, w, h);
            return;
        }
        // A JPEG's own decoded pixels are what drawing it at its size on white gives.
        if (auto *jpeg = dynamic_cast<TJPEGImage *>(&graphic)) {
            PlaceBitmap(jpeg->Bitmap(), x, y, w, h);
            return;
        }
        bitmap = std::make_unique<TBitmap>(graphic.Width(), graphic.Height());
        bitmap->Canvas().Draw(0, 0, graphic);
    } else {
        try {
            const double screen = ScreenPixelsPerInch();
            // For example, a 96-pixel-wide box at 96 screen pixels per inch and an ImageDPI of 300
            // gives 300 bitmap pixels.
            const double bw = std::round(std::abs(w) / screen * ImageDPI);
            const double bh = std::round(std::abs(h) / screen * ImageDPI);
            if (bw * bh > 1e8)
                throw EOutOfResources("A picture of " + std::to_string(int64_t(bw)) + " by " +
                                      std::to_string(int64_t(bh)) +
                                      " pixels is too large for the PDF export");
            bitmap = std::make_unique<TBitmap>(std::max(1, int(bw)), std::max(1, int(bh)));
            // A metafile is drawn over white filled first, so the parts it leaves undrawn come out
            // white.
            if (dynamic_cast<TMetafile *>(&graphic)) {
                TCanvas &canvas = bitmap->Canvas();
                canvas.Brush().SetColor(clWhite);
                canvas.FillRect(Rect(0, 0, bitmap->Width(), bitmap->Height()));
                canvas.StretchDraw(Rect(0, 0, bitmap->Width(), bitmap->Height()), graphic);
            } else {
                StretchGraphicToBitmap(graphic, *bitmap);
            }
        } catch (const std::exception &e) {
            DoError(e.what());
            CancelDoc();
            return;
        }
    }
    PlaceBitmap(*bitmap, x, y, w, h);
}

bool TZqQelExportPDF::WriteShownPart(TZqPictureGrid &grid, int x, int y, int w, int h)
{
    // Returning true means the picture is dealt with: written, not shown at all, or failed and
    // cancelled. Returning false means the caller writes it whole.
    if (w == 0 || h == 0 || grid.Width() <= 0 || grid.Height() <= 0)
        return false;
    if (ImageDPI > 0) {
        // The pixels of the box at ImageDPI, as WriteGraphic makes them (and refuses them).
        const double screen = ScreenPixelsPerInch();
        const double bw = std::round(std::abs(w) / screen * ImageDPI);
        const double bh = std::round(std::abs(h) / screen * ImageDPI);
        // Returning false here hands the oversized picture to WriteGraphic, which meets the same
        // limit and reports it.
        if (bw * bh > 1e8)
            return false;
        grid.StretchTo(std::max(1, int(bw)), std::max(1, int(bh)));
    }
    // JPEG output cuts by JpegCut; every other format takes the default rule.
    const TZqCutRule rule = ExportImageFormat() == ifJPG ? JpegCut : TZqCutRule{};
    const std::optional<TZqGridPart> part =
        ShownGridPart(grid.Width(), grid.Height(), x, y, w, h, PageArea(), rule);
    if (part && part->Whole && !grid.SmallerThanSource())
        return false;
    // No part means the picture shows nowhere on the page, so nothing is written.
    if (!part)
        return true;
    std::unique_ptr<TBitmap> bitmap;
    try {
        bitmap = grid.Pixels(part->Part);
    } catch (const std::exception &e) {
        DoError(e.what());
        CancelDoc();
        return true;
    }
    // The part's own pixel box places it where those pixels fall on the page.
    PlaceBitmap(*bitmap, part->Left, part->Top, part->Width, part->Height);
    return true;
}

void TZqQelExportPDF::DrawGraphic(int x, int y, TGraphic &graphic)
{
    if (Skip(IncludeImages))
        return;
    // Only graphics that OpaqueBitmap yields a bitmap for try the cut; others go whole to
    // WriteGraphic.
    if (const TBitmap *bitmap = OpaqueBitmap(graphic)) {
        TZqPictureGrid grid = TZqPictureGrid::OfBitmap(*bitmap);
        if (WriteShownPart(grid, x, y, graphic.Width(), graphic.Height()))
            return;
    }
    WriteGraphic(graphic, x, y, graphic.Width(), graphic.Height());
}

void TZqQelExportPDF::StretchDraw(const TRect &rect, TGraphic &graphic)
{
    if (Skip(IncludeImages))
        return;
    const int w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
    if (const TBitmap *bitmap = OpaqueBitmap(graphic)) {
        TZqPictureGrid grid = TZqPictureGrid::OfBitmap(*bitmap);
        if (WriteShownPart(grid, rect.Left, rect.Top, w, h))
            return;
    }
    WriteGraphic(graphic, rect.Left, rect.Top, w, h);
}

void TZqQelExportPDF::DrawBitmap(int x, int y, TStream &stream)
{
    if (Skip(IncludeImages))
        return;
    // The grid reads the stream, so its position is kept and restored for BitmapFromStream to read
    // the same data.
    const int64_t at = stream.Position();
    TZqPictureGrid grid = TZqPictureGrid::OfReportBitmap(stream);
    // Drawn at its own size, the grid's width and height are the box.
    if (WriteShownPart(grid, x, y, grid.Width(), grid.Height()))
        return;
    stream.SetPosition(at);
    std::unique_ptr<TBitmap> bitmap = BitmapFromStream(stream);
    WriteGraphic(*bitmap, x, y, bitmap->Width(), bitmap->Height());
}

void TZqQelExportPDF::StretchDrawBitmap(const TRect &rect, TStream &stream)
{
    if (Skip(IncludeImages))
        return;
    const int w = rect.Right - rect.Left, h = rect.Bottom - rect.Top;
    const int64_t at = stream.Position();
    TZqPictureGrid grid = TZqPictureGrid::OfReportBitmap(stream);
    if (WriteShownPart(grid, rect.Left, rect.Top, w, h))
        return;
    stream.SetPosition(at);
    std::unique_ptr<TBitmap> bitmap = BitmapFromStream(stream);
    WriteGraphic(*bitmap, rect.Left, rect.Top, w, h);
}

void TZqQelExportPDF::ShadeRect(const TRect &rect, uint8_t shade)
{
    if (Skip(IncludeShapes))
        return;
    // In the colours the device shades with: the font's for the pattern, the brush's behind it.
    std::unique_ptr<TBitmap> bitmap =
        ShadeBitmap(rect, shade, CurrentFont().Color(), CurrentBrush().Color());
    // Nothing is written when ShadeBitmap gives no bitmap, or an empty one.
    if (!bitmap || bitmap->Empty())
        return;
    WriteGraphic(*bitmap, rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
}

void TZqQelExportPDF::DrawCheckMark(const TRect &rect, uint8_t kind, TColor color, int penWidth)
{
    if (Skip(IncludeImages))
        return;
    std::unique_ptr<TBitmap> bitmap = CheckMarkBitmap(rect, kind, color, penWidth);
    // The mark is placed at its bitmap's own size, at the rect's top-left corner.
    WriteGraphic(*bitmap, rect.Left, rect.Top, bitmap->Width(), bitmap->Height());
}

void TZqQelExportPDF::BarCode3of9(int x, int y, int barLength, int barHeight, int narrowWidth,
                                  int wideWidth, bool thousandths, bool vertical, ByteView text)
{
    if (Skip(IncludeImages))
        return;
    // The barcode helper sets at to where its bitmap goes on the page. A null bitmap writes
    // nothing.
    TPoint at;
    std::unique_ptr<TBitmap> bitmap =
        BarCode3of9Bitmap(CurrentBrush(), x, y, barLength, barHeight, narrowWidth, wideWidth,
                          thousandths, vertical, text, PageArea(), at);
    if (bitmap)
        WriteGraphic(*bitmap, at.x, at.y, bitmap->Width(), bitmap->Height());
}

void TZqQelExportPDF::BarCode2of5(int x, int y, int barLength, int barHeight, int narrowWidth,
                                  int wideWidth, bool thousandths, bool vertical, ByteView text)
{
    if (Skip(IncludeImages))
        return;
    TPoint at;
    std::unique_ptr<TBitmap> bitmap =
        BarCode2of5Bitmap(CurrentBrush(), x, y, barLength, barHeight, narrowWidth, wideWidth,
                          thousandths, vertical, text, PageArea(), at);
    if (bitmap)
        WriteGraphic(*bitmap, at.x, at.y, bitmap->Width(), bitmap->Height());
}

void TZqQelExportPDF::DrawRichText(const TRect &rect, TStream &stream, int startPos, int endPos,
                                   uint8_t flag)
{
    if (Skip(IncludeRichText))
        return;
    // Plain-text encoding leaves rich text to the base class. Any other encoding draws it as a
    // metafile stretched into the rect.
    if (RichTextEncodingType == rtPlainText) {
        TZqQelExportDocument::DrawRichText(rect, stream, startPos, endPos, flag);
        return;
    }
    std::unique_ptr<TMetafile> metafile = RichTextMetafile(rect, stream, startPos, endPos);
    WriteGraphic(*metafile, rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top);
}

} // namespace qel
