// Band order and page breaks of report runs: where each band lands, page by page.
#include "report/engine/tests/EngineFixture.h"

#include "platform/rtl/CodePage.h"
#include "report/format/tests/TestPrinters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace qel;
using namespace qel::test;

namespace
{

std::string Rows(int n)
{
    std::ostringstream sql;
    sql << "CREATE TABLE items(region VARCHAR(10), city VARCHAR(10), amount FLOAT);";
    const char *regions[] = {"East", "East", "East", "West", "West", "West", "West", "North"};
    const char *cities[] = {"Aa", "Aa", "Bb", "Cc", "Cc", "Dd", "Dd", "Ee"};
    for (int i = 0; i < n; ++i)
        sql << "INSERT INTO items VALUES('" << regions[i % 8] << "','" << cities[i % 8] << "'," << (i + 1) << ");";
    return sql.str();
}

std::string Join(const std::vector<std::string> &trace)
{
    std::string s;
    for (const std::string &t : trace)
        s += (s.empty() ? "" : " ") + t;
    return s;
}

class BandOrder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetAnsiCodePage(950);
        InstallFakePrinters();
        RegisterVynClasses();
    }
};

} // namespace

TEST_F(BandOrder, PlainListBreaksBeforeTheReservedFooter)
{
    std::string folder = FreshFolder("plain");
    MakeDatabase(folder, "items", Rows(4));
    TTestReport r(folder, "items");
    // 2 inch tall page, margins 0.5: 96 printable pixels from y 48; header 20, footer 20 leave 56.
    r.Page->PageSetup().SetHeight(2.0);
    auto doc = r.RunToFile(folder + "plain.qel");
    EXPECT_EQ(Join(r.Trace), "1:PageHeader@48 1:Detail@68 1:Detail@88 1:PageFooter@124 "
                             "2:PageHeader@48 2:Detail@68 2:Detail@88 2:PageFooter@124 "
                             "3:PageHeader@48 3:ReportFooter@68 3:PageFooter@124");
    EXPECT_EQ(doc->PageCount(), 3);
}
