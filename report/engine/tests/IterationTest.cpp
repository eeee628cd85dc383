// Data iteration: filters, single records, the percentage, breaks on letter case, data handlers
// and the data sets a run opens and closes.
#include "report/engine/tests/EngineFixture.h"

#include "platform/rtl/CodePage.h"
#include "report/engine/VynApp.h"
#include "report/format/tests/TestPrinters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using namespace qel;
using namespace qel::test;

namespace
{

// Each test gets its own folder and an items table with n = 1 to 4. The city values are 'aa',
// 'AA', 'AA', 'bb', so the first two rows differ only by letter case.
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

// Keeps the part of each trace entry between the first ':' and the first '@', and joins the parts
// with single spaces. For example, "x:Detail@48" gives "Detail". With no '@', npos makes the
// length run to the end of the entry. With no ':', npos + 1 wraps to 0, so the name starts at the
// front.
std::string Names(const std::vector<std::string> &trace)
{
    std::string s;
    for (const std::string &t : trace)
        s += (s.empty() ? "" : " ") + t.substr(t.find(':') + 1, t.find('@') - t.find(':') - 1);
    return s;
}

} // namespace

// Each block builds its own TTestReport on the same table, so no block sees another's handlers or
// bands.
TEST_F(Iteration, FilterPercentageSingleRecordAndCaseBreaks)
{
    {
        TTestReport r(Folder, "items");
        int skips = 0;
        // The handler never sets result, so each record is rejected. The trace then holds no
        // Detail, and OnAfterDataSkip never fires for a rejected record.
        r.Page->OnDataFilter = [](TObject *, bool &) {}; // rejects every record
        r.Page->OnAfterDataSkip = [&](TVynGrouppage *) { ++skips; };
        r.RunToFile(Folder + "none.qel");
        EXPECT_EQ(Names(r.Trace), "PageHeader ReportFooter PageFooter");
        EXPECT_EQ(skips, 0);
    }
    {
        TTestReport r(Folder, "items");
        std::vector<int> percent;
        // PercentDone is read after each detail prints, before the move to the next record. With
        // four records the readings step by 25, and the footer sees 99 before the page settles at
        // 100.
        r.Detail->OnAfterPrint = [&](TVynBand *b) { percent.push_back(static_cast<int>(b->Page()->PercentDone)); };
        r.Foot->OnAfterPrint = [&](TVynBand *b) { percent.push_back(static_cast<int>(b->Page()->PercentDone)); };
        r.RunToFile(Folder + "percent.qel");
        // Taken as each detail prints (before the move to the next record), then at the end.
        EXPECT_EQ(percent, (std::vector<int>{0, 25, 50, 75, 99}));
        EXPECT_EQ(r.Page->PercentDone, 100);
    }
    {
        TTestReport r(Folder, "items");
        // The table is opened and moved before the run, so drSingleRecord prints the record then
        // current (n = 2) as one Detail.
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
        // A header band on its own level, used as the group's header below.
        TVynBand *header = r.NewBand("H", 10, r.NewLevel("HL", true));
        // The group breaks whenever city changes, and the case of letters counts as a change. The
        // rows aa | AA AA | bb give three groups, each printing ByCity and its header before its
        // first Detail.
        r.NewGroup("ByCity", r.NewField("City", "city", detail), header, nullptr);
        r.RunToFile(Folder + "case.qel");
        EXPECT_EQ(Names(r.Trace), "PageHeader ByCity Header Detail ByCity Header Detail Detail ByCity Header Detail "
                                  "ReportFooter PageFooter");
    }
}

