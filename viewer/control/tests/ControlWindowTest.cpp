// The browser control as a person uses it in a window, driven by real Qt events: the host
// window resized in each fit mode, the wheel and the arrow keys over the page, the page bar's
// wheel, track and thumb, and the Print button with and without a printer.
#include "viewer/control/tests/ControlFixture.h"

#include "platform/forms/Application.h"
#include "platform/printing/FakePrinterBackend.h"
#include "platform/rtl/CodePage.h"
#include "report/format/tests/TestPrinters.h"
#include "viewer/QelDialogs.h"
#include "viewer/QelZoom.h"
#include "viewer/host/ControlHost.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <QWidget>

#include <chrono>
#include <functional>
#include <thread>

namespace qel::test
{
namespace
{

// Pumps events until done() holds; false after ten seconds.
bool WaitFor(const std::function<bool()> &done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// One wheel notch (a delta of 120) up (+1) or down (-1) at the middle of a widget.
void Wheel(QWidget *w, int notches)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

// The length of a scroll bar's thumb as the style draws it.
int ThumbLength(QScrollBar *bar)
{
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = bar->orientation();
    opt.minimum = bar->minimum();
    opt.maximum = bar->maximum();
    opt.sliderPosition = bar->sliderPosition();
    opt.sliderValue = bar->value();
    opt.singleStep = bar->singleStep();
    opt.pageStep = bar->pageStep();
    opt.subControls = QStyle::SC_All;
    const QRect thumb =
        bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarSlider, bar);
    return bar->orientation() == Qt::Vertical ? thumb.height() : thumb.width();
}

class ControlWindowTest : public ControlTest
{
protected:
    // A control in a shown window of w x h, its size kept by the host as a browser keeps it,
    // with a report of `pages` Letter pages.
    void Open(int w, int h, int pages)
    {
        Application().Initialize();
        Window = std::make_unique<QWidget>();
        Window->resize(w, h);
        Window->show();
        Control = NewControl();
        Ole = QueryAs<IOleObject>(Control.Get(), IID_IOleObject);
        ASSERT_EQ(Ole->DoVerb(OLEIVERB_INPLACEACTIVATE, Window.get(), w, h), S_OK);
        Sizer = std::make_unique<TWindowSizer>(Window.get(), Ole.Get());
        ASSERT_EQ(Control->LoadFile(AnsiToUtf16(WriteReport("r.qel", pages))), S_OK);
        ASSERT_TRUE(WaitFor([&] { return X().Widget()->size() == QSize(w, h); }));
    }
    void TearDown() override
    {
        Sizer.reset();
        if (Ole)
            Ole->Close();
        Ole.Reset();
        Control.Reset();
        Window.reset();
    }
    TQelViewerX &X() { return ControlTest::X(Control); }
    // Resizes the host window as the user does and waits until the control has followed.
    void ResizeWindow(int w, int h)
    {
        Window->resize(w, h);
        ASSERT_TRUE(WaitFor([&] { return X().Widget()->size() == QSize(w, h); }))
            << X().Widget()->width() << " x " << X().Widget()->height();
        QApplication::processEvents();
    }
    QScrollBar *PageBar() { return static_cast<QScrollBar *>(X().SB->Widget()); }

