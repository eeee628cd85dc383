// Little-endian fields on streams, without struct overlays.
//
// The readers raise EReadError on a short read (through TStream::ReadBuffer). CheckAvailable
// checks a length read from outside data against the bytes left in the stream before anything is
// allocated, so a corrupt length can never make a huge allocation.
#pragma once

#include "platform/classes/Stream.h"

#include <cstdint>

namespace qel
{

uint8_t ReadU8(TStream &s);
int16_t ReadI16(TStream &s);
uint16_t ReadU16(TStream &s);
int32_t ReadI32(TStream &s);
uint32_t ReadU32(TStream &s);
float ReadF32(TStream &s);
double ReadF64(TStream &s);

void WriteU8(TStream &s, uint8_t v);
void WriteI16(TStream &s, int16_t v);
void WriteU16(TStream &s, uint16_t v);
void WriteI32(TStream &s, int32_t v);
void WriteU32(TStream &s, uint32_t v);
void WriteF32(TStream &s, float v);
void WriteF64(TStream &s, double v);

// Reads n bytes into a byte string; raises EReadError when fewer than n bytes are left.
AnsiString ReadBytes(TStream &s, int64_t n);
// Checks that n bytes (n >= 0) are left in the stream, else raises EReadError naming `what`.
void CheckAvailable(TStream &s, int64_t n, const char *what);

// Byte-buffer forms for fixed-size bodies decoded from memory.
inline int16_t GetI16(const uint8_t *p)
{
    return static_cast<int16_t>(p[0] | (p[1] << 8));
}
inline uint16_t GetU16(const uint8_t *p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline int32_t GetI32(const uint8_t *p)
{
    return static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                                (uint32_t(p[3]) << 24));
}
inline uint32_t GetU32(const uint8_t *p)
{
    return static_cast<uint32_t>(GetI32(p));
}
void PutI16(uint8_t *p, int16_t v);
void PutI32(uint8_t *p, int32_t v);
double GetF64(const uint8_t *p);
void PutF64(uint8_t *p, double v);

} // namespace qel
