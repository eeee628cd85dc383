/*
 * Supplies the helpers the document and playback tests share. TLoggingFilter turns each drawing
 * call into one log line built from Join of its numbers plus the shared LogText and LogColor
 * renderings, so a test can compare the playback of a page with a list of strings.
 * TableObjectBytes and OnePageFile assemble a report file byte by byte: header, setup, user block,
 * page table, object table and one page of records. PageCodes walks a loaded document's records
 * back to their codes, and SmallBmp builds input for the picture records.
 */
#include "report/format/tests/DocumentFixtures.h"

#include "platform/classes/BinaryIO.h"
#include "platform/gdi/Graphics.h"
#include "platform/gdi/RecordingDC.h"
#include "report/format/QelFields.h"

#include <stdexcept>

namespace qel::test
{

namespace
{
// Joins the numbers with commas and no trailing comma, so {3, -4, 0} gives "3,-4,0" and an empty
// list an empty string; bools and bytes widen to long long, so they print as numbers.
std::string Join(std::initializer_list<long long> values)
{
    std::string s;
    for (long long v : values) {
        if (!s.empty())
            s += ',';
        s += std::to_string(v);
    }
    return s;
}
// Left, top, right, bottom: the order every logged rectangle uses.
std::string R(const TRect &r)
{
    return Join({r.Left, r.Top, r.Right, r.Bottom});
}
// Logs only the stream's size, not its contents, and leaves the stream at position 0.
std::string StreamText(TStream &s)
{
    const int64_t size = s.Size();
    s.SetPosition(0);
    return "stream" + std::to_string(size);
}
} // namespace

void TLoggingFilter::SelectFont(const TFont &font, const TQelFontRecord &record)
{
    Add("SelectFont(" + std::string(font.Name()) + "," + std::to_string(font.Height()) + "," +
        LogColor(ColorToRGB(font.Color())) + ",w" + std::to_string(record.Weight) + ",e" +
        std::to_string(record.Escapement) + ")");
}
void TLoggingFilter::SelectPen(const TPen *pen)
{
    Add(pen ? "SelectPen(" + Join({pen->Style(), pen->Width()}) + "," +
                  LogColor(ColorToRGB(pen->Color())) + ")"
            : "SelectPen(null)");
}
void TLoggingFilter::SelectBrush(const TBrush *brush)
{
    Add(brush ? "SelectBrush(" + std::to_string(brush->Style()) + "," +
                    LogColor(ColorToRGB(brush->Color())) + ")"
              : "SelectBrush(null)");
}
void TLoggingFilter::SetTextAlign(uint16_t flags)
{
    Add("SetTextAlign(" + std::to_string(flags) + ")");
}
void TLoggingFilter::TextOut(int x, int y, ByteView text)
{
    Add("TextOut(" + Join({x, y}) + "," + LogText(text) + ")");
}
void TLoggingFilter::MoveTo(int x, int y)
{
    Add("MoveTo(" + Join({x, y}) + ")");
}
void TLoggingFilter::LineTo(int x, int y)
{
    Add("LineTo(" + Join({x, y}) + ")");
}
// Reads text[count], the byte after the counted characters, and logs nul or nonul so a test sees
// whether the player supplied the zero byte the interface promises.
void TLoggingFilter::TextOutLen(int x, int y, const char *text, int count)
{
    // The characters are followed by a zero byte.
    Add("TextOutLen(" + Join({x, y}) + "," + LogText(ByteView(text, count)) + "," +
        std::to_string(count) + (text[count] == 0 ? ",nul)" : ",nonul)"));
}
void TLoggingFilter::ExtTextOut(int x, int y, uint16_t options, const TRect &rect, const char *text,
                                int count)
{
    Add("ExtTextOut(" + Join({x, y, options}) + "," + R(rect) + "," +
        LogText(ByteView(text, count)) + "," + std::to_string(count) + ")");
}
void TLoggingFilter::TextRect(const TRect &rect, int x, int y, ByteView text)
{
    Add("TextRect(" + R(rect) + "," + Join({x, y}) + "," + LogText(text) + ")");
}
void TLoggingFilter::FillRect(const TRect &rect)
{
    Add("FillRect(" + R(rect) + ")");
}
void TLoggingFilter::Rectangle(int x1, int y1, int x2, int y2)
{
    Add("Rectangle(" + Join({x1, y1, x2, y2}) + ")");
}
void TLoggingFilter::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3)
{
    Add("RoundRect(" + Join({x1, y1, x2, y2, x3, y3}) + ")");
}
void TLoggingFilter::Ellipse(int x1, int y1, int x2, int y2)
{
    Add("Ellipse(" + Join({x1, y1, x2, y2}) + ")");
}
void TLoggingFilter::DrawGraphic(int x, int y, TGraphic &)
{
    Add("DrawGraphic(" + Join({x, y}) + ")");
}
void TLoggingFilter::StretchDraw(const TRect &rect, TGraphic &graphic)
{
    Add("StretchDraw(" + R(rect) + "," + Join({graphic.Width(), graphic.Height()}) + ")");
}
void TLoggingFilter::DrawBitmap(int x, int y, TStream &stream)
{
    Add("DrawBitmap(" + Join({x, y}) + "," + StreamText(stream) + ")");
}
void TLoggingFilter::StretchDrawBitmap(const TRect &rect, TStream &stream)
{
    Add("StretchDrawBitmap(" + R(rect) + "," + StreamText(stream) + ")");
}
void TLoggingFilter::ShadeRect(const TRect &rect, uint8_t shade)
{
    Add("ShadeRect(" + R(rect) + "," + std::to_string(shade) + ")");
}
void TLoggingFilter::SetBkColor(TColor color)
{
    // Logs the colour value as given, with no ColorToRGB step, unlike the font, pen and brush
    // lines.
    Add("SetBkColor(" + LogColor(static_cast<TColorRef>(color)) + ")");
}
void TLoggingFilter::TextRectAligned(const TRect &rect, int x, int y, ByteView text, bool newLine,
                                     const TRect &clipRect)
{
    Add("TextRectAligned(" + R(rect) + "," + Join({x, y}) + "," + LogText(text) + "," +
        std::to_string(newLine) + "," + R(clipRect) + ")");
}
void TLoggingFilter::DrawRichText(const TRect &rect, TStream &stream, int startPos, int endPos,
                                  uint8_t flag)
{
    Add("DrawRichText(" + R(rect) + "," + StreamText(stream) + "," +
        Join({startPos, endPos, flag}) + ")");
}
void TLoggingFilter::DrawCheckMark(const TRect &rect, uint8_t kind, TColor color, int penWidth)
{
    Add("DrawCheckMark(" + R(rect) + "," + std::to_string(kind) + "," +
        LogColor(static_cast<TColorRef>(color)) + "," + std::to_string(penWidth) + ")");
}
void TLoggingFilter::ArcShape(uint8_t kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4,
                              int y4)
{
    Add("ArcShape(" + Join({kind, x1, y1, x2, y2, x3, y3, x4, y4}) + ")");
}
void TLoggingFilter::PolyShape(uint8_t kind, std::span<const TPoint> points)
{
    // Points are logged back to back and then counted, so kind 1 with (1,2) and (3,4) gives
    // "PolyShape(1,(1,2)(3,4),2)".
    std::string s = "PolyShape(" + std::to_string(kind) + ",";
    for (const TPoint &p : points)
        s += "(" + Join({p.x, p.y}) + ")";
    Add(s + "," + std::to_string(points.size()) + ")");
}
void TLoggingFilter::BarCode3of9(int x, int y, int barLength, int barHeight, int narrowWidth,
                                 int wideWidth, bool thousandths, bool vertical, ByteView text)
{
    Add("BarCode3of9(" +
        Join({x, y, barLength, barHeight, narrowWidth, wideWidth, thousandths, vertical}) + "," +
        LogText(text) + ")");
}
void TLoggingFilter::BarCode2of5(int x, int y, int barLength, int barHeight, int narrowWidth,
                                 int wideWidth, bool thousandths, bool vertical, ByteView text)
{
    Add("BarCode2of5(" +
        Join({x, y, barLength, barHeight, narrowWidth, wideWidth, thousandths, vertical}) + "," +
        LogText(text) + ")");
}

