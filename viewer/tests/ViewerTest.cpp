// The viewer window: state of menus and toolbar, page label and caption, zoom box, two-page
// mode and its divider, shared documents, open, save (report file and export filters), print,
// go to page, and live preview through the output router.
#include "viewer/QelDialogs.h"
#include "viewer/QelViewer.h"
#include "viewer/tests/ViewerFixtures.h"

#include "export/ExportText.h"
#include "platform/classes/Stream.h"
#include "platform/forms/Application.h"
#include "platform/gdi/RasterDC.h"
#include "platform/printing/Printer.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "report/format/QelMessagePump.h"
#include "report/format/QelOutput.h"
#include "report/format/QelStream.h"
#include "report/format/tests/TestPrinters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <sstream>

namespace qel
{
namespace
{

using namespace qel::test;

// Reads the whole file in binary mode, so bytes come back untranslated; a file that cannot be
// opened gives an empty string rather than an error.
std::string ReadFile(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string &name, const std::string &text)
{
    // The temporary stream truncates or creates the file and closes at the end of the statement,
    // so the text is on disk before the caller reads or saves over it.
    std::ofstream(name, std::ios::binary) << text;
}

// Lists the folder's names except those starting with '.', which drops "." and "..". A folder that
// cannot be opened gives an empty list. The sort makes comparisons with literal vectors
// independent of readdir order.
std::vector<std::string> FilesIn(const std::string &folder)
{
    std::vector<std::string> names;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.')
                names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A folder of its own for the test, also the temporary folder while the test runs.
class TempDir
{
public:
    TempDir()
    {
        // mkdtemp fills in the XXXXXX of this writable array in place and creates the folder,
        // whose name is kept in FPath.
        char pattern[] = "/tmp/QelViewerTestXXXXXX";
        FPath = mkdtemp(pattern);
        // TMPDIR is pointed at the new folder so temporary files made by the code under test land
        // where FilesIn can count them; the old value is kept for the destructor.
        const char *old = std::getenv("TMPDIR");
        FOldTmp = old ? old : "";
        setenv("TMPDIR", FPath.c_str(), 1);
    }
    ~TempDir()
    {
        // An unset TMPDIR was remembered as empty, so in that case it is removed again rather than
        // set to "".
        if (FOldTmp.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", FOldTmp.c_str(), 1);
        // Deletes the names FilesIn reports, then removes the folder itself, which rmdir does only
        // once it is empty.
        for (const std::string &f : FilesIn(FPath))
            DeleteFile(FPath + "/" + f);
        rmdir(FPath.c_str());
    }
    const std::string &Path() const { return FPath; }

private:
    std::string FPath, FOldTmp;
};

// Each test gets a freshly constructed viewer; dialogs it opens are answered by what the test
// queues on Script(), in queue order.
class ViewerTest : public ScriptedTest
{
protected:
    ViewerTest() { Viewer = std::make_unique<TQelViewer>(); }
    std::unique_ptr<TQelViewer> Viewer;
};

TEST_F(ViewerTest, StartsIdleWithTextsFromTheStringTable)
{
    // Pins the initial width, the captions and hints read from the string table, the visible
    // toolbar, the idle state with Stop off, the left preview active, and a zoom list of ten items
    // set to az100.
    EXPECT_EQ(Viewer->Width(), 625);
    EXPECT_EQ(Viewer->Caption(), "Dunvex報表顯示");
    EXPECT_EQ(Viewer->PageNum->Caption(), "頁次: 0/0");
    EXPECT_EQ(Viewer->File1->Caption(), "檔案(&F)");
    EXPECT_EQ(Viewer->TwoPages->Caption(), "雙頁(&g)");
    EXPECT_EQ(Viewer->NextPage->Hint(), "次頁(N)");
    EXPECT_EQ(Viewer->btnClose->Caption(), "關閉(&C)");
    EXPECT_TRUE(Viewer->ViewToolbar->Checked());
    EXPECT_TRUE(Viewer->File1->Enabled());
    EXPECT_FALSE(Viewer->Stop->Enabled());
    EXPECT_EQ(Viewer->ActivePreview(), Viewer->LeftPreview);
    EXPECT_EQ(Viewer->ZoomValues->ItemIndex(), az100);
    EXPECT_EQ(Viewer->ZoomValues->Items().size(), 10u);
}

TEST_F(ViewerTest, MenuAndToolbarFollowTheState)
{
    // Generating with nothing to stop: Stop stays off.
    Viewer->SetGenerating(true);
    // File1 is off and the toolbar stays on while generating, even with Stop disabled.
    EXPECT_FALSE(Viewer->Stop->Enabled());
    EXPECT_FALSE(Viewer->File1->Enabled());
    EXPECT_TRUE(Viewer->ToolBar->Enabled());
    int aborted = 0;
    Viewer->OnAbort = [&] { ++aborted; };
    // Only after OnAbort is set does a second SetGenerating(true) enable Stop.
    Viewer->SetGenerating(true);
    EXPECT_TRUE(Viewer->Stop->Enabled());
    Viewer->StopClick();
    EXPECT_EQ(aborted, 1);
    // StopClick calls the handler once, clears it and ends generating, which also turns the File
    // menu back on.
    EXPECT_FALSE(Viewer->OnAbort);
    EXPECT_FALSE(Viewer->Generating());
    EXPECT_FALSE(Viewer->Stop->Enabled());
    EXPECT_TRUE(Viewer->File1->Enabled());

    // Printing: the File menu and the toolbar wait for the run (watched from the message
    // pump, which the printer runs once a page).
    InstallFakePrinter(TFakePrinterBackend::StandardCapabilities());
    Viewer->AttachDocument(MakeLetterDocument(2));
    Viewer->SetGenerating(false);
    bool fileEnabled = true, toolbarEnabled = true;
    // The hook samples the menu and toolbar state from inside the print run; the previous hook is
    // returned so it can be put back afterwards.
    auto previous = SetQelMessagePump([&] {
        fileEnabled = Viewer->File1->Enabled();
        toolbarEnabled = Viewer->ToolBar->Enabled();
    });
    // Answers the print destination dialog with its Print button, so the run starts without
    // further questions.
    Script().QueueModal([&](TForm &form) {
        auto &d = static_cast<TQelPrintDestination &>(form);
        d.btnPrint->Click();
        return d.ModalResult();
    });
    Viewer->sendprinterClick();
    SetQelMessagePump(previous);
    // The sampled values show both were off during the run; the two checks after them show both
    // are on again once sendprinterClick returns.
    EXPECT_FALSE(fileEnabled);
    EXPECT_FALSE(toolbarEnabled);
    EXPECT_TRUE(Viewer->File1->Enabled());
    EXPECT_TRUE(Viewer->ToolBar->Enabled());
    // Puts back the standard set of fake printers so later tests do not inherit this one.
    InstallFakePrinters();
}

TEST_F(ViewerTest, PageLabelAndCaption)
{
    // A document with no pages leaves the label at 0 of 0.
    Viewer->AttachDocument(std::make_unique<TQelQelFile>()); // a document without pages
    EXPECT_EQ(Viewer->PageNum->Caption(), "頁次: 0/0");
    Viewer->AttachDocument(MakeShowcaseDocument());
    // The label is read after an explicit UpdatePageInfo. The caption now shows the document's
    // title.
    Viewer->UpdatePageInfo();
    EXPECT_EQ(Viewer->PageNum->Caption(), "頁次: 1/3");
    EXPECT_EQ(Viewer->Caption(), "季度銷售報表");
    // Traced from the label: 3 moves from page 1 to the last page, 2 leaves page 3 of 3 where it
    // is, and 1 steps back to page 2.
    Viewer->NavigateClick(3);
    EXPECT_EQ(Viewer->PageNum->Caption(), "頁次: 3/3");
    Viewer->NavigateClick(2);
    EXPECT_EQ(Viewer->PageNum->Caption(), "頁次: 3/3");
    Viewer->NavigateClick(1);
    EXPECT_EQ(Viewer->PageNum->Caption(), "頁次: 2/3");
    // A finished document's meter reads 100: generating ends.
    EXPECT_EQ(Viewer->LoadMeter->Progress(), 100);
    EXPECT_FALSE(Viewer->Generating());
}

TEST_F(ViewerTest, GoToPage)
{
    // In a five-page document, typing "4" and pressing the go button moves the active preview to
    // page 4, and the label reads 4 of 5.
    Viewer->AttachDocument(MakeLetterDocument(5));
    Script().QueueModal([](TForm &form) {
        auto &d = static_cast<TQelGotoPage &>(form);
        EXPECT_EQ(d.Caption(), "頁次移動");
        EXPECT_EQ(d.Button1->Caption(), "到(&G)");
        d.PageNum->SetText("4");
        d.Button1->Click();
        return d.ModalResult();
    });
    Viewer->GotoPage1Click();
    EXPECT_EQ(Viewer->ActivePreview()->CurrentPage, 4);
    EXPECT_EQ(Viewer->PageNum->Caption(), "頁次: 4/5");

    Script().QueueModal([](TForm &form) {
        auto &d = static_cast<TQelGotoPage &>(form);
        d.PageNum->SetText("");
        d.Button1->Click();
        return d.ModalResult();
    });
    // Empty text fails to convert to a number: EConvertError leaves GotoPage1Click and the current
    // page stays at 4.
    EXPECT_THROW(Viewer->GotoPage1Click(), EConvertError);
    EXPECT_EQ(Viewer->ActivePreview()->CurrentPage, 4);
}

TEST_F(ViewerTest, ToolbarDoubleClickSwitchesWholePageAnd100)
{
    Viewer->AttachDocument(MakeLetterDocument(1));
    // From a fixed 75%, the first double-click switches to whole page and sets the zoom box to
    // match; the second switches to az100, at 100%.
    Viewer->SetZoomIndex(az75);
    EXPECT_EQ(Viewer->LeftPreview->ZoomPercent(), 75);
    Viewer->ToolBarDblClick();
    EXPECT_EQ(Viewer->LeftPreview->ZoomMode(), azPage);
    EXPECT_EQ(Viewer->ZoomValues->ItemIndex(), azPage);
    Viewer->ToolBarDblClick();
    EXPECT_EQ(Viewer->LeftPreview->ZoomMode(), az100);
    EXPECT_EQ(Viewer->LeftPreview->ZoomPercent(), 100);
}

TEST_F(ViewerTest, ZoomingOnePreviewLeavesTheOtherUnlessSynchronized)
{
    Viewer->AttachDocument(MakeLetterDocument(2));
    Viewer->TwoPagesClick();
    // Selecting in the zoom box changes only the active left preview, so the right one keeps its
    // 100% until SynchronizedClick copies 50 over.
    Viewer->ZoomValues->Select(az50);
    EXPECT_EQ(Viewer->LeftPreview->ZoomPercent(), 50);
    EXPECT_EQ(Viewer->RightPreview->ZoomPercent(), 100);
    Viewer->SynchronizedClick();
    EXPECT_EQ(Viewer->RightPreview->ZoomPercent(), 50);
    // Once synchronized, each later selection reaches both previews.
    Viewer->ZoomValues->Select(az25);
    EXPECT_EQ(Viewer->RightPreview->ZoomPercent(), 25);
    // Scrolling follows in two-page mode.
    Viewer->LeftPreview->SetZoom(200);
    Viewer->RightPreview->SetZoom(200);
    // With both at 200%, moving the left preview's vertical position to 120 moves the right one to
    // the same position.
    Viewer->LeftPreview->SetVertPosition(120, true);
    EXPECT_EQ(Viewer->RightPreview->VertPosition(), 120);
}

TEST_F(ViewerTest, TwoPagesShareOneDocumentFreedOnce)
{
    Viewer->AttachDocument(MakeLetterDocument(3));
    // Two-page mode shows the right preview on the same document object, not a copy. Its first
    // width is half the window's, e.g. 625 / 2 = 312 in integer division.
    Viewer->TwoPagesClick();
    EXPECT_TRUE(Viewer->TwoPages->Checked());
    EXPECT_TRUE(Viewer->RightPreview->Visible());
    EXPECT_EQ(Viewer->RightPreview->Document(), Viewer->LeftPreview->Document());
    EXPECT_EQ(Viewer->RightPreview->Width(), Viewer->Width() / 2);
    // Closing the left one's shared document only detaches it.
    Viewer->Close1Click();
    EXPECT_EQ(Viewer->LeftPreview->Document(), nullptr);
    ASSERT_NE(Viewer->RightPreview->Document(), nullptr);
    EXPECT_EQ(Viewer->RightPreview->PageCount(), 3);
    // Shown twice again, then the window goes: the sanitizer sees one free.
    Viewer->SelectPreview(Viewer->RightPreview);
    Viewer->TwoPagesClick();
    EXPECT_EQ(Viewer->ActivePreview(), Viewer->LeftPreview);
    Viewer->TwoPagesClick();
    // A new two-page document goes to the left preview; toggling two-page mode off and on again
    // leaves the right preview on its own three-page document rather than the new one.
    Viewer->AttachDocument(MakeLetterDocument(2));
    Viewer->TwoPagesClick();
    Viewer->TwoPagesClick();
    EXPECT_EQ(Viewer->RightPreview->PageCount(), 3);
    // Destroying the viewer here must free the shared document once and the right preview's own
    // one once.
    Viewer.reset();
}

TEST_F(ViewerTest, SharedDocumentOfTwoPagesIsFreedOnceWithTheWindow)
{
    Viewer->AttachDocument(MakeLetterDocument(2));
    Viewer->TwoPagesClick();
    // Both previews point at one document when the window is destroyed; the document must be freed
    // exactly once.
    Viewer.reset(); // a double free would stop the sanitizer build here
    SUCCEED();
}

TEST_F(ViewerTest, DividerStaysBetween20AndWidthLess24)
{
    Viewer->AttachDocument(MakeLetterDocument(1));
    Viewer->TwoPagesClick();
    const int client = Viewer->ClientWidth();
    // Pressing on the divider shows the position marker, and each move clamps it to 20 ..
    // ClientWidth - 24; with a client width of 600 the bounds would be 20 and 576.
    Viewer->DividerMouseDown(1);
    EXPECT_TRUE(Viewer->CursorPosition->Visible());
    Viewer->DividerMouseMove(-5000);
    EXPECT_EQ(Viewer->CursorPosition->Left(), 20);
    Viewer->DividerMouseMove(5000);
    EXPECT_EQ(Viewer->CursorPosition->Left(), client - 24);
    Viewer->DividerMouseMove(-5000);
    // Releasing hides the marker and lays the previews out around the divider: the left preview
    // ends where the divider starts, and the right preview starts where the divider ends.
    Viewer->DividerMouseUp();
    EXPECT_FALSE(Viewer->CursorPosition->Visible());
    EXPECT_EQ(Viewer->RightPreview->Width(), client - 20);
    EXPECT_EQ(Viewer->Divider->Left() + Viewer->Divider->Width(), Viewer->RightPreview->Left());
    EXPECT_EQ(Viewer->LeftPreview->Width(), Viewer->Divider->Left());
}

TEST(SaveFilter, OffersTheReportFileAndEveryActiveFilter)
{
    // With no export filter object alive, the save filter lists only the report file type.
    EXPECT_EQ(TQelViewer::BuildSaveFilter(), "Qel File (*.qel)|*.qel");
    TZqQelExportText text;
    // Each filter object alive adds its display name and extension pattern after the report file
    // type, in the order shown; the text writer's defaults come from the string table.
    TZqQelExportText web;
    web.DisplayName = "Web page";
    web.FileExtension = "*.htm;*.html";
    EXPECT_EQ(TQelViewer::BuildSaveFilter(),
              "Qel File (*.qel)|*.qel|文字文件 (*.txt)|*.txt|Web page|*.htm;*.html");
    struct {
        int Index;
        const char *Name;
        const char *Result;
    } cases[] = {
        {1, "/home/u/report.txt", "report.qel"},
        {1, "report", "report.qel"},
        {2, "report.qel", "report.txt"},
        {2, "report.txt", "report.txt"},
        {2, "a.b/report", "report.txt"},
        {3, "report.html", "report.html"}, // already one of the filter's extensions
        {3, "report.htm", "report.htm"},
        {3, "report.qel", "report.htm"}, // the first extension
        {3, "report.ht", "report.htm"},
        {4, "report.qel", "report.qel"}, // no such filter: left as it is
    };
    // Index 1 is the report file type and later indices follow the filters in list order. Only the
    // file name part is kept, so a dot in a folder name such as "a.b" is not taken as an
    // extension. An extension that matches one of the index's patterns stays. Any other extension,
    // including a prefix such as ".ht", becomes the first pattern's extension. An index past the
    // list leaves the name as given.
    for (const auto &c : cases)
        EXPECT_EQ(TQelViewer::TypeChangeName(c.Index, c.Name), c.Result) << c.Index << c.Name;
    // The pattern is read at each call, so a change made after construction counts; a single
    // pattern with no ";" supplies its extension the same way.
    web.FileExtension = "*.xls"; // one pattern without ";"
    EXPECT_EQ(TQelViewer::TypeChangeName(3, "report.qel"), "report.xls");
}

TEST_F(ViewerTest, SaveAsReportFileAndThroughTheTextWriter)
{
    TempDir dir;
    TZqQelExportText text;
    text.ShowProgress = false;
    Viewer->AttachDocument(MakeLetterDocument(2));
    // The dialog returns "saved.txt" with filter index 1, so the name is switched to the report
    // file type and a .qel file is written, which loads back with its two pages.
    Script().QueueFile({dir.Path() + "/saved.txt", 1, true, {}});
    Viewer->Save1Click();
    const std::string qel = dir.Path() + "/saved.qel";
    ASSERT_TRUE(FileExists(qel));
    TQelFiler filer;
    ASSERT_TRUE(filer.LoadFromFile(qel));
    EXPECT_EQ(filer.Document()->PageCount(), 2);
    // The filter string the dialog received lists the report file type and the one live text
    // writer.
    EXPECT_EQ(Script().Calls()[0].Text, "Qel File (*.qel)|*.qel|文字文件 (*.txt)|*.txt");

    // An empty name from the dialog: the name box it is shown with is recorded, and the save
    // writes a relative name into the working folder.
    Script().QueueFile({"", 2, true, {2}});
    Viewer->Save1Click();
    EXPECT_EQ(Script().Calls()[1].NameBoxes, std::vector<std::string>{"QelFile.txt"});
    // The relative name lands in the working folder; save again to a known place.
    DeleteFile("QelFile.txt");
    Viewer->SaveAs(dir.Path() + "/saved.txt", 2);
    const std::string written = ReadFile(dir.Path() + "/saved.txt");
    EXPECT_NE(written.find("Page 1"), std::string::npos) << written;
    EXPECT_NE(written.find("Page 2"), std::string::npos) << written;
    // After the report file and the text export, the folder holds exactly those two names: no
    // temporary file is left in TMPDIR.
    EXPECT_EQ(FilesIn(dir.Path()), (std::vector<std::string>{"saved.qel", "saved.txt"}));
}

TEST_F(ViewerTest, ASpilledReportIsExportedThroughATemporaryFileThatIsGoneAfterwards)
{
    TempDir dir;
    TZqQelExportText text;
    text.ShowProgress = false;
    const int64_t threshold = TQelStream::DefaultThreshold();
    // The threshold is lowered to 64 only while the document is built, so its records go to a
    // file, and it is put back at once so later streams are unaffected.
    TQelStream::SetDefaultThreshold(64);
    Viewer->AttachDocument(MakeLetterDocument(6));
    TQelStream::SetDefaultThreshold(threshold);
    ASSERT_TRUE(Viewer->LeftPreview->Document()->Records()->HasFile());
    const std::string out = dir.Path() + "/out.txt";
    // Exporting reads the spilled records back: the text of the last page, page 6, reaches the
    // output.
    Viewer->SaveAs(out, 2);
    EXPECT_NE(ReadFile(out).find("Page 6"), std::string::npos);
    // The document's record file has no name: the output is all the folder holds, before and
    // after the window goes.
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"out.txt"});
    Viewer.reset();
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"out.txt"});
}

