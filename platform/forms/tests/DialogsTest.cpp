// The dialog service: scripted answers, file filters and type changes, modal forms, and the
// printer setup dialog whose choice changes only what the user changed.
#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"
#include "platform/forms/PrinterSetupForm.h"
#include "platform/printing/FakePrinterBackend.h"
#include "platform/printing/JobOptions.h"
#include "platform/printing/Printer.h"

#include <gtest/gtest.h>

namespace qel
{
namespace
{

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
    Script->QueueColor([](TColor &color) {
        EXPECT_EQ(color, clRed);
        color = clBlue;
        return true;
    });
    Script->QueueFont([](TControlFont &) { return false; });
    TColor color = clRed;
    EXPECT_TRUE(Dialogs().ColorDialog(color));
    EXPECT_EQ(color, clBlue);
    TControlFont font;
    EXPECT_FALSE(Dialogs().FontDialog(font));
    EXPECT_EQ(font.Name, "Arial");
    EXPECT_THROW(Dialogs().ColorDialog(color), EScriptedDialog);
    EXPECT_TRUE(Script->Done());
    ASSERT_EQ(Script->Calls().size(), 3u);
    EXPECT_EQ(Script->Calls()[1].Kind, "font");

    // A service that offers no such dialogs answers that nothing was chosen.
    struct TBare : TScriptedDialogs {
        bool ColorDialog(TColor &c) override { return TDialogService::ColorDialog(c); }
    } bare;
    EXPECT_FALSE(bare.ColorDialog(color));
    EXPECT_EQ(color, clBlue);
}

TEST_F(DialogsTest, SaveDialogRunsTypeChangesOnTheNameBox)
{
    Script->QueueFile({"", 2, true, {2, 1}});
    TFileDialog d;
    d.Filter = "Qel File (*.qel)|*.qel|Text (*.txt)|*.txt";
    d.FileName = "report.qel";
    d.InitialDir = "/tmp";
    d.OnTypeChange = [](int index, const std::string &name) {
        return name.substr(0, name.rfind('.')) + (index == 1 ? ".qel" : ".txt");
    };
    ASSERT_TRUE(Dialogs().SaveDialog(d));
    EXPECT_EQ(Script->Calls()[0].NameBoxes, (std::vector<std::string>{"report.txt", "report.qel"}));
    EXPECT_EQ(Script->Calls()[0].InitialDir, "/tmp");
    EXPECT_EQ(d.FileName, "report.qel");
    EXPECT_EQ(d.FilterIndex, 2);

    Script->QueueFile({"x", 1, false, {}});
    EXPECT_FALSE(Dialogs().OpenDialog(d));
}

TEST_F(DialogsTest, ModalFormsAreScripted)
{
    TForm form;
    form.SetCaption("Pick");
    auto *ok = form.Create<TButton>(&form);
    ok->ModalResult = mrOk;
    Script->QueueModal([&](TForm &f) {
        EXPECT_TRUE(f.Modal());
        ok->Click();
        return f.ModalResult();
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_FALSE(form.Modal());
    EXPECT_THROW(form.ShowModal(), EScriptedDialog);
}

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
    PrinterSetupTest()
    {
        auto backend = std::make_unique<TFakePrinterBackend>();
        backend->AddPrinter("First", TFakePrinterBackend::StandardCapabilities(), true);
        backend->AddPrinter("Second", TFakePrinterBackend::StandardCapabilities());
        SetPrinterBackend(std::move(backend));
    }
    ~PrinterSetupTest() override
    {
        SetPrinterBackend(std::make_unique<TFakePrinterBackend>());
    }
};

TEST_F(PrinterSetupTest, TheFormAnswersOnlyWhatTheUserChanged)
{
    TPrinter &printer = Printer();
    printer.SetPrinterIndex(0);
    printer.DeviceMode().SetField(DM_COPIES, 2);
    TPrinterSetupForm form(printer);
    form.DuplexMode->Select(1);   // long edge
    form.CopiesEdit->SetText("5");
    TPrinterSetupChoice choice = form.Choice();
    EXPECT_EQ(choice.PrinterIndex, -2);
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
    mixed.PaperSize->Select(0);
    ApplyPrinterSetupChoice(printer, mixed.Choice());
    EXPECT_EQ(printer.DeviceMode().dmFormName, "Letter");
}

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
    Script->QueuePrinterSetup([](TPrinterSetupChoice &) { return false; });
    EXPECT_FALSE(Dialogs().PrinterSetup(printer));
}

} // namespace
} // namespace qel
