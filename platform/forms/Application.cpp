/*
 * Starts Qt Widgets on first use, pumps its events, frees forms the program has released, and
 * turns exceptions into reports. Owned forms sit in FForms; ReleaseForm moves one to FReleased,
 * and FreeReleasedForms destroys the unpinned ones there. ProcessMessages and the queued
 * FreeReleasedFormsSoon skip that freeing while releases are held. Run and Finalize free them
 * regardless. An error report goes to the installed reporter if there is one, otherwise to a
 * message box when the program has a user and Qt is running, otherwise to standard error.
 */
#include "platform/forms/Application.h"

#include "platform/forms/Dialogs.h"
#include "platform/forms/Form.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace qel
{

namespace
{

// Kept to the end of the process: Qt's own objects are torn down by static destructors that
// must not run after the application object is gone.
QApplication *&QtApp()
{
    static QApplication *app = nullptr;
    return app;
}

// A variable that is set but empty still counts as a display, since getenv then returns a non-null
// pointer.
bool HasDisplay()
{
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

} // namespace

TApplication::TApplication() = default;

TApplication::~TApplication()
{
    Finalize();
}

void TApplication::Initialize()
{
    // An existing QApplication, from an earlier call or made elsewhere, makes this call do
    // nothing.
    if (QApplication::instance())
        return;
    // A process without a display (tests, a program run from a service) draws offscreen.
    if (!std::getenv("QT_QPA_PLATFORM") && !HasDisplay())
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // QApplication keeps references to argc and argv for its whole life, so they are statics that
    // outlive it.
    static int argc = 1;
    static char name[] = "qel";
    static char *argv[] = {name, nullptr};
    QtApp() = new QApplication(argc, argv);
    // Closing the last window does not end the program; Run stops instead once no top-level widget
    // is visible.
    QApplication::setQuitOnLastWindowClosed(false);
}

bool TApplication::Initialized() const
{
    return QApplication::instance() != nullptr;
}

void TApplication::Finalize()
{
    FreeReleasedForms();
    while (!FForms.empty()) {
        // The form leaves FForms before its destructor runs, so OwnsForm and ReleaseForm no longer
        // find it meanwhile; the loop frees the last adopted form first.
        std::unique_ptr<TForm> last = std::move(FForms.back());
        FForms.pop_back();
        last.reset();
        FreeReleasedForms();
    }
}

void TApplication::ProcessMessages()
{
    if (Initialized()) {
        QCoreApplication::processEvents();
        // Widgets scheduled with deleteLater are deleted in this pump too, not only inside a
        // running event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    if (FReleaseHolds == 0)
        FreeReleasedForms();
}

void TApplication::Run()
{
    Initialize();
    // Visibility is checked before each wait, so with no visible top-level widget Run returns at
    // once; freeing here ignores release holds.
    for (;;) {
        bool anyVisible = false;
        for (QWidget *w : QApplication::topLevelWidgets())
            anyVisible = anyVisible || w->isVisible();
        if (!anyVisible)
            break;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        FreeReleasedForms();
    }
    FreeReleasedForms();
}

void TApplication::ShowErrorText(const std::string &utf8Message) noexcept
{
    try {
        if (FReporter) {
            FReporter(utf8Message);
            return;
        }
        // With no user, or before Qt is started, the report falls through to standard error, e.g.
        // "Error: disk full".
        if (FHasUser && Initialized()) {
            Dialogs().MessageBox(utf8Message, "Error", MB_OK | MB_ICONERROR);
            return;
        }
    } catch (...) {
        // A reporter that fails falls back to standard error.
    }
    std::fprintf(stderr, "Error: %s\n", utf8Message.c_str());
    std::fflush(stderr);
}

void TApplication::HandleException(const std::exception &e) noexcept
{
    std::string text;
    try {
        // Our own exceptions carry ANSI bytes; others are taken as they come.
        if (auto *own = dynamic_cast<const Exception *>(&e))
            text = AnsiToUtf8(own->Message());
        else
            text = e.what();
    } catch (...) {
        text = e.what();
    }
    ShowErrorText(text);
}

TApplication::TExceptionReporter TApplication::SetExceptionReporter(TExceptionReporter reporter)
{
    // Returns the previous reporter so a test can put it back afterwards.
    std::swap(reporter, FReporter);
    return reporter;
}

void TApplication::Guard(const std::function<void()> &fn) noexcept
{
    try {
        fn();
    } catch (const std::exception &e) {
        HandleException(e);
    } catch (...) {
        ShowErrorText("Unknown error");
    }
}

TForm *TApplication::AdoptForm(std::unique_ptr<TForm> form)
{
    TForm *raw = form.get();
    FForms.push_back(std::move(form));
    return raw;
}

bool TApplication::OwnsForm(const TForm *form) const
{
    for (const auto &f : FForms)
        if (f.get() == form)
            return true;
    return false;
}

void TApplication::ReleaseForm(TForm *form)
{
    // An owned form is not destroyed here but at the next pump, so a form may release itself from
    // its own event handler; the search stops at the first match because erase invalidates the
    // iterator. A null form does nothing.
    for (auto it = FForms.begin(); it != FForms.end(); ++it) {
        if (it->get() == form) {
            FReleased.push_back(std::move(*it));
            FForms.erase(it);
            return;
        }
    }
    if (form)
        form->Hide();
}

void TApplication::ReleaseLater(std::unique_ptr<TForm> form)
{
    if (form)
        FReleased.push_back(std::move(form));
}

void TApplication::FreeReleasedForms()
{
    for (;;) {
        // Pinned forms have a method on the stack: they stay for a later pump.
        std::vector<std::unique_ptr<TForm>> batch;
        // Unpinned forms are first moved into batch and destroyed only after this scan.
        // Destructors that release further forms then append to FReleased without disturbing the
        // iteration. The outer loop ends when a scan finds nothing unpinned.
        for (auto it = FReleased.begin(); it != FReleased.end();) {
            if ((*it)->Pinned()) {
                ++it;
            } else {
                batch.push_back(std::move(*it));
                it = FReleased.erase(it);
            }
        }
        if (batch.empty())
            return;
        batch.clear(); // a form's destructor may release another: the loop takes it next
    }
}

void TApplication::FreeReleasedFormsSoon()
{
    if (!Initialized())
        return;
    // The lambda is queued on the application object, so it runs only after the current handler
    // returns to the event loop, and it checks the holds at that time.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this] {
            if (FReleaseHolds == 0)
                FreeReleasedForms();
        },
        Qt::QueuedConnection);
}

TApplication &Application()
{
    static TApplication app;
    return app;
}

int TScreen::PixelsPerInch() const
{
    // Width, height and resolution all come from the device layer's screen, not from Qt.
    return ScreenPixelsPerInch();
}

int TScreen::Width() const
{
    return ScreenCaps().HorzRes;
}

int TScreen::Height() const
{
    return ScreenCaps().VertRes;
}

TScreen &Screen()
{
    static TScreen screen;
    return screen;
}

} // namespace qel
