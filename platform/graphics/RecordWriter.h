// Little-endian record building for the metafile writers.
//
// TRecordWriter appends to a byte block it owns (ByteBlock.h: growing never copies what is held).
// Begin starts a record and End pads it to the format's alignment and writes its size into the
// record header: EMF records hold (type u32, size u32 in bytes), WMF records (size u32 in 16-bit
// words, function u16).
#pragma once

#include "platform/graphics/ByteBlock.h"

#include <cstdint>
#include <span>

namespace qel
{

class TRecordWriter
{
public:
    TByteBlock &Bytes() { return FBytes; }
    const TByteBlock &Bytes() const { return FBytes; }
    uint64_t Size() const { return FBytes.size(); }

    void U8(uint8_t v) { FBytes.push_back(v); }
    void U16(uint16_t v)
    {
        const uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
        FBytes.Append(b, 2);
    }
    void I16(int16_t v) { U16(uint16_t(v)); }
    void U32(uint32_t v)
    {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        FBytes.Append(b, 4);
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float v);
    void Append(std::span<const uint8_t> bytes) { FBytes.Append(bytes.data(), bytes.size()); }
    void Zeros(size_t n) { FBytes.AppendFill(n, 0); }
    void PatchU32(uint64_t at, uint32_t v);
    void PatchU16(uint64_t at, uint16_t v);

    // EMF: type and a size placeholder; End pads to 4 bytes and sets the size.
    uint64_t BeginEmf(uint32_t type);
    void EndEmf(uint64_t start);
    // WMF: size placeholder and function; End pads to 2 bytes and sets the size in words.
    uint64_t BeginWmf(uint16_t function);
    void EndWmf(uint64_t start);

private:
    TByteBlock FBytes;
};

} // namespace qel
