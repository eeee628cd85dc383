// Page-range texts: which are accepted, and which pages of a 20-page report they choose.
#include "export/PageRange.h"

#include <gtest/gtest.h>

#include <vector>

namespace qel
{
namespace
{

std::vector<int> PagesChosen(const AnsiString &range, int total)
{
    std::vector<int> out;
    for (int p = 1; p <= total; ++p)
        if (PageInRange(range, p, total))
            out.push_back(p);
    return out;
}

std::vector<int> Span(int first, int last)
{
    std::vector<int> out;
    for (int p = first; p <= last; ++p)
        out.push_back(p);
    return out;
}

struct TRangeCase {
    const char *Text;
    bool Accepted;
    std::vector<int> Pages; // of a 20-page report, when accepted
};

TEST(PageRange, TableOfTexts)
{
    std::vector<int> p5to12 = Span(5, 12);
    std::vector<int> p1_3_5to12{1, 3};
    p1_3_5to12.insert(p1_3_5to12.end(), p5to12.begin(), p5to12.end());
    const TRangeCase cases[] = {
        {"", true, Span(1, 20)},
        {"   ", true, Span(1, 20)},
        {"1,3,5-12", true, p1_3_5to12},
        {" 1,3,5-12 ", true, p1_3_5to12},
        {"5-", true, Span(5, 20)},
        {"-3", true, Span(1, 3)},
        {"12-5", true, {}}, // start above end: nothing
        {"7", true, {7}},
        {"21", true, {}},             // beyond the report
        {"1-3-5", true, Span(1, 20)}, // a second "-" extends the end: 1 to 35
        {"--5", true, Span(1, 5)},
        {"0", true, {}},
        {"0-2", true, {1, 2}},
        {"18-25", true, {18, 19, 20}},
        {"c", true, Span(1, 20)}, // the current page is chosen by the driver, not here
        {"C", true, Span(1, 20)},
        {"1,,3", false, {}},
        {",1", false, {}},
        {"1,", false, {}},
        {"-", false, {}},
        {" - ", false, {}},
        {"1 3", false, {}},
        {"1a", false, {}},
        {"cc", false, {}},
        {"5-,7", false, {}}, // a "," must follow a digit, even after an open range
        {"1;3", false, {}},
        {"2147483647", true, {}},
        {"2147483648", false, {}}, // beyond an integer: refused by the check
        {"1-99999999999", false, {}},
        {"99999999999-", false, {}},
        {"1-3-2147483647", false, {}}, // digits after a second "-" count too
    };
    for (const TRangeCase &c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(CheckPageRange(c.Text), c.Accepted);
        if (c.Accepted) {
            EXPECT_EQ(PagesChosen(TrimPageRange(c.Text), 20), c.Pages);
        }
    }
}

TEST(PageRange, LongReports)
{
    EXPECT_EQ(PagesChosen("300-310", 400), Span(300, 310));
    EXPECT_TRUE(IsCurrentPageRange(" c "));
    EXPECT_FALSE(IsCurrentPageRange("1"));
}

} // namespace
} // namespace qel
