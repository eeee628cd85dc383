/*
 * Implements forms as Qt dialogs: each TForm owns a TFormWidget whose single layout holds an
 * optional menu bar and a client widget for its controls. Window closes, Escape and Enter are
 * routed back into the form, as Close, PressCancel and PressDefault, so that OnCloseQuery, OnClose
 * and the default and cancel buttons decide what happens. ShowModal runs through the dialog
 * service, and only the interactive service enters ExecModal's Qt loop, which SetModalResult ends.
 * Release hands a form to the application for later freeing, and TFormPin holds that freeing off
 * while a modal call is still on the stack.
 */
#include "platform/forms/Form.h"

#include "platform/forms/Application.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/QtBridge.h"
#include "platform/gdi/RasterDC.h"

#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace qel
{

std::unique_ptr<TRasterDeviceContext> GrabWidget(QWidget *w);

class TFormWidget : public QDialog
{
public:
    // Zero margins and spacing let the client widget, and the menu bar when set, fill the dialog
    // exactly, which keeps SetClientSize's sizes exact.
    explicit TFormWidget(TForm *form) : FForm(form)
    {
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
    }
    bool Closing = false; // Close() is hiding the window itself
    TForm *Form() const { return FForm; }

protected:
    void closeEvent(QCloseEvent *e) override
    {
        if (Closing) {
            e->accept();
            return;
        }
        e->ignore();
        // A close from the window system is refused here and replayed through the form, so
        // OnCloseQuery and OnClose can veto it or free the form.
        FForm->CloseRequested();
    }
    void reject() override { FForm->PressCancel(); }
    void accept() override { FForm->PressDefault(); }

private:
    TForm *FForm;
};

namespace
{

TFormWidget *FormWidget(const TForm *form)
{
    // The cast holds because the constructor always gives TWinControl a TFormWidget.
    return static_cast<TFormWidget *>(form->Widget());
}

// QWidget::setWindowFlag hides a shown window to change it, and hiding a dialog ends its modal
// loop as a cancel: a shown window gets the flag from the window system instead, and stays.
void SetWindowFlagShown(QWidget *w, Qt::WindowType flag, bool on)
{
    if (!w->isVisible()) {
        w->setWindowFlag(flag, on);
        return;
    }
    Qt::WindowFlags flags = w->windowFlags();
    flags.setFlag(flag, on);
    w->overrideWindowFlags(flags);
    if (QWindow *window = w->windowHandle())
        window->setFlags(flags);
}

} // namespace

TForm *FormOfWindow(QWidget *window)
{
    auto *w = dynamic_cast<TFormWidget *>(window);
    return w ? w->Form() : nullptr;
}

TForm::TForm(TComponent *owner)
    : TWinControl(owner, nullptr, (Application().Initialize(), new TFormWidget(this))), FToken(std::make_shared<TForm *>(this))
{
    TFormWidget *w = FormWidget(this);
    FClient = new QWidget;
    w->layout()->addWidget(FClient);
    Bridge()->Watch(FClient);
    w->setFont(ToQFont(Font()));
    w->resize(320, 240);
}

TForm::~TForm()
{
    // Components go before the window their widgets live in.
    while (ComponentCount() > 0)
        Free(Components(ComponentCount() - 1));
    *FToken = nullptr;
}

QWidget *TForm::ClientWidget() const
{
    return FClient;
}

QDialog *TForm::Dialog() const
{
    return FormWidget(this);
}

int TForm::ClientWidth() const
{
    return FClient->width();
}

int TForm::ClientHeight() const
{
    return FClient->height();
}

std::string TForm::Caption() const
{
    return U(Widget()->windowTitle());
}

void TForm::SetCaption(const std::string &caption)
{
    Widget()->setWindowTitle(Q(caption));
}

void TForm::SetClientSize(int width, int height)
{
    QWidget *w = Widget();
    // The window grows by the menu bar's height so the client area keeps the asked size: 400 x 300
    // with a 22-pixel bar gives a 400 x 322 window.
    const int menu = FMenu ? FMenu->Bar()->sizeHint().height() : 0;
    w->resize(width, height + menu);
    FClient->resize(width, height);
    if (w->layout())
        w->layout()->activate();
    if (!w->isVisible())
        Resize();
    AlignControls();
}

void TForm::SetPosition(TPosition position)
{
    // The flag is remembered so Show and ShowModal centre the window again at its size at that
    // time.
    FCentre = position == poScreenCenter;
    if (FCentre) {
        QWidget *w = Widget();
        // Centring uses the primary screen's full geometry; without a screen the window stays
        // where it is.
        if (QScreen *s = QGuiApplication::primaryScreen())
            w->move(s->geometry().center() - w->rect().center());
    }
}

void TForm::SetStayOnTop(bool on)
{
    FStayOnTop = on;
    SetWindowFlagShown(Widget(), Qt::WindowStaysOnTopHint, on);
}

void TForm::SetBorderIcons(bool on)
{
    SetWindowFlagShown(Widget(), Qt::WindowSystemMenuHint, on);
    SetWindowFlagShown(Widget(), Qt::WindowMinMaxButtonsHint, on);
}

void TForm::SetMenu(TMainMenu *menu)
{
    FMenu = menu;
    if (menu) {
        static_cast<QVBoxLayout *>(Widget()->layout())->setMenuBar(menu->Bar());
        menu->FBarOwner.release(); // the window owns it now
    }
}

void TForm::Show()
{
    if (FCentre)
        SetPosition(poScreenCenter);
    Widget()->show();
    if (OnShow)
        Application().Guard([&] { OnShow(this); });
}

int TForm::ShowModal()
{
    // The pin keeps a form released during its own modal run from being freed until this call
    // returns.
    TFormPin pin(*this);
    FModalResult = mrNone;
    FModal = true;
    if (FCentre)
        SetPosition(poScreenCenter);
    if (OnShow)
        Application().Guard([&] { OnShow(this); });
    int result = mrCancel;
    try {
        // Goes through the service, so a test script answers instead of a real modal loop.
        result = Dialogs().RunModal(*this);
    } catch (...) {
        // On an exception the form is made non-modal and hidden before rethrowing, so it is not
        // left half-open.
        FModal = false;
        Widget()->hide();
        throw;
    }
    FModal = false;
    Widget()->hide();
    return result;
}

int TForm::ExecModal()
{
    TFormWidget *w = FormWidget(this);
    w->setModal(true);
    w->exec();
    // A loop ended without a result, such as by hiding the window, counts as mrCancel.
    return FModalResult == mrNone ? mrCancel : FModalResult;
}

void TForm::SetModalResult(int result)
{
    FModalResult = result;
    // done ends the Qt loop only while the form is modal and shown; otherwise, as under a scripted
    // service, the result is just stored for the caller to read.
    if (FModal && result != mrNone) {
        TFormWidget *w = FormWidget(this);
        if (w->isVisible())
            w->done(result);
    }
}

void TForm::CloseRequested()
{
    Close();
}

void TForm::Close()
{
    bool canClose = true;
    if (OnCloseQuery)
        Application().Guard([&] { OnCloseQuery(this, canClose); });
    if (!canClose)
        return;
    // caHide is the default; OnClose may change it to caNone to keep the window open, or to caFree
    // to release the form as well.
    TCloseAction action = caHide;
    if (OnClose)
        Application().Guard([&] { OnClose(this, action); });
    if (action == caNone)
        return;
    if (FModal) {
        // A modal form closed without a result answers mrCancel.
        SetModalResult(FModalResult == mrNone ? mrCancel : FModalResult);
        if (FModalResult == mrNone)
            FModalResult = mrCancel;
    }
    TFormWidget *w = FormWidget(this);
    w->Closing = true;
    w->hide();
    w->Closing = false;
    if (action == caFree)
        Release();
}

void TForm::Release()
{
    // Repeated releases are ignored, so the application receives each form only once.
    if (FReleased)
        return;
    FReleased = true;
    Widget()->hide();
    Application().ReleaseForm(this);
}

TFormPin::TFormPin(TForm &form) : FForm(form)
{
    ++FForm.FPins;
}

TFormPin::~TFormPin()
{
    // The last pin to go on a released form asks the application to free released forms soon.
    if (--FForm.FPins == 0 && FForm.Released())
        Application().FreeReleasedFormsSoon();
}

std::unique_ptr<TRasterDeviceContext> TForm::PaintToRaster()
{
    return GrabWidget(Widget());
}

namespace
{

template <class Pred> TButton *FindButton(TWinControl *c, Pred pred)
{
    // The search is depth-first in control order and takes the first match that is enabled and
    // visible, searching nested containers as well.
    for (int i = 0; i < c->ControlCount(); ++i) {
        TControl *child = c->Controls(i);
        if (auto *b = dynamic_cast<TButton *>(child); b && pred(*b) && b->Enabled() &&
                                                     b->Visible())
            return b;
        if (auto *w = dynamic_cast<TWinControl *>(child))
            if (TButton *found = FindButton(w, pred))
                return found;
    }
    return nullptr;
}

} // namespace

void TForm::PressDefault()
{
    if (TButton *b = FindButton(this, [](TButton &b) { return b.Default(); }))
        b->Click();
}

void TForm::PressCancel()
{
    // Escape with no usable cancel button closes the form, so OnCloseQuery and OnClose still run.
    if (TButton *b = FindButton(this, [](TButton &b) { return b.Cancel; }))
        b->Click();
    else
        Close();
}

} // namespace qel
