// The application object and the screen, as the program's forms see them.
//
// Application() is the process's one application object. Initialize() starts Qt Widgets (on the
// "offscreen" platform when the process has no display), and must run before the first form
// is made; a program calls it once at start-up, a test's main or fixture likewise. Everything
// here runs on the program's one thread.
//
// Message pumping: ProcessMessages() handles the pending window messages once and then frees
// the forms that asked for their release (TForm::Release) before it, except pinned ones
// (TFormPin, Form.h), which wait for a pump after their last pin; a long job calls it between
// its steps so that buttons such as Stop work. Run() pumps until the last visible form is gone.
//
// Errors: HandleException() is the exception reporter. A program with a user (SetHasUser(true))
// shows the message in a message box through the dialog service; a program without one (the
// default, and every test) writes "Error: <message>" to standard error and returns at once.
//
// Forms owned by the application (AdoptForm) live until they are released or the application
// is finalized; Finalize() frees them, last adopted first.
#pragma once

#include "platform/rtl/AnsiString.h"

#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace qel
{

class TForm;

class TApplication
{
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    // Starts Qt Widgets once; later calls do nothing.
    void Initialize();
    bool Initialized() const;
    // Frees the forms the application owns and those waiting for release.
    void Finalize();

    //----- messages
    void ProcessMessages();
    // Pumps messages until no visible top-level form is left.
    void Run();

    //----- errors
    bool HasUser() const { return FHasUser; }
    void SetHasUser(bool hasUser) { FHasUser = hasUser; }
    // Reports the exception (see above). Never throws.
    void HandleException(const std::exception &e) noexcept;
    void ShowErrorText(const std::string &utf8Message) noexcept;
    // Replaces the reporter (an empty function restores the built-in one); tests catch reports.
    using TExceptionReporter = std::function<void(const std::string &utf8Message)>;
    TExceptionReporter SetExceptionReporter(TExceptionReporter reporter);
    // Runs fn; an exception it raises goes to HandleException. For event handlers.
    void Guard(const std::function<void()> &fn) noexcept;

    //----- owned forms
    // The application owns the form from now on; returns it.
    TForm *AdoptForm(std::unique_ptr<TForm> form);
    template <class T> T *CreateForm(std::unique_ptr<T> form)
    {
        T *raw = form.get();
        AdoptForm(std::move(form));
        return raw;
    }
    bool OwnsForm(const TForm *form) const;
    // Moves an owned form to the release list; the next ProcessMessages frees it. A form the
    // application does not own is only hidden.
    void ReleaseForm(TForm *form);
    // A form nobody else owns any more, freed as a released one is (the browser control, whose
    // last reference went while it was pinned).
    void ReleaseLater(std::unique_ptr<TForm> form);
    // Frees the released forms now, except pinned ones.
    void FreeReleasedForms();
    // Frees them from the event loop, once it runs next (a form's last pin has ended).
    void FreeReleasedFormsSoon();
    // While held (holds nest), ProcessMessages frees no released form; the first pump after the
    // last hold ends frees them.
    void HoldReleases(bool hold) { FReleaseHolds += hold ? 1 : (FReleaseHolds > 0 ? -1 : 0); }
    int OwnedFormCount() const { return static_cast<int>(FForms.size()); }

private:
    bool FHasUser = false;
    int FReleaseHolds = 0;
    TExceptionReporter FReporter;
    std::vector<std::unique_ptr<TForm>> FForms;
    std::vector<std::unique_ptr<TForm>> FReleased;
};

TApplication &Application();

// The screen's resolution as forms and previews use it (that of the device layer's screen).
class TScreen
{
public:
    int PixelsPerInch() const;
    int Width() const;
    int Height() const;
};
TScreen &Screen();

} // namespace qel
