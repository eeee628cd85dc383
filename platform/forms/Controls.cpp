/*
 * Wraps each QWidget in a control that owns it. The constructor attaches a bridge object, owned by
 * the widget, and joins the parent's child list, whose order is creation order. Size changes go
 * through Place, which for a hidden widget runs Resize and child alignment at once.
 * TWinControl::AlignControls lays out visible aligned children in five passes, shrinking a free
 * rectangle. Each event method calls its handler through Application().Guard, so a handler's
 * exception goes to the application's reporter.
 */
#include "platform/forms/Controls.h"

#include "platform/forms/Application.h"
#include "platform/forms/QtBridge.h"

#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace qel
{

// QPointer turns null when Qt deletes the object, so Widget() and Bridge() yield null rather than
// a dangling pointer once the widget goes with a parent widget.
struct TControl::THandle {
    QPointer<QWidget> Widget;
    QPointer<TControlBridge> Bridge;
};

TControlBridge *TControl::Bridge() const
{
    return FHandle->Bridge.data();
}

TControl::TControl(TComponent *owner, TWinControl *parent, QWidget *widget)
    : TComponent(owner), FParent(parent), FHandle(std::make_unique<THandle>())
{
    Application().Initialize();
    FHandle->Widget = widget;
    FHandle->Bridge = new TControlBridge(*this, widget); // owned by the widget
    if (parent) {
        // The widget takes the parent's client widget and font. It needs an explicit show(),
        // because a child added to a widget already on screen stays hidden until shown.
        widget->setParent(parent->ClientWidget());
        widget->setFont(ToQFont(parent->Font()));
        FFont = parent->Font();
        widget->show();
        parent->Insert(this);
    }
}

TControl::~TControl()
{
    QWidget *w = Widget();
    // Leaving the parent's list first keeps AlignControls from placing this control while it dies.
    if (FParent)
        FParent->Remove(this);
    // Events of the dying widget must not reach this half-destroyed control.
    if (w) {
        if (TControlBridge *b = Bridge())
            w->removeEventFilter(b);
        // When Qt has already deleted the widget with its parent, w is null and nothing is deleted
        // twice.
        delete w;
    }
}

QWidget *TControl::Widget() const
{
    return FHandle->Widget.data();
}

int TControl::Left() const
{
    return Widget()->x();
}
int TControl::Top() const
{
    return Widget()->y();
}
int TControl::Width() const
{
    return Widget()->width();
}
int TControl::Height() const
{
    return Widget()->height();
}

namespace
{

// Qt delivers the resize event of a hidden widget only when it is shown; the control's own
// handling (aligning its children, fitting its zoom) must not wait for that.
void Place(TControl *c, int left, int top, int width, int height)
{
    QWidget *w = c->Widget();
    const QSize before = w->size();
    // A negative size is clamped, e.g. SetWidth(-5) gives width 0; a visible widget's change is
    // left to Qt's resize event.
    w->setGeometry(left, top, std::max(0, width), std::max(0, height));
    if (w->size() != before && !w->isVisible()) {
        c->Resize();
        if (auto *win = dynamic_cast<TWinControl *>(c))
            win->AlignControls();
    }
}

} // namespace

void TControl::SetBounds(int left, int top, int width, int height)
{
    Place(this, left, top, width, height);
    // An aligned control is re-placed by its parent, which can undo these bounds, e.g. an alTop
    // child always gets the parent's full width.
    if (FParent && FAlign != alNone)
        FParent->AlignControls();
}

void TControl::SetAlign(TAlign align)
{
    if (FAlign == align)
        return;
    FAlign = align;
    if (FParent)
        FParent->AlignControls();
}

void TControl::SetVisible(bool visible)
{
    // FVisible is kept apart from the widget because AlignControls must see the control's own
    // setting, while Qt's isVisible is false whenever an ancestor is hidden.
    FVisible = visible;
    Widget()->setVisible(visible);
    if (FParent && FAlign != alNone)
        FParent->AlignControls();
}

bool TControl::Enabled() const
{
    // Qt reports false here whenever an ancestor is disabled, not only when this control is.
    return Widget()->isEnabled();
}

void TControl::SetEnabled(bool enabled)
{
    Widget()->setEnabled(enabled);
}

void TControl::SetHint(const std::string &hint)
{
    FHint = hint;
    Widget()->setToolTip(Q(hint));
}

void TControl::SetCursor(TCursor cursor)
{
    FCursor = cursor;
    Widget()->setCursor(QCursor(ToQCursor(cursor)));
}

void TControl::SetColor(TColor color)
{
    FColor = color;
    QWidget *w = Widget();
    QPalette p = w->palette();
    p.setColor(QPalette::Window, ToQColor(color));
    p.setColor(QPalette::Base, ToQColor(color));
    w->setPalette(p);
    // Without auto-fill a plain widget does not paint its Window colour, so the colour would not
    // show.
    w->setAutoFillBackground(true);
}

void TControl::SetFont(const TControlFont &font)
{
    FFont = font;
    Widget()->setFont(ToQFont(font));
    // The colour of enabled text: a disabled control greys its text as any other does.
    QPalette p = Widget()->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::WindowText, ToQColor(font.Color));
        p.setColor(group, QPalette::ButtonText, ToQColor(font.Color));
    }
    Widget()->setPalette(p);
}

