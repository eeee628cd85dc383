// The destinations of a run: the printer (a fake print system, and one job through the private
// CUPS scheduler read back by poppler) and the screen (the viewer window seam).
#include "report/engine/tests/EngineFixture.h"

#include "platform/printing/CupsPrinterBackend.h"
#include "platform/printing/FakePrinterBackend.h"
#include "platform/printing/Printer.h"
#include "platform/printing/tests/CupsFixture.h"
#include "platform/rtl/CodePage.h"
#include "report/format/QelOutputHooks.h"
#include "report/format/tests/TestPrinters.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace qel;
using namespace qel::test;

namespace
{

// Builds the SQL that creates items(amount) and inserts the amounts 1 to n in order. With n = 6
// the rows hold 1 to 6, which ThreePages spreads two to a page.
std::string Amounts(int n)
{
    std::ostringstream sql;
    sql << "CREATE TABLE items(amount FLOAT);";
    for (int i = 0; i < n; ++i)
        sql << "INSERT INTO items VALUES(" << (i + 1) << ");";
    return sql.str();
}

// Three pages of two details each, the amount printed on every detail.
std::unique_ptr<TTestReport> ThreePages(const std::string &folder)
{
    MakeDatabase(folder, "items", Amounts(6));
    auto r = std::make_unique<TTestReport>(folder, "items");
    r->Page->PageSetup().SetSize(zqCustom); // kept when the setup is read back from the printer
    // The page is kept small so that, with the page header, only two details fit on each page.
    // That gives the three pages the destination tests expect.
    r->Page->PageSetup().SetHeight(2.0);
    r->Page->PageSetup().SetWidth(4.0);
    r->Page->OmitLastPgFt = true;
    r->Foot->Visible = false;
    // The field reads the amount column at the detail band's level, so each detail prints its own
    // record's value. The CUPS test later looks for 2, 4 and 6 in the page texts.
    auto *label = r->NewVarLabel(r->Detail, r->NewField("Amount", "amount", r->Detail->Updatelevel()), 10, 0);
    label->Width = 200;
    r->NewText(r->PageHead, "Amounts", 10, 0);
    return r;
}

// Logs each hook call, in order, as one word so a test can compare the whole sequence at once.
// AdoptDocument keeps the document it receives so the test can check it after the run.
class TRecordingViewer : public TQelViewerHook
{
public:
    std::vector<std::string> Calls;
    std::unique_ptr<TQelQelFile> Document;
    void SetGenerating(bool generating) override { Calls.push_back(generating ? "generating" : "done"); }
    void AttachDocument(TQelQelFile &) override { Calls.push_back("attach"); }
    void Show() override { Calls.push_back("show"); }
    void AdoptDocument(std::unique_ptr<TQelQelFile> document) override
    {
        Calls.push_back("adopt");
        Document = std::move(document);
    }
    void DropDocument() override { Calls.push_back("drop"); }
};

// Puts single spaces between the words, with none before the first; an empty vector gives "".
std::string Join(const std::vector<std::string> &v)
{
    std::string s;
    for (const std::string &x : v)
        s += (s.empty() ? "" : " ") + x;
    return s;
}

} // namespace

// Runs the same three-page report twice against one fake backend: once to the end, and once
// cancelled from the status callback on page 2. Each run must add exactly one job.
TEST(Destinations, PrinterReportsEveryPageAndACancelAbortsTheJob)
{
    SetAnsiCodePage(950);
    RegisterVynClasses();
    TFakePrinterBackend &backend = InstallFakePrinter(TFakePrinterBackend::StandardCapabilities());
    for (bool cancel : {false, true}) {
        auto r = ThreePages(FreshFolder(cancel ? "printer_cancel" : "printer"));
        r->Page->PageSetup().Destination = destPrinter;
        std::vector<std::string> printing;
        // Records "page@percent" while printing, skipping page 0. Repeats of the same status are
        // dropped, so a full run gives "1@33 2@66 3@100" (PercentDone truncated to int).
        r->Page->OnUpdateStatus = [&](TVynPage *page, TVynStatus status) {
            if (status != vsPrinting || page->PageNumber == 0)
                return;
            std::string entry = std::to_string(page->PageNumber) + "@" +
                                std::to_string(static_cast<int>(page->PercentDone));
            if (printing.empty() || printing.back() != entry) // before the job, each page, after it
                printing.push_back(entry);
            // Cancelling inside the status callback must still leave one job at the backend,
            // marked aborted, rather than no job.
            if (cancel && page->PageNumber == 2)
                page->CancelReport();
        };
        // The backend is shared by both loop passes, so the job count is taken before each run
        // instead of being compared with a fixed number.
        const size_t jobs = backend.Jobs().size();
        r->Report->Run();
        ASSERT_EQ(backend.Jobs().size(), jobs + 1) << cancel;
        const TFakeJob &job = backend.Jobs().back();
        if (!cancel) {
            EXPECT_EQ(Join(printing), "1@33 2@66 3@100");
            EXPECT_FALSE(job.Aborted);
            // rfind with position 0 only matches at the start: the document must begin with the
            // PDF signature.
            EXPECT_EQ(job.Document.rfind("%PDF", 0), 0u);
        } else {
            EXPECT_TRUE(job.Aborted) << Join(printing);
        }
        // Running must be back to false after both the finished run and the cancelled one.
        EXPECT_FALSE(r->Report->Running);
    }
    // Replaces the backend this test installed with the standard fake printers again.
    InstallFakePrinters();
}

