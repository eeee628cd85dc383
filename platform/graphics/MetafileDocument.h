// Parsed metafiles: the bytes of an enhanced (EMF) or Windows (WMF) metafile and the list of
// their records.
//
// ParseEmf and ParseWmf check the header and walk every record, checking that each record's
// size is sane and lies inside the data (sizes in 64 bits), and raise EInvalidGraphic naming the
// record otherwise. A document owns its bytes; records are offsets into them, so a parsed
// document can be played or converted without checking the record framing again. An enhanced
// metafile's bytes are a TByteBlock, so that a recording hands them over without a copy.
#pragma once

#include "platform/gdi/GdiTypes.h"
#include "platform/graphics/ByteBlock.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qel
{

struct TMetaRecord {
    uint32_t Type = 0;   // EMR_* or META_* function
    uint64_t Offset = 0; // of the record's first byte
    uint64_t Size = 0;   // bytes, header included
};

struct TEmfHeaderInfo {
    TRect Bounds;         // device units, inclusive
    TRect Frame;          // 0.01 mm, inclusive
    TSize Device;         // reference device in pixels
    TSize Millimeters;    // reference device in millimetres
    TSize Micrometers;    // the same in micrometres (0 with the short header)
    uint16_t Handles = 0; // object table size, slot 0 reserved
    uint32_t RecordCount = 0;
};

struct TEmfDocument {
    TByteBlock Bytes;
    TEmfHeaderInfo Header;
    std::vector<TMetaRecord> Records; // header first, EOF last
    std::span<const uint8_t> Record(const TMetaRecord &r) const
    {
        return std::span<const uint8_t>(Bytes).subspan(r.Offset, r.Size);
    }
};

struct TWmfDocument {
    std::vector<uint8_t> Bytes;
    bool Placeable = false;
    TRect BoundingBox; // placeable header: logical units
    uint16_t UnitsPerInch = 0;
    uint16_t ObjectCount = 0;         // from the META_HEADER
    std::vector<TMetaRecord> Records; // META_EOF last when present
    std::span<const uint8_t> Record(const TMetaRecord &r) const
    {
        return std::span<const uint8_t>(Bytes).subspan(r.Offset, r.Size);
    }
};

// Quick tests on the first bytes, as the picture loader makes them.
bool LooksLikeEmf(std::span<const uint8_t> data);
bool LooksLikePlaceableWmf(std::span<const uint8_t> data); // key and checksum

// XOR of the first ten 16-bit words of a placeable header.
uint16_t PlaceableChecksum(std::span<const uint8_t> header);

TEmfDocument ParseEmf(TByteBlock bytes);
// A WMF with or without the placeable header; a placeable header with a wrong checksum or a
// zero unit count is refused.
TWmfDocument ParseWmf(std::vector<uint8_t> bytes);

} // namespace qel
