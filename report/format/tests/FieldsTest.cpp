// Record fields: coordinates, rectangles, strings by version, embedded streams.
#include "FileFixtures.h"

#include "platform/rtl/Exceptions.h"
#include "report/format/QelConsts.h"
#include "report/format/QelFields.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace qel;
using qel::test::TBytes;

namespace
{

// Only the low 16 bits of each value are stored, and they read back as signed. For example, 70000
// is 0x11170, so 0x1170 = 4464 survives, and 32768 (0x8000) comes back as -32768.
TEST(Fields, RectIsFourLow16BitValuesSignExtended)
{
    TMemoryStream s;
    WriteRect(s, {-2, 70000, 32767, 32768});
    EXPECT_EQ(s.Bytes(), TBytes().I16(-2).I16(4464).I16(32767).I16(-32768).Data());
    s.SetPosition(0);
    EXPECT_EQ(ReadRect(s), (TQelRect{-2, 4464, 32767, -32768}));
}

// From version 4.0 the length field is a 32-bit value; below 4.0 it is 16 bits wide. A length of
// zero or less gives an empty string.
TEST(Fields, StringLengthWidthFollowsTheVersion)
{
    struct Case {
        float Version;
        TBytes Bytes;
        const char *Text;
    } cases[] = {
        {4.0f, TBytes().I32(3).Raw("abc"), "abc"},
        {4.0f, TBytes().I32(0), ""},
        {4.0f, TBytes().I32(-7), ""},
        {3.5f, TBytes().I16(2).Raw("xy"), "xy"},
        {1.0f, TBytes().I16(-1), ""},
    };
    for (const Case &c : cases) {
        TMemoryStream s(c.Bytes.Data());
        EXPECT_EQ(ReadQelString(s, c.Version), c.Text) << c.Version;
        // Every case's bytes end at the string, so each read must consume exactly the length field
        // and the text. A negative length consumes only its field.
        EXPECT_EQ(s.Position(), s.Size());
    }
}

TEST(Fields, StringWrittenWithI32Length)
{
    TMemoryStream s;
    // The text's bytes are written unchanged, and the length is their byte count, here 4. The
    // empty string becomes a bare zero length.
    WriteQelString(s, "\xA4\xA4\xA4\xE5");
    WriteQelString(s, "");
    EXPECT_EQ(s.Bytes(), TBytes().I32(4).Raw("\xA4\xA4\xA4\xE5").I32(0).Data());
}

TEST(Fields, StreamFieldRoundTripsAndKeepsTheSourcePosition)
{
    TMemoryStream source(std::vector<uint8_t>(70000, 0x5A));
    source.SetPosition(123);
    TMemoryStream s;
    // The whole source is copied from its first byte, not from position 123, and its position is
    // put back afterwards.
    WriteQelStream(s, source);
    WriteQelStreamBytes(s, "");
    EXPECT_EQ(source.Position(), 123);
    // Each stream field is a 4-byte length followed by the raw bytes, so 70000 fits and the empty
    // field is only its length.
    EXPECT_EQ(s.Size(), 4 + 70000 + 4);
    s.SetPosition(0);
    TMemoryStream dest;
    ReadQelStream(s, dest);
    EXPECT_EQ(dest.Bytes(), source.Bytes());
    // After filling, ReadQelStream leaves the destination rewound to its start.
    EXPECT_EQ(dest.Position(), 0);
    EXPECT_EQ(ReadQelStreamBytes(s), "");
}

// Each declared length is checked against the bytes left in the stream, so 0x7FFFFFF0 fails with a
// named error instead of reserving about 2 GiB.
TEST(Fields, LengthsBeyondTheDataAreCorruptBeforeAllocating)
{
    {
        TMemoryStream s(TBytes().I32(0x7FFFFFF0).Raw("short").Data());
        EXPECT_THAT([&] { ReadQelString(s, 4.0f); },
                    ::testing::ThrowsMessage<EReadError>(::testing::HasSubstr("string length")));
    }
    {
        TMemoryStream s(TBytes().I16(6).Raw("short").Data());
        // Version 3.0 reads a 16-bit length: 6 declared but only 5 bytes follow.
        EXPECT_THROW(ReadQelString(s, 3.0f), EReadError);
    }
    {
        TMemoryStream s(TBytes().I32(0x7FFFFFF0).Data());
        TMemoryStream dest;
        EXPECT_THAT([&] { ReadQelStream(s, dest); },
                    ::testing::ThrowsMessage<EReadError>(::testing::HasSubstr("stream length")));
    }
    {
        TMemoryStream s(TBytes().I16(1).Data()); // length field itself cut short
        EXPECT_THROW(ReadQelString(s, 4.0f), EReadError);
    }
}

// Each predicate switches on at the first version shown true: justified clip from 2.0, collate
// byte from 3.0, long strings from 4.0.
TEST(Fields, WhatEachVersionChanges)
{
    EXPECT_FALSE(QelHasJustifiedClip(1.0f));
    EXPECT_TRUE(QelHasJustifiedClip(2.0f));
    EXPECT_FALSE(QelHasCollateByte(2.0f));
    EXPECT_TRUE(QelHasCollateByte(3.0f));
    EXPECT_FALSE(QelHasLongStrings(3.5f));
    EXPECT_TRUE(QelHasLongStrings(4.0f));
    EXPECT_TRUE(QelHasTaggedSetup(4.0f));
}

} // namespace
