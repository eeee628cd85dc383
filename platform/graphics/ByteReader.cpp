/*
 * Implements the checked reads of TByteReader: each one calls Need on its offset and length before
 * touching FData, and the sequential reads go through Take, which also advances the position.
 */
#include "platform/graphics/ByteReader.h"

#include "platform/classes/BinaryIO.h"

namespace qel
{

void RaiseInvalidGraphic(const char *kind, const std::string &detail)
{
    throw EInvalidGraphic(std::string(kind) + ": " + detail);
}

void TByteReader::Need(uint64_t offset, uint64_t n, const char *field) const
{
    // The message gives field, offset, length and data size, e.g. "32-bit field runs past the end
    // of the data (offset 10, 4 bytes, 12 present)".
    if (!Holds(offset, n))
        RaiseInvalidGraphic(FKind, std::string(field) + " runs past the end of the data (offset " +
                                       std::to_string(offset) + ", " + std::to_string(n) +
                                       " bytes, " + std::to_string(FData.size()) + " present)");
}

void TByteReader::Seek(uint64_t offset)
{
    // A zero-length check lets the position equal the size, the state after reading the last byte.
    Need(offset, 0, "position");
    FPos = offset;
}

std::span<const uint8_t> TByteReader::Take(uint64_t n, const char *field)
{
    Need(FPos, n, field);
    auto s = FData.subspan(FPos, n);
    FPos += n;
    return s;
}

uint16_t TByteReader::U16()
{
    return GetU16(Take(2, "16-bit field").data());
}

uint32_t TByteReader::U32()
{
    return GetU32(Take(4, "32-bit field").data());
}

std::span<const uint8_t> TByteReader::Bytes(uint64_t n, const char *field)
{
    return Take(n, field);
}

uint16_t TByteReader::U16At(uint64_t offset) const
{
    Need(offset, 2, "16-bit field");
    return GetU16(FData.data() + offset);
}

uint32_t TByteReader::U32At(uint64_t offset) const
{
    Need(offset, 4, "32-bit field");
    return GetU32(FData.data() + offset);
}

std::span<const uint8_t> TByteReader::BytesAt(uint64_t offset, uint64_t n, const char *field) const
{
    Need(offset, n, field);
    return FData.subspan(offset, n);
}

} // namespace qel
