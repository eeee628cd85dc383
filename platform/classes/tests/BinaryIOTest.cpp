/*
 * Checks that the binary helpers write each field little-endian at its fixed width, compared byte
 * for byte, and read the same values back. It also checks that a short field or a bad length
 * raises EReadError.
 */
#include "platform/classes/BinaryIO.h"
#include "platform/rtl/Exceptions.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace qel;

TEST(BinaryIO, LittleEndianRoundTrip)
{
    TMemoryStream m;
    WriteU8(m, 0xAB);
    WriteI16(m, -2);
    WriteU16(m, 0xBEEF);
    WriteI32(m, 101071);
    WriteF32(m, 4.0f);
    WriteF64(m, 11.0);
    const uint8_t expected[] = {0xAB, 0xFE, 0xFF, 0xEF, 0xBE, 0xCF, 0x8A, 0x01, 0x00, 0x00, 0x00,
                                0x80, 0x40, 0,    0,    0,    0,    0,    0,    0x26, 0x40};
    ASSERT_EQ(m.Size(), static_cast<int64_t>(sizeof expected));
    EXPECT_EQ(0, std::memcmp(m.Memory(), expected, sizeof expected));
    m.SetPosition(0);
    EXPECT_EQ(ReadU8(m), 0xAB);
    EXPECT_EQ(ReadI16(m), -2);
    EXPECT_EQ(ReadU16(m), 0xBEEF);
    EXPECT_EQ(ReadI32(m), 101071);
    EXPECT_EQ(ReadF32(m), 4.0f);
    EXPECT_EQ(ReadF64(m), 11.0);
    // All bytes are consumed here, so one more byte cannot be read.
    EXPECT_THROW(ReadU8(m), EReadError);
}

TEST(BinaryIO, ShortFieldRaisesAndLengthsAreChecked)
{
    TMemoryStream m;
    WriteU8(m, 1);
    m.SetPosition(0);
    // Only one byte is there, so a 4-byte field fails as a whole.
    EXPECT_THROW(ReadI32(m), EReadError);
    m.SetPosition(0);
    EXPECT_THROW(ReadBytes(m, 2), EReadError);
    // A negative length is refused even though a byte is left to read.
    EXPECT_THROW(ReadBytes(m, -1), EReadError);
    EXPECT_EQ(ReadBytes(m, 1), "\x01");
    EXPECT_EQ(ReadBytes(m, 0), "");
}
