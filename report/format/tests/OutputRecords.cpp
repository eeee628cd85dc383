/*
 * Turns the page-record stream of a recorded document back into readable lines for tests, and
 * supplies the device caps of a 600-dpi Letter printer. RecordLines walks the stream from its
 * start and reads each 16-bit record code. It decodes the operands with TRecordReader, which reads
 * integers, four-value rectangles and length-prefixed strings from the same stream. The stream
 * position is restored afterwards, so the function can be called on a document that is still
 * recording.
 */
#include "report/format/tests/OutputRecords.h"

#include "platform/classes/BinaryIO.h"
#include "platform/gdi/GdiConsts.h"
#include "report/format/QelConsts.h"

#include <sstream>

namespace qel::test
{

namespace
{

class TRecordReader
{
public:
    explicit TRecordReader(TStream &s) : FS(s) {}
    std::string Int16() { return std::to_string(ReadI16(FS)); }
    std::string Rect()
    {
        // The four values go into separate declarators because the operands of + are not
        // sequenced. Reading inside one expression could take them in any order, while declarators
        // run left to right.
        std::string a = Int16(), b = Int16(), c = Int16(), d = Int16();
        return a + "," + b + "," + c + "," + d;
    }
    std::string Text()
    {
        // A length of zero or below reads no bytes and gives an empty quoted string.
        const int32_t n = ReadI32(FS);
        return "\"" + (n > 0 ? ReadBytes(FS, n) : AnsiString()) + "\"";
    }

private:
    TStream &FS;
};

} // namespace

std::vector<std::string> RecordLines(TQelQelFile &document)
{
    std::vector<std::string> lines;
    TQelStream *records = document.Records();
    if (records == nullptr)
        return lines;
    // The position is saved here and restored on both exits, so a document that is still recording
    // keeps appending where it left off.
    const int64_t saved = records->Position();
    records->SetPosition(0);
    TRecordReader r(*records);
    while (records->Position() < records->Size()) {
        const int code = ReadI16(*records);
        std::string line;
        switch (code) {
        case rcPageSetup:
            // A setup record carries a 32-bit body length, and the body is skipped from the
            // current position without being decoded.
            records->Seek(ReadI32(*records), soCurrent);
            line = "Setup";
            break;
        case rcStartPage:
            line = "StartPage";
            break;
        case rcEndPage:
            line = "EndPage";
            break;
        case rcSelectObject:
            line = "Select(" + r.Int16() + ")";
            break;
        case rcTextAlign:
            line = "TextAlign(" + std::to_string(ReadU16(*records)) + ")";
            break;
        case rcTextOut: {
            // x and y are read before the text for the same sequencing reason as in Rect. The same
            // holds for the other multi-operand records below.
            std::string x = r.Int16(), y = r.Int16();
            line = "TextOut(" + x + "," + y + "," + r.Text() + ")";
            break;
        }
        case rcMoveTo:
        case rcLineTo: {
            std::string x = r.Int16(), y = r.Int16();
            line = std::string(code == rcMoveTo ? "MoveTo(" : "LineTo(") + x + "," + y + ")";
            break;
        }
        case rcTextRect: {
            std::string rect = r.Rect(), x = r.Int16(), y = r.Int16();
            line = "TextRect(" + rect + "," + x + "," + y + "," + r.Text() + ")";
            break;
        }
        case rcFillRect:
            line = "FillRect(" + r.Rect() + ")";
            break;
        case rcShadeRect: {
            std::string rect = r.Rect();
            line = "ShadeRect(" + rect + "," + r.Int16() + ")";
            break;
        }
        case rcJustifiedText: {
            std::string rect = r.Rect(), x = r.Int16(), y = r.Int16(), text = r.Text();
            std::string last = std::to_string(ReadU8(*records));
            line = "Justified(" + rect + "," + x + "," + y + "," + text + "," + last + "," +
                   r.Rect() + ")";
            break;
        }
        case rcBarCode3of9:
        case rcBarCode2of5: {
            std::ostringstream o;
            // The record code itself goes into the name, so each of the two kinds reads as BarCode
            // followed by its number. The body is six 16-bit values, two bytes and a text.
            o << "BarCode" << code << "(";
            for (int i = 0; i < 6; ++i)
                o << ReadI16(*records) << ",";
            o << int(ReadU8(*records)) << ",";
            o << int(ReadU8(*records)) << ",";
            o << r.Text() << ")";
            line = o.str();
            break;
        }
        // An unknown code has no known body length, so nothing after it can be framed and the list
        // ends with that code.
        default:
            lines.push_back("Unknown(" + std::to_string(code) + ")");
            records->SetPosition(saved);
            return lines;
        }
        lines.push_back(line);
    }
    records->SetPosition(saved);
    return lines;
}

std::vector<std::string> LinesStarting(const std::vector<std::string> &lines,
                                       const std::string &prefix)
{
    std::vector<std::string> out;
    // rfind starting at position 0 can only match at the start, so this is a starts-with test.
    for (const std::string &line : lines)
        if (line.rfind(prefix, 0) == 0)
            out.push_back(line);
    return out;
}

TDeviceCaps PrinterCaps600()
{
    // At 600 pixels per inch, 5100 x 6600 is 8.5 x 11 inches and an offset of 150 is a quarter
    // inch. The printable sizes are 4800 = 5100 - 2 x 150 and 6300 = 6600 - 2 x 150.
    TDeviceCaps caps;
    caps.Technology = DT_RASPRINTER;
    caps.LogPixelsX = 600;
    caps.LogPixelsY = 600;
    caps.PhysicalWidth = 5100;
    caps.PhysicalHeight = 6600;
    caps.PhysicalOffsetX = 150;
    caps.PhysicalOffsetY = 150;
    caps.HorzRes = 4800;
    caps.VertRes = 6300;
    return caps;
}

} // namespace qel::test