TBytes TableObjectBytes()
{
    // Each table entry is its kind as a 16-bit code followed by its encoded body, in the order the
    // header comment numbers them.
    TBytes b;
    TQelFontBody font;
    font.Color = 0x0000FF;
    font.Size = 10;
    font.Weight = 400;
    font.CharSet = 0;
    font.FaceName = "Arial";
    b.I16(okFont);
    for (uint8_t v : EncodeFontBody(font))
        b.U8(v);
    b.I16(okPen);
    for (uint8_t v : EncodePenBody(TQelPenBody{0xFF0000, 0, 2, 4}))
        b.U8(v);
    b.I16(okBrush);
    for (uint8_t v : EncodeBrushBody(TQelBrushBody{0x00FF00, 0}))
        b.U8(v);
    // The two brushes differ only in their second field, which is all that tells entry 2 from
    // entry 3.
    b.I16(okBrush);
    for (uint8_t v : EncodeBrushBody(TQelBrushBody{0x00FF00, 1}))
        b.U8(v);
    // The last entry is a bare kind code 7 with no body bytes.
    b.I16(7);
    return b;
}

TBytes OnePageFile(float version, const TBytes &records, int16_t ppi, int16_t ppiY)
{
    // A ppiY of 0 makes the vertical resolution equal to ppi.
    TBytes b = HeaderBytes(version, "table", 1, TableObjects, ppi, ppiY != 0 ? ppiY : ppi);
    // From version 4.0 the setup is a tagged record whose 32-bit length is 0 here; older versions
    // store a fixed list of fields, to which versions from 3.0 add one byte.
    if (version >= 4.0f) {
        b.I16(rcPageSetup).I32(0); // an empty tagged setup record
    } else {
        b.U16(1).U16(1).F64(11.0).F64(8.5).U16(100).U16(1).U16(1).I16(-4).U16(2).U16(1).U16(0).U16(
            2);
        if (version >= 3.0f)
            b.U8(1);
    }
    b.I32(0);                     // user block
    b.I32(0);                     // page table: page 1 at offset 0
    b.Append(TableObjectBytes()); // object table
    // The given records are placed unchanged between the page's start and end codes, so they must
    // already be complete records.
    b.I16(rcStartPage).Append(records).I16(rcEndPage);
    return b;
}

