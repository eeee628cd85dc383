// The fixed start of a report file: the 116-byte header (signature "QEL", magic number,
// version, record-area offset, description) and the 10-byte counts block.
//
// Read checks the magic number and gives false for a file that is not a report file, without
// reading further; a counts block with a resolution of 0 or less, a negative page count or more
// pages than the bytes left can hold raises EReadError. Write writes both blocks as they stand.
#pragma once

#include "platform/classes/Stream.h"
#include "platform/rtl/AnsiString.h"
#include "report/format/QelConsts.h"

#include <cstdint>

namespace qel
{

struct TQelFileHeader {
    //----- header
    float Version = QelVersionWritten;
    int32_t RecordOffset = 0; // file offset of the record area (written, never used on reading)
    AnsiString Description;   // up to its first NUL when read; cut to 100 characters when written

    //----- counts block
    int32_t Pages = 0;
    uint16_t Objects = 0;
    int16_t PixelsPerInchX = 96;
    int16_t PixelsPerInchY = 96;

    // Header and counts block; false (nothing more read) when the magic number is wrong.
    bool Read(TStream &s);
    void Write(TStream &s) const;

    void ReadHeader(TStream &s); // 116 bytes, no check
    void WriteHeader(TStream &s) const;
    void ReadCounts(TStream &s); // 10 bytes, checked as said above
    void WriteCounts(TStream &s) const;

    int32_t Magic = QelMagic; // as read
    bool IsQelFile() const { return Magic == QelMagic; }
};

// The description as stored: at most 100 bytes; a longer one is cut without splitting a
// two-byte character of the ANSI code page.
AnsiString QelStoredDescription(ByteView description);

} // namespace qel
