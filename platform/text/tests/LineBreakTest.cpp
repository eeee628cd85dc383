/*
 * Checks CanBreakBetween against a table of character pairs, each with the answer expected for a
 * break between them. A blank or hyphen allows a break after it but not before it, letters written
 * together never break, and ideographs allow a break on either side except where neighbouring
 * punctuation forbids it.
 */
#include "platform/text/LineBreak.h"

#include <gtest/gtest.h>

using namespace qel;

TEST(LineBreak, OpportunitiesBetweenCharacters)
{
    struct TCase {
        char16_t Before, After;
        bool Break;
    } cases[] = {
        {u' ', u'a', true},
        {u'a', u' ', false},
        {u' ', u' ', false},
        {u'a', u'b', false},
        {u'-', u'b', true},
        {u'-', u'1', true},
        {u'a', u'-', false},
        {u'\x4e2d', u'\x6587', true}, // between ideographs
        {u'a', u'\x4e2d', true},
        {u'\x4e2d', u'a', true},
        {u'\x4e2d', u'\xff0c', false}, // no full-width comma at a line start
        {u'\x3002', u'\x4e2d', true},
        {u'\x300c', u'\x4e2d', false}, // no break after 「
        {u'\x4e2d', u'\x300d', false},
        {u'(', u'\x4e2d', false},
        {u'\x200b', u'a', true},
        {u'\x00ad', u'a', true},
        {u'\x3000', u'a', true},
        {u'\x00a0', u'a', false},
        {u'a', u'\x00a0', false},
    };
    for (const TCase &c : cases) {
        // The pair is printed as hex code units, so a failing row can be found in the table.
        SCOPED_TRACE(testing::Message() << std::hex << int(c.Before) << " " << int(c.After));
        EXPECT_EQ(CanBreakBetween(c.Before, c.After), c.Break);
    }
}