void TControl::Invalidate()
{
    Widget()->update();
}

void TControl::Repaint()
{
    Widget()->repaint();
}

void TControl::SetFocus()
{
    Widget()->setFocus();
}

void TControl::BringToFront()
{
    Widget()->raise();
}

void TControl::TrackMouse()
{
    // Does nothing once Qt has deleted the bridge.
    if (TControlBridge *b = Bridge())
        b->TrackMouse = true;
}

void TControl::Click()
{
    // With no handler nothing happens; the lambda captures by reference safely only because Guard
    // runs it before returning.
    if (OnClick)
        Application().Guard([&] { OnClick(this); });
}

void TControl::DblClick()
{
    if (OnDblClick)
        Application().Guard([&] { OnDblClick(this); });
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseDown)
        Application().Guard([&] { OnMouseDown(this, button, shift, x, y); });
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    if (OnMouseMove)
        Application().Guard([&] { OnMouseMove(this, shift, x, y); });
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (OnMouseUp)
        Application().Guard([&] { OnMouseUp(this, button, shift, x, y); });
}

void TControl::KeyDown(uint16_t &key, TShiftState shift)
{
    // The key is passed by reference, so the handler's change reaches the caller, also one made
    // before it throws.
    if (OnKeyDown)
        Application().Guard([&] { OnKeyDown(this, key, shift); });
}

void TControl::KeyPress(uint16_t &key)
{
    if (OnKeyPress)
        Application().Guard([&] { OnKeyPress(this, key); });
}

void TControl::Resize()
{
    if (OnResize)
        Application().Guard([&] { OnResize(this); });
}

//----- TWinControl

TWinControl::TWinControl(TComponent *owner, TWinControl *parent, QWidget *widget)
    : TControl(owner, parent, widget)
{
}

TWinControl::~TWinControl()
{
    for (TControl *c : FControls)
        c->FParent = nullptr; // their widgets go with ours
    FControls.clear();
}

void TWinControl::Remove(TControl *c)
{
    FControls.erase(std::remove(FControls.begin(), FControls.end(), c), FControls.end());
}

QWidget *TWinControl::ClientWidget() const
{
    return Widget();
}

int TWinControl::ClientWidth() const
{
    return ClientWidget()->width();
}

int TWinControl::ClientHeight() const
{
    return ClientWidget()->height();
}

void TWinControl::EnableAlign()
{
    // Calls beyond the matching DisableAlign are ignored; only ending the last lock re-aligns,
    // because aligning asked for while locked was dropped, not queued.
    if (FAlignLock > 0 && --FAlignLock == 0)
        AlignControls();
}

void TWinControl::AlignControls()
{
    if (FAlignLock > 0)
        return;
    // A lock already held returns at the top, so Resize handlers that change children's sizes do
    // not start a nested layout.
    ++FAlignLock; // children resizing themselves do not re-enter
    // Example: client 400x300 with an alTop child 30 high, an alLeft child 100 wide and an
    // alClient child. They are placed at (0,0,400,30), (0,30,100,270) and (100,30,300,270).
    int left = 0, top = 0, right = ClientWidth(), bottom = ClientHeight();
    auto place = [](TControl *c, int x, int y, int w, int h) { Place(c, x, y, w, h); };
    for (TAlign kind : {alTop, alBottom, alLeft, alRight, alClient}) {
        for (TControl *c : FControls) {
            if (c->FAlign != kind || !c->FVisible)
                continue;
            switch (kind) {
            case alTop:
                place(c, left, top, right - left, c->Height());
                top += c->Height();
                break;
            case alBottom:
                place(c, left, bottom - c->Height(), right - left, c->Height());
                bottom -= c->Height();
                break;
            case alLeft:
                place(c, left, top, c->Width(), bottom - top);
                left += c->Width();
                break;
            case alRight:
                place(c, right - c->Width(), top, c->Width(), bottom - top);
                right -= c->Width();
                break;
            default:
                // alClient leaves the free rectangle unchanged, so each alClient child is given
                // the same remaining area.
                place(c, left, top, right - left, bottom - top);
                break;
            }
        }
    }
    --FAlignLock;
}

} // namespace qel