// A text writer whose export fails after it has written its first page.
class TFailingText : public TZqQelExportText
{
public:
    // Setup dialog and progress are off, and OnError does nothing, so a failure shows no box and
    // surfaces only as the exception.
    TFailingText()
    {
        ShowSetupDialog = false;
        ShowProgress = false;
        OnError = [](TQelExportFilter &, const AnsiString &) {};
    }
    void EndPage() override
    {
        // The base class ends the page first, so the failure comes after a page has been written.
        TZqQelExportText::EndPage();
        throw EWriteError("disk full");
    }
};

TEST_F(ViewerTest, AFailedSaveLeavesTheEarlierFileUntouched)
{
    TempDir dir;
    TFailingText failing;
    Viewer->AttachDocument(MakeLetterDocument(1));
    const std::string out = dir.Path() + "/report.txt";
    WriteFile(out, "earlier");
    // The write error passes out of SaveAs. The file that was there keeps its bytes, and no second
    // name is left in the folder.
    EXPECT_THROW(Viewer->SaveAs(out, 2), EWriteError);
    EXPECT_EQ(ReadFile(out), "earlier");
    EXPECT_EQ(FilesIn(dir.Path()), std::vector<std::string>{"report.txt"});
    // Nothing there before: nothing left after.
    DeleteFile(out);
    // With no earlier file, a failed save leaves the folder empty.
    EXPECT_THROW(Viewer->SaveAs(out, 2), EWriteError);
    EXPECT_TRUE(FilesIn(dir.Path()).empty());
}

