/*
 * Tests the GUID text forms: a new value reads back from its braced text, its hex form has 32
 * upper-case digits, and malformed text raises.
 */
#include "platform/rtl/Guid.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

using namespace qel;

TEST(Guid, TextForms)
{
    TGuid g = NewGuid();
    AnsiString s = GuidToString(g);
    ASSERT_EQ(s.size(), 38u);
    EXPECT_EQ(s[0], '{');
    // Index 15 is the first digit of the third group: a brace, eight digits, a dash, four digits
    // and a dash.
    EXPECT_EQ(s[15], '4'); // version 4
    EXPECT_EQ(StringToGuid(s), g);
    AnsiString hex = GuidToHex32(g);
    ASSERT_EQ(hex.size(), 32u);
    for (char c : hex)
        EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << hex;
    EXPECT_NE(NewGuid(), g);
    EXPECT_THROW(StringToGuid("{nope}"), EConvertError);
}
