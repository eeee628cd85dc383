// Bounds-checked little-endian reading of picture bytes held in memory.
//
// A TByteReader looks at bytes it does not own (the caller keeps them alive). Every read checks,
// in 64-bit arithmetic, that the field lies inside the data, and raises EInvalidGraphic naming the
// picture kind and the field otherwise. Offsets and lengths taken from the data are passed as
// uint64_t so that no sum of them can wrap.
#pragma once

#include "platform/graphics/GraphicsError.h"

#include <cstdint>
#include <span>

namespace qel
{

class TByteReader
{
public:
    TByteReader(std::span<const uint8_t> data, const char *kind) : FData(data), FKind(kind) {}

    uint64_t Size() const { return FData.size(); }
    uint64_t Position() const { return FPos; }
    uint64_t Remaining() const { return FData.size() - FPos; }
    const char *Kind() const { return FKind; }
    std::span<const uint8_t> Data() const { return FData; }

    // True when n bytes from offset lie inside the data.
    bool Holds(uint64_t offset, uint64_t n) const
    {
        return offset <= FData.size() && n <= FData.size() - offset;
    }
    // Raises EInvalidGraphic unless n bytes from offset lie inside the data.
    void Need(uint64_t offset, uint64_t n, const char *field) const;

    void Seek(uint64_t offset);
    void Skip(uint64_t n) { Seek(FPos + Need0(n, "skipped bytes")); }

    uint8_t U8() { return Take(1, "byte")[0]; }
    uint16_t U16();
    int16_t I16() { return static_cast<int16_t>(U16()); }
    uint32_t U32();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    // The next n bytes, checked; the reader moves past them.
    std::span<const uint8_t> Bytes(uint64_t n, const char *field);

    // Fields at an absolute offset, checked; the position does not move.
    uint16_t U16At(uint64_t offset) const;
    uint32_t U32At(uint64_t offset) const;
    int32_t I32At(uint64_t offset) const { return static_cast<int32_t>(U32At(offset)); }
    int16_t I16At(uint64_t offset) const { return static_cast<int16_t>(U16At(offset)); }
    std::span<const uint8_t> BytesAt(uint64_t offset, uint64_t n, const char *field) const;

private:
    std::span<const uint8_t> Take(uint64_t n, const char *field);
    uint64_t Need0(uint64_t n, const char *field) const
    {
        Need(FPos, n, field);
        return n;
    }

    std::span<const uint8_t> FData;
    const char *FKind;
    uint64_t FPos = 0;
};

} // namespace qel