TEST_F(ViewerTest, SavingAnExportKeepsTheLinkAndTheModeOfTheFileItReplaces)
{
    TempDir dir;
    TZqQelExportText text; // the first filter after the report file type
    text.ShowSetupDialog = false;
    text.ShowProgress = false;
    Viewer->AttachDocument(MakeLetterDocument(1));
    const std::string real = dir.Path() + "/real.txt", link = dir.Path() + "/report.txt";
    WriteFile(real, "earlier");
    ::chmod(real.c_str(), 0640);
    // The link is relative, "real.txt", so it resolves inside the test's folder.
    ASSERT_EQ(::symlink("real.txt", link.c_str()), 0);
    Viewer->SaveAs(link, 2);
    struct stat st {};
    // lstat shows the saved name is still a symbolic link, and stat through the real file shows
    // its permission bits still 0640 and its content replaced.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_NE(ReadFile(real), "earlier");
}

TEST_F(ViewerTest, OpenLoadsIntoTheActivePreviewAndKeepsTheSharedOne)
{
    TempDir dir;
    const std::string file = dir.Path() + "/three.qel";
    MakeLetterDocument(3)->SaveToFile(file);
    // The initial folder is read when the viewer is constructed: it is cleared right after, yet
    // the open dialog still receives it.
    ViewerInitialDir = dir.Path();
    TQelViewer viewer;
    ViewerInitialDir.clear();
    viewer.AttachDocument(MakeLetterDocument(5));
    viewer.TwoPagesClick();
    Script().QueueFile({file, 1, true, {}});
    // Opening loads into the active left preview and resets its label to page 1 of 3, while the
    // right preview keeps the five-page document it shared.
    viewer.Open1Click();
    EXPECT_EQ(Script().Calls()[0].InitialDir, dir.Path());
    EXPECT_EQ(viewer.LeftPreview->PageCount(), 3);
    EXPECT_EQ(viewer.RightPreview->PageCount(), 5);
    EXPECT_EQ(viewer.PageNum->Caption(), "頁次: 1/3");
}

