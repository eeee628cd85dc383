// The engine's destination dialog and print-status window, offscreen with scripted dialogs.
#include "report/engine/gui/VynDest.h"
#include "report/engine/gui/VynDialogsInstall.h"
#include "report/engine/gui/VynStat.h"

#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/gdi/RasterDC.h"
#include "platform/rtl/Files.h"
#include "report/engine/VynDialogHooks.h"
#include "report/engine/VynPageSetup.h"
#include "report/format/tests/TestPrinters.h"
#include "platform/forms/QelMeter.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qel
{
namespace
{

using namespace qel::test;

// Scripted answers that call OnMessage whenever a message box shows.
class TBoxWatch : public TScriptedDialogs
{
public:
    // Holds a reference to the fixture's OnMessage, so a test can set it after the service has
    // been built.
    explicit TBoxWatch(std::function<void()> &onMessage) : FOnMessage(onMessage) {}
    int MessageBox(const std::string &text, const std::string &caption, int flags) override
    {
        // Runs the watcher before the scripted answer is taken, while the box is still showing.
        if (FOnMessage)
            FOnMessage();
        return TScriptedDialogs::MessageBox(text, caption, flags);
    }

private:
    std::function<void()> &FOnMessage;
};

// Scripted dialogs, the engine's dialogs installed, and no printer unless a test adds one.
class EngineDialogsTest : public ::testing::Test
{
protected:
    // Declared first, so it is built before Scope and destroyed after it; the service holds only a
    // reference to it.
    std::function<void()> OnMessage; // before the service that calls it
    EngineDialogsTest()
    {
        // The application is initialized before the dialogs are installed.
        Application().Initialize();
        auto script = std::make_unique<TBoxWatch>(OnMessage);
        Script = script.get();
        Scope = std::make_unique<TDialogServiceScope>(std::move(script));
        InstallFakePrinters();
        InstallVynDialogs();
        // Exceptions reported through the application are collected in Reports, so a test can
        // check that none reached it.
        Previous = Application().SetExceptionReporter(
            [this](const std::string &text) { Reports.push_back(text); });
    }
    // Undoes the set-up in reverse order. InstallFakePrinters runs again, as in the constructor,
    // after a test may have added a printer.
    ~EngineDialogsTest() override
    {
        Application().SetExceptionReporter(Previous);
        RemoveVynDialogs();
        InstallFakePrinters();
    }

    TScriptedDialogs *Script;
    std::unique_ptr<TDialogServiceScope> Scope;
    std::vector<std::string> Reports;
    TApplication::TExceptionReporter Previous;
};

//----- destination dialog

class DestinationTest : public EngineDialogsTest
{
protected:
    // Shows the dialog on Setup through the installed hook; the script acts as the user does
    // and answers with the dialog's modal result.
    bool Run(const std::function<void(TVynReportDestination &)> &user)
    {
        // The queued modal stands in for the user: it runs the test's actions on the dialog and
        // returns the dialog's modal result as the result of ShowModal. The captured user function
        // lives until Destination returns.
        Script->QueueModal([&](TForm &form) {
            auto &dialog = dynamic_cast<TVynReportDestination &>(form);
            user(dialog);
            return dialog.ModalResult();
        });
        // True when the user chose to run, false on cancel.
        const bool run = VynDialogs().Destination(Setup);
        // The queued modal must have been used up, so the dialog really was shown.
        EXPECT_TRUE(Script->Done());
        return run;
    }
    bool Print(const std::function<void(TVynReportDestination &)> &user)
    {
        return Run([&](TVynReportDestination &d) {
            user(d);
            // Print is always clicked last, after the test's own actions.
            d.btnPrint->Click();
        });
    }
    TVynPageSetup Setup;
};

// A page range of 0 shows as an empty edit, and "pages" is checked when either end is non-zero. A
// file destination shows as the screen. For example, start 0 and end 4 check pages with the texts
// "" and "4".
TEST_F(DestinationTest, ShowsThePageSetup)
{
    struct {
        const char *Name;
        TVynDestination Destination;
        int Start, End;
        bool Printer, Screen, Pages;
        const char *StartText, *EndText;
    } cases[] = {
        {"file, all pages", destFile, 0, 0, false, true, false, "", ""},
        {"screen, 3 onwards", destScreen, 3, 0, false, true, true, "3", ""},
        {"printer, 2 to 5", destPrinter, 2, 5, true, false, true, "2", "5"},
        {"up to 4", destScreen, 0, 4, false, true, true, "", "4"},
    };
    // Each case sets the same copies and collation, so only the destination and range differ
    // between rows.
    for (const auto &c : cases) {
        Setup.Destination = c.Destination;
        Setup.RangeStart = c.Start;
        Setup.RangeEnd = c.End;
        Setup.SetCopies(2);
        Setup.CollatedCopies = false;
        Run([&](TVynReportDestination &d) {
            EXPECT_EQ(d.goPrinter->Checked(), c.Printer) << c.Name;
            EXPECT_EQ(d.goScreen->Checked(), c.Screen) << c.Name;
            EXPECT_EQ(d.rangePages->Checked(), c.Pages) << c.Name;
            EXPECT_EQ(d.rangeAll->Checked(), !c.Pages) << c.Name;
            EXPECT_EQ(d.StartRange->Text(), c.StartText) << c.Name;
            EXPECT_EQ(d.EndRange->Text(), c.EndText) << c.Name;
            EXPECT_EQ(d.StartRange->Enabled(), c.Pages) << c.Name;
            EXPECT_EQ(d.Copies->Text(), "2") << c.Name;
            EXPECT_FALSE(d.CollatedCopies->Checked()) << c.Name;
            d.btnCancel->Click();
        });
    }
}

TEST_F(DestinationTest, TextsComeFromTheStringTable)
{
    Run([](TVynReportDestination &d) {
        EXPECT_EQ(d.Caption(), "報表目標");
        EXPECT_EQ(d.goPrinter->Caption(), "印表機(&r)");
        EXPECT_EQ(d.goScreen->Caption(), "螢幕(&e)");
        EXPECT_EQ(d.rangegroup->Caption(), "範圍");
        EXPECT_EQ(d.destgroup->Caption(), "目標");
        EXPECT_EQ(d.CollatedCopies->Caption(), "頁碼");
        EXPECT_EQ(d.printersetup->Caption(), "印表機設定(&S)");
        EXPECT_EQ(d.lbCopies->Caption(), "份數");
    });
}

// Each case starts from one copy, collated. Clicking the pages choice fills the edits with "1" and
// "0". Blanks read as 0 and trailing spaces are allowed. Copies above 9999 are clamped to 9999
// (70000 gives 9999), and 0 is kept. Without a printer, an unchanged file destination comes back
// as the screen.
TEST_F(DestinationTest, EachControlsEffectOnThePageSetup)
{
    struct {
        const char *Name;
        TVynDestination Destination;
        int Start, End;
        std::function<void(TVynReportDestination &)> User;
        TVynDestination WantDestination;
        int WantStart, WantEnd, WantCopies;
        bool WantCollated;
    } cases[] = {
        {"unchanged file becomes the screen", destFile, 0, 0, [](auto &) {}, destScreen, 0, 0, 1, true},
        {"3 onwards confirmed keeps end 0", destScreen, 3, 0, [](auto &) {}, destScreen, 3, 0, 1, true},
        {"pages 2 to 5", destScreen, 0, 0,
         [](TVynReportDestination &d) {
             d.rangePages->Click();
             EXPECT_EQ(d.StartRange->Text(), "1");
             EXPECT_EQ(d.EndRange->Text(), "0");
             d.StartRange->SetText("2");
             d.EndRange->SetText("5  ");
         },
         destScreen, 2, 5, 1, true},
        {"blank range edits read as 0", destScreen, 0, 0,
         [](TVynReportDestination &d) {
             d.rangePages->Click();
             d.StartRange->SetText("  ");
             d.EndRange->SetText("");
         },
         destScreen, 0, 0, 1, true},
        {"all pages", destScreen, 4, 9,
         [](TVynReportDestination &d) {
             d.rangeAll->Click();
             EXPECT_FALSE(d.EndRange->Enabled());
             EXPECT_EQ(d.StartRange->Text(), "");
         },
         destScreen, 0, 0, 1, true},
        {"copies and collation", destScreen, 0, 0,
         [](TVynReportDestination &d) {
             d.Copies->SetText("3 ");
             d.CollatedCopies->Click();
         },
         destScreen, 0, 0, 3, false},
        {"copies 0 stay the printer's", destScreen, 0, 0, [](TVynReportDestination &d) { d.Copies->SetText("0"); },
         destScreen, 0, 0, 0, true},
        {"too many copies", destScreen, 0, 0, [](TVynReportDestination &d) { d.Copies->SetText("70000"); },
         destScreen, 0, 0, 9999, true},
    };
    for (const auto &c : cases) {
        Setup.Destination = c.Destination;
        Setup.RangeStart = c.Start;
        Setup.RangeEnd = c.End;
        Setup.SetCopies(1);
        Setup.CollatedCopies = true;
        EXPECT_TRUE(Print(c.User)) << c.Name;
        EXPECT_EQ(Setup.Destination, c.WantDestination) << c.Name;
        EXPECT_EQ(Setup.RangeStart, c.WantStart) << c.Name;
        EXPECT_EQ(Setup.RangeEnd, c.WantEnd) << c.Name;
        EXPECT_EQ(Setup.Copies(), c.WantCopies) << c.Name;
        EXPECT_EQ(Setup.CollatedCopies, c.WantCollated) << c.Name;
    }
}

// Changes made in the dialog reach the setup only through Print; cancelling leaves every field as
// it was.
TEST_F(DestinationTest, CancelChangesNothing)
{
    Setup.Destination = destFile;
    Setup.RangeStart = 2;
    Setup.SetCopies(4);
    EXPECT_FALSE(Run([](TVynReportDestination &d) {
        d.goScreen->Click();
        d.rangeAll->Click();
        d.Copies->SetText("9");
        d.btnCancel->Click();
    }));
    EXPECT_EQ(Setup.Destination, destFile);
    EXPECT_EQ(Setup.RangeStart, 2);
    EXPECT_EQ(Setup.Copies(), 4);
}

// An entry that is no number is said in an error box above the dialog, which stays open.
TEST_F(DestinationTest, AnEntryThatIsNoNumberIsSaidAboveTheDialogWhichStaysOpen)
{
    // The first call recorded is the modal dialog itself. The queued IDOK answers the error box
    // raised by the bad copies entry.
    Setup.SetCopies(4);
    Script->QueueMessage(IDOK);
    bool onTopUnderBox = true;
    EXPECT_TRUE(Run([&](TVynReportDestination &d) {
        // Records whether the dialog was on top while the box was showing.
        OnMessage = [&] { onTopUnderBox = d.StayOnTop(); };
        d.rangePages->Click();
        d.StartRange->SetText("2");
        d.EndRange->SetText("3");
        d.Copies->SetText("many");
        d.btnPrint->Click();
        // mrNone keeps the dialog open after the failed entry.
        EXPECT_EQ(d.ModalResult(), mrNone);
        EXPECT_TRUE(d.StayOnTop());
        d.Copies->SetText("5");
        d.btnPrint->Click();
    }));
    // The dialog drops its stay-on-top state under the box and has it back afterwards.
    EXPECT_FALSE(onTopUnderBox);
    ASSERT_EQ(Script->Calls().size(), 2u);
    EXPECT_EQ(Script->Calls()[1].Text, "'many' is not a valid integer value");
    EXPECT_EQ(Script->Calls()[1].Flags, MB_OK | MB_ICONERROR);
    // The error is shown as a box and never reaches the exception reporter.
    EXPECT_TRUE(Reports.empty());
    EXPECT_EQ(Setup.Copies(), 5);
}

// Print stores the destination and the range first and only then reads the copies. A bad copies
// entry therefore still leaves RangeStart at 6 after the later Cancel, while the copies keep their
// old value.
TEST_F(DestinationTest, DestinationAndRangeAreStoredBeforeTheCopiesAreRead)
{
    Setup.SetCopies(4);
    Run([](TVynReportDestination &d) {
        d.rangePages->Click();
        d.StartRange->SetText("6");
        d.Copies->SetText("x");
        d.btnPrint->Click();
        d.btnCancel->Click();
    });
    EXPECT_EQ(Setup.RangeStart, 6);
    EXPECT_EQ(Setup.Copies(), 4);
}

// The fixture installs no printer, so both printer controls are disabled.
TEST_F(DestinationTest, WithoutAPrinterThePrinterChoicesAreOff)
{
    Run([](TVynReportDestination &d) {
        EXPECT_FALSE(d.goPrinter->Enabled());
        EXPECT_FALSE(d.printersetup->Enabled());
        d.btnCancel->Click();
    });
}

// Uses its own setup instead of the fixture's. The queued printer-setup answer changes the
// orientation, and the dialog stays on top across the printer setup.
TEST_F(DestinationTest, ThePrinterSetupDialogsChoicesReachThePageSetup)
{
    InstallFakePrinter(TFakePrinterBackend::StandardCapabilities());
    TVynPageSetup setup;
    setup.SetOrientation(poPortrait);
    setup.Destination = destScreen;
    Script->QueuePrinterSetup([](TPrinterSetupChoice &choice) {
        choice.Changes.SetField(DM_ORIENTATION, DMORIENT_LANDSCAPE);
        return true;
    });
    Script->QueueModal([&](TForm &form) {
        auto &d = dynamic_cast<TVynReportDestination &>(form);
        EXPECT_TRUE(d.goPrinter->Enabled());
        EXPECT_TRUE(d.StayOnTop());
        d.printersetup->Click();
        EXPECT_TRUE(d.StayOnTop());
        d.goPrinter->Click();
        d.btnPrint->Click();
        return d.ModalResult();
    });
    EXPECT_TRUE(VynDialogs().Destination(setup));
    EXPECT_TRUE(Script->Done());
    EXPECT_EQ(setup.Destination, destPrinter);
    EXPECT_EQ(setup.Orientation(), poLandscape);
}

//----- print-status window

class FakeStatusSource : public TVynStatusSource
{
public:
    int StatusPageNumber() const override { return Page; }
    double StatusPercentDone() const override { return Percent; }
    // Cancel implies a stop, which matches the Yes case of the Abort test.
    void CancelReport() override { Cancelled = Stopped = true; }
    void StopReport() override { Stopped = true; }
    void SetStatusHandler(std::function<void(TVynStatus)> handler) override { Handler = std::move(handler); }
    // Reports a status as a page does: through a copy, since the handler may remove itself.
    void Report(TVynStatus status)
    {
        // The copy keeps the running handler alive if it clears Handler during the call, as
        // vsFinished does.
        auto handler = Handler;
        if (handler)
            handler(status);
    }
    int Page = 1;
    double Percent = 0;
    bool Cancelled = false, Stopped = false;
    std::function<void(TVynStatus)> Handler;
};

class PrintStatusTest : public EngineDialogsTest
{
protected:
    // Members are built in declaration order, so Source exists before ShowPrintStatus installs the
    // window's handler on it. The destructor body frees the window before Source is destroyed.
    PrintStatusTest() : Window(ShowPrintStatus(Source)), Token(Window->Token()) {}
    ~PrintStatusTest() override { Application().Finalize(); }
    // FormOf gives null once the form behind Token has been freed.
    bool Gone() const { return FormOf<TFormPrintStatus>(Token) == nullptr; }
    FakeStatusSource Source;
    TFormPrintStatus *Window;
    std::weak_ptr<TForm *> Token;
};

// The page reports 7 and 42.6; the meter rounds to 43. vsPrintingSuspended keeps the printing
// text.
TEST_F(PrintStatusTest, ShowsTheStatusThePageReports)
{
    EXPECT_TRUE(Window->Visible());
    EXPECT_EQ(Window->Caption(), "列印狀態");
    EXPECT_EQ(Window->abortbutton->Caption(), "放棄");
    EXPECT_EQ(Window->lbPage->Caption(), "頁次:");
    Source.Page = 7;
    Source.Percent = 42.6;
    Source.Report(vsGenerating);
    EXPECT_EQ(Window->lbWait->Caption(), "產製中, 請稍候 ...");
    EXPECT_EQ(Window->pagenumber->Caption(), "7");
    EXPECT_EQ(Window->LoadMeter->Progress(), 43);
    Source.Report(vsPrinting);
    EXPECT_EQ(Window->lbWait->Caption(), "列印中, 請稍候...");
    Source.Page = 8;
    Source.Report(vsPrintingSuspended); // only the number and the meter change
    EXPECT_EQ(Window->lbWait->Caption(), "列印中, 請稍候...");
    EXPECT_EQ(Window->pagenumber->Caption(), "8");
    EXPECT_FALSE(Window->Finished);
}

// IDYES cancels and stops, IDNO only stops, IDCANCEL does neither. Each answer comes from a
// message box with the same caption.
TEST_F(PrintStatusTest, AbortAsksWhetherToCancelTheReport)
{
    struct {
        int Answer;
        bool Cancelled, Stopped;
    } cases[] = {{IDYES, true, true}, {IDNO, false, true}, {IDCANCEL, false, false}};
    for (const auto &c : cases) {
        Source.Cancelled = Source.Stopped = false;
        Script->QueueMessage(c.Answer);
        Window->abortbutton->Click();
        EXPECT_EQ(Source.Cancelled, c.Cancelled) << c.Answer;
        EXPECT_EQ(Source.Stopped, c.Stopped) << c.Answer;
        ASSERT_FALSE(Script->Calls().empty());
        EXPECT_EQ(Script->Calls().back().Kind, "message");
        EXPECT_EQ(Script->Calls().back().Caption, "取消報表?");
    }
    Application().ProcessMessages();
    // Abort asks but never closes the window.
    EXPECT_FALSE(Gone()); // the window stays until the run has finished
}

// A close during the run is answered with IDCANCEL, so the run goes on and the window stays shown.
TEST_F(PrintStatusTest, ClosingDuringTheRunAsksAndKeepsTheWindow)
{
    Script->QueueMessage(IDCANCEL);
    Window->Close();
    EXPECT_TRUE(Script->Done());
    Application().ProcessMessages();
    ASSERT_FALSE(Gone());
    EXPECT_TRUE(Window->Visible());
    EXPECT_FALSE(Source.Stopped);
}

// After vsFinished the handler is gone and no question is asked. The window is freed once the
// messages have been processed.
TEST_F(PrintStatusTest, FinishedRemovesTheHandlerAndFreesTheWindow)
{
    Source.Report(vsFinished);
    EXPECT_FALSE(Source.Handler);
    EXPECT_TRUE(Script->Calls().empty()); // no question once finished
    Application().ProcessMessages();
    EXPECT_TRUE(Gone());
}

// Freeing the unfinished window through Finalize runs its destructor, which clears the source's
// handler.
TEST_F(PrintStatusTest, AWindowFreedDuringTheRunLeavesNoHandlerBehind)
{
    Application().Finalize();
    EXPECT_TRUE(Gone());
    EXPECT_FALSE(Source.Handler);
}

// Both windows as a person sees them: build/asan/demo/engine_destination.png and
// engine_print_status.png.
TEST_F(PrintStatusTest, Pictures)
{
    // Writes into the build directory's demo folder, which is created if it is missing.
    const AnsiString folder = AnsiString(QEL_BINARY_DIR) + "/demo";
    ForceDirectories(folder);
    Source.Page = 12;
    Source.Percent = 37.5;
    Source.Report(vsGenerating);
    auto status = Window->PaintToRaster();
    ASSERT_TRUE(status);
    status->SaveToPng(folder + "/engine_print_status.png");

    TVynPageSetup setup;
    setup.RangeStart = 3;
    setup.RangeEnd = 8;
    // A dialog made directly, not through the hook; it needs PageSetup set before it is shown.
    TVynReportDestination dialog;
    dialog.PageSetup = &setup;
    // Paints the dialog while it is modal, then returns mrCancel so ShowModal ends.
    Script->QueueModal([&](TForm &) {
        auto shot = dialog.PaintToRaster();
        shot->SaveToPng(folder + "/engine_destination.png");
        return mrCancel;
    });
    dialog.ShowModal();
}

// With the hooks removed, both are empty. Once they are installed, ShowStatus adds one form owned
// by the application, and vsFinished removes it again.
TEST_F(EngineDialogsTest, HooksAreEmptyUntilInstalled)
{
    RemoveVynDialogs();
    EXPECT_FALSE(VynDialogs().Destination);
    EXPECT_FALSE(VynDialogs().ShowStatus);
    InstallVynDialogs();
    FakeStatusSource source;
    const int before = Application().OwnedFormCount();
    VynDialogs().ShowStatus(source);
    EXPECT_EQ(Application().OwnedFormCount(), before + 1);
    source.Report(vsFinished);
    Application().ProcessMessages();
    EXPECT_EQ(Application().OwnedFormCount(), before);
}

} // namespace
} // namespace qel
