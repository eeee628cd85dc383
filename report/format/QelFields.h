// Field-level readers and writers of report file records: 16-bit coordinates, rectangles,
// strings (length by format version) and embedded streams.
//
// Readers raise EReadError on a short read and on a length that runs past the end of the data,
// before anything is allocated; they never hand back part of a field. Writers store 16-bit
// fields as the low 16 bits of the value passed, as the format fixes.
#pragma once

#include "platform/classes/Stream.h"
#include "platform/rtl/AnsiString.h"

#include <cstdint>

namespace qel
{

// A rectangle of a page record: left, top, right, bottom, stored as four i16.
struct TQelRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    friend bool operator==(const TQelRect &, const TQelRect &) = default;
};

// The low 16 bits of a value, as 16-bit record fields store it.
inline int16_t Low16(int32_t v)
{
    return static_cast<int16_t>(static_cast<uint16_t>(v));
}

int32_t ReadCoord(TStream &s); // i16, sign-extended
void WriteCoord(TStream &s, int32_t v);

TQelRect ReadRect(TStream &s);
void WriteRect(TStream &s, const TQelRect &r);

// A string field: an i32 length from version 4.0, an i16 length before; a length of 0 or less
// is an empty string. Written always with an i32 length (this system writes version 4.0).
AnsiString ReadQelString(TStream &s, float version);
void WriteQelString(TStream &s, ByteView text);

// A stream field: an i32 length and that many bytes; a length of 0 or less is empty. The bytes
// replace the content of `dest`, whose position is left at 0.
void ReadQelStream(TStream &s, TMemoryStream &dest);
AnsiString ReadQelStreamBytes(TStream &s);
// Writes the whole of `source` (from position 0) as a stream field; its position is kept.
void WriteQelStream(TStream &s, TStream &source);
void WriteQelStreamBytes(TStream &s, ByteView bytes);

// Raises EReadError "Report file corrupt: <what> ..." when `length` is negative or more than
// the bytes left in `s`.
void CheckQelLength(TStream &s, int64_t length, const char *what);

} // namespace qel
