// The dialog service: scripted answers, file filters and type changes, modal forms, and the
// printer setup dialog whose choice changes only what the user changed.
#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"
#include "platform/forms/PrinterSetupForm.h"
#include "platform/printing/FakePrinterBackend.h"
#include "platform/printing/JobOptions.h"
#include "platform/printing/Printer.h"

#include "platform/forms/Application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <unistd.h>

namespace qel
{
namespace
{

// Fixture that installs a scripted dialog service for each test. The static_cast relies on
// Dialogs() returning the service the scope was handed, so the scope must be built before the
// constructor body reads it.
class DialogsTest : public testing::Test
{
protected:
    DialogsTest() : FScope(std::make_unique<TScriptedDialogs>())
    {
        Script = static_cast<TScriptedDialogs *>(&Dialogs());
    }
    TDialogServiceScope FScope;
    TScriptedDialogs *Script;
};

// A pair needs both a text and a mask: "Lonely text" gives nothing, and in "A|*.a|B" the trailing
// "B" is dropped. An empty filter gives no pairs.
TEST(FileFilter, SplitsTextAndMaskPairs)
{
    struct {
        const char *Filter;
        std::vector<std::pair<std::string, std::string>> Pairs;
    } cases[] = {
        {"Qel File (*.qel)|*.qel|All Files (*.*)|*.*",
         {{"Qel File (*.qel)", "*.qel"}, {"All Files (*.*)", "*.*"}}},
        {"Text|*.txt;*.text", {{"Text", "*.txt;*.text"}}},
        {"Lonely text", {}},
        {"", {}},
        {"A|*.a|B", {{"A", "*.a"}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseFileFilter(c.Filter), c.Pairs) << c.Filter;
}

// Patterns the text already shows in parentheses, even without a space as in "all(*.*)", are not
// added again. Otherwise every ';'-separated mask is appended with spaces, even after other
// parentheses. An empty text still gets the leading space.
TEST(FileFilter, LabelsShowThePatternsOnce)
{
    struct {
        const char *Text, *Mask, *Label;
    } cases[] = {
        {"Qel report (*.qel)", "*.qel", "Qel report (*.qel)"},
        {"Qel Report", "*.qel;*.qez", "Qel Report (*.qel *.qez)"},
        {"all(*.*)", "*.*", "all(*.*)"},
        {"Text (*.txt)", "*.txt;*.text", "Text (*.txt *.text)"},
        {"HTML 文件 (*.htm)", "*.htm;*.html", "HTML 文件 (*.htm *.html)"},
        {"Notes (draft)", "*.txt", "Notes (draft) (*.txt)"},
        {"", "*.a", " (*.a)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FileFilterLabel(c.Text, c.Mask), c.Label) << c.Text;
}

// FilterIndex is 1-based. Index 3 is "*.*", which adds nothing of its own, so DefaultExt "qez" is
// used; index 4 takes the first of its two masks. An extension in a directory name ("/a.b/") is
// not the file's own. Index 9, past the last filter, falls back to DefaultExt.
TEST(FileFilter, ANameWithoutExtensionTakesTheChosenTypes)
{
    TFileDialog d;
    d.Filter = "Qel report (*.qel)|*.qel|Qel zipped report (*.qez)|*.qez|all (*.*)|*.*|Web|*.htm;*.html";
    d.DefaultExt = "qez";
    struct {
        int Index;
        const char *Name, *Saved;
    } cases[] = {
        {1, "/home/u/report", "/home/u/report.qel"},
        {2, "/home/u/report", "/home/u/report.qez"},
        {3, "/home/u/report", "/home/u/report.qez"}, // no extension of its own: the default
        {4, "report", "report.htm"},
        {1, "report.txt", "report.txt"}, // one typed is kept
        {1, "/a.b/report", "/a.b/report.qel"},
        {9, "report", "report.qez"},
    };
    for (const auto &c : cases) {
        d.FilterIndex = c.Index;
        EXPECT_EQ(SaveNameWithExtension(d, c.Name), c.Saved) << c.Index << " " << c.Name;
    }
    // With no DefaultExt, a "*.*" filter leaves the name bare.
    d.DefaultExt.clear();
    d.FilterIndex = 3;
    EXPECT_EQ(SaveNameWithExtension(d, "report"), "report");
}

TEST(InteractiveFileDialog, ADialogWithoutTitleIsNamedForWhatItDoes)
{
    // The application must be initialised before the real Qt dialog is built.
    Application().Initialize();
    for (bool save : {false, true}) {
        QString title;
        // A zero-delay timer fires only once the dialog's modal loop is running, so the dialog is
        // then the active modal widget; rejecting it makes the call return false.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle();
            dialog->reject();
        });
        TFileDialog d;
        TInteractiveDialogs interactive;
        EXPECT_FALSE(save ? interactive.SaveDialog(d) : interactive.OpenDialog(d));
        // An empty Title gives "Open" or "Save As", depending on the call.
        EXPECT_EQ(title.toStdString(), save ? "Save As" : "Open");
    }
}

// The real Qt dialog, answered from the event loop as a user would.
TEST(InteractiveFileDialog, ShowsTheFilterTextsTheTitleAndAddsTheChosenTypesExtension)
{
    Application().Initialize();
    char tmpl[] = "/tmp/qeldlgXXXXXX";
    // mkdtemp fills in the XXXXXX in place, giving a fresh empty directory for the dialog to start
    // in.
    const std::string dir = ::mkdtemp(tmpl);
    TFileDialog d;
    d.Title = "save";
    d.Filter = "Qel report (*.qel)|*.qel|Qel zipped report (*.qez)|*.qez|all (*.*)|*.*";
    d.FilterIndex = 2;
    d.DefaultExt = "qez";
    d.InitialDir = dir;
    QStringList shown;
    QString title;
    // Acts as the user would: picks the first filter, although FilterIndex asked for the second,
    // then types a bare name and presses Return.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = dialog->nameFilters();
        title = dialog->windowTitle();
        dialog->selectNameFilter(shown.value(0));
        // The signal is emitted by hand, as a user's pick would raise it, so the service sees the
        // type change.
        emit dialog->filterSelected(shown.value(0));
        // "fileNameEdit" is the object name of the name box in Qt's own file dialog widget.
        auto *edit = dialog->findChild<QLineEdit *>("fileNameEdit");
        ASSERT_NE(edit, nullptr);
        edit->clear();
        QTest::keyClicks(edit, "report");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    TInteractiveDialogs interactive;
    ASSERT_TRUE(interactive.SaveDialog(d));
    // The dialog lists each filter's label, not the raw pipe-separated text.
    EXPECT_EQ(shown.join("|").toStdString(), "Qel report (*.qel)|Qel zipped report (*.qez)|all (*.*)");
    EXPECT_EQ(title.toStdString(), "save");
    // The chosen type comes back 1-based, and its extension (.qel) wins over DefaultExt "qez".
    EXPECT_EQ(d.FilterIndex, 1);
    EXPECT_EQ(d.FileName, dir + "/report.qel");
    ::rmdir(dir.c_str());
}

// Each scripted answer is used once. A call with nothing queued throws, but it is still recorded,
// so Calls() holds both. Done() reports that the queue is empty.
TEST_F(DialogsTest, AnswersFromTheQueueAndRefusesWhatWasNotScripted)
{
    Script->QueueMessage(IDNO);
    EXPECT_EQ(Dialogs().MessageBox("Go on?", "Qel", MB_YESNOCANCEL), IDNO);
    EXPECT_THROW(Dialogs().MessageBox("again", "Qel", MB_OK), EScriptedDialog);
    ASSERT_EQ(Script->Calls().size(), 2u);
    EXPECT_EQ(Script->Calls()[0].Text, "Go on?");
    EXPECT_EQ(Script->Calls()[0].Flags, MB_YESNOCANCEL);
    EXPECT_TRUE(Script->Done());
}

TEST_F(DialogsTest, ColourAndFontDialogsAreScripted)
{
    // The colour answer sees the caller's colour and changes it through the reference.
    Script->QueueColor([](TColor &color) {
        EXPECT_EQ(color, clRed);
        color = clBlue;
        return true;
    });
    // Declining the font leaves it as it was, which is "Arial" for a default TControlFont.
    Script->QueueFont([](TControlFont &) { return false; });
    TColor color = clRed;
    EXPECT_TRUE(Dialogs().ColorDialog(color));
    EXPECT_EQ(color, clBlue);
    TControlFont font;
    EXPECT_FALSE(Dialogs().FontDialog(font));
    EXPECT_EQ(font.Name, "Arial");
    // The third call has no queued answer left and throws.
    EXPECT_THROW(Dialogs().ColorDialog(color), EScriptedDialog);
    EXPECT_TRUE(Script->Done());
    ASSERT_EQ(Script->Calls().size(), 3u);
    EXPECT_EQ(Script->Calls()[1].Kind, "font");

    // A service that offers no such dialogs answers that nothing was chosen.
    struct TBare : TScriptedDialogs {
        // Calls the base implementation, which answers false and leaves the colour untouched.
        bool ColorDialog(TColor &c) override { return TDialogService::ColorDialog(c); }
    } bare;
    EXPECT_FALSE(bare.ColorDialog(color));
    EXPECT_EQ(color, clBlue);
}

TEST_F(DialogsTest, SaveDialogRunsTypeChangesOnTheNameBox)
{
    // This answer runs two type changes, to type 2 and then back to type 1, and ends on
    // FilterIndex 2.
    Script->QueueFile({"", 2, true, {2, 1}});
    TFileDialog d;
    d.Filter = "Qel File (*.qel)|*.qel|Text (*.txt)|*.txt";
    d.FileName = "report.qel";
    d.InitialDir = "/tmp";
    // rfind strips the last extension; with no dot it returns npos, and substr keeps the whole
    // name. Type 1 gives ".qel", any other type gives ".txt".
    d.OnTypeChange = [](int index, const std::string &name) {
        return name.substr(0, name.rfind('.')) + (index == 1 ? ".qel" : ".txt");
    };
    ASSERT_TRUE(Dialogs().SaveDialog(d));
    // Each type change rewrites the name box once: report.qel becomes report.txt, then report.qel
    // again. The final name is the last box, while the index is the one the answer ended on.
    EXPECT_EQ(Script->Calls()[0].NameBoxes, (std::vector<std::string>{"report.txt", "report.qel"}));
    EXPECT_EQ(Script->Calls()[0].InitialDir, "/tmp");
    EXPECT_EQ(d.FileName, "report.qel");
    EXPECT_EQ(d.FilterIndex, 2);

    // A declined answer makes the call return false.
    Script->QueueFile({"x", 1, false, {}});
    EXPECT_FALSE(Dialogs().OpenDialog(d));
}

TEST_F(DialogsTest, ModalFormsAreScripted)
{
    TForm form;
    form.SetCaption("Pick");
    // A button with a ModalResult sets the form's result when clicked, which ends its modal state.
    auto *ok = form.Create<TButton>(&form);
    ok->ModalResult = mrOk;
    // The scripted answer runs while the form counts as modal and returns the result it ends with.
    Script->QueueModal([&](TForm &f) {
        EXPECT_TRUE(f.Modal());
        ok->Click();
        return f.ModalResult();
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_FALSE(form.Modal());
    // A second ShowModal has no answer queued and throws.
    EXPECT_THROW(form.ShowModal(), EScriptedDialog);
}

// Only the fields marked in the changes are copied, so the paper size stays A4. Copies above the
// limit are clamped: 20000 becomes 9999.
TEST(DeviceModeChanges, OnlyMarkedValuesChange)
{
    TDeviceMode target;
    target.SetField(DM_PAPERSIZE, DMPAPER_A4);
    target.SetField(DM_COPIES, 3);
    target.SetField(DM_DUPLEX, DMDUP_SIMPLEX);
    TDeviceMode changes;
    changes.SetField(DM_DUPLEX, DMDUP_VERTICAL);
    changes.SetField(DM_SCALE, 50);
    changes.SetField(DM_COPIES, 20000);
    ApplyDeviceModeChanges(target, changes);
    EXPECT_EQ(target.dmPaperSize, DMPAPER_A4);
    EXPECT_EQ(target.dmDuplex, DMDUP_VERTICAL);
    EXPECT_EQ(target.dmScale, 50);
    EXPECT_EQ(target.dmCopies, 9999);
}

class PrinterSetupTest : public DialogsTest
{
protected:
    // Installs a fake printer backend with two printers, "First" and "Second", for these tests.
    PrinterSetupTest()
    {
        auto backend = std::make_unique<TFakePrinterBackend>();
        backend->AddPrinter("First", TFakePrinterBackend::StandardCapabilities(), true);
        backend->AddPrinter("Second", TFakePrinterBackend::StandardCapabilities());
        SetPrinterBackend(std::move(backend));
    }
    ~PrinterSetupTest() override
    {
        // Puts back a fresh fake backend, so no later test sees these two printers.
        SetPrinterBackend(std::make_unique<TFakePrinterBackend>());
    }
};

// Copies start at 2 and are edited to 5; the printer is left as it was.
TEST_F(PrinterSetupTest, TheFormAnswersOnlyWhatTheUserChanged)
{
    TPrinter &printer = Printer();
    printer.SetPrinterIndex(0);
    printer.DeviceMode().SetField(DM_COPIES, 2);
    TPrinterSetupForm form(printer);
    form.DuplexMode->Select(1);   // long edge
    form.CopiesEdit->SetText("5");
    TPrinterSetupChoice choice = form.Choice();
    // -2 is the printer index Choice gives when the printer was not changed.
    EXPECT_EQ(choice.PrinterIndex, -2);
    // Only the fields the user touched are marked, and nothing else is sent back.
    EXPECT_EQ(choice.Changes.dmFields, DM_DUPLEX | DM_COPIES);
    EXPECT_EQ(choice.Changes.dmDuplex, DMDUP_VERTICAL);
    EXPECT_EQ(choice.Changes.dmCopies, 5);
}

// The device mode names its paper by form name before code: a paper picked in the dialog moves
// both, so the next dialog, the page and the job all have the paper the user picked.
TEST_F(PrinterSetupTest, APaperPickedIsWhatTheNextSetupShowsAndTheJobPrintsOn)
{
    TPrinter &printer = Printer();
    printer.SetPrinterIndex(0);
    ASSERT_EQ(printer.DeviceMode().dmFormName, "A4");
    {
        TPrinterSetupForm form(printer);
        EXPECT_EQ(form.PaperSize->Text(), "A4");
        form.PaperSize->Select(0);
        ASSERT_EQ(form.PaperSize->Text(), "Letter");
        ApplyPrinterSetupChoice(printer, form.Choice());
    }
    EXPECT_EQ(printer.DeviceMode().dmPaperSize, DMPAPER_LETTER);
    EXPECT_EQ(printer.DeviceMode().dmFormName, "Letter");
    EXPECT_EQ(MediaKeyword(printer.DeviceMode(), printer.Capabilities()), "na_letter_8.5x11in");
    // 21590 is Letter's 8.5 in width (215.9 mm) counted in hundredths of a millimetre.
    EXPECT_EQ(printer.PageGeometry().Width, 21590);
    TPrinterSetupForm again(printer);
    EXPECT_EQ(again.PaperSize->Text(), "Letter");

    // A paper code the printer does not list leaves no form name naming another paper.
    TPrinterSetupChoice custom;
    custom.Changes.SetField(DM_PAPERSIZE, DMPAPER_A3);
    ApplyPrinterSetupChoice(printer, custom);
    EXPECT_FALSE(printer.DeviceMode().Has(DM_FORMNAME));
    EXPECT_EQ(MediaKeyword(printer.DeviceMode(), printer.Capabilities()), "iso_a3_297x420mm");

    // A device mode whose form name and code disagree shows (and prints on) the form's paper;
    // picking the code's paper then is a change.
    printer.DeviceMode().SetField(DM_PAPERSIZE, DMPAPER_LETTER);
    printer.DeviceMode().SetFormName("A5");
    TPrinterSetupForm mixed(printer);
    EXPECT_EQ(mixed.PaperSize->Text(), "A5");
    // Index 0 is Letter, which is the code's paper but not the shown A5, so picking it counts as a
    // change and rewrites the form name.
    mixed.PaperSize->Select(0);
    ApplyPrinterSetupChoice(printer, mixed.Choice());
    EXPECT_EQ(printer.DeviceMode().dmFormName, "Letter");
}

// The scripted answer switches to the second printer and marks two fields. Both reach the
// printer's device mode, while the unmarked paper size keeps the value read before.
TEST_F(PrinterSetupTest, ScriptedSetupReachesThePrinterSettings)
{
    TPrinter &printer = Printer();
    printer.SetPrinterIndex(0);
    const int16_t paper = printer.DeviceMode().dmPaperSize;
    Script->QueuePrinterSetup([](TPrinterSetupChoice &c) {
        c.PrinterIndex = 1;
        c.Changes.SetField(DM_DEFAULTSOURCE, DMBIN_LOWER);
        c.Changes.SetField(DM_SCALE, 80);
        return true;
    });
    ASSERT_TRUE(Dialogs().PrinterSetup(printer));
    EXPECT_EQ(printer.PrinterIndex(), 1);
    EXPECT_EQ(printer.DeviceMode().dmDefaultSource, DMBIN_LOWER);
    EXPECT_EQ(printer.DeviceMode().dmScale, 80);
    EXPECT_EQ(printer.DeviceMode().dmPaperSize, paper);
    // A declined setup makes PrinterSetup return false.
    Script->QueuePrinterSetup([](TPrinterSetupChoice &) { return false; });
    EXPECT_FALSE(Dialogs().PrinterSetup(printer));
}

} // namespace
} // namespace qel
