// Every record writer of the report document against the bytes the file format fixes: the code,
// then each field in its order and width, built independently with the little-endian builder.
#include "report/format/tests/FileFixtures.h"

#include "platform/classes/BinaryIO.h"
#include "platform/gdi/Graphics.h"
#include "report/format/QelConsts.h"
#include "report/format/QelQelFile.h"

#include <gtest/gtest.h>

#include <functional>

namespace qel
{
namespace
{

using test::TBytes;

// Each record begins with its code as a signed 16-bit little-endian value; the case's fields are
// chained onto the builder this returns.
TBytes Code(int16_t code)
{
    TBytes b;
    b.I16(code);
    return b;
}

// The bytes one call appends to the records of a page being recorded.
std::vector<uint8_t> Written(const std::function<void(TQelQelFile &)> &write)
{
    TQelQelFile doc;
    // BeginDoc opens the document so that Records() is the stream the page's records go to;
    // anything written before start is left out of the comparison.
    doc.BeginDoc();
    TStream &records = *doc.Records();
    // Only the tail appended by write is compared, for example a move-to record adds 6 bytes
    // between start and end: 2 for the code and 2 each for x and y.
    const int64_t start = records.Size();
    write(doc);
    const int64_t end = records.Size();
    // Reading needs the position moved back to start; it is put at end again so that the stream
    // stands where the document's next record would go.
    records.SetPosition(start);
    std::vector<uint8_t> bytes(static_cast<size_t>(end - start));
    records.ReadBuffer(bytes.data(), end - start);
    records.SetPosition(end);
    return bytes;
}

TEST(RecordBytes, EveryWriterLaysItsFieldsOutAsTheFormatSays)
{
    // Five bytes of picture data; the writers copy them raw after a 32-bit length of 5, whatever
    // the bytes hold.
    const std::string bmp = "BMxyz";
    // 70000 does not fit 16 bits, so the polygon case shows that point coordinates are written as
    // 32-bit values while the point count stays 16-bit.
    const TPoint points[] = {{1, -2}, {70000, 4}};
    struct TCase {
        const char *Name;
        std::function<void(TQelQelFile &)> Write;
        TBytes Expected;
    };
    // Strings go as a 32-bit length and then their characters with no terminator, and flags go as
    // one byte of 0 or 1. In rich text the arguments 7 and -1 come first, and then 7 again as the
    // length of the seven-character "{\rtf1}". The arc takes x,y pairs but writes its four x
    // values before its four y values.
    const TCase cases[] = {
        {"text align", [](TQelQelFile &d) { d.WriteTextAlign(0x18); }, Code(rcTextAlign).U16(0x18)},
        {"text out", [](TQelQelFile &d) { d.WriteTextOut(-3, 4, "ab"); },
         Code(rcTextOut).I16(-3).I16(4).I32(2).Raw("ab")},
        {"move to", [](TQelQelFile &d) { d.WriteMoveTo(5, -6); }, Code(rcMoveTo).I16(5).I16(-6)},
        {"line to", [](TQelQelFile &d) { d.WriteLineTo(7, 8); }, Code(rcLineTo).I16(7).I16(8)},
        {"counted text", [](TQelQelFile &d) { d.WriteTextOutCount(1, 2, "xyz"); },
         Code(rcTextOutCount).I16(1).I16(2).I32(3).Raw("xyz")},
        {"extended text", [](TQelQelFile &d) { d.WriteExtTextOut(1, 2, 6, Rect(3, 4, 5, 6), "q"); },
         Code(rcExtTextOut).I16(1).I16(2).U16(6).I16(3).I16(4).I16(5).I16(6).I32(1).Raw("q")},
        {"text rect", [](TQelQelFile &d) { d.WriteTextRect(Rect(1, 2, 3, 4), 5, 6, "t"); },
         Code(rcTextRect).I16(1).I16(2).I16(3).I16(4).I16(5).I16(6).I32(1).Raw("t")},
        {"fill rect", [](TQelQelFile &d) { d.WriteFillRect(Rect(1, 2, 3, 4)); },
         Code(rcFillRect).I16(1).I16(2).I16(3).I16(4)},
        {"rectangle", [](TQelQelFile &d) { d.WriteRectangle(1, 2, 3, 4); },
         Code(rcRectangle).I16(1).I16(2).I16(3).I16(4)},
        {"rounded rectangle", [](TQelQelFile &d) { d.WriteRoundRect(1, 2, 3, 4, 5, 6); },
         Code(rcRoundRect).I16(1).I16(2).I16(3).I16(4).I16(5).I16(6)},
        {"ellipse", [](TQelQelFile &d) { d.WriteEllipse(4, 3, 2, 1); },
         Code(rcEllipse).I16(4).I16(3).I16(2).I16(1)},
        {"graphic", [&](TQelQelFile &d) { d.WriteDrawGraphic(1, 2, bmp); },
         Code(rcDrawGraphic).I16(1).I16(2).I16(0).I32(5).Raw(bmp)},
        {"stretched graphic", [&](TQelQelFile &d) { d.WriteStretchGraphic(Rect(1, 2, 3, 4), bmp); },
         Code(rcStretchGraphic).I16(1).I16(2).I16(3).I16(4).I16(0).I32(5).Raw(bmp)},
        {"shade", [](TQelQelFile &d) { d.WriteShadeRect(Rect(1, 2, 3, 4), 5); },
         Code(rcShadeRect).I16(1).I16(2).I16(3).I16(4).I16(5)},
        {"background colour", [](TQelQelFile &d) { d.WriteBkColor(0x123456); },
         Code(rcBkColor).I32(0x123456)},
        {"justified text",
         [](TQelQelFile &d) {
             // The flag goes after the text as one byte, and the second rectangle follows it.
             d.WriteJustifiedText(Rect(1, 2, 3, 4), 5, 6, "j", true, Rect(7, 8, 9, 10));
         },
         Code(rcJustifiedText)
             .I16(1)
             .I16(2)
             .I16(3)
             .I16(4)
             .I16(5)
             .I16(6)
             .I32(1)
             .Raw("j")
             .U8(1)
             .I16(7)
             .I16(8)
             .I16(9)
             .I16(10)},
        {"bitmap", [&](TQelQelFile &d) { d.WriteDrawBitmap(1, 2, bmp); },
         Code(rcDrawBitmap).I16(1).I16(2).I32(5).Raw(bmp)},
        {"stretched bitmap", [&](TQelQelFile &d) { d.WriteStretchBitmap(Rect(1, 2, 3, 4), bmp); },
         Code(rcStretchBitmap).I16(1).I16(2).I16(3).I16(4).I32(5).Raw(bmp)},
        {"rich text",
         [](TQelQelFile &d) { d.WriteRichText(Rect(1, 2, 3, 4), true, 7, -1, "{\\rtf1}"); },
         Code(rcRichText)
             .I32(0)
             .I16(1)
             .I16(2)
             .I16(3)
             .I16(4)
             .U8(1)
             .I32(7)
             .I32(-1)
             .I32(7)
             .Raw("{\\rtf1}")},
        {"check mark", [](TQelQelFile &d) { d.WriteCheckMark(Rect(1, 2, 3, 4), 1, 0x0000FF, 3); },
         Code(rcCheckMark).I16(1).I16(2).I16(3).I16(4).I16(1).I32(0x0000FF).I16(3)},
        {"arc: four x, then four y",
         [](TQelQelFile &d) { d.WriteArc(2, 11, 21, 12, 22, 13, 23, 14, 24); },
         Code(rcArc).I16(2).I32(11).I32(12).I32(13).I32(14).I32(21).I32(22).I32(23).I32(24)},
        {"polygon", [&](TQelQelFile &d) { d.WritePolygon(1, points); },
         Code(rcPolygon).I16(1).I16(2).I32(1).I32(-2).I32(70000).I32(4)},
        {"code 39", [](TQelQelFile &d) { d.WriteBarCode3of9(1, 2, 3, 4, 5, 6, true, false, "A1"); },
         Code(rcBarCode3of9)
             .I16(1)
             .I16(2)
             .I16(3)
             .I16(4)
             .I16(5)
             .I16(6)
             .U8(1)
             .U8(0)
             .I32(2)
             .Raw("A1")},
        {"interleaved 2 of 5",
         [](TQelQelFile &d) { d.WriteBarCode2of5(6, 5, 4, 3, 2, 1, false, true, "12"); },
         Code(rcBarCode2of5)
             .I16(6)
             .I16(5)
             .I16(4)
             .I16(3)
             .I16(2)
             .I16(1)
             .U8(0)
             .U8(1)
             .I32(2)
             .Raw("12")},
    };
    // SCOPED_TRACE adds the case name to any failure inside the loop, and EXPECT_EQ does not stop
    // the loop, so every failing case is reported.
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Written(c.Write), c.Expected.Data());
    }
}