    std::unique_ptr<QWidget> Window;
    TComPtr<IQelViewerX> Control;
    TComPtr<IOleObject> Ole;
    std::unique_ptr<TWindowSizer> Sizer;
};

TEST_F(ControlWindowTest, ResizingTheHostWindowRefitsInEveryFitMode)
{
    Open(800, 600, 10);
    TQelPreview &preview = *X().QelPreview;
    const int ppi = Screen().PixelsPerInch();
    struct Case {
        TQelToolButton *Button;
        std::function<int()> Fit; // the zoom the preview's size gives now
    };
    const Case cases[] = {
        {X().ZoomToWidth, [&] { return FitWidthPercent(preview.Width(), 8.5, ppi); }},
        {X().ZoomToHeight, [&] { return FitHeightPercent(preview.Height(), 11.0, ppi); }},
        {X().ZoomFit, [&] {
             return FitPageByWidth(preview.Width(), preview.Height(), 8.5, 11.0)
                        ? FitWidthPercent(preview.Width(), 8.5, ppi)
                        : FitHeightPercent(preview.Height(), 11.0, ppi);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Button->Hint());
        ResizeWindow(800, 600);
        QTest::mouseClick(static_cast<QToolButton *>(c.Button->Widget()), Qt::LeftButton);
        ASSERT_TRUE(c.Button->Down());
        const int before = preview.ZoomPercent();
        EXPECT_EQ(before, c.Fit());
        for (QSize size : {QSize(1100, 1000), QSize(500, 400)}) {
            ResizeWindow(size.width(), size.height());
            // The preview fills what the toolbar and the page bar leave, and fits anew.
            EXPECT_EQ(preview.Widget()->geometry().right() + 1, X().SB->Widget()->geometry().left());
            EXPECT_LE(X().SB->Widget()->geometry().right(), size.width() - 1);
            EXPECT_EQ(preview.Widget()->geometry().bottom(), size.height() - 1);
            EXPECT_EQ(preview.ZoomPercent(), c.Fit());
            EXPECT_NE(preview.ZoomPercent(), before);
        }
    }
    // A fixed zoom stays as it is.
    QTest::mouseClick(static_cast<QToolButton *>(X().Zoom100->Widget()), Qt::LeftButton);
    ResizeWindow(900, 700);
    EXPECT_EQ(preview.ZoomPercent(), 100);
}

TEST_F(ControlWindowTest, TheWheelAndTheArrowsStepAsInTheViewerWindow)
{
    Open(600, 400, 10);
    TQelPreview &preview = *X().QelPreview;
    QTest::mouseClick(static_cast<QToolButton *>(X().Zoom100->Widget()), Qt::LeftButton);
    ASSERT_GT(preview.VertRange(), 200);
    QWidget *page = preview.ClientWidget();

    // Over the page: a notch scrolls the wheel's lines of 24 pixels, an arrow key one line.
    Wheel(page, -1);
    EXPECT_EQ(preview.VertPosition(), 24 * QApplication::wheelScrollLines());
    preview.SetVertPosition(0);
    QTest::keyClick(preview.Widget(), Qt::Key_Down);
    EXPECT_EQ(preview.VertPosition(), 24);
    QTest::keyClick(preview.Widget(), Qt::Key_Up);
    EXPECT_EQ(preview.VertPosition(), 0);
    ASSERT_GT(preview.HorzRange(), 24); // Letter at 100 % is wider than the window
    QTest::keyClick(preview.Widget(), Qt::Key_Right);
    EXPECT_EQ(preview.HorzPosition(), 24);
    QTest::keyClick(preview.Widget(), Qt::Key_Left);
    EXPECT_EQ(preview.HorzPosition(), 0);

    // Over the page bar: a notch turns one page, a click on the track five, and the thumb is as
    // small as the style draws one.
    QScrollBar *bar = PageBar();
    ASSERT_TRUE(bar->isVisible());
    Wheel(bar, -1);
    EXPECT_EQ(X().SB->Position(), 2);
    EXPECT_EQ(preview.CurrentPage, 2);
    Wheel(bar, -2);
    EXPECT_EQ(preview.CurrentPage, 4);
    Wheel(bar, 1);
    EXPECT_EQ(preview.CurrentPage, 3);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(preview.CurrentPage, 8);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(preview.CurrentPage, 10);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(preview.CurrentPage, 5);
    // A click on the track below the thumb.
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, bar->height() - 20));
    EXPECT_EQ(preview.CurrentPage, 10);
    EXPECT_EQ(ThumbLength(bar), bar->style()->pixelMetric(QStyle::PM_ScrollBarSliderMin, nullptr, bar));
}

TEST_F(ControlWindowTest, ThePrintButtonShowsAPrinterAndSaysWhyItIsOffWithoutOne)
{
    Open(700, 500, 2);
    auto *print = static_cast<QToolButton *>(X().Printbtn->Widget());
    auto *setup = static_cast<QToolButton *>(X().PrintSetup->Widget());
    ASSERT_FALSE(print->isEnabled()); // no printer
    // A printer glyph of its own, drawn grey when the button is off.
    const QImage listView =
        print->style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(16).toImage();
    const QImage normal = print->icon().pixmap(16, QIcon::Normal).toImage();
    const QImage disabled = print->icon().pixmap(16, QIcon::Disabled).toImage();
    EXPECT_NE(normal, listView);
    int coloured = 0, greyedColoured = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QColor n = normal.pixelColor(x, y), d = disabled.pixelColor(x, y);
            coloured += n.alpha() > 0 && n.hsvSaturation() > 60;
            greyedColoured += d.alpha() > 0 && d.hsvSaturation() > 60;
            EXPECT_LE(d.alpha(), n.alpha());
        }
    EXPECT_GT(coloured, 0);
    EXPECT_EQ(greyedColoured, 0);
    EXPECT_NE(normal, disabled);

    // A click on either of the two: the reason, and nothing else.
    Script().QueueMessage(IDOK);
    QTest::mouseClick(print, Qt::LeftButton);
    Script().QueueMessage(IDOK);
    QTest::mouseClick(setup, Qt::LeftButton);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Error|No printer is installed",
                                                    "Error|No printer is installed"}));
    EXPECT_TRUE(Script().Done());
}

TEST_F(ControlWindowTest, WithAPrinterTheClickPrints)
{
    InstallFakePrinter(TFakePrinterBackend::StandardCapabilities());
    Open(700, 500, 2);
    auto *print = static_cast<QToolButton *>(X().Printbtn->Widget());
    ASSERT_TRUE(print->isEnabled());
    bool asked = false;
    Script().QueueModal([&](TForm &form) {
        asked = dynamic_cast<TQelPrintDestination *>(&form) != nullptr;
        return static_cast<int>(mrCancel);
    });
    QTest::mouseClick(print, Qt::LeftButton);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(Messages().empty());
    Sizer.reset();
    InstallFakePrinters();
}

} // namespace
} // namespace qel::test
