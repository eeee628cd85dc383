// Header and counts block of a report file.
#include "report/format/QelFileHeader.h"

#include "platform/classes/BinaryIO.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <bit>
#include <cstring>
#include <string>

namespace qel
{

namespace
{
// Header offsets.
constexpr int hoSignature = 0, hoMagic = 3, hoVersion = 7, hoRecordOffset = 11, hoDescription = 15;
// The fixed offsets and the description field must end exactly at the header size, so moving a
// field or resizing the description fails to build instead of shifting later bytes.
static_assert(hoDescription + QelDescriptionSize == QelHeaderSize);
// Version is copied byte for byte between the float and the file in host order, which matches the
// file only on a little-endian host.
static_assert(std::endian::native == std::endian::little, "f32 fields are copied as they lie");
} // namespace

AnsiString QelStoredDescription(ByteView description)
{
    if (description.size() <= QelDescriptionMax)
        return AnsiString(description);
    return AnsiString(description.substr(0, CharBoundary(description, QelDescriptionMax)));
}

void TQelFileHeader::ReadHeader(TStream &s)
{
    uint8_t b[QelHeaderSize];
    s.ReadBuffer(b, sizeof b);
    // The three signature bytes are not compared on reading; only Magic decides whether IsQelFile
    // holds.
    Magic = GetI32(b + hoMagic);
    float version;
    std::memcpy(&version, b + hoVersion, sizeof version); // little-endian host
    Version = version;
    RecordOffset = GetI32(b + hoRecordOffset);
    const char *text = reinterpret_cast<const char *>(b + hoDescription);
    // strnlen stops at the field's end, so a description with no NUL takes the whole field and
    // never reads past the buffer.
    Description.assign(text, strnlen(text, QelDescriptionSize));
}

void TQelFileHeader::WriteHeader(TStream &s) const
{
    uint8_t b[QelHeaderSize] = {};
    std::memcpy(b + hoSignature, QelSignature, sizeof QelSignature);
    PutI32(b + hoMagic, QelMagic);
    std::memcpy(b + hoVersion, &Version, sizeof Version);
    PutI32(b + hoRecordOffset, RecordOffset);
    const AnsiString text = QelStoredDescription(Description);
    // QelStoredDescription has already cut the text to the maximum, so the copy stays inside the
    // description field.
    std::memcpy(b + hoDescription, text.data(), text.size()); // the rest stays zero
    s.WriteBuffer(b, sizeof b);
}

void TQelFileHeader::ReadCounts(TStream &s)
{
    uint8_t b[QelCountsSize];
    s.ReadBuffer(b, sizeof b);
    Pages = GetI32(b);
    Objects = GetU16(b + 4);
    PixelsPerInchX = GetI16(b + 6);
    PixelsPerInchY = GetI16(b + 8);
    if (PixelsPerInchX <= 0 || PixelsPerInchY <= 0)
        throw EReadError("Report file corrupt: pixels per inch " + std::to_string(PixelsPerInchX) +
                         " x " + std::to_string(PixelsPerInchY));
    if (Pages < 0)
        throw EReadError("Report file corrupt: negative page count (" + std::to_string(Pages) +
                         ")");
    // Every page has a 4-byte page table entry; every object at least its 2-byte kind.
    const int64_t least = int64_t(Pages) * 4 + int64_t(Objects) * 2;
    if (least > s.Remaining())
        throw EReadError("Report file corrupt: " + std::to_string(Pages) + " pages and " +
                         std::to_string(Objects) + " objects don't fit in the " +
                         std::to_string(s.Remaining()) + " bytes left");
}

void TQelFileHeader::WriteCounts(TStream &s) const
{
    uint8_t b[QelCountsSize];
    PutI32(b, Pages);
    // Objects is stored through a signed 16-bit write; the bits are unchanged, so 65535 is read
    // back as 65535 by GetU16.
    PutI16(b + 4, static_cast<int16_t>(Objects));
    PutI16(b + 6, PixelsPerInchX);
    PutI16(b + 8, PixelsPerInchY);
    s.WriteBuffer(b, sizeof b);
}

bool TQelFileHeader::Read(TStream &s)
{
    ReadHeader(s);
    if (!IsQelFile())
        return false;
    ReadCounts(s);
    return true;
}

void TQelFileHeader::Write(TStream &s) const
{
    WriteHeader(s);
    WriteCounts(s);
}

} // namespace qel
