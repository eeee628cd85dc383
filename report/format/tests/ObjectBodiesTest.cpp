// Font, pen and brush bodies of the object table.
#include "FileFixtures.h"

#include "report/format/QelObjectBodies.h"

#include <gtest/gtest.h>

using namespace qel;
using qel::test::TBytes;

namespace
{

// The fixture body is the whole 50-byte font record. The test checks each decoded field, then
// requires the encoder to give back the same bytes.
TEST(ObjectBodies, FontBodyDecodesFieldByField)
{
    const TBytes bytes = test::SampleFontBody();
    ASSERT_EQ(bytes.Size(), 50u);
    const TQelFontBody f = DecodeFontBody(bytes.Data().data());
    EXPECT_EQ(f.Color, 0xFF);
    EXPECT_EQ(f.Size, 10);
    EXPECT_EQ(f.Italic, 0);
    EXPECT_EQ(f.Underline, 1);
    EXPECT_EQ(f.StrikeOut, 0);
    EXPECT_EQ(f.Escapement, 900);
    EXPECT_EQ(f.Weight, 700);
    EXPECT_EQ(f.CharSet, 136);
    EXPECT_EQ(f.Quality, 2);
    EXPECT_EQ(f.PitchAndFamily, 0x22);
    EXPECT_EQ(f.FaceName, "Arial");
    const TQelFontBytes encoded = EncodeFontBody(f);
    EXPECT_TRUE(std::equal(encoded.begin(), encoded.end(), bytes.Data().begin()));
}

TEST(ObjectBodies, EveryBodyRoundTrips)
{
    // The first value is written as -2147483647 - 1 because the literal 2147483648 does not fit in
    // int, so negating it would not give the int32 minimum.
    TQelFontBody font{-2147483647 - 1,
                      65535,
                      1,
                      1,
                      1,
                      3600,
                      1000,
                      255,
                      7,
                      8,
                      9,
                      0x31,
                      "\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9"};
    // The face name here is non-ASCII bytes, and they must survive the encode and decode round
    // trip byte for byte.
    EXPECT_EQ(DecodeFontBody(EncodeFontBody(font).data()), font);
    // Thirty-one bytes is the longest name that fits the 32-byte field, which starts at offset 18,
    // together with its terminator.
    font.FaceName = std::string(31, 'x');
    EXPECT_EQ(DecodeFontBody(EncodeFontBody(font).data()), font);
    // The negative pen and brush values check that the signed 32-bit first field keeps its sign,
    // and the second case of each puts zero in the other fields.
    for (const TQelPenBody &pen : {TQelPenBody{-1, 6, 65535, 15}, TQelPenBody{0x123456, 0, 0, 0}})
        EXPECT_EQ(DecodePenBody(EncodePenBody(pen).data()), pen);
    for (const TQelBrushBody &brush : {TQelBrushBody{-16, 7}, TQelBrushBody{0xFFFFFF, 0}})
        EXPECT_EQ(DecodeBrushBody(EncodeBrushBody(brush).data()), brush);
}

TEST(ObjectBodies, FaceNameIsAtMost31Bytes)
{
    TQelFontBody font;
    font.FaceName = std::string(40, 'n');
    const TQelFontBytes b = EncodeFontBody(font);
    // The face-name field runs from offset 18 to the body's end at 50, so a 40-byte name is cut
    // and byte 30 holds its last kept character.
    EXPECT_EQ(b[18 + 30], 'n');
    EXPECT_EQ(b[18 + 31], 0); // the field always ends with a NUL
    EXPECT_EQ(DecodeFontBody(b.data()).FaceName, std::string(31, 'n'));

    TQelFontBytes noNul = b;
    noNul[18 + 31] = 'q'; // a stored field without a terminator
    // Decoding also takes at most 31 name bytes, so a missing terminator does not pull the stray
    // byte into the name.
    EXPECT_EQ(DecodeFontBody(noNul.data()).FaceName, std::string(31, 'n'));
}

TEST(ObjectBodies, PenAndBrushLayouts)
{
    // The pen is a 32-bit value, a byte, a 16-bit value and a byte, 8 bytes in all. The brush is a
    // 32-bit value and a byte, 5 bytes.
    const TQelPenBytes pen = EncodePenBody({0x00112233, 1, 0x0203, 14});
    EXPECT_EQ(std::vector<uint8_t>(pen.begin(), pen.end()),
              TBytes().I32(0x00112233).U8(1).U16(0x0203).U8(14).Data());
    const TQelBrushBytes brush = EncodeBrushBody({-16, 6});
    EXPECT_EQ(std::vector<uint8_t>(brush.begin(), brush.end()), TBytes().I32(-16).U8(6).Data());
    EXPECT_EQ(QelObjectBodySize(okFont), 50);
    EXPECT_EQ(QelObjectBodySize(okPen), 8);
    EXPECT_EQ(QelObjectBodySize(okBrush), 5);
    // An object kind of 0 has no body size.
    EXPECT_EQ(QelObjectBodySize(0), 0);
}

} // namespace