TEST(RecordBytes, SelectsAndPageBreaks)
{
    // A select record names the table entry; a new page ends the page, starts the next with its
    // setup record and re-selects the font, pen and brush in use, in that order.
    TFont font;
    font.SetName("Arial");
    TPen pen;
    TBrush brush;
    const std::vector<uint8_t> bytes = Written([&](TQelQelFile &d) {
        d.SelectBrush(brush); // entry 0
        d.SelectPen(pen);     // entry 1
        d.SelectFont(font);   // entry 2
        d.NewPage();
    });
    // A select record is the code and a 16-bit entry number; entries are numbered in the order of
    // first selection.
    TBytes expected = Code(rcSelectObject).I16(0);
    expected.Append(Code(rcSelectObject).I16(1)).Append(Code(rcSelectObject).I16(2));
    expected.Append(Code(rcEndPage));
    // The page's setup record (code 101, its length, its entries) comes next; skip it.
    ASSERT_GT(bytes.size(), expected.Size() + 6);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(expected.Size())),
              expected.Data());
    size_t at = expected.Size();
    // The code is checked one byte at a time: the low byte is the code and the high byte is 0,
    // which holds because the code fits in one byte.
    EXPECT_EQ(bytes[at], rcPageSetup);
    EXPECT_EQ(bytes[at + 1], 0);
    // The length is little-endian; the top byte is widened to uint32_t first because a byte of 128
    // or more shifted 24 places would not fit a signed int.
    const uint32_t length =
        bytes[at + 2] | bytes[at + 3] << 8 | bytes[at + 4] << 16 | uint32_t(bytes[at + 5]) << 24;
    // This skips the 2 code bytes, the 4 length bytes and the record's length bytes of entries.
    at += 6 + length;
    // After the setup record the page starts and the selections come back in reverse order, font
    // 2, pen 1 and brush 0, and nothing else may follow them.
    TBytes rest = Code(rcStartPage);
    rest.Append(Code(rcSelectObject).I16(2))
        .Append(Code(rcSelectObject).I16(1))
        .Append(Code(rcSelectObject).I16(0));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + long(at), bytes.end()), rest.Data());
}

} // namespace
} // namespace qel
