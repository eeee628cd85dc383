// The engine's screen destination with the real viewer window: what Stop, closing the window,
// a cancel and a failure at the end of a pass do to the run and to the document the window shows.
#include "report/engine/tests/EngineFixture.h"

#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/gdi/RasterDC.h"
#include "platform/rtl/CodePage.h"
#include "report/format/QelOutput.h"
#include "report/format/tests/TestPrinters.h"
#include "viewer/QelViewer.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qel
{
namespace
{

using namespace qel::test;

class ScreenViewerTest : public ::testing::Test
{
protected:
    ScreenViewerTest()
    {
        SetAnsiCodePage(950);
        InstallFakePrinters();
        RegisterVynClasses();
        InstallViewerHooks();
        OnViewerCreate = [this](TQelViewer &v) { Token = v.Token(); };
        std::ostringstream sql;
        sql << "CREATE TABLE items(amount FLOAT, pic GRAPHIC);";
        for (int i = 1; i <= 12; ++i)
            sql << "INSERT INTO items VALUES(" << i << ", x'0001');";
        const std::string folder = FreshFolder("screen");
        MakeDatabase(folder, "items", sql.str());
        R = std::make_unique<TTestReport>(folder, "items");
        R->Page->PageSetup().Destination = destScreen;
        R->Page->PageSetup().SetSize(zqCustom); // kept when the setup is read back
        R->Page->PageSetup().SetHeight(2.0);    // two details a page
        R->Page->PageSetup().SetWidth(4.0);
        R->Page->OmitLastPgFt = true;
        R->NewVarLabel(R->Detail, R->NewField("Amount", "amount", R->Detail->Updatelevel()), 10, 0)->Width = 200;
        R->Detail->OnAfterPrint = [this](TVynBand *band) {
            ++Details;
            if (OnPage && band->Page()->PageNumber == 2 && !Acted) {
                Acted = true;
                OnPage(*band->Page());
            }
        };
    }
    ~ScreenViewerTest() override
    {
        OnViewerCreate = nullptr;
        SetQelViewerFactory(nullptr);
        Application().Finalize();
    }
    TQelViewer *Viewer() const { return FormOf<TQelViewer>(Token); }
    // Whatever the window still shows can be drawn: its document is alive.
    void PaintWhatIsShown()
    {
        if (TQelViewer *v = Viewer()) {
            v->UpdatePageInfo();
            EXPECT_GT(v->LeftPreview->PaintToRaster()->Width(), 0);
        }
    }

    std::unique_ptr<TTestReport> R;
    std::weak_ptr<TForm *> Token;
    std::function<void(TVynPage &)> OnPage; // what the user does while page 2 is generated
    bool Acted = false;
    int Details = 0;
};

TEST_F(ScreenViewerTest, StopEndsTheRunAndTheWindowKeepsWhatWasShown)
{
    bool stoppable = false;
    OnPage = [&](TVynPage &) {
        ASSERT_NE(Viewer(), nullptr);
        stoppable = Viewer()->Stop->Enabled();
        Viewer()->Stop->Click();
    };
    R->Report->Run();
    EXPECT_TRUE(stoppable);
    EXPECT_LE(Details, 4); // nothing after the record being printed
    TQelViewer *v = Viewer();
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->Generating());
    EXPECT_FALSE(v->Stop->Enabled());
    ASSERT_NE(v->LeftPreview->Document(), nullptr);
    EXPECT_FALSE(v->LeftPreview->Document()->Recording());
    EXPECT_EQ(v->LeftPreview->PageCount(), 2);
    PaintWhatIsShown();
    v->Close();
    Application().ProcessMessages();
    EXPECT_EQ(Viewer(), nullptr);
}

TEST_F(ScreenViewerTest, ClosingTheWindowStopsTheRun)
{
    OnPage = [&](TVynPage &) { Viewer()->Close(); };
    R->Report->Run();
    EXPECT_LE(Details, 4);
    PaintWhatIsShown();
    Application().ProcessMessages();
    EXPECT_EQ(Viewer(), nullptr);
}

TEST_F(ScreenViewerTest, ACancelledRunClosesTheWindow)
{
    OnPage = [&](TVynPage &page) { page.CancelReport(); };
    R->Report->Run();
    EXPECT_LE(Details, 4);
    PaintWhatIsShown();
    Application().ProcessMessages();
    EXPECT_EQ(Viewer(), nullptr);
}

// A graphic field cannot print on one line: the report footer fails at the end of the pass,
// with every record shown in the open window. The window tells why and closes; the failure
// reaches the caller of Run; what the window showed stays drawable until it has gone.
TEST_F(ScreenViewerTest, AFailureAtThePassEndIsShownAndLeavesTheWindowNothingFreed)
{
    R->Foot->Visible = true;
    R->NewVarLabel(R->Foot, R->NewField("Pic", "pic", R->Foot->Updatelevel()));
    auto scripted = std::make_unique<TScriptedDialogs>();
    TScriptedDialogs &dialogs = *scripted;
    TDialogServiceScope scope(std::move(scripted));
    dialogs.QueueMessage(IDOK);
    bool openAtTheEnd = false;
    R->Foot->OnBeforePrint = [&](TVynBand *) { openAtTheEnd = Viewer() && Viewer()->Generating(); };
    try {
        R->Report->Run();
        ADD_FAILURE() << "the run reported no failure";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "I am not allowing blob or graphic value AsString.");
    }
    EXPECT_TRUE(openAtTheEnd);
    EXPECT_EQ(Details, 12);
    EXPECT_FALSE(R->Report->Running);
    EXPECT_TRUE(dialogs.Done());
    ASSERT_EQ(dialogs.Calls().size(), 1u);
    EXPECT_EQ(dialogs.Calls()[0].Text, "I am not allowing blob or graphic value AsString.");
    PaintWhatIsShown();
    Application().ProcessMessages();
    EXPECT_EQ(Viewer(), nullptr);
}

} // namespace
} // namespace qel
