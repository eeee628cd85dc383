// Controls: the visible components of a form, as the class library's concepts over Qt Widgets.
//
// A control is a component (platform/classes) created by its owner, usually the form:
//     auto *button = form->Create<TButton>(panel);   // owner = form, parent = panel
// The owner frees it; the parent shows it. A control's widget is made in its constructor,
// parented to the parent's widget, and deleted with the control. Qt stays behind these
// classes: headers name no Qt type (QtBridge.h, private to this module, does).
//
// Geometry is in pixels of the parent's client area. Align places a control at the top,
// bottom, left or right edge of its parent or lets it fill what is left (alClient); the parent
// re-aligns its children whenever it or one of them changes size or visibility, top first,
// then bottom, left, right and client, in creation order within one kind.
//
// Texts are UTF-8 (user texts from the string table: LoadStrUtf8, or AnsiToUtf8 of ANSI
// bytes); a caption's "&" marks the mnemonic, "&&" is a plain "&".
//
// Events are std::function members taking the sender first. They fire for the user's actions
// and for the programmatic Click(); changing a property from code fires no event unless said.
// An exception leaving an event handler goes to the application's exception reporter.
#pragma once

#include "platform/classes/Component.h"
#include "platform/gdi/Colors.h"
#include "platform/gdi/GdiTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace qel
{

class TWinControl;
class TControlBridge;

enum TAlign : uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

// Shift state bits of mouse and key events.
enum : uint16_t {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
    ssDouble = 64,
};
using TShiftState = uint16_t;

enum TCursor : int8_t {
    crDefault = 0,
    crArrow = -2,
    crCross = -3,
    crIBeam = -4,
    crSizeWE = -9,
    crHourGlass = -11,
    crHSplit = -14,
    crVSplit = -15,
    crHandPoint = -21,
};

// Virtual key codes of key events (the common ones).
enum : uint16_t {
    VK_BACK = 8,
    VK_TAB = 9,
    VK_RETURN = 13,
    VK_ESCAPE = 27,
    VK_PRIOR = 33,
    VK_NEXT = 34,
    VK_END = 35,
    VK_HOME = 36,
    VK_LEFT = 37,
    VK_UP = 38,
    VK_RIGHT = 39,
    VK_DOWN = 40,
};

using TMouseEvent =
    std::function<void(TObject *sender, TMouseButton button, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TObject *sender, TShiftState shift, int x, int y)>;
using TKeyEvent = std::function<void(TObject *sender, uint16_t &key, TShiftState shift)>;
// A typed character: its code in the ANSI code page (one byte, or lead byte * 256 + trail byte
// for a double-byte character); the handler may change it, 0 swallows it.
using TKeyPressEvent = std::function<void(TObject *sender, uint16_t &key)>;

struct TControlFont {
    std::string Name = "Arial";
    int Height = -13; // pixels: negative is the character height, as the class library keeps it
    bool Bold = false;
    bool Italic = false;
    TColor Color = clBlack;
};

class TControl : public TComponent
{
public:
    // Takes ownership of the widget; parent may be null for a form.
    TControl(TComponent *owner, TWinControl *parent, QWidget *widget);
    ~TControl() override;

    TWinControl *Parent() const { return FParent; }

    //----- geometry
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetBounds(int left, int top, int width, int height);
    void SetLeft(int v) { SetBounds(v, Top(), Width(), Height()); }
    void SetTop(int v) { SetBounds(Left(), v, Width(), Height()); }
    void SetWidth(int v) { SetBounds(Left(), Top(), v, Height()); }
    void SetHeight(int v) { SetBounds(Left(), Top(), Width(), v); }
    virtual int ClientWidth() const { return Width(); }
    virtual int ClientHeight() const { return Height(); }
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign align);

    //----- state
    bool Visible() const { return FVisible; }
    void SetVisible(bool visible);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const;
    void SetEnabled(bool enabled);
    const std::string &Hint() const { return FHint; }
    void SetHint(const std::string &hint);
    bool ShowHint = true;
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor cursor);
    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    const TControlFont &Font() const { return FFont; }
    void SetFont(const TControlFont &font);
    void Invalidate(); // repaint soon
    void Repaint();    // repaint now
    void SetFocus();
    void BringToFront();

    //----- events
    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TKeyEvent OnKeyDown;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnResize;

    // Fires OnClick as a user's click would (buttons also do their own work, see there).
    virtual void Click();
    virtual void DblClick();
    // Mouse handling the user's actions arrive at; a derived control may take them first.
    virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
    virtual void MouseMove(TShiftState shift, int x, int y);
    virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
    // A key pressed: KeyDown with its virtual key, then KeyPress once for each character it types
    // (keys that type nothing, such as the arrows, Home, End and the page keys, give no KeyPress;
    // Enter gives 13, Backspace 8, Escape 27; a character the ANSI code page lacks gives none).
    // Each arrives once, at the focused control or, when that one leaves it, at its parents.
    virtual void KeyDown(uint16_t &key, TShiftState shift);
    virtual void KeyPress(uint16_t &key);
    virtual void Resize();

    QWidget *Widget() const; // for this module and the GUI libraries built on it

protected:
    // Mouse events reach this control (not only the widget's own handling).
    void TrackMouse();
    TControlBridge *Bridge() const;

private:
    friend class TControlBridge;
    friend class TWinControl;
    TWinControl *FParent;
    struct THandle;
    std::unique_ptr<THandle> FHandle; // the widget and its bridge, watched for deletion
    TAlign FAlign = alNone;
    bool FVisible = true;
    std::string FHint;
    TCursor FCursor = crDefault;
    TColor FColor = clDefault;
    TControlFont FFont;
};

// A control that holds other controls and aligns them.
class TWinControl : public TControl
{
public:
    TWinControl(TComponent *owner, TWinControl *parent, QWidget *widget);
    ~TWinControl() override;

    int ControlCount() const { return static_cast<int>(FControls.size()); }
    TControl *Controls(int i) const { return FControls.at(static_cast<size_t>(i)); }
    // Lays the aligned children out within the client area.
    void AlignControls();
    // Stops and resumes aligning (a drag that moves children by hand); resuming re-aligns.
    void DisableAlign() { ++FAlignLock; }
    void EnableAlign();

    // The widget children are placed in (the widget itself unless a control says otherwise).
    virtual QWidget *ClientWidget() const;
    int ClientWidth() const override;
    int ClientHeight() const override;

private:
    friend class TControl;
    void Insert(TControl *c) { FControls.push_back(c); }
    void Remove(TControl *c);
    std::vector<TControl *> FControls;
    int FAlignLock = 0;
};

} // namespace qel
