// The common controls of forms: panels, labels, buttons, speed buttons, edits, check boxes,
// radio buttons, group boxes, drop-down lists, scroll bars, page controls with tab sheets and
// paint boxes. See Controls.h for ownership, geometry, texts and events.
//
// Create them through their owner: form->Create<TButton>(parent). Properties set from code fire
// no change events (a list's OnChange, a check box's OnClick) except where a comment says so;
// Click() acts as the user's click does.
#pragma once

#include "platform/classes/ModalResult.h"
#include "platform/forms/Controls.h"

#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace qel
{

class TRasterDeviceContext;
class TPaintCanvasImpl;

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };
enum TBevelCut : uint8_t { bvNone, bvLowered, bvRaised };
enum TBorderStyle : uint8_t { bsNone, bsSingle };

// A panel: a container with an optional caption, bevel and colour.
class TPanel : public TWinControl
{
public:
    TPanel(TComponent *owner, TWinControl *parent);
    const std::string &Caption() const { return FCaption; }
    void SetCaption(const std::string &caption);
    void SetBevelOuter(TBevelCut bevel);
    TBevelCut BevelOuter() const { return FBevel; }
    void SetAlignment(TAlignment alignment);

private:
    std::string FCaption;
    TBevelCut FBevel = bvRaised;
};

class TLabel : public TControl
{
public:
    TLabel(TComponent *owner, TWinControl *parent);
    std::string Caption() const;
    void SetCaption(const std::string &caption);
    void SetAlignment(TAlignment alignment);
    void SetAutoSize(bool on); // on by default: the label takes its text's size
};

// A push button. Pressing it fires OnClick, then closes its form with ModalResult when that is
// not mrNone. Default answers Enter, Cancel answers Escape.
class TButton : public TControl
{
public:
    TButton(TComponent *owner, TWinControl *parent);
    std::string Caption() const;
    void SetCaption(const std::string &caption);
    int ModalResult = mrNone;
    void SetDefault(bool on);
    bool Default() const { return FDefault; }
    bool Cancel = false;
    void Click() override;

private:
    bool FDefault = false;
};

// A flat tool button with a glyph (a small picture drawn from an ARGB pixel buffer, or a
// standard icon by name) and a hint.
class TSpeedButton : public TControl
{
public:
    TSpeedButton(TComponent *owner, TWinControl *parent);
    std::string Caption() const;
    void SetCaption(const std::string &caption);
    // Standard glyphs: "save", "print", "first", "prior", "next", "last", "stop", "open".
    void SetGlyph(const std::string &name);
    const std::string &Glyph() const { return FGlyph; }
    // A button that stays down (one of a group of check buttons) is drawn pressed.
    bool Down() const;
    void SetDown(bool down);

private:
    std::string FGlyph;
};

// A one-line edit. A digits mask (EditMask) lets only that many digits in, as a masked edit
// with mask "999999;0" does.
class TEdit : public TControl
{
public:
    TEdit(TComponent *owner, TWinControl *parent);
    std::string Text() const;
    void SetText(const std::string &text); // fires OnChange
    void SetMaxLength(int length);
    void SetDigitsMask(int digits); // 0 removes the mask
    // Only these characters can be typed or pasted (editing keys always work); empty: any.
    void SetAllowedChars(const std::string &chars);
    // Types the text key by key as the user does: what the edit refuses does not arrive.
    void Type(const std::string &text);
    void SetReadOnly(bool on);
    TNotifyEvent OnChange;
};

class TCheckBox : public TControl
{
public:
    TCheckBox(TComponent *owner, TWinControl *parent);
    std::string Caption() const;
    void SetCaption(const std::string &caption);
    bool Checked() const;
    void SetChecked(bool on);
    void Click() override; // toggles, then OnClick
};

// Radio buttons with the same parent form one group.
class TRadioButton : public TControl
{
public:
    TRadioButton(TComponent *owner, TWinControl *parent);
    std::string Caption() const;
    void SetCaption(const std::string &caption);
    bool Checked() const;
    void SetChecked(bool on); // also fires OnClick when it turns on, as the class library does
    void Click() override;    // checks it (firing OnClick)
};

class TGroupBox : public TWinControl
{
public:
    TGroupBox(TComponent *owner, TWinControl *parent);
    std::string Caption() const;
    void SetCaption(const std::string &caption);
    QWidget *ClientWidget() const override;
};

// A drop-down list of fixed items (the class library's csDropDownList).
class TComboBox : public TControl
{
public:
    TComboBox(TComponent *owner, TWinControl *parent);
    void SetItems(const std::vector<std::string> &items);
    std::vector<std::string> Items() const;
    int ItemIndex() const; // -1 without selection
    void SetItemIndex(int index);
    std::string Text() const;
    void SetDropDownCount(int rows);
    // Selects a row as the user does: sets the index, then fires OnChange.
    void Select(int index);
    TNotifyEvent OnChange;
};

enum TScrollBarKind : uint8_t { sbHorizontal, sbVertical };

// A scroll bar with the class library's steps: SmallChange for the arrows and a wheel notch,
// LargeChange for a click on the track; its thumb is as small as the style draws one (page
// size 0).
class TScrollBar : public TControl
{
public:
    TScrollBar(TComponent *owner, TWinControl *parent, TScrollBarKind kind = sbHorizontal);
    int Position() const;
    void SetPosition(int position); // fires OnChange (as the class library does)
    void SetParams(int position, int min, int max);
    void SetLargeChange(int step);
    void SetSmallChange(int step);
    TNotifyEvent OnChange;
};

class TTabSheet;

class TPageControl : public TWinControl
{
public:
    TPageControl(TComponent *owner, TWinControl *parent);
    int PageCount() const;
    TTabSheet *Pages(int index) const;
    TTabSheet *ActivePage() const;
    void SetActivePage(TTabSheet *page);
    TNotifyEvent OnChange;

private:
    friend class TTabSheet;
    std::vector<TTabSheet *> FPages;
};

class TTabSheet : public TWinControl
{
public:
    TTabSheet(TComponent *owner, TPageControl *pageControl);
    ~TTabSheet() override;
    std::string Caption() const;
    void SetCaption(const std::string &caption);

private:
    TPageControl *FPageControl;
};

// What a paint event draws with: the control's area in its own pixels.
class TPaintCanvas
{
public:
    explicit TPaintCanvas(TPaintCanvasImpl &impl) : FImpl(impl) {}
    int Width() const;
    int Height() const;
    void FillRect(const TRect &rect, TColor color);
    // Copies the raster device context's pixels with their top-left corner at (x, y).
    void DrawRaster(int x, int y, TRasterDeviceContext &raster);

private:
    TPaintCanvasImpl &FImpl;
};

using TPaintEvent = std::function<void(TObject *sender, TPaintCanvas &canvas)>;

// A control that draws what its OnPaint draws.
class TPaintBox : public TControl
{
public:
    TPaintBox(TComponent *owner, TWinControl *parent);
    TPaintEvent OnPaint;
    // Renders the control as it is painted on screen into a new raster device context of its
    // size (tests and screenshots).
    std::unique_ptr<TRasterDeviceContext> PaintToRaster();
};

// A timer: fires OnTimer every Interval milliseconds while enabled, from the message pump.
class TTimer : public TComponent
{
public:
    explicit TTimer(TComponent *owner);
    ~TTimer() override;
    int Interval() const { return FInterval; }
    void SetInterval(int ms);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool on);
    TNotifyEvent OnTimer;

private:
    std::unique_ptr<QTimer> FTimer;
    int FInterval = 1000;
    bool FEnabled = false;
};

} // namespace qel