TEST_F(Iteration, HandlersDriveTheWalk)
{
    {
        // No data set: the data handlers walk three records of their own.
        TTestReport r;
        int record = 0;
        // OnDataStart sets the count to 1. Each skip raises it, and the skip from 3 to 4 sets
        // DataEnd, so exactly three Details print before the footers.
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
}

// Wherever the data fails in a pass, the run fails: the caller of Run gets the real cause (with
// the record, where the data set names it), nothing is written, and a file of that name made
// before stays as it was. Only a filter raising on a later record (of the page or of a sub-data
// band) is reported and the walk goes on with that record.
TEST_F(Iteration, EveryDataFailureFailsTheRunAndKeepsTheEarlierFile)
{
    // Builds five rows n = 1 to 5. Row bad holds the text 'abc' in the FLOAT column, and bad = 0
    // leaves every row numeric because i starts at 1.
    auto rows = [](const std::string &table, int bad) {
        std::string sql = "CREATE TABLE " + table + "(n FLOAT);";
        for (int i = 1; i <= 5; ++i)
            sql += "INSERT INTO " + table + " VALUES(" + (i == bad ? std::string("'abc'") : std::to_string(i)) + ");";
        return sql;
    };
    // Adds a second ADO table on the report's own connection, with its own data source, read by a
    // sub-data band attached to the detail. The band is returned so a case can add a filter to it.
    auto subData = [](TTestReport &r, const std::string &table) {
        auto *t = r.Form->Create<TADOTable>();
        t->SetConnectionString(r.Table->ConnectionString());
        t->SetTableName(table);
        auto *source = r.Form->Create<TDataSource>();
        source->SetDataSet(t);
        auto *sub = r.NewAttached<TVynSubDataBand>("Sub", r.Detail, 10);
        sub->SetUpdatelevel(r.NewLevel("SubLevel"));
        sub->SetDataSource(source);
        return sub;
    };
    // Returns an arrange step whose page filter raises when the current items row has n equal to
    // record and accepts every other row. It captures r by reference, and r lives until the case's
    // run ends.
    auto filterFailsOn = [](int record) {
        return [record](TTestReport &r) {
            r.Page->OnDataFilter = [&r, record](TObject *, bool &result) {
                if (r.Table->FieldByName("n")->AsFloat() == record)
                    throw Exception("filter failed on record " + std::to_string(record));
                result = true;
            };
        };
    };
    // An empty message means the run must succeed, and then reported and trace are compared
    // instead.
    struct Case {
        const char *name;
        int badRow; // the row of items holding text in its FLOAT column (subs: always row 3)
        std::function<void(TTestReport &)> arrange;
        std::vector<std::string> message; // parts of what Run raises; empty: the run goes on
        std::vector<std::string> reported = {}; // a run that goes on: what the reporter got
        std::string trace = {};                 // and the bands it printed
    } cases[] = {
        {"open: the table is missing", 0, [](TTestReport &r) { r.Table->SetTableName("nothing"); }, {"nothing"}},
        {"no data source", 0, [](TTestReport &r) { r.Page->SetDataSource(nullptr); }, {"DataSource"}},
        {"record 1", 1, nullptr, {"record 1", "'abc'"}},
        {"record 3", 3, nullptr, {"record 3", "'abc'"}},
        {"filter on record 1", 0, filterFailsOn(1), {"filter failed on record 1"}},
        {"OnDataStart raising", 0,
         [](TTestReport &r) { r.Page->OnDataStart = [](TObject *) { throw Exception("no start"); }; },
         {"no start"}},
        {"OnDataStart raising a value of its own", 0,
         [](TTestReport &r) { r.Page->OnDataStart = [](TObject *) { throw 42; }; }, {"42"}},
        {"sub-data record 3", 0, [&](TTestReport &r) { subData(r, "subs"); }, {"Table 'subs', record 3", "'abc'"}},
        {"sub-data table missing", 0, [&](TTestReport &r) { subData(r, "nothing"); }, {"nothing"}},
        {"filter on record 3", 0, filterFailsOn(3), {}, {"filter failed on record 3"},
         "PageHeader Detail Detail Detail Detail Detail ReportFooter PageFooter"},
        {"sub-data filter on record 3", 0,
         [&](TTestReport &r) {
             // The sub band reads items, so every one of the five details walks n = 1 to 5 in the
             // sub band and raises on 3. That gives five reports, and the record that raised still
             // prints, so each detail has five Subs.
             TVynSubDataBand *sub = subData(r, "items");
             sub->OnDataFilter = [sub](TObject *, bool &result) {
                 if (sub->DataSet()->FieldByName("n")->AsFloat() == 3)
                     throw Exception("sub filter failed on record 3");
                 result = true;
             };
         },
         {}, std::vector<std::string>(5, "sub filter failed on record 3"),
         "PageHeader" + [] {
             // Builds the expected trace: five copies of " Detail Sub Sub Sub Sub Sub".
             std::string details;
             for (int i = 0; i < 5; ++i)
                 details += " Detail Sub Sub Sub Sub Sub";
             return details;
         }() + " ReportFooter PageFooter"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case, so no database or out.qel from an earlier case can satisfy this
        // one.
        const std::string folder = FreshFolder("failing");
        MakeDatabase(folder, "items", rows("items", c.badRow));
        MakeDatabase(folder, "subs", rows("subs", 3));
        // 14 bytes with an embedded NUL and CRLF: 7 + 1 + 4 + 2. The length is given explicitly
        // because the NUL would end a C-string constructor. The file is written in binary so the
        // bytes compare exactly when read back.
        const std::string file = folder + "out.qel", earlier("earlier\0file\r\n", 14);
        std::ofstream(file, std::ios::binary) << earlier;
        TTestReport r(folder, "items");
        if (c.arrange)
            c.arrange(r);
        r.Page->QelFileName = file;
        std::vector<std::string> reports;
        // The reporter captures reports by reference. It is cleared at 205, before the vector dies
        // with this iteration.
        SetVynExceptionReporter([&](const std::string &m) { reports.push_back(m); });
        std::string raised;
        try {
            r.Report->Run();
        } catch (const std::exception &e) {
            raised = e.what();
        } catch (int v) {
            raised = std::to_string(v);
        }
        SetVynExceptionReporter(nullptr);
        // Whether the run fails or succeeds, the report must end not running and holding no
        // output.
        EXPECT_FALSE(r.Report->Running);
        EXPECT_EQ(r.Report->Output, nullptr);
        std::ifstream in(file, std::ios::binary);
        const std::string now{std::istreambuf_iterator<char>(in), {}};
        if (c.message.empty()) {
            EXPECT_EQ(raised, "");
            EXPECT_EQ(reports, c.reported);
            EXPECT_EQ(Names(r.Trace), c.trace);
            EXPECT_NE(now, earlier);
            continue;
        }
        for (const std::string &part : c.message)
            EXPECT_NE(raised.find(part), std::string::npos) << raised;
        // The message must be the first cause, not a later error raised on a closed data set.
        EXPECT_EQ(raised.find("closed dataset"), std::string::npos) << raised;
        EXPECT_EQ(now, earlier);
        // Only the .db files and out.qel may remain, so a failed run leaves no other file behind.
        for (const auto &entry : std::filesystem::directory_iterator(folder))
            EXPECT_TRUE(entry.path().extension() == ".db" || entry.path().filename() == "out.qel") << entry.path();
    }
}

TEST_F(Iteration, StoppedFromTheViewerKeepsWhatWasRecorded)
{
    TTestReport r(Folder, "items");
    // Screen output with a 2.0-tall page gives short pages. The detail asks the viewer to abort
    // once page 2 is reached.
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
    // The preview document keeps the two pages already recorded, even though the run stopped.
    std::unique_ptr<TQelQelFile> doc = r.Page->TakePreviewDocument();
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->PageCount(), 2);
    EXPECT_EQ(Names(r.Trace).find("ReportFooter"), std::string::npos); // no closing footers
}
