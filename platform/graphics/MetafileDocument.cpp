/*
 * Turns raw metafile bytes into parsed documents. The header is checked first, its fields are
 * copied, and then every record is walked from start to end, storing its type, offset and size as
 * offsets into the bytes the document owns. Any framing fault raises an invalid-graphic error that
 * names the kind and, where one is involved, the record's number. The two LooksLike tests only
 * peek at a few bytes and never raise; each tests the length first so that no read runs on short
 * data.
 */
#include "platform/graphics/MetafileDocument.h"

#include "platform/graphics/ByteReader.h"
#include "platform/graphics/MetafileFormat.h"

#include <string>

namespace qel
{

namespace
{

constexpr const char *kEmfKind = "enhanced metafile";
constexpr const char *kWmfKind = "Windows metafile";

// Reads four signed 32-bit values at at, at+4, at+8 and at+12 in TRect's field order, so the
// caller must have checked that at+16 bytes are present.
TRect RectAt(const TByteReader &r, uint64_t at)
{
    return TRect{r.I32At(at), r.I32At(at + 4), r.I32At(at + 8), r.I32At(at + 12)};
}

} // namespace

bool LooksLikeEmf(std::span<const uint8_t> data)
{
    TByteReader r(data, kEmfKind);
    return data.size() > 100 && r.U32At(0) == emf::EMR_HEADER &&
           r.U32At(emf::kSignatureOffset) == emf::kSignature;
}

// The ten words cover bytes 0 to 19, so the checksum word at offset 20 is left out. The caller
// must supply at least 20 bytes.
uint16_t PlaceableChecksum(std::span<const uint8_t> header)
{
    TByteReader r(header, kWmfKind);
    uint16_t sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= r.U16At(2 * uint64_t(i));
    return sum;
}

bool LooksLikePlaceableWmf(std::span<const uint8_t> data)
{
    TByteReader r(data, kWmfKind);
    return data.size() > wmf::kPlaceableHeaderSize && r.U32At(0) == wmf::kPlaceableKey &&
           PlaceableChecksum(data) == r.U16At(20);
}

TEmfDocument ParseEmf(TByteBlock bytes)
{
    TEmfDocument doc;
    doc.Bytes = std::move(bytes);
    TByteReader r(doc.Bytes, kEmfKind);
    // Checked before any field is read, so a buffer shorter than the minimal header raises here
    // rather than during a later read.
    r.Need(0, emf::kMinHeaderSize, "header record");
    if (r.U32At(0) != emf::EMR_HEADER || r.U32At(emf::kSignatureOffset) != emf::kSignature)
        RaiseInvalidGraphic(kEmfKind, "no EMF header record");
    uint32_t headerSize = r.U32At(4);
    if (headerSize < emf::kMinHeaderSize || headerSize % 4 != 0)
        RaiseInvalidGraphic(kEmfKind, "header record of " + std::to_string(headerSize) + " bytes");
    // Offset 48 holds the file's total size in bytes. Every record must lie within it, and bytes
    // beyond it are never walked.
    uint32_t total = r.U32At(48);
    if (total > doc.Bytes.size())
        RaiseInvalidGraphic(kEmfKind, "the header states " + std::to_string(total) +
                                          " bytes but only " + std::to_string(doc.Bytes.size()) +
                                          " are present");
    // The total must cover at least the header record itself.
    if (total < headerSize)
        RaiseInvalidGraphic(kEmfKind, "the header states a size smaller than itself");
    auto &h = doc.Header;
    h.Bounds = RectAt(r, 8);
    h.Frame = RectAt(r, 24);
    h.RecordCount = r.U32At(52);
    h.Handles = r.U16At(56);
    h.Device = TSize{r.I32At(72), r.I32At(76)};
    h.Millimeters = TSize{r.I32At(80), r.I32At(84)};
    // With the short header, Micrometers keeps its default.
    if (headerSize >= emf::kHeaderSize)
        h.Micrometers = TSize{r.I32At(100), r.I32At(104)};

    // The reader is cut to the stated total, so each Need below fails against that total rather
    // than against the buffer's full length.
    TByteReader body(std::span<const uint8_t>(doc.Bytes).first(total), kEmfKind);
    uint64_t at = 0;
    bool sawEof = false;
    // The walk stops at the first end-of-file record; any bytes after it within the total are
    // ignored.
    while (at < total && !sawEof) {
        body.Need(at, 8, "record header");
        uint32_t type = body.U32At(at);
        uint32_t size = body.U32At(at + 4);
        // A size below 8 would leave at stuck or inside the record header, and the size must also
        // be a multiple of 4.
        if (size < 8 || size % 4 != 0)
            RaiseInvalidGraphic(kEmfKind, "record " + std::to_string(doc.Records.size() + 1) +
                                              " (type " + std::to_string(type) + ") has size " +
                                              std::to_string(size));
        body.Need(at, size, ("record " + std::to_string(doc.Records.size() + 1)).c_str());
        // The record at offset 0 was already checked as the header, so only a later header record
        // is refused.
        if (type == emf::EMR_HEADER && at != 0)
            RaiseInvalidGraphic(kEmfKind, "a second header record");
        doc.Records.push_back({type, at, size});
        sawEof = type == emf::EMR_EOF;
        at += size;
    }
    if (!sawEof)
        RaiseInvalidGraphic(kEmfKind, "the records end without an end-of-file record");
    return doc;
}

TWmfDocument ParseWmf(std::vector<uint8_t> bytes)
{
    TWmfDocument doc;
    doc.Bytes = std::move(bytes);
    TByteReader r(doc.Bytes, kWmfKind);
    uint64_t at = 0;
    r.Need(0, 4, "header");
    // Without the key, at stays 0 and the metafile header is read from the first byte.
    if (r.U32At(0) == wmf::kPlaceableKey) {
        r.Need(0, wmf::kPlaceableHeaderSize, "placeable header");
        if (PlaceableChecksum(doc.Bytes) != r.U16At(20))
            RaiseInvalidGraphic(kWmfKind, "the placeable header's checksum is wrong");
        doc.Placeable = true;
        // In the placeable header, the bounding box is four signed 16-bit values at offsets 6 to
        // 12.
        doc.BoundingBox = TRect{r.I16At(6), r.I16At(8), r.I16At(10), r.I16At(12)};
        doc.UnitsPerInch = r.U16At(14);
        if (doc.UnitsPerInch == 0)
            RaiseInvalidGraphic(kWmfKind, "the placeable header gives 0 units per inch");
        at = wmf::kPlaceableHeaderSize;
    }
    r.Need(at, wmf::kHeaderSize, "metafile header");
    uint16_t type = r.U16At(at);
    uint16_t headerWords = r.U16At(at + 2);
    uint16_t version = r.U16At(at + 4);
    if ((type != wmf::kTypeMemory && type != wmf::kTypeDisk) || headerWords != wmf::kHeaderWords ||
        (version != wmf::kVersion300 && version != wmf::kVersion100))
        RaiseInvalidGraphic(kWmfKind, "no valid metafile header");
    // The size is given in 16-bit words, so it is doubled in 64 bits; for example, 0x40 words
    // gives 128 bytes.
    uint64_t statedBytes = uint64_t(r.U32At(at + 6)) * 2;
    doc.ObjectCount = r.U16At(at + 10);
    // The subtraction cannot wrap, because Need has already shown that at plus the header fits in
    // the buffer.
    if (statedBytes > doc.Bytes.size() - at)
        RaiseInvalidGraphic(kWmfKind, "the header states " + std::to_string(statedBytes) +
                                          " bytes but only " +
                                          std::to_string(doc.Bytes.size() - at) + " are present");
    // If the stated size is smaller than the header, for example 0, the records run to the end of
    // the buffer instead.
    uint64_t end = statedBytes >= wmf::kHeaderSize ? at + statedBytes : doc.Bytes.size();
    at += wmf::kHeaderSize;
    while (at < end) {
        r.Need(at, wmf::kRecordHeaderSize, "record header");
        // The size is also in words. Widening to 64 bits first means at + size below cannot
        // overflow.
        uint64_t size = uint64_t(r.U32At(at)) * 2;
        uint16_t function = r.U16At(at + 4);
        if (size < wmf::kRecordHeaderSize)
            RaiseInvalidGraphic(kWmfKind, "record " + std::to_string(doc.Records.size() + 1) +
                                              " has size " + std::to_string(size));
        if (at + size > end)
            RaiseInvalidGraphic(kWmfKind, "record " + std::to_string(doc.Records.size() + 1) +
                                              " runs past the end of the metafile");
        doc.Records.push_back({function, at, size});
        at += size;
        // The walk ends after the first META_EOF. If the end is reached without one, no error is
        // raised.
        if (function == wmf::META_EOF)
            break;
    }
    return doc;
}

} // namespace qel
