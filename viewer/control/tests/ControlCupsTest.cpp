// The browser control printing through the private CUPS scheduler on a queue that names its
// media as PDF printer drivers do ("..._borderless", A4 the default): what the control shows is
// what the printed file (read back by poppler) holds, and what the user picks in Print Setup is
// what the next Setup shows and what the job prints on.
#include "viewer/control/tests/ControlFixture.h"

#include "platform/forms/Application.h"
#include "platform/forms/PrinterSetupForm.h"
#include "platform/gdi/Graphics.h"
#include "platform/printing/CupsPrinterBackend.h"
#include "platform/printing/Printer.h"
#include "platform/printing/tests/CupsFixture.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "report/format/QelConsts.h"
#include "report/format/QelQelFile.h"
#include "report/format/tests/TestPrinters.h"
#include "viewer/QelDialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace qel::test
{
namespace
{

class ControlCupsTest : public ControlTest
{
protected:
    void SetUp() override
    {
        std::string whyNot;
        Cups = qel::testing::SharedCups(&whyNot);
        if (!Cups)
            GTEST_SKIP() << "no private CUPS scheduler: " << whyNot;
        static std::string output;
        if (output.empty())
            output = Cups->AddQueue("QelControl", qel::testing::TCupsQueueKind::Borderless, true);
        Output = output;
        DeleteFile(Output);
        SetPrinterBackend(std::make_unique<TCupsPrinterBackend>());
    }
    void TearDown() override { InstallFakePrinters(); }

    // A report of `pages` pages on the given paper (96 pixels per inch), each with a word at its
    // top-left and one ending at its bottom-right corner.
    std::string WritePaperReport(const std::string &name, int pages, int paper, double width,
                                 double length, const char *description = "Corners")
    {
        TQelQelFile doc;
        doc.Description = description;
        doc.SetPixelsPerInchX(96);
        doc.SetPixelsPerInchY(96);
        doc.PrinterSetup().SetPaperSize(paper);
        doc.PrinterSetup().SetPaperWidth(width);
        doc.PrinterSetup().SetPaperLength(length);
        doc.BeginDoc();
        TFont font;
        font.SetName("Arial");
        font.SetSize(12);
        doc.SelectFont(font);
        for (int page = 1; page <= pages; ++page) {
            if (page > 1)
                doc.NewPage();
            doc.WriteTextAlign(TA_LEFT | TA_TOP);
            doc.WriteTextOut(10, 10, "Top" + std::to_string(page));
            doc.WriteTextAlign(TA_RIGHT | TA_BOTTOM);
            doc.WriteTextOut(int(width * 96) - 10, int(length * 96) - 10,
                             "Corner" + std::to_string(page));
        }
        doc.EndDoc();
        std::string path = Dir + name;
        doc.SaveToFile(path);
        return path;
    }

    // Presses Print and, in the print dialog, first setup when given, then Print.
    void PrintAll(IQelViewerX *control, std::function<void(TQelPrintDestination &)> setup = {})
    {
        Script().QueueModal([setup](TForm &form) {
            auto &d = static_cast<TQelPrintDestination &>(form);
            if (setup)
                setup(d);
            d.btnPrint->Click();
            return d.ModalResult();
        });
        ASSERT_EQ(control->Print(), S_OK);
        ASSERT_TRUE(Script().Done());
    }
    std::map<std::string, std::string> FinishedJob()
    {
        const int job = Printer().LastJobId();
        EXPECT_GT(job, 0);
        EXPECT_TRUE(Cups->WaitForJob(job)) << Cups->LogTail();
        auto attrs = Cups->JobAttributes(job);
        EXPECT_EQ(attrs["job-state"], "completed") << Cups->LogTail();
        return attrs;
    }
    // The paper the printer setup dialog would show now.
    static std::string SetupPaper()
    {
        TPrinterSetupForm form(Printer());
        return form.PaperSize->Text();
    }
    // A printer setup answer that picks the printer's paper of that code, as the dialog does.
    static TScriptedDialogs::TPrinterScript ChoosePaper(int code)
    {
        return [code](TPrinterSetupChoice &choice) {
            choice.Changes.SetField(DM_PAPERSIZE, code);
            return true;
        };
    }

    qel::testing::TPrivateCups *Cups = nullptr;
    std::string Output;
};

TEST_F(ControlCupsTest, ALetterReportPrintsOnLetterWhereTheQueueDefaultsToA4)
{
    TComPtr<IQelViewerX> control = NewControl();
    TQelViewerX &x = X(control);
    ASSERT_TRUE(x.PrintSetup->Enabled());
    EXPECT_EQ(x.QelPreview->PrinterSetup().PaperSize(), DMPAPER_A4); // the queue's default
    EXPECT_EQ(SetupPaper(), "A4");
    {
        TPrinterSetupForm form(Printer()); // the paper table's names, not the media keywords
        EXPECT_EQ(form.PaperSize->Items(),
                  (std::vector<std::string>{"Envelope Monarch", "A5", "Govt Letter 8x10in", "A4",
                                            "Letter", "Legal", "Custom"}));
    }

    ASSERT_EQ(control->LoadFile(AnsiToUtf16(WritePaperReport("letter.qel", 3, DMPAPER_LETTER,
                                                             8.5, 11.0, ""))),
              S_OK);
    EXPECT_EQ(x.pageSize->Caption(), "Letter 8 1/2 x 11 in - portrait");
    PrintAll(control.Get());
    auto attrs = FinishedJob();
    EXPECT_EQ(attrs["media"], "na_letter_8.5x11in");
    EXPECT_EQ(attrs["job-name"], "letter.qel"); // the report has no description: its file names it
    const auto pages = qel::testing::PdfPageSizes(Output);
    ASSERT_EQ(pages.size(), 3u) << Cups->LogTail();
    for (int page = 1; page <= 3; ++page) {
        SCOPED_TRACE(page);
        EXPECT_NEAR(pages[page - 1].Width, 612, 1);
        EXPECT_NEAR(pages[page - 1].Height, 792, 1);
        const std::string text = qel::testing::PdfPageText(Output, page);
        EXPECT_NE(text.find("Top" + std::to_string(page)), std::string::npos) << text;
        EXPECT_NE(text.find("Corner" + std::to_string(page)), std::string::npos) << text;
    }
}

TEST_F(ControlCupsTest, APaperChosenInSetupIsWhatTheNextSetupShowsAndTheJobPrintsOn)
{
    TComPtr<IQelViewerX> control = NewControl();
    TQelViewerX &x = X(control);
    ASSERT_EQ(control->LoadFile(AnsiToUtf16(WritePaperReport("a4.qel", 2, DMPAPER_A4,
                                                             2100 / 254.0, 2970 / 254.0))),
              S_OK);
    EXPECT_EQ(x.QelPreview->PrinterSetup().PaperSize(), DMPAPER_A4);

    // The toolbar's Setup: Letter, OK; the next Setup opens on Letter.
    Script().QueuePrinterSetup(ChoosePaper(DMPAPER_LETTER));
    x.PrintSetupClick();
    EXPECT_EQ(x.QelPreview->PrinterSetup().PaperSize(), DMPAPER_LETTER);
    std::string shown;
    Script().QueuePrinterSetup([&shown](TPrinterSetupChoice &) {
        shown = SetupPaper();
        return false;
    });
    x.PrintSetupClick();
    EXPECT_EQ(shown, "Letter");

    // The print dialog's Printer Setup: Legal, OK, Print: the job is on Legal, and so is the
    // next Setup.
    PrintAll(control.Get(), [this](TQelPrintDestination &d) {
        Script().QueuePrinterSetup(ChoosePaper(DMPAPER_LEGAL));
        d.printersetup->Click();
    });
    auto attrs = FinishedJob();
    EXPECT_EQ(attrs["media"], "na_legal_8.5x14in");
    EXPECT_EQ(attrs["job-name"], "Corners"); // the report's description names the job
    const auto pages = qel::testing::PdfPageSizes(Output);
    ASSERT_EQ(pages.size(), 2u) << Cups->LogTail();
    EXPECT_NEAR(pages[1].Width, 612, 1);
    EXPECT_NEAR(pages[1].Height, 1008, 1);
    // The control still shows the A4 page on its A4 sheet, and whole-page fit shows all of it.
    x.ZoomClick(x.ZoomOut);
    const int ppi = Screen().PixelsPerInch();
    const TPageBox &sheet = x.QelPreview->PageBox();
    EXPECT_EQ(sheet.Width(), ZoomedPageExtent(2100 / 254.0, 90, ppi));
    EXPECT_EQ(sheet.Height(), ZoomedPageExtent(2970 / 254.0, 90, ppi));
    x.ZoomFitClick(x.ZoomFit);
    EXPECT_LE(sheet.Width(), x.QelPreview->Width());
    EXPECT_LE(sheet.Height(), x.QelPreview->Height());
    Script().QueuePrinterSetup([&shown](TPrinterSetupChoice &) {
        shown = SetupPaper();
        return false;
    });
    x.PrintSetupClick();
    EXPECT_EQ(shown, "Legal");
}

} // namespace
} // namespace qel::test
