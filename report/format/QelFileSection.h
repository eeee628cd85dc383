// The part of a report file in front of the record area, read and written in one place: the
// header and counts block, the document setup, the user block, the page table and the object
// table.
//
// Reading: TQelFileSection::Read(stream, setup) reads everything up to the record area and
// leaves the stream at its first byte; the document setup goes into `setup` by the file's
// version. It gives false when the magic number is wrong (nothing beyond the header is read)
// and raises EReadError for a short or corrupt file; lengths and counts are checked against the
// bytes left before anything is allocated.
// Writing: TQelFileSection::Write(stream, setup) writes the header (with the counts taken from
// Pages and Objects), the setup in the form of Header.Version (a tagged record for 4.0, what
// this system records; the fixed record for a document loaded from an older file, whose records
// are kept in that version's form), the user block and both tables, then goes
// back to rewrite the header with the record-area offset and returns to the end, where the
// caller appends the records. Offsets count from the stream position where the file starts.
#pragma once

#include "platform/classes/Stream.h"
#include "platform/rtl/AnsiString.h"
#include "report/format/QelFileHeader.h"
#include "report/format/QelList.h"
#include "report/format/QelObjectBodies.h"
#include "report/format/QelPrinterSetup.h"

#include <cstdint>
#include <vector>

namespace qel
{

// The position of a page: offset of its first record (its setup record) in the record area.
struct TQelPagePosition {
    int32_t Offset = 0;
    friend bool operator==(const TQelPagePosition &, const TQelPagePosition &) = default;
};

using TQelPageList = TQelList<TQelPagePosition>;
using TQelObjectTable = std::vector<TQelObjectEntry>;

//----- the pieces, in file order
// Document setup by version: tagged record (code, then TQelPrinterSetup::ReadRecord) from 4.0,
// the 37-byte fixed record from 3.0, its first 36 bytes with collate 1 before.
void ReadDocumentSetup(TStream &s, float version, TQelPrinterSetup &setup);
// Written in the form the version reads, so that a document loaded from an older file is
// saved consistent with its version (its records' string lengths depend on it).
void WriteDocumentSetup(TStream &s, float version, const TQelPrinterSetup &setup);
// User block: i32 length (0 or less: empty), the bytes kept as they are.
AnsiString ReadUserBlock(TStream &s);
void WriteUserBlock(TStream &s, ByteView bytes);
void ReadPageTable(TStream &s, int32_t pages, TQelPageList &list); // appends
void WritePageTable(TStream &s, const TQelPageList &list);
TQelObjectTable ReadObjectTable(TStream &s, uint16_t count);
// Raises EWriteError for more than 65535 entries, which the counts block can't number.
void WriteObjectTable(TStream &s, const TQelObjectTable &table);

struct TQelFileSection {
    TQelFileHeader Header;
    AnsiString UserBlock;
    TQelPageList Pages;
    TQelObjectTable Objects;

    bool Read(TStream &s, TQelPrinterSetup &setup);
    void Write(TStream &s, const TQelPrinterSetup &setup);
};

} // namespace qel
