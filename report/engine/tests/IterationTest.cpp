// Data iteration: filters, single records, the percentage, breaks on letter case, data handlers
// and the data sets a run opens and closes.
#include "report/engine/tests/EngineFixture.h"

#include "platform/rtl/CodePage.h"
#include "report/engine/VynApp.h"
#include "report/format/tests/TestPrinters.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace qel;
using namespace qel::test;

namespace
{

class Iteration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetAnsiCodePage(950);
        InstallFakePrinters();
        RegisterVynClasses();
        Folder = FreshFolder("iteration");
        MakeDatabase(Folder, "items",
                     "CREATE TABLE items(n FLOAT, city VARCHAR(10));"
                     "INSERT INTO items VALUES(1,'aa');INSERT INTO items VALUES(2,'AA');"
                     "INSERT INTO items VALUES(3,'AA');INSERT INTO items VALUES(4,'bb');");
    }
    std::string Folder;
};

std::string Names(const std::vector<std::string> &trace)
{
    std::string s;
    for (const std::string &t : trace)
        s += (s.empty() ? "" : " ") + t.substr(t.find(':') + 1, t.find('@') - t.find(':') - 1);
    return s;
}

} // namespace

TEST_F(Iteration, FilterPercentageSingleRecordAndCaseBreaks)
{
    {
        TTestReport r(Folder, "items");
        int skips = 0;
        r.Page->OnDataFilter = [](TObject *, bool &) {}; // rejects every record
        r.Page->OnAfterDataSkip = [&](TVynGrouppage *) { ++skips; };
        r.RunToFile(Folder + "none.qel");
        EXPECT_EQ(Names(r.Trace), "PageHeader ReportFooter PageFooter");
        EXPECT_EQ(skips, 0);
    }
    {
        TTestReport r(Folder, "items");
        std::vector<int> percent;
        r.Detail->OnAfterPrint = [&](TVynBand *b) { percent.push_back(static_cast<int>(b->Page()->PercentDone)); };
        r.Foot->OnAfterPrint = [&](TVynBand *b) { percent.push_back(static_cast<int>(b->Page()->PercentDone)); };
        r.RunToFile(Folder + "percent.qel");
        // Taken as each detail prints (before the move to the next record), then at the end.
        EXPECT_EQ(percent, (std::vector<int>{0, 25, 50, 75, 99}));
        EXPECT_EQ(r.Page->PercentDone, 100);
    }
    {
        TTestReport r(Folder, "items");
        r.Table->Open();
        r.Table->Next(); // the current record is the second
        r.Page->DataRange = drSingleRecord;
        auto *n = r.NewField("N", "n", r.Detail->Updatelevel());
        r.NewVarLabel(r.Detail, n, 10, 0);
        auto doc = r.RunToFile(Folder + "single.qel");
        EXPECT_EQ(Names(r.Trace), "PageHeader Detail ReportFooter PageFooter");
        EXPECT_NE(DumpDocument(*doc).find("'2'"), std::string::npos);
        EXPECT_TRUE(r.Table->Active()); // it was open before the run
    }
    {
        TTestReport r(Folder, "items");
        TVynLevel *detail = r.Detail->Updatelevel();
        TVynBand *header = r.NewBand("H", 10, r.NewLevel("HL", true));
        r.NewGroup("ByCity", r.NewField("City", "city", detail), header, nullptr);
        r.RunToFile(Folder + "case.qel");
        EXPECT_EQ(Names(r.Trace), "PageHeader ByCity Header Detail ByCity Header Detail Detail ByCity Header Detail "
                                  "ReportFooter PageFooter");
    }
}

TEST_F(Iteration, HandlersDriveTheWalkAndMissingDataSourceIsReported)
{
    std::vector<std::string> reports;
    SetVynExceptionReporter([&](const std::string &m) { reports.push_back(m); });
    {
        // No data set: the data handlers walk three records of their own.
        TTestReport r;
        int record = 0;
        r.Page->OnDataStart = [&](TObject *) { record = 1; };
        r.Page->OnDataSkip = [&](TObject *sender) {
            if (++record > 3)
                static_cast<TVynPage *>(sender)->DataEnd = true;
        };
        int finished = 0;
        r.Page->OnDataFinish = [&](TObject *) { ++finished; };
        r.RunToFile(FreshFolder("handlers") + "h.qel");
        EXPECT_EQ(Names(r.Trace), "PageHeader Detail Detail Detail ReportFooter PageFooter");
        EXPECT_EQ(finished, 1);
    }
    {
        TTestReport r;
        r.Page->NoDataQuit = true;
        r.RunToFile(FreshFolder("nosource") + "n.qel");
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find("DataSource"), std::string::npos) << reports[0];
    }
    SetVynExceptionReporter(nullptr);
}

TEST_F(Iteration, StoppedFromTheViewerKeepsWhatWasRecorded)
{
    TTestReport r(Folder, "items");
    r.Page->PageSetup().Destination = destScreen;
    r.Page->PageSetup().SetHeight(2.0);
    int previews = 0;
    PreviewHook = [&](TVynPage *) { ++previews; };
    r.Detail->OnAfterPrint = [](TVynBand *b) {
        if (b->Page()->PageNumber == 2)
            b->Page()->ViewerAbort();
    };
    r.Report->Run();
    PreviewHook = nullptr;
    EXPECT_EQ(previews, 1);
    std::unique_ptr<TQelQelFile> doc = r.Page->TakePreviewDocument();
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->PageCount(), 2);
    EXPECT_EQ(Names(r.Trace).find("ReportFooter"), std::string::npos); // no closing footers
}
