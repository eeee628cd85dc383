// Hand-built report file bytes for the format tests and the fuzz corpus.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qel::test
{

// Appends little-endian fields to a byte vector.
class TBytes
{
public:
    TBytes &U8(uint8_t v);
    TBytes &I16(int16_t v);
    TBytes &U16(uint16_t v) { return I16(static_cast<int16_t>(v)); }
    TBytes &I32(int32_t v);
    TBytes &F32(float v);
    TBytes &F64(double v);
    TBytes &Raw(const std::string &s);
    TBytes &Zeros(size_t n);
    TBytes &Append(const TBytes &other);
    void PutI32At(size_t offset, int32_t v);

    const std::vector<uint8_t> &Data() const { return FData; }
    size_t Size() const { return FData.size(); }

private:
    std::vector<uint8_t> FData;
};

// Header (116 bytes) and counts block (10 bytes).
TBytes HeaderBytes(float version, const std::string &description, int32_t pages, uint16_t objects,
                   int16_t ppiX = 96, int16_t ppiY = 96, int32_t magic = 101071);

// The section of a sample file of the given version, up to the record area, and its length:
// description "Monthly sales", 2 pages at offsets 0 and 60, user block "abc", four objects
// (font "Arial" 10 pt bold, pen, brush, an entry of unknown kind 7), and a document setup of
// landscape A4 (297 x 210 mm), 3 copies, bin 4, quality -3, duplex 2, collate 0 where the
// version stores it, form name "A4" from 4.0.
TBytes SampleSection(float version);
// SampleSection followed by a few bytes of record area.
TBytes SampleFile(float version);
inline constexpr uint8_t SampleRecordArea[] = {0x65, 0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x00};

// The 50-byte font body of the sample font.
TBytes SampleFontBody();

} // namespace qel::test
