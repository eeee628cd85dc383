// Document setup, user block, page table and object table of a report file.
#include "report/format/QelFileSection.h"

#include "platform/classes/BinaryIO.h"
#include "platform/rtl/Exceptions.h"
#include "report/format/QelFields.h"

#include <limits>
#include <string>

namespace qel
{

void ReadDocumentSetup(TStream &s, float version, TQelPrinterSetup &setup)
{
    if (QelHasTaggedSetup(version)) {
        ReadI16(s); // the record code, not checked
        setup.ReadRecord(s);
        return;
    }
    uint8_t fixed[QelFixedSetupSize];
    // The preset survives only the 36-byte read of a file older than 3.0; a longer read overwrites
    // it with the stored byte.
    fixed[QelFixedSetupSize - 1] = 1; // collate, absent before 3.0
    s.ReadBuffer(fixed, QelHasCollateByte(version) ? QelFixedSetupSize : QelOldFixedSetupSize);
    setup.ReadFixed(fixed);
}

void WriteDocumentSetup(TStream &s, float version, const TQelPrinterSetup &setup)
{
    if (QelHasTaggedSetup(version)) {
        setup.WriteRecord(s);
        return;
    }
    uint8_t fixed[QelFixedSetupSize];
    setup.WriteFixed(fixed);
    // Saving in a version before 3.0 drops the collate byte, so it reads back as 1 whatever the
    // setup held.
    s.WriteBuffer(fixed, QelHasCollateByte(version) ? QelFixedSetupSize : QelOldFixedSetupSize);
}

AnsiString ReadUserBlock(TStream &s)
{
    const int32_t n = ReadI32(s);
    // A zero or negative length reads nothing further, so the page table follows directly after
    // the four length bytes.
    if (n <= 0)
        return AnsiString();
    // Checked against the bytes left before ReadBytes allocates n bytes.
    CheckQelLength(s, n, "user block length");
    return ReadBytes(s, n);
}

void WriteUserBlock(TStream &s, ByteView bytes)
{
    // The length field is an i32, so a longer block raises before any byte is written.
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw EWriteError("User block too long for a report file");
    WriteI32(s, static_cast<int32_t>(bytes.size()));
    if (!bytes.empty())
        s.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void ReadPageTable(TStream &s, int32_t pages, TQelPageList &list)
{
    // Widened to 64 bits before multiplying: 1000 pages need 4000 bytes. Entries are appended, so
    // the caller clears the list first.
    CheckQelLength(s, int64_t(pages) * 4, "page table");
    for (int32_t i = 0; i < pages; ++i)
        list.Add(TQelPagePosition{ReadI32(s)});
}

void WritePageTable(TStream &s, const TQelPageList &list)
{
    for (int32_t i = 0; i < list.Count(); ++i)
        WriteI32(s, list[i].Offset);
}

TQelObjectTable ReadObjectTable(TStream &s, uint16_t count)
{
    // Only the two kind bytes per entry are checked here; a font, pen or brush body after them is
    // read into a fixed-size buffer by ReadBuffer.
    CheckQelLength(s, int64_t(count) * 2, "object table");
    TQelObjectTable table;
    table.reserve(count);
    for (int i = 0; i < count; ++i) {
        TQelObjectEntry entry;
        entry.Kind = ReadI16(s);
        switch (entry.Kind) {
        case okFont: {
            uint8_t b[QelFontBodySize];
            s.ReadBuffer(b, sizeof b);
            entry.Body = DecodeFontBody(b);
            break;
        }
        case okPen: {
            uint8_t b[QelPenBodySize];
            s.ReadBuffer(b, sizeof b);
            entry.Body = DecodePenBody(b);
            break;
        }
        case okBrush: {
            uint8_t b[QelBrushBodySize];
            s.ReadBuffer(b, sizeof b);
            entry.Body = DecodeBrushBody(b);
            break;
        }
        default:
            break; // no body; the entry keeps the numbering of later ones
        }
        table.push_back(std::move(entry));
    }
    return table;
}

static void CheckObjectCount(const TQelObjectTable &table)
{
    if (table.size() > std::numeric_limits<uint16_t>::max())
        throw EWriteError("Report file can't hold " + std::to_string(table.size()) +
                          " fonts, pens and brushes (at most 65535)");
}

void WriteObjectTable(TStream &s, const TQelObjectTable &table)
{
    CheckObjectCount(table);
    for (const TQelObjectEntry &entry : table) {
        WriteI16(s, entry.Kind);
        // An entry whose Body holds none of the three kinds writes only its kind, matching what
        // the reader reads for an unknown kind.
        if (const auto *font = std::get_if<TQelFontBody>(&entry.Body)) {
            const TQelFontBytes b = EncodeFontBody(*font);
            s.WriteBuffer(b.data(), b.size());
        } else if (const auto *pen = std::get_if<TQelPenBody>(&entry.Body)) {
            const TQelPenBytes b = EncodePenBody(*pen);
            s.WriteBuffer(b.data(), b.size());
        } else if (const auto *brush = std::get_if<TQelBrushBody>(&entry.Body)) {
            const TQelBrushBytes b = EncodeBrushBody(*brush);
            s.WriteBuffer(b.data(), b.size());
        }
    }
}

bool TQelFileSection::Read(TStream &s, TQelPrinterSetup &setup)
{
    // Cleared first so that a stream whose magic number is wrong leaves these empty instead of
    // holding an earlier file's tables.
    UserBlock.clear();
    Pages.Clear();
    Objects.clear();
    if (!Header.Read(s))
        return false;
    ReadDocumentSetup(s, Header.Version, setup);
    UserBlock = ReadUserBlock(s);
    ReadPageTable(s, Header.Pages, Pages);
    Objects = ReadObjectTable(s, Header.Objects);
    return true;
}

void TQelFileSection::Write(TStream &s, const TQelPrinterSetup &setup)
{
    // Raising here leaves the stream untouched; after Header.Write the partial section would
    // already be in it.
    CheckObjectCount(Objects); // before anything is written
    const int64_t start = s.Position();
    Header.Pages = Pages.Count();
    Header.Objects = static_cast<uint16_t>(Objects.size());
    // A placeholder: the real offset is known only once the tables are written.
    Header.RecordOffset = 0;
    Header.Write(s);
    WriteDocumentSetup(s, Header.Version, setup);
    WriteUserBlock(s, UserBlock);
    WritePageTable(s, Pages);
    WriteObjectTable(s, Objects);
    const int64_t end = s.Position();
    if (end - start > std::numeric_limits<int32_t>::max())
        throw EWriteError("Report file header section too long");
    // Relative to start: a section written from position 200 that ends at 1500 gets RecordOffset
    // 1300.
    Header.RecordOffset = static_cast<int32_t>(end - start);
    s.SetPosition(start);
    // Only the header block is rewritten; the counts block and everything after it already hold
    // their final values, and the stream then returns to end for the caller's records.
    Header.WriteHeader(s);
    s.SetPosition(end);
}

} // namespace qel