// For each modal setting, swaps in a factory that returns the recording viewer, runs to the screen
// and checks the hook order. Non-modal shows the viewer before adopting the document; modal shows
// it only after generation is done.
TEST(Destinations, ScreenShowsTheViewerWhileRecordingOrModallyAtTheEnd)
{
    SetAnsiCodePage(950);
    InstallFakePrinters();
    RegisterVynClasses();
    for (TVynModalPreview modal : {mpNonModal, mpModal}) {
        auto viewer = std::make_shared<TRecordingViewer>();
        // The old factory is put back right after the run and before any ASSERT can end the test
        // early, so other tests get it back.
        TQelViewerFactory old = SetQelViewerFactory([viewer] { return viewer; });
        auto r = ThreePages(FreshFolder("screen_viewer"));
        r->Page->PageSetup().Destination = destScreen;
        r->Page->PageSetup().PreviewSettings().ModalPreview = modal;
        r->Report->Run();
        SetQelViewerFactory(old);
        EXPECT_EQ(Join(viewer->Calls), modal == mpModal ? "attach generating adopt done show"
                                                        : "attach generating show adopt done");
        ASSERT_TRUE(viewer->Document);
        EXPECT_EQ(viewer->Document->PageCount(), 3);
        // A document that is still recording would not be finished; the adopted one must not be.
        EXPECT_FALSE(viewer->Document->Recording());
    }
}

namespace
{
// Adds one pass-through queue per process and points the engine at the CUPS backend. TearDown puts
// the fake printers back.
class EngineCupsTest : public qel::testing::CupsTest
{
protected:
    void SetUp() override
    {
        CupsTest::SetUp();
        // When the base fixture skipped the test, the rest of the setup is left out.
        if (IsSkipped())
            return;
        SetAnsiCodePage(950);
        RegisterVynClasses();
        // The static keeps the queue from being added again by later tests in the same process;
        // they reuse its output path.
        static std::string output;
        if (output.empty())
            output = Cups().AddQueue("QelEngine", qel::testing::TCupsQueueKind::PassThrough, true);
        Output = output;
        // Deleting the earlier output keeps a previous test's pages from being read as this
        // test's.
        std::remove(Output.c_str());
        SetPrinterBackend(std::make_unique<TCupsPrinterBackend>());
    }
    void TearDown() override { InstallFakePrinters(); }
    std::string Output;
};
} // namespace

// Prints through CUPS twice. The job is named by Description when it is set, otherwise by the
// report's name, "Report", which TTestReport gives it. The output PDF must hold three pages with
// the header text and each page's last amount.
TEST_F(EngineCupsTest, PrinterDestinationPrintsOneJobThroughCups)
{
    auto r = ThreePages(FreshFolder("cups"));
    r->Page->PageSetup().Destination = destPrinter;
    r->Page->Description = "Engine amounts";
    r->Report->Run();
    // A positive id means a job reached the scheduler.
    const int job = Printer().LastJobId();
    ASSERT_GT(job, 0);
    // On timeout, the scheduler log's tail is printed with the failure.
    ASSERT_TRUE(Cups().WaitForJob(job)) << Cups().LogTail();
    auto attrs = Cups().JobAttributes(job);
    EXPECT_EQ(attrs["job-state"], "completed") << Cups().LogTail();
    EXPECT_EQ(attrs["job-name"], "Engine amounts");
    // Without a description the report's name names the job.
    r->Page->Description.clear();
    r->Report->Run();
    const int unnamed = Printer().LastJobId();
    // A larger id shows the second run made a new job instead of reusing the first.
    ASSERT_GT(unnamed, job);
    ASSERT_TRUE(Cups().WaitForJob(unnamed)) << Cups().LogTail();
    EXPECT_EQ(Cups().JobAttributes(unnamed)["job-name"], "Report");
    ASSERT_EQ(qel::testing::PdfPageSizes(Output).size(), 3u);
    for (int page = 1; page <= 3; ++page) {
        const std::string text = qel::testing::PdfPageText(Output, page);
        EXPECT_NE(text.find("Amounts"), std::string::npos) << text;
        // Page p holds amounts 2p-1 and 2p, so the check looks for 2p: "2" on page 1, "6" on page
        // 3.
        EXPECT_NE(text.find(std::to_string(page * 2)), std::string::npos) << text;
    }
}