std::vector<int> PageCodes(TQelQelFile &doc, int page)
{
    TStream &s = *doc.Records();
    // The position is saved and put back on rcEndPage, so reading a page during recording leaves
    // the recording position where it was.
    const int64_t saved = s.Position();
    s.SetPosition(doc.Pages()[page - 1].Offset);
    std::vector<int> codes;
    for (;;) {
        const int code = ReadI16(s);
        codes.push_back(code);
        switch (code) {
        case rcEndPage:
            s.SetPosition(saved);
            return codes;
        // A setup record carries a 32-bit length followed by that many bytes, which are skipped.
        case rcPageSetup:
            ReadBytes(s, ReadI32(s));
            break;
        case rcStartPage:
            break;
        case rcSelectObject:
        case rcTextAlign:
            ReadI16(s);
            break;
        case rcMoveTo:
        case rcLineTo:
            ReadI32(s);
            break;
        case rcTextOut:
            ReadI32(s);
            // Strings are read in the version 4.0 form whatever version the document has.
            ReadQelString(s, 4.0f);
            break;
        case rcTextRect:
            ReadBytes(s, 12);
            ReadQelString(s, 4.0f);
            break;
        case rcFillRect:
            ReadBytes(s, 8);
            break;
        case rcShadeRect:
            ReadBytes(s, 10);
            break;
        case rcRectangle:
        case rcEllipse:
            ReadBytes(s, 8);
            break;
        // A code without a known size stops the walk with an exception naming it, since the next
        // record's start cannot be found.
        default:
            throw std::runtime_error("PageCodes: code " + std::to_string(code));
        }
    }
}

std::string SmallBmp(int width, int height, uint32_t rgb, int32_t pelsPerMeter)
{
    // Rows are padded to a multiple of four bytes: width 5 gives 15 bytes of pixels, a stride of
    // 18 and three zero bytes per row.
    const int stride = (width * 3 + 3) & ~3;
    TBytes b;
    b.Raw("BM").I32(54 + stride * height).I32(0).I32(54);
    b.I32(40)
        .I32(width)
        .I32(height)
        .I16(1)
        .I16(24)
        .I32(0)
        .I32(stride * height)
        .I32(pelsPerMeter)
        .I32(pelsPerMeter)
        .I32(0)
        .I32(0);
    for (int y = 0; y < height; ++y) {
        // The file stores blue, green, red, with blue taken from bits 16 to 23 and red from the
        // low byte, so rgb is read with red in its low byte.
        for (int x = 0; x < width; ++x)
            b.U8(uint8_t(rgb >> 16)).U8(uint8_t(rgb >> 8)).U8(uint8_t(rgb));
        b.Zeros(static_cast<size_t>(stride - width * 3));
    }
    return std::string(b.Data().begin(), b.Data().end());
}

} // namespace qel::test
