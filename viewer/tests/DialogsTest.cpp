// The print, printing-progress and go-to-page dialogs.
#include "viewer/QelDialogs.h"
#include "viewer/QelPreview.h"
#include "viewer/QelViewer.h"
#include "viewer/tests/ViewerFixtures.h"

#include "platform/forms/Application.h"
#include "platform/printing/Printer.h"
#include "platform/rtl/Exceptions.h"
#include "report/format/tests/TestPrinters.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace qel
{
namespace
{

using namespace qel::test;

// StrToInt takes leading blanks and one sign. The loop feeds strings it must reject: empty, blanks
// only, an inner blank, letters, trailing letters, a value beyond int and a bare sign. Each must
// raise EConvertError, and the failing string is printed.
TEST(StrToIntTest, AcceptsWhatTheClassLibraryAccepts)
{
    EXPECT_EQ(StrToInt("12"), 12);
    EXPECT_EQ(StrToInt("  -7"), -7);
    EXPECT_EQ(StrToInt("+3"), 3);
    for (const char *bad : {"", " ", "1 2", "abc", "12a", "99999999999", "-"})
        EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
}

// The fixture puts a six-page document in a preview on page 4. It wires the print dialog to that
// preview and to the preview's own printer setup, so the copies and range choices land where the
// tests read them back.
class PrintDestinationTest : public ScriptedTest
{
protected:
    PrintDestinationTest()
    {
        InstallFakePrinter(TFakePrinterBackend::StandardCapabilities());
        Host.SetClientSize(400, 300);
        Preview = Host.Create<TQelPreview>(&Host);
        Preview->SetDocument(MakeLetterDocument(6));
        Preview->SetPage(4);
        Dialog.Preview = Preview;
        Dialog.Setup = &Preview->PrinterSetup();
    }
    ~PrintDestinationTest() override { InstallFakePrinters(); }

    // Shows the dialog; the script does what the user does, then presses Print.
    int Run(const std::function<void(TQelPrintDestination &)> &user)
    {
        // The queued answer runs inside ShowModal's loop: the user lambda acts, Print is pressed,
        // and the dialog's ModalResult becomes the modal's result. Capturing user by reference
        // holds because ShowModal returns before Run does.
        Script().QueueModal([&](TForm &) {
            user(Dialog);
            Dialog.btnPrint->Click();
            return Dialog.ModalResult();
        });
        return Dialog.ShowModal();
    }

    TForm Host;
    TQelPreview *Preview;
    TQelPrintDestination Dialog;
};

// Every case reuses the same dialog and preview. FromPage and ToPage of 0 and 0 stand for the
// whole document. Current takes the preview's page, 4 from the fixture. Choosing Pages alone keeps
// the offered 1 to 6.
TEST_F(PrintDestinationTest, RangeResults)
{
    struct {
        const char *Name;
        std::function<void(TQelPrintDestination &)> User;
        int From, To;
    } cases[] = {
        {"all", [](TQelPrintDestination &d) { d.rangeAll->Click(); }, 0, 0},
        {"current", [](TQelPrintDestination &d) { d.rangeCurrent->Click(); }, 4, 4},
        {"pages as offered",
         [](TQelPrintDestination &d) { d.rangePages->Click(); }, 1, 6},
        {"pages 2 to 3",
         [](TQelPrintDestination &d) {
             // The end edit's trailing blanks still read as 3, even though StrToInt itself rejects
             // an inner blank.
             d.rangePages->Click();
             d.StartRange->SetText("2");
             d.EndRange->SetText("3  ");
         },
         2, 3},
        {"pages left blank",
         [](TQelPrintDestination &d) {
             // Edits left empty or holding only blanks fall back to 0 and 0, the same result as
             // All.
             d.rangePages->Click();
             d.StartRange->SetText("");
             d.EndRange->SetText("   ");
         },
         0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Run(c.User), mrOk) << c.Name;
        EXPECT_EQ(Dialog.FromPage, c.From) << c.Name;
        EXPECT_EQ(Dialog.ToPage, c.To) << c.Name;
    }
}

// The Copies edit is filled from the printer setup, set to 3 before showing. The range edits are
// enabled only while Pages is chosen, and going back to All also empties them. Cancel ends the
// modal with mrCancel.
TEST_F(PrintDestinationTest, ShowsTheSetupAndTextsAndDisablesTheRangeEdits)
{
    Preview->PrinterSetup().SetCopies(3);
    Script().QueueModal([&](TForm &) {
        EXPECT_EQ(Dialog.Copies->Text(), "3");
        EXPECT_EQ(Dialog.Caption(), "報表目標");
        EXPECT_EQ(Dialog.rangeCurrent->Caption(), "現在頁次");
        EXPECT_FALSE(Dialog.StartRange->Enabled());
        Dialog.rangePages->Click();
        EXPECT_TRUE(Dialog.StartRange->Enabled());
        Dialog.rangeAll->Click();
        EXPECT_FALSE(Dialog.EndRange->Enabled());
        EXPECT_EQ(Dialog.EndRange->Text(), "");
        Dialog.btnCancel->Click();
        return Dialog.ModalResult();
    });
    EXPECT_EQ(Dialog.ShowModal(), mrCancel);
}

// Each entry is accepted through Run and read back from the preview's setup. Values above 9999
// clamp to 9999, and zero and negatives become 1, so 20000 gives 9999 and -4 gives 1.
TEST_F(PrintDestinationTest, CopiesAreKeptWithinOneTo9999)
{
    for (const auto &[entry, copies] :
         std::vector<std::pair<std::string, int>>{{"20000", 9999}, {"0", 1}, {"-4", 1}, {"7", 7}}) {
        Run([&, text = entry](TQelPrintDestination &d) { d.Copies->SetText(text); });
        EXPECT_EQ(Preview->PrinterSetup().Copies(), copies) << entry;
    }
}

// Scripted answers that also note, whenever a message box shows, whether the print dialog stays
// on top (a box under it could not be reached).
class TBoxOverDialogs : public TScriptedDialogs
{
public:
    // When set, this is called before the scripted answer is taken, so the hook sees the dialog's
    // state while the box is up.
    std::function<void()> OnMessage;
    int MessageBox(const std::string &text, const std::string &caption, int flags) override
    {
        if (OnMessage)
            OnMessage();
        return TScriptedDialogs::MessageBox(text, caption, flags);
    }
};

// An entry that is no number is said in an error box above the dialog, which stays open as it
// was until the entry is a number.
TEST_F(PrintDestinationTest, AnEntryThatIsNoNumberIsSaidAboveTheDialogWhichStaysOpen)
{
    const struct {
        const char *Entry;
        std::function<void(TQelPrintDestination &, const char *)> Type;
        std::function<void(TQelPrintDestination &)> Mend;
    } cases[] = {
        {"many", [](TQelPrintDestination &d, const char *t) { d.Copies->SetText(t); },
         [](TQelPrintDestination &d) { d.Copies->SetText("2"); }},
        {"x",
         [](TQelPrintDestination &d, const char *t) {
             d.rangePages->Click();
             d.StartRange->SetText(t);
         },
         [](TQelPrintDestination &d) { d.StartRange->SetText("2"); }},
        {"3 4",
         [](TQelPrintDestination &d, const char *t) {
             d.rangePages->Click();
             d.EndRange->SetText(t);
         },
         [](TQelPrintDestination &d) { d.EndRange->SetText("4"); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Entry);
        // This service serves only the current case. The scope owns it and puts it in place of the
        // fixture's until the iteration ends, and dialogs stays a reference into it.
        auto service = std::make_unique<TBoxOverDialogs>();
        TBoxOverDialogs &dialogs = *service;
        TDialogServiceScope scope(std::move(service));
        // Copies is reset to 1 for each case, so the later check that it is still 1 shows the
        // failed Print wrote nothing back to the setup.
        Preview->PrinterSetup().SetCopies(1);
        std::vector<bool> onTopUnderBox;
        // This records StayOnTop at the moment the box appears. The single false expected below
        // means the dialog drops stay-on-top while the box shows, and it is expected back on once
        // the box is answered.
        dialogs.OnMessage = [&] { onTopUnderBox.push_back(Dialog.StayOnTop()); };
        dialogs.QueueMessage(IDOK);
        dialogs.QueueModal([&](TForm &) {
            c.Type(Dialog, c.Entry);
            Dialog.btnPrint->Click();
            // mrNone means the failed Print left the modal loop running.
            EXPECT_EQ(Dialog.ModalResult(), mrNone); // still open
            EXPECT_TRUE(Dialog.StayOnTop());
            EXPECT_EQ(Preview->PrinterSetup().Copies(), 1);
            c.Mend(Dialog);
            Dialog.btnPrint->Click();
            return Dialog.ModalResult();
        });
        EXPECT_EQ(Dialog.ShowModal(), mrOk);
        EXPECT_TRUE(dialogs.Done());
        // Two calls are logged: the modal dialog first, then the error box, whose text quotes the
        // entry exactly as typed.
        ASSERT_EQ(dialogs.Calls().size(), 2u);
        const auto &box = dialogs.Calls()[1];
        EXPECT_EQ(box.Kind, "message");
        EXPECT_EQ(box.Text, "'" + std::string(c.Entry) + "' is not a valid integer value");
        EXPECT_EQ(box.Caption, "Error");
        EXPECT_EQ(box.Flags, MB_OK | MB_ICONERROR);
        EXPECT_EQ(onTopUnderBox, std::vector<bool>{false});
    }
}

// The fixture keeps the fake backend by reference so tests can read its jobs, and links the status
// window to a four-page preview.
class PreviewStatusTest : public ScriptedTest
{
protected:
    PreviewStatusTest() : Fake(InstallFakePrinter(TFakePrinterBackend::StandardCapabilities()))
    {
        InstallViewerHooks();
        Preview = Host.Create<TQelPreview>(&Host);
        Preview->SetDocument(MakeLetterDocument(4));
        Status.Preview = Preview;
    }
    ~PreviewStatusTest() override { InstallFakePrinters(); }

    // Prints every page; the user presses Abort (or the window's close box) while page 3 is
    // about to print.
    void PrintAndAbortAtPage3(bool closeBox = false)
    {
        // The hook is called as each page is about to print. UpdatePage runs first, so the status
        // shows the page being asked about. Pressed limits the press to the first arrival at page
        // 3.
        Preview->OnPrintPage = [&, closeBox](TQelPrinter &printer) {
            Status.UpdatePage(printer);
            if (printer.CurrentPage == 3 && !Pressed) {
                Pressed = true;
                if (closeBox)
                    Status.Widget()->close();
                else
                    Status.AbortButton->Click();
            }
        };
        Preview->Print(0, 0);
    }

    TFakePrinterBackend &Fake;
    TForm Host;
    TQelPreview *Preview;
    TQelPreviewStatus Status;
    bool Pressed = false;
};

TEST_F(PreviewStatusTest, YesAbortsTheJob)
{
    // Answering Yes to the question ends the job marked as aborted.
    Script().QueueMessage(IDYES);
    PrintAndAbortAtPage3();
    ASSERT_EQ(Fake.Jobs().size(), 1u);
    EXPECT_TRUE(Fake.Jobs()[0].Aborted);
    EXPECT_EQ(Status.Caption(), "列印狀態");
}

TEST_F(PreviewStatusTest, NoKeepsThePagesPrintedSoFar)
{
    // Answering No stops without aborting: pages 1 and 2 were printed, page 3 was not, and the
    // status still shows 3.
    Script().QueueMessage(IDNO);
    PrintAndAbortAtPage3();
    ASSERT_EQ(Fake.Jobs().size(), 1u);
    EXPECT_FALSE(Fake.Jobs()[0].Aborted);
    EXPECT_EQ(Fake.Jobs()[0].Job.Pages.size(), 2u);
    EXPECT_EQ(Status.pagenumber->Caption(), "3");
}

TEST_F(PreviewStatusTest, CancelGoesOnPrinting)
{
    // Cancel dismisses the question and all four pages print. Done shows that the queued answer
    // was used.
    Script().QueueMessage(IDCANCEL);
    PrintAndAbortAtPage3();
    ASSERT_EQ(Fake.Jobs().size(), 1u);
    EXPECT_FALSE(Fake.Jobs()[0].Aborted);
    EXPECT_EQ(Fake.Jobs()[0].Job.Pages.size(), 4u);
    EXPECT_TRUE(Script().Done());
}

// The window's close box asks what Abort asks, and the window stays for the rest of the run.
TEST_F(PreviewStatusTest, TheCloseBoxAsksAsAbortDoes)
{
    // Jobs accumulate on the fake across cases, so each run is compared with the count before it.
    // Pressed is reset so each run presses once. Page counts are checked only where the job was
    // not aborted.
    const struct {
        int Answer;
        bool Aborted;
        size_t Pages;
    } cases[] = {{IDYES, true, 2}, {IDNO, false, 2}, {IDCANCEL, false, 4}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Answer);
        const size_t jobs = Fake.Jobs().size();
        Pressed = false;
        Script().QueueMessage(c.Answer);
        Status.Show();
        PrintAndAbortAtPage3(true);
        ASSERT_EQ(Fake.Jobs().size(), jobs + 1);
        EXPECT_EQ(Fake.Jobs().back().Aborted, c.Aborted);
        if (!c.Aborted) {
            EXPECT_EQ(Fake.Jobs().back().Job.Pages.size(), c.Pages);
        }
        EXPECT_TRUE(Status.Widget()->isVisible());
        EXPECT_TRUE(Script().Done());
    }
}

} // namespace
} // namespace qel
