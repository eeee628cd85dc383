// The paged list: blocks of 1000 items.
#include "report/format/QelList.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

using namespace qel;

namespace
{

TEST(QelList, GrowsByBlocksOfAThousand)
{
    TQelList<int32_t> list;
    EXPECT_EQ(list.BlockCount(), 0);
    // Add returns the new item's index, 0 through 999 here.
    for (int32_t i = 0; i < 1000; ++i)
        ASSERT_EQ(list.Add(i * 3), i);
    EXPECT_EQ(list.BlockCount(), 1);
    EXPECT_EQ(list.Add(-1), 1000); // the 1001st item opens the second block
    EXPECT_EQ(list.BlockCount(), 2);
    EXPECT_EQ(list.Items(999), 2997);
    // Index 1000 is the first slot of the second block.
    EXPECT_EQ(list.Items(1000), -1);
    EXPECT_EQ(list.Count(), 1001);
}

TEST(QelList, IndexOutsideTheItemsRaisesListError)
{
    TQelList<int32_t> list;
    // An empty list has no index 0 to read.
    EXPECT_THROW(list.Items(0), EListError);
    for (int32_t i = 0; i < 1000; ++i)
        list.Add(i);
    EXPECT_THROW(list.Items(1000), EListError);
    EXPECT_THROW(list.Items(-1), EListError);
    // Clear frees every block, and the next Add starts again at index 0.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.BlockCount(), 0);
    EXPECT_THROW(list.Items(0), EListError);
    EXPECT_EQ(list.Add(5), 0);
}

} // namespace
