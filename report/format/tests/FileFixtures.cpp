/*
 * Builds report-file bytes by chaining little-endian appenders on TBytes: each appender pushes to
 * FData and returns the same object, so calls read in file order. HeaderBytes lays out the fixed
 * header and counts. SampleSection then appends a printer setup in the form its version stores,
 * followed by the user block, page table and objects. SampleFile adds the record area after that.
 * PutI32At patches a 32-bit field in bytes already built, such as the magic or the record-area
 * offset.
 */
#include "FileFixtures.h"

#include <cstring>

namespace qel::test
{

TBytes &TBytes::U8(uint8_t v)
{
    FData.push_back(v);
    return *this;
}

TBytes &TBytes::I16(int16_t v)
{
    // Converting to unsigned first makes the shifts well defined for negative values: -2 becomes
    // 0xFFFE and is written FE FF.
    const auto u = static_cast<uint16_t>(v);
    FData.push_back(static_cast<uint8_t>(u));
    FData.push_back(static_cast<uint8_t>(u >> 8));
    return *this;
}

TBytes &TBytes::I32(int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        FData.push_back(static_cast<uint8_t>(u >> (8 * i)));
    return *this;
}

TBytes &TBytes::F32(float v)
{
    uint32_t u;
    // memcpy copies the float's bit pattern without aliasing it, and I32 then writes those bits
    // least significant byte first.
    std::memcpy(&u, &v, 4);
    return I32(static_cast<int32_t>(u));
}

TBytes &TBytes::F64(double v)
{
    uint64_t u;
    std::memcpy(&u, &v, 8);
    for (int i = 0; i < 8; ++i)
        FData.push_back(static_cast<uint8_t>(u >> (8 * i)));
    return *this;
}

TBytes &TBytes::Raw(const std::string &s)
{
    FData.insert(FData.end(), s.begin(), s.end());
    return *this;
}

TBytes &TBytes::Zeros(size_t n)
{
    FData.insert(FData.end(), n, 0);
    return *this;
}

TBytes &TBytes::Append(const TBytes &other)
{
    FData.insert(FData.end(), other.FData.begin(), other.FData.end());
    return *this;
}

// Overwrites four existing bytes in place; at() throws std::out_of_range instead of growing the
// vector when offset + 3 is past the end.
void TBytes::PutI32At(size_t offset, int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    for (size_t i = 0; i < 4; ++i)
        FData.at(offset + i) = static_cast<uint8_t>(u >> (8 * i));
}

TBytes HeaderBytes(float version, const std::string &description, int32_t pages, uint16_t objects,
                   int16_t ppiX, int16_t ppiY, int32_t magic)
{
    TBytes b;
    // The layout is 3 signature bytes, the magic at offset 3, the version at 7, a zero record-area
    // offset at 11, and the description NUL-padded to 101 bytes: 116 in all. The counts add 4 + 2
    // + 2 + 2 = 10.
    b.Raw("QEL").I32(magic).F32(version).I32(0).Raw(description).Zeros(101 - description.size());
    b.I32(pages).U16(objects).I16(ppiX).I16(ppiY);
    return b;
}

TBytes SampleFontBody()
{
    TBytes b;
    // 13 bytes of numeric fields, 5 single bytes and a 32-byte face name: 50 bytes, the size the
    // font reader expects.
    b.I32(0x000000FF).U16(10).U8(0).U8(1).U8(0).U16(900).U16(700);
    b.U8(136).U8(0).U8(0).U8(2).U8(0x22).Raw("Arial").Zeros(32 - 5);
    return b;
}

static TBytes FixedSetup(bool withCollate)
{
    TBytes b;
    // Paper length and width are stored as inches in doubles, 297 / 25.4 ≈ 11.69. The block is 36
    // bytes, plus one collate byte when asked for.
    b.U16(2).U16(9).F64(297 / 25.4).F64(210 / 25.4).U16(100).U16(3).U16(4).I16(-3);
    b.U16(2).U16(2).U16(600).U16(3);
    if (withCollate)
        b.U8(0);
    return b;
}

static TBytes TaggedSetup()
{
    TBytes e;
    e.I16(0).I16(2);    // orientation landscape
    e.I16(1).I16(9);    // A4
    e.I16(2).I32(2970); // length, tenths of a millimetre
    e.I16(3).I32(2100); // width
    e.I16(5).I16(3);    // copies
    e.I16(6).I16(4);    // bin
    e.I16(7).I16(-3);   // quality
    e.I16(9).I16(2);    // duplex
    e.I16(12).U8(0);    // collate
    e.I16(13).I16(2).Raw("A4");
    TBytes b;
    // Tag 101 introduces the record, and its 32-bit length is taken from the entries' actual size
    // so the two always agree.
    b.I16(101).I32(static_cast<int32_t>(e.Size())).Append(e);
    return b;
}

TBytes SampleSection(float version)
{
    TBytes b = HeaderBytes(version, "Monthly sales", 2, 4);
    // Versions 4.0 and up store the tagged record, 3.x the fixed one with a collate byte, and
    // below 3.0 the fixed one without it.
    if (version >= 4.0f)
        b.Append(TaggedSetup());
    else
        b.Append(FixedSetup(version >= 3.0f));
    b.I32(3).Raw("abc"); // user block
    // Two offsets, matching the header's page count of 2.
    b.I32(0).I32(60);    // page table
    // Each object is a 16-bit kind followed by its body: kind 1 font, 2 pen, 3 brush.
    b.I16(1).Append(SampleFontBody());
    b.I16(2).I32(0x00112233).U8(1).U16(3).U8(14);
    b.I16(3).I32(-16).U8(6);
    b.I16(7); // unknown kind: no body
    return b;
}

TBytes SampleFile(float version)
{
    TBytes b = SampleSection(version);
    for (uint8_t byte : SampleRecordArea)
        b.U8(byte);
    return b;
}

} // namespace qel::test