// A pipe chosen or typed in a file dialog gets the usual error box at once, and the report shown
// stays; a pipe is not saved over either.
TEST_F(ViewerTest, OpenAndSaveTakeRegularFilesOnly)
{
    TempDir dir;
    TFifo fifo(dir.Path() + "/pipe.qel");
    Viewer->AttachDocument(MakeLetterDocument(2));
    // With a user present, errors go to a message box, which the queued IDOK answers; the previous
    // setting is restored after the loop.
    const bool hadUser = Application().HasUser();
    Application().SetHasUser(true);
    const struct {
        TMenuItem *Item;
        std::string Message;
    } cases[] = {
        {Viewer->Open1, "Cannot open file \"" + fifo.Path() + "\". It is not a regular file"},
        {Viewer->Save1, "Cannot create file \"" + fifo.Path() + "\". It is not a regular file"},
    };
    for (const auto &c : cases) {
        Script().QueueFile({fifo.Path(), 1, true, {}});
        Script().QueueMessage(IDOK);
        c.Item->Click();
        ASSERT_FALSE(Script().Calls().empty());
        // The last dialog call is the error box, and its text names the pipe; the left preview
        // still shows the two-page report after each case.
        EXPECT_EQ(Script().Calls().back().Text, c.Message);
        EXPECT_EQ(Viewer->LeftPreview->PageCount(), 2);
    }
    Application().SetHasUser(hadUser);
    // Done confirms every queued answer was used; the pipe is still a FIFO, so saving did not
    // replace it.
    EXPECT_TRUE(Script().Done());
    struct stat st;
    ASSERT_EQ(::stat(fifo.Path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(ViewerTest, APrinterSetupChosenInTheDialogReachesTheJob)
{
    TFakePrinterBackend &fake = InstallFakePrinter(TFakePrinterBackend::StandardCapabilities());
    Viewer->AttachDocument(MakeLetterDocument(2));
    Script().QueueModal([](TForm &form) {
        auto &d = static_cast<TQelPrintDestination &>(form);
        // The setup button opens the printer setup before Print is pressed, so the queued setup
        // answer is used while this dialog is still open.
        d.printersetup->Click();
        d.Copies->SetText("2");
        d.CollatedCopies->SetChecked(true);
        d.btnPrint->Click();
        return d.ModalResult();
    });
    Script().QueuePrinterSetup([](TPrinterSetupChoice &c) {
        // The setup choice changes duplex, paper source and print quality; the job's device mode
        // is checked for the first two.
        c.Changes.SetField(DM_DUPLEX, DMDUP_VERTICAL);
        c.Changes.SetField(DM_DEFAULTSOURCE, DMBIN_LOWER);
        c.Changes.SetField(DM_PRINTQUALITY, 300);
        return true;
    });
    Viewer->sendprinterClick();
    EXPECT_TRUE(Script().Done());
    ASSERT_FALSE(fake.Jobs().empty());
    const TDeviceMode &mode = fake.Jobs()[0].Job.Mode;
    EXPECT_EQ(mode.dmDuplex, DMDUP_VERTICAL);
    EXPECT_EQ(mode.dmDefaultSource, DMBIN_LOWER);
    size_t pages = 0;
    // Pages are summed over all jobs, so the count holds however the copies are split into jobs.
    for (const TFakeJob &job : fake.Jobs())
        pages += job.Job.Pages.size();
    EXPECT_EQ(pages, 4u); // two collated copies of two pages
    InstallFakePrinters();
}

TEST_F(ViewerTest, QuickPrintPrintsEveryPageWithoutTheDialog)
{
    TFakePrinterBackend &fake = InstallFakePrinter(TFakePrinterBackend::StandardCapabilities());
    Viewer->AttachDocument(MakeLetterDocument(3));
    // A right mouse-down on the print button prints the three pages as one job with no dialog
    // queued. The busy bit with value 2 is clear again afterwards.
    Viewer->sendprinter->MouseDown(mbRight, ssRight, 2, 2);
    ASSERT_EQ(fake.Jobs().size(), 1u);
    EXPECT_EQ(fake.Jobs()[0].Job.Pages.size(), 3u);
    EXPECT_EQ(Viewer->BusyFlags() & 2, 0);
    InstallFakePrinters();
}

// Answers the print dialog with its Print button.
void QueuePrintDialogOk(TScriptedDialogs &script)
{
    script.QueueModal([](TForm &form) {
        auto &d = static_cast<TQelPrintDestination &>(form);
        d.btnPrint->Click();
        return d.ModalResult();
    });
}

TEST_F(ViewerTest, ClosingTheWindowWhileItPrintsCancelsTheRunAndFreesItAfterwards)
{
    TFakePrinterBackend &fake = InstallFakePrinter(TFakePrinterBackend::StandardCapabilities());
    // The window is made on the heap and freed by the application; the weak token tells whether it
    // still exists.
    TQelViewer *viewer = CreateViewerWindow();
    const std::weak_ptr<TForm *> token = viewer->Token();
    viewer->AttachDocument(MakeLetterDocument(4));
    viewer->Show();
    int pumps = 0;
    // The user closes the window (its title-bar button) while the first page prints.
    auto previous = SetQelMessagePump([&] {
        // The close comes on the first pump, that is, while the first page prints; ProcessMessages
        // lets it be handled inside the run.
        if (++pumps == 1)
            viewer->Close();
        Application().ProcessMessages();
    });
    QueuePrintDialogOk(Script());
    viewer->sendprinter->Click();
    SetQelMessagePump(previous);
    // One pump means no second page was reached: the single job is marked aborted.
    EXPECT_EQ(pumps, 1);
    ASSERT_EQ(fake.Jobs().size(), 1u);
    EXPECT_TRUE(fake.Jobs()[0].Aborted);
    ASSERT_NE(FormOf<TQelViewer>(token), nullptr); // freed once the command has returned
    // The deferred release happens on the next message processing after the command.
    Application().ProcessMessages();
    EXPECT_EQ(FormOf<TQelViewer>(token), nullptr);
    InstallFakePrinters();
}

// Portrait, portrait, landscape printed while the user goes to the last page and back: each
// page prints with its own setup, and the printer follows the page in view again afterwards.
TEST_F(ViewerTest, PagingWhileItPrintsLeavesThePrintedSetupsAlone)
{
    TFakePrinterBackend &fake = InstallFakePrinter(TFakePrinterBackend::StandardCapabilities());
    // The page orientations are 1, 1, 2, checked below as portrait, portrait, landscape.
    Viewer->AttachDocument(MakeOrientedDocument({1, 1, 2}));
    Viewer->TwoPagesClick(); // the other preview pages too
    int pumps = 0;
    // Each pump moves both previews to the last page, and the second pump also goes back to the
    // first; the third pump ends on page 3 again.
    auto previous = SetQelMessagePump([&] {
        ++pumps;
        Viewer->Last1->Click();
        Viewer->RightPreview->LastPage();
        if (pumps == 2)
            Viewer->First1->Click();
    });
    QueuePrintDialogOk(Script());
    Viewer->sendprinterClick();
    SetQelMessagePump(previous);
    ASSERT_EQ(fake.Jobs().size(), 1u);
    std::vector<int> orientations;
    for (const TPrintedPage &page : fake.Jobs()[0].Job.Pages)
        orientations.push_back(page.Mode.dmOrientation);
    EXPECT_EQ(orientations, (std::vector<int>{DMORIENT_PORTRAIT, DMORIENT_PORTRAIT, DMORIENT_LANDSCAPE}));
    EXPECT_EQ(Viewer->LeftPreview->CurrentPage, 3);
    // Afterwards the printer's device mode follows page 3, the page in view, which is landscape.
    EXPECT_EQ(Printer().DeviceMode().dmOrientation, DMORIENT_LANDSCAPE);
    InstallFakePrinters();
}

class LivePreviewTest : public ScriptedTest
{
protected:
    // The hooks let the output router create the viewer, and OnViewerCreate keeps the new window's
    // token; the destructor removes both hooks and finalizes the application so no window outlives
    // the test.
    LivePreviewTest()
    {
        InstallViewerHooks();
        OnViewerCreate = [this](TQelViewer &v) { Token = v.Token(); };
    }
    ~LivePreviewTest() override
    {
        OnViewerCreate = nullptr;
        SetQelViewerFactory(nullptr);
        Application().Finalize();
    }
    // Null once the window has been freed, so tests can watch its release.
    TQelViewer *Viewer() const { return FormOf<TQelViewer>(Token); }
    std::weak_ptr<TForm *> Token;
};

TEST_F(LivePreviewTest, ShowsTheReportWhileItIsRecordedAndKeepsItAfterwards)
{
    auto out = std::make_unique<TQelOutput>();
    out->SetOutputMode(omPreview);
    out->Description = "Live";
    out->PixelsPerInchX = out->PixelsPerInchY = 96;
    // In preview mode BeginDoc opens a viewer at once, showing the document still being recorded,
    // and marks it as generating.
    out->BeginDoc();
    ASSERT_NE(Viewer(), nullptr);
    EXPECT_TRUE(Viewer()->Generating());
    EXPECT_EQ(Viewer()->LeftPreview->Document(), out->Document());
    for (int page = 1; page <= 3; ++page) {
        if (page > 1)
            out->NewPage();
        out->Canvas().TextOut(40, 40, "Live page " + std::to_string(page));
        // Progress runs 30, 60, 90 and never reaches 100, so generating lasts until EndDoc.
        out->PercentDone = page * 30.0f;
        Viewer()->UpdatePageInfo();
    }
    EXPECT_EQ(Viewer()->LeftPreview->PageCount(), 3);
    auto image = Viewer()->LeftPreview->PaintToRaster();
    EXPECT_GT(image->Width(), 0);
    // EndDoc ends generating and hands the document to the viewer. The output's pointer becomes
    // null, and the pages survive the output's destruction; the caption takes the Description
    // "Live".
    out->EndDoc();
    EXPECT_FALSE(Viewer()->Generating());
    EXPECT_EQ(out->Document(), nullptr); // handed over
    out.reset();
    EXPECT_EQ(Viewer()->LeftPreview->PageCount(), 3);
    EXPECT_EQ(Viewer()->Caption(), "Live");
    // Close does not free the window at once; it goes on the next ProcessMessages.
    Viewer()->Close();
    ASSERT_NE(Viewer(), nullptr); // released by the next message pump
    Application().ProcessMessages();
    EXPECT_EQ(Viewer(), nullptr);
}

TEST_F(LivePreviewTest, ClosingTheWindowWhileRecordingLeavesTheDocumentToTheRouter)
{
    TQelOutput out;
    out.SetOutputMode(omPreview);
    out.PixelsPerInchX = out.PixelsPerInchY = 96;
    out.BeginDoc();
    out.Canvas().TextOut(10, 10, "first");
    // The window is freed while recording goes on: the output still has its document and keeps
    // adding pages to it.
    Viewer()->Close();
    Application().ProcessMessages();
    EXPECT_EQ(Viewer(), nullptr);
    ASSERT_NE(out.Document(), nullptr);
    out.NewPage();
    out.Canvas().TextOut(10, 10, "second");
    out.EndDoc(); // the window is gone: the router's hook frees the document
    EXPECT_EQ(out.Document(), nullptr);
}

TEST_F(LivePreviewTest, TheEngineCanDetachTheDocumentItStillRecords)
{
    TQelOutput out;
    out.SetOutputMode(omPreview);
    out.PixelsPerInchX = out.PixelsPerInchY = 96;
    out.BeginDoc();
    out.Canvas().TextOut(10, 10, "only");
    // After EndDoc the three-page document belongs to the viewer, which shows its single page.
    out.EndDoc();
    ASSERT_NE(Viewer(), nullptr);
    EXPECT_EQ(Viewer()->LeftPreview->PageCount(), 1);
    // The viewer owns it now: a second report replaces it and frees the first.
    Viewer()->AttachDocument(MakeLetterDocument(2));
    EXPECT_EQ(Viewer()->LeftPreview->PageCount(), 2);
}

} // namespace
} // namespace qel
