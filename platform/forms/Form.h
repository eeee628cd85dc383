// Forms: top-level windows that own their components.
//
// A form owns every component created through it (form->Create<T>(...)) and frees them, last
// made first, before its window. Whoever holds the form's unique_ptr owns the form; a form
// given to the application (Application().AdoptForm) may free itself: Release() (or closing
// with caFree) asks for a deferred release, acted on by the next Application().
// ProcessMessages(), never inside the event that asked for it, and never while the form is
// pinned: a form whose method runs a loop that handles messages (a modal dialog, a print run)
// pins itself with a TFormPin for the loop's length, so that closing it meanwhile frees it only
// after the method has returned (the first pump after the last pin ends).
//
// Order of use: create -> set up components -> Show() (modeless) or ShowModal() (returns the
// modal result) -> Close()/ModalResult -> free or Release(). ShowModal goes through the dialog
// service (Dialogs.h), so a test scripts what the user does in the form instead of blocking.
// Setting ModalResult to a value other than mrNone ends a modal form with that result.
//
// Width and Height of a form are those of its client area (menu bar excluded).
#pragma once

#include "platform/forms/Menus.h"
#include "platform/forms/StdControls.h"

#include <functional>
#include <memory>
#include <string>

class QDialog;

namespace qel
{

class TFormWidget;
class TRasterDeviceContext;

enum TCloseAction : uint8_t { caNone, caHide, caFree, caMinimize };
enum TPosition : uint8_t { poDesigned, poScreenCenter };

using TCloseEvent = std::function<void(TObject *sender, TCloseAction &action)>;
using TCloseQueryEvent = std::function<void(TObject *sender, bool &canClose)>;

class TForm : public TWinControl
{
public:
    explicit TForm(TComponent *owner = nullptr);
    ~TForm() override;

    std::string Caption() const;
    void SetCaption(const std::string &caption);
    void SetClientSize(int width, int height);
    void SetPosition(TPosition position); // poScreenCenter centres it now and when shown
    bool StayOnTop() const { return FStayOnTop; }
    // Window flags change in place: a shown form stays shown and its modal loop goes on.
    void SetStayOnTop(bool on);
    void SetBorderIcons(bool on); // off: no minimize, maximize or system menu
    void SetMenu(TMainMenu *menu);
    TMainMenu *Menu() const { return FMenu; }

    //----- showing and closing
    void Show();
    int ShowModal();   // through the dialog service
    int ExecModal();   // the real modal loop; the interactive dialog service calls it
    bool Modal() const { return FModal; }
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int result);
    // OnCloseQuery, then OnClose with caHide (caFree for nothing else); a modal form ends
    // with mrCancel unless it has a result.
    void Close();
    void Release();
    bool Released() const { return FReleased; }
    // Pins nest; see TFormPin.
    bool Pinned() const { return FPins > 0; }

    TNotifyEvent OnShow;
    TCloseQueryEvent OnCloseQuery;
    TCloseEvent OnClose;

    // Lets another object see whether the form still exists (null after it was freed).
    std::weak_ptr<TForm *> Token() const { return FToken; }

    // Renders the whole form, menu bar included, into a new raster device context.
    std::unique_ptr<TRasterDeviceContext> PaintToRaster();

    QWidget *ClientWidget() const override;
    QDialog *Dialog() const;
    int ClientWidth() const override;
    int ClientHeight() const override;

    // Buttons with Default and Cancel set, for Enter and Escape.
    void PressDefault();
    void PressCancel();

private:
    friend class TFormWidget;
    friend class TFormPin;
    void CloseRequested(); // the window's close button
    int FPins = 0;
    TMainMenu *FMenu = nullptr;
    QWidget *FClient;
    bool FStayOnTop = false;
    bool FModal = false;
    bool FReleased = false;
    bool FCentre = false;
    int FModalResult = mrNone;
    std::shared_ptr<TForm *> FToken;
};

// Keeps a form from being freed for the pin's lifetime, though it may be released meanwhile.
class TFormPin
{
public:
    explicit TFormPin(TForm &form);
    ~TFormPin();
    TFormPin(const TFormPin &) = delete;
    TFormPin &operator=(const TFormPin &) = delete;

private:
    TForm &FForm;
};

// The form whose window this is, or null (a window that is no form's).
TForm *FormOfWindow(QWidget *window);

// The live form a token names, or null when it was freed.
template <class T> T *FormOf(const std::weak_ptr<TForm *> &token)
{
    auto p = token.lock();
    return p && *p ? static_cast<T *>(*p) : nullptr;
}

} // namespace qel
