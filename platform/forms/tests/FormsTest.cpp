// Forms, controls, alignment, menus, deferred release, the exception reporter and the scroll box.
#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"
#include "platform/forms/QtBridge.h"
#include "platform/forms/ScrollBox.h"
#include "platform/forms/tests/ModalDriver.h"
#include "platform/gdi/RasterDC.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QPalette>
#include <QTest>
#include <QWidget>

namespace qel
{
namespace
{

// Aligned controls are laid out in creation order. The top panel takes the full width (600) and 37
// pixels. The right panel takes 100 pixels (Left 500) of the remaining height (300 - 37 = 263).
// The client panel fills the rest: 500 by 263.
TEST(Forms, AlignsTopRightAndClientAndFollowsVisibility)
{
    TForm form;
    form.SetClientSize(600, 300);
    auto *top = form.Create<TPanel>(&form);
    top->SetHeight(37);
    top->SetAlign(alTop);
    auto *right = form.Create<TPanel>(&form);
    right->SetWidth(100);
    right->SetAlign(alRight);
    auto *client = form.Create<TPanel>(&form);
    client->SetAlign(alClient);
    EXPECT_EQ(top->Width(), 600);
    EXPECT_EQ(right->Left(), 500);
    EXPECT_EQ(right->Top(), 37);
    EXPECT_EQ(right->Height(), 263);
    EXPECT_EQ(client->Width(), 500);
    EXPECT_EQ(client->Height(), 263);

    // Hidden controls take no space, and the layout is redone on resize: 700 wide by 400 - 37 =
    // 363 high.
    right->Hide();
    EXPECT_EQ(client->Width(), 600);
    form.SetClientSize(700, 400);
    EXPECT_EQ(client->Width(), 700);
    EXPECT_EQ(client->Height(), 363);
}

TEST(Forms, ReleaseIsDeferredToTheNextMessagePump)
{
    auto *form = Application().CreateForm(std::make_unique<TForm>());
    // The weak token outlives the form, so FormOf can report whether the form has been freed.
    std::weak_ptr<TForm *> token = form->Token();
    form->OnClose = [](TObject *, TCloseAction &action) { action = caFree; };
    form->Show();
    form->Close();
    ASSERT_NE(FormOf<TForm>(token), nullptr); // still there inside the closing event's caller
    Application().ProcessMessages();
    EXPECT_EQ(FormOf<TForm>(token), nullptr);
}

TEST(Forms, HeldReleasesWaitForTheFirstPumpAfterTheHold)
{
    auto *form = Application().CreateForm(std::make_unique<TForm>());
    std::weak_ptr<TForm *> token = form->Token();
    form->OnClose = [](TObject *, TCloseAction &action) { action = caFree; };
    // Holds are counted: two holds need two ends before a pump may free the form.
    Application().HoldReleases(true);
    Application().HoldReleases(true);
    form->Close();
    Application().ProcessMessages();
    Application().HoldReleases(false);
    Application().ProcessMessages();
    ASSERT_NE(FormOf<TForm>(token), nullptr); // one hold is still on
    Application().HoldReleases(false);
    // The form is freed only by the first pump after the last hold has ended.
    ASSERT_NE(FormOf<TForm>(token), nullptr); // ending the hold frees nothing by itself
    Application().ProcessMessages();
    EXPECT_EQ(FormOf<TForm>(token), nullptr);
}

TEST(Forms, APinnedFormOutlivesItsReleaseUntilThePinEnds)
{
    auto *form = Application().CreateForm(std::make_unique<TForm>());
    std::weak_ptr<TForm *> token = form->Token();
    form->OnClose = [](TObject *, TCloseAction &action) { action = caFree; };
    {
        TFormPin outer(*form);
        {
            // Pins nest too; ending the inner one leaves the outer pin in force.
            TFormPin inner(*form);
            form->Close(); // from a loop the form's own method runs
            Application().ProcessMessages();
        }
        Application().ProcessMessages();
        ASSERT_NE(FormOf<TForm>(token), nullptr);
    }
    // The next turn of the event loop frees it, also without a pump of our own.
    QCoreApplication::processEvents();
    EXPECT_EQ(FormOf<TForm>(token), nullptr);
}

// A modal form's own modal loop pins it.
TEST(Forms, AModalFormClosedWithFreeIsFreedAfterItsLoop)
{
    // Scripted dialogs answer the modal loop, so no real window waits for input.
    auto scripted = std::make_unique<TScriptedDialogs>();
    TScriptedDialogs &dialogs = *scripted;
    TDialogServiceScope scope(std::move(scripted));
    auto *form = Application().CreateForm(std::make_unique<TForm>());
    std::weak_ptr<TForm *> token = form->Token();
    form->OnClose = [](TObject *, TCloseAction &action) { action = caFree; };
    dialogs.QueueModal([&](TForm &f) {
        // Closing with caFree inside the loop does not free the form, even across a pump, because
        // the loop pins it.
        f.Close();
        Application().ProcessMessages();
        EXPECT_NE(FormOf<TForm>(token), nullptr);
        return f.ModalResult();
    });
    // Closing without a result set ends the loop with mrCancel.
    EXPECT_EQ(form->ShowModal(), mrCancel);
    Application().ProcessMessages();
    EXPECT_EQ(FormOf<TForm>(token), nullptr);
}

TEST(Forms, CloseQueryCanRefuse)
{
    TForm form;
    form.Show();
    // Setting canClose to false stops Close from hiding the form; clearing the handler lets the
    // next Close go through.
    form.OnCloseQuery = [](TObject *, bool &canClose) { canClose = false; };
    form.Close();
    EXPECT_TRUE(form.Widget()->isVisible());
    form.OnCloseQuery = nullptr;
    form.Close();
    EXPECT_FALSE(form.Widget()->isVisible());
}

TEST(Forms, ExceptionReporterWithoutUserWritesToStandardError)
{
    // Without a user, Guard catches the exception and writes "Error: " plus its message to
    // standard error.
    ASSERT_FALSE(Application().HasUser());
    ::testing::internal::CaptureStderr();
    // The message bytes are converted on the way out, so the expected output differs from the
    // thrown bytes.
    Application().Guard([] { throw Exception("broken \xA4\xA4"); }); // Big5 for U+4E2D
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Error: broken \xE4\xB8\xAD\n");
}

TEST(Forms, EventHandlerExceptionsGoToTheReporter)
{
    std::vector<std::string> reports;
    // SetExceptionReporter returns the previous reporter, which is restored before the check so
    // that later tests keep it.
    auto previous = Application().SetExceptionReporter(
        [&](const std::string &text) { reports.push_back(text); });
    TForm form;
    auto *button = form.Create<TButton>(&form);
    button->OnClick = [](TObject *) { throw Exception("from a click"); };
    // Click catches the handler's exception and hands only its message to the reporter.
    button->Click();
    Application().SetExceptionReporter(previous);
    EXPECT_EQ(reports, std::vector<std::string>{"from a click"});
}

TEST(Forms, MenusCheckAndClick)
{
    TForm form;
    auto *menu = form.Create<TMainMenu>();
    form.SetMenu(menu);
    TMenuItem *options = menu->Add("&Options");
    TMenuItem *two = options->Add("Two &Pages");
    // "-" makes a separator. It counts as an item and keeps "-" as its caption, but its action has
    // no text.
    options->Add("-");
    int clicks = 0;
    two->OnClick = [&](TObject *) {
        ++clicks;
        two->SetChecked(!two->Checked());
    };
    // Click runs the handler directly; triggering the QAction runs it once more, and each run
    // flips the check.
    two->Click();
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(two->Checked());
    two->Action()->trigger(); // as the user chooses it: the handler alone toggles
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(two->Checked());
    EXPECT_EQ(options->Count(), 2);
    EXPECT_TRUE(options->Items(1)->IsSeparator());
    EXPECT_EQ(options->Items(1)->Caption(), "-");
    EXPECT_TRUE(options->Items(1)->Action()->text().isEmpty()); // drawn as the line alone
    EXPECT_EQ(two->Caption(), "Two &Pages");
}

// A control with a font of its own (a bold caption) greys its text when disabled, as others do.
TEST(Forms, AControlsOwnFontColourIsForEnabledText)
{
    TForm form;
    auto *plain = form.Create<TButton>(&form);
    auto *bold = form.Create<TButton>(&form);
    // The font is copied, changed and set back; only the bold button gets a font of its own.
    TControlFont font = bold->Font();
    font.Bold = true;
    bold->SetFont(font);
    plain->SetEnabled(false);
    bold->SetEnabled(false);
    for (QPalette::ColorRole role : {QPalette::ButtonText, QPalette::WindowText})
        EXPECT_EQ(bold->Widget()->palette().color(QPalette::Disabled, role),
                  plain->Widget()->palette().color(QPalette::Disabled, role));
    // While enabled, the bold button's text uses its font's colour.
    EXPECT_EQ(bold->Widget()->palette().color(QPalette::Active, QPalette::ButtonText),
              ToQColor(font.Color));
}

TEST(Forms, RadioButtonsOfOneParentExcludeEachOther)
{
    TForm form;
    auto *a = form.Create<TRadioButton>(&form);
    auto *b = form.Create<TRadioButton>(&form);
    int clicks = 0;
    b->OnClick = [&](TObject *) { ++clicks; };
    // Checking a by code does not fire b's OnClick; clicking b checks it, clears its sibling and
    // fires once.
    a->SetChecked(true);
    b->Click();
    EXPECT_FALSE(a->Checked());
    EXPECT_TRUE(b->Checked());
    EXPECT_EQ(clicks, 1);
}

TEST(Forms, DigitsMaskKeepsDigitsOnly)
{
    TForm form;
    auto *edit = form.Create<TEdit>(&form);
    edit->SetDigitsMask(6);
    edit->SetText("1234567");
    // A mask of 6 leaves no more than 6 of the 7 digits set.
    EXPECT_LE(edit->Text().size(), 6u);
}

TEST(Forms, AllowedCharsFilterWhatIsTyped)
{
    TForm form;
    auto *edit = form.Create<TEdit>(&form);
    int changes = 0;
    edit->OnChange = [&](TObject *) { ++changes; };
    edit->Type("a1");
    EXPECT_EQ(edit->Text(), "a1") << "no filter: everything arrives";
    edit->SetText("");
    edit->SetAllowedChars("0123456789.-");
    edit->Type("-1x.5]");
    EXPECT_EQ(edit->Text(), "-1.5");
    // Each accepted change counts once. Typing "a1" gives 2, SetText("") gives 1, and the four
    // allowed characters of "-1x.5]" give 4; the rejected 'x' and ']' give none.
    EXPECT_EQ(changes, 2 + 1 + 4);
}

TEST(Forms, ScrollBoxRangeFollowsThePageBoxAndPaintsItsClientArea)
{
    TForm form;
    // The client area is 300 by 200, with no border, against a 1000 by 1200 page, so there is over
    // 900 pixels to scroll vertically.
    form.SetClientSize(300, 200);
    auto *box = form.Create<TScrollBox>(&form);
    box->SetAlign(alClient);
    box->SetBorderStyle(bsNone);
    box->PageBox().SetSize(1000, 1200);
    EXPECT_GT(box->VertRange(), 900);
    int scrolled = 0;
    box->OnVertScroll = [&](TObject *) { ++scrolled; };
    // A plain SetVertPosition moves silently; passing true also fires OnVertScroll.
    box->SetVertPosition(200);
    EXPECT_EQ(box->VertPosition(), 200);
    EXPECT_EQ(scrolled, 0);
    box->SetVertPosition(250, true);
    EXPECT_EQ(scrolled, 1);
    box->OnPaint = [](TObject *, TPaintCanvas &canvas) {
        canvas.FillRect(TRect{0, 0, canvas.Width(), canvas.Height()}, clRed);
    };
    // PaintToRaster runs OnPaint into a raster, so a pixel inside shows the red fill.
    auto raster = box->PaintToRaster();
    EXPECT_EQ(raster->GetPixel(5, 5), RGB(255, 0, 0));
    // A page that fits in the box leaves nothing to scroll.
    box->PageBox().SetSize(10, 10);
    EXPECT_EQ(box->VertRange(), 0);
}

TEST(Forms, MouseEventsReachTrackedControls)
{
    TForm form;
    auto *panel = form.Create<TPanel>(&form);
    std::vector<std::string> events;
    // Coordinates are relative to the panel, and the right button arrives as button 1.
    panel->OnMouseDown = [&](TObject *, TMouseButton b, TShiftState, int x, int y) {
        events.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," +
                         std::to_string(y));
    };
    int clicks = 0, doubles = 0;
    panel->OnClick = [&](TObject *) { ++clicks; };
    panel->OnDblClick = [&](TObject *) { ++doubles; };
    form.Show();
    QTest::mouseClick(panel->Widget(), Qt::RightButton, {}, QPoint(3, 4));
    EXPECT_EQ(events, std::vector<std::string>{"down 1 3,4"});
    EXPECT_EQ(clicks, 0); // only the left button clicks
    QTest::mouseClick(panel->Widget(), Qt::LeftButton, {}, QPoint(5, 6));
    EXPECT_EQ(clicks, 1);
    QTest::mouseDClick(panel->Widget(), Qt::LeftButton, {}, QPoint(5, 6));
    EXPECT_EQ(doubles, 1);
}

// Window flags switched on a dialog inside its real modal loop (as a dialog does to let another
// come above it) leave the dialog open and its result intact.
TEST(Forms, WindowFlagsChangedInsideTheModalLoopKeepTheDialog)
{
    // Each change runs inside the modal loop, after which OK is clicked and the visibility is
    // checked.
    const std::vector<std::pair<const char *, std::function<void(TForm &)>>> changes = {
        {"stay on top off", [](TForm &f) { f.SetStayOnTop(false); }},
        {"stay on top on", [](TForm &f) { f.SetStayOnTop(true); }},
        {"border icons off", [](TForm &f) { f.SetBorderIcons(false); }},
    };
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        TForm form;
        // The form starts on top only for the "off" case, so each change to stay-on-top really
        // switches the flag.
        form.SetStayOnTop(std::string(name) == "stay on top off");
        auto *ok = form.Create<TButton>(&form);
        ok->ModalResult = mrOk;
        testing::TModalDriver driver;
        bool stillShown = false;
        // The driver runs its steps in order within the form's modal loop: first the flag change,
        // then the visibility check and the OK click.
        driver.Then<TForm>([&](TForm &f) { change(f); });
        driver.Then<TForm>([&](TForm &f) {
            stillShown = f.Widget()->isVisible();
            ok->Click();
        });
        EXPECT_EQ(form.ShowModal(), mrOk);
        EXPECT_TRUE(driver.Done()) << driver.Failure();
        EXPECT_TRUE(stillShown);
    }
}

} // namespace
} // namespace qel
