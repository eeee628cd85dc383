/*
 * Tests FormatMaskText on a table of edit masks in 1252 settings.
 */
#include "platform/rtl/MaskFormat.h"

#include <gtest/gtest.h>

using namespace qel;

TEST(MaskFormat, Table)
{
    TFormatSettings fs = FormatSettingsFor(1252);
    struct Case {
        const char *mask, *value, *expected;
    } cases[] = {
        {"!(999)000-0000;0;*", "4085551234", "(408)555-1234"},
        {"(999)000-0000;1;_", "(408)555-1234", "(408)555-1234"},
        {">LL-0000;0", "ab1234", "AB-1234"},
        {"<LLLL", "ABCD", "abcd"},
        {">L<LLL", "jOHN", "John"},
        {"00/00/0000;0", "07032026", "07/03/2026"},
        {"00:00;0", "1230", "12:30"},
        {"\\A-000;0", "123", "A-123"},
        {"000-000;0", "12", "12 -   "},
        {"", "free text", "free text"},
    };
    // In the table, a second field of 0 means the value holds only the typed characters and the
    // literals are put in. A 1 means the value already holds the literals. '>' and '<' switch case
    // for the characters after them, and missing characters become blanks: "12" gives "12 -   ".
    for (const auto &c : cases)
        EXPECT_EQ(FormatMaskText(c.mask, c.value, fs), c.expected) << c.mask;
}
