/*
 * Reads and writes little-endian integers and floats on a TStream byte by byte, so the result does
 * not depend on the host's byte order. Each reader fills an array of exactly the field's width
 * through ReadBuffer and decodes it with the Get forms. Each writer encodes with the Put forms and
 * writes the array. Unsigned and float values go through the signed or integer forms with their
 * bit patterns unchanged.
 */
#include "platform/classes/BinaryIO.h"

#include "platform/rtl/Exceptions.h"

#include <bit>
#include <cstring>

namespace qel
{

namespace
{

template <size_t N> void ReadRaw(TStream &s, uint8_t (&b)[N])
{
    s.ReadBuffer(b, N);
}

// Builds the value from p[7] down to p[0], shifting left by 8 each step, so p[0] ends up as the
// low byte; the bytes 01 02 00 00 00 00 00 00 give 0x0201.
uint64_t GetU64(const uint8_t *p)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

// Byte i takes bits 8i to 8i+7, low byte first, which is the inverse of GetU64.
void PutU64(uint8_t *p, uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

} // namespace

uint8_t ReadU8(TStream &s)
{
    uint8_t b[1];
    ReadRaw(s, b);
    return b[0];
}

int16_t ReadI16(TStream &s)
{
    uint8_t b[2];
    ReadRaw(s, b);
    return GetI16(b);
}

uint16_t ReadU16(TStream &s)
{
    uint8_t b[2];
    ReadRaw(s, b);
    return GetU16(b);
}

int32_t ReadI32(TStream &s)
{
    uint8_t b[4];
    ReadRaw(s, b);
    return GetI32(b);
}

uint32_t ReadU32(TStream &s)
{
    uint8_t b[4];
    ReadRaw(s, b);
    return GetU32(b);
}

float ReadF32(TStream &s)
{
    // The float's bit pattern is read as a U32 in the same byte order as integers; no numeric
    // conversion takes place.
    return std::bit_cast<float>(ReadU32(s));
}

double ReadF64(TStream &s)
{
    uint8_t b[8];
    ReadRaw(s, b);
    return GetF64(b);
}

void WriteU8(TStream &s, uint8_t v)
{
    s.WriteBuffer(&v, 1);
}

void WriteI16(TStream &s, int16_t v)
{
    uint8_t b[2];
    PutI16(b, v);
    s.WriteBuffer(b, 2);
}

void WriteU16(TStream &s, uint16_t v)
{
    // The cast keeps the bit pattern, so 0xFFFF is written as FF FF, exactly as -1 would be.
    WriteI16(s, static_cast<int16_t>(v));
}

void WriteI32(TStream &s, int32_t v)
{
    uint8_t b[4];
    PutI32(b, v);
    s.WriteBuffer(b, 4);
}

void WriteU32(TStream &s, uint32_t v)
{
    WriteI32(s, static_cast<int32_t>(v));
}

void WriteF32(TStream &s, float v)
{
    WriteU32(s, std::bit_cast<uint32_t>(v));
}

void WriteF64(TStream &s, double v)
{
    uint8_t b[8];
    PutF64(b, v);
    s.WriteBuffer(b, 8);
}

void CheckAvailable(TStream &s, int64_t n, const char *what)
{
    // A negative length is refused along with one longer than what is left, so a length of -1 or
    // of 2^40 from corrupt data throws before any buffer exists.
    if (n < 0 || n > s.Remaining())
        throw EReadError(std::string("Corrupt data: ") + what + " of " + std::to_string(n) +
                         " bytes runs past the end of the stream");
}

AnsiString ReadBytes(TStream &s, int64_t n)
{
    CheckAvailable(s, n, "field");
    // The string is allocated only after the check, so its size is bounded by the bytes actually
    // left in the stream.
    AnsiString out(static_cast<size_t>(n), '\0');
    s.ReadBuffer(out.data(), n);
    return out;
}

void PutI16(uint8_t *p, int16_t v)
{
    auto u = static_cast<uint16_t>(v);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
}

void PutI32(uint8_t *p, int32_t v)
{
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(u >> (8 * i));
}

double GetF64(const uint8_t *p)
{
    return std::bit_cast<double>(GetU64(p));
}

void PutF64(uint8_t *p, double v)
{
    PutU64(p, std::bit_cast<uint64_t>(v));
}

} // namespace qel
