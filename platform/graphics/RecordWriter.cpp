/*
 * The out-of-line parts of TRecordWriter: float bits, in-place patches and record framing, whose
 * sizes count from the record's first byte.
 */
#include "platform/graphics/RecordWriter.h"

#include <cstring>

namespace qel
{

void TRecordWriter::F32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
}

void TRecordWriter::PatchU32(uint64_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        FBytes[at + i] = uint8_t(v >> (8 * i));
}

void TRecordWriter::PatchU16(uint64_t at, uint16_t v)
{
    FBytes[at] = uint8_t(v);
    FBytes[at + 1] = uint8_t(v >> 8);
}

uint64_t TRecordWriter::BeginEmf(uint32_t type)
{
    uint64_t start = FBytes.size();
    U32(type);
    U32(0);
    return start;
}

void TRecordWriter::EndEmf(uint64_t start)
{
    while ((FBytes.size() - start) % 4)
        FBytes.push_back(0);
    // The size includes header and padding: 8 header bytes plus 6 data bytes pad to 16.
    PatchU32(start + 4, uint32_t(FBytes.size() - start));
}

uint64_t TRecordWriter::BeginWmf(uint16_t function)
{
    uint64_t start = FBytes.size();
    U32(0);
    U16(function);
    return start;
}

void TRecordWriter::EndWmf(uint64_t start)
{
    if ((FBytes.size() - start) % 2)
        FBytes.push_back(0);
    // A 6-byte header with 3 data bytes pads to 10 bytes, stored as 5 words.
    PatchU32(start, uint32_t((FBytes.size() - start) / 2));
}

} // namespace qel
