/*
 * Implements each common control by wrapping one Qt widget. The widget is created in the
 * constructor, handed to the base class, and later reached through Widget() with a static_cast to
 * that widget's type. Qt signals are connected to the controls' change and click events, which run
 * their handlers through Application().Guard. Small widget subclasses add painting for panel
 * captions and paint boxes, and the class library's stepping for scroll bars. A page control keeps
 * its own list of tab sheets beside the Qt tab widget; the sheets' constructor and destructor keep
 * that list in step.
 */
#include "platform/forms/StdControls.h"

#include "platform/forms/Application.h"
#include "platform/forms/Form.h"
#include "platform/forms/Glyphs.h"
#include "platform/forms/PaintCanvas.h"
#include "platform/forms/QtBridge.h"
#include "platform/gdi/RasterDC.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace qel
{

namespace
{

// A panel paints its caption centred (or as aligned) over its frame.
class TPanelWidget : public QFrame
{
public:
    QString Caption;
    Qt::Alignment TextAlign = Qt::AlignCenter;

protected:
    // The frame is drawn first, then the caption on top within the contents rectangle, vertically
    // centred whatever its horizontal alignment.
    void paintEvent(QPaintEvent *e) override
    {
        QFrame::paintEvent(e);
        if (Caption.isEmpty())
            return;
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(contentsRect(), static_cast<int>(TextAlign | Qt::AlignVCenter), Caption);
    }
};

class TPaintWidget : public QWidget
{
public:
    explicit TPaintWidget(TPaintBox &box) : FBox(box) {}

protected:
    // Without an OnPaint handler nothing is drawn; otherwise the canvas spans the whole widget.
    void paintEvent(QPaintEvent *) override
    {
        if (!FBox.OnPaint)
            return;
        QPainter p(this);
        TPaintCanvasImpl impl(p, width(), height());
        TPaintCanvas canvas(impl);
        Application().Guard([&] { FBox.OnPaint(&FBox, canvas); });
    }

private:
    TPaintBox &FBox;
};

// taLeftJustify and taRightJustify map to their sides; taCenter and any other value map to
// horizontal centre.
Qt::Alignment AlignmentOf(TAlignment a)
{
    return a == taLeftJustify ? Qt::AlignLeft : a == taRightJustify ? Qt::AlignRight
                                                                     : Qt::AlignHCenter;
}

// Walks up the parent chain to the nearest form; returns nullptr when the control sits in no form.
TForm *FormOf(TControl *c)
{
    for (; c; c = c->Parent())
        if (auto *f = dynamic_cast<TForm *>(c))
            return f;
    return nullptr;
}

} // namespace

std::unique_ptr<TRasterDeviceContext> GrabWidget(QWidget *w);

//----- TPanel

TPanel::TPanel(TComponent *owner, TWinControl *parent) : TWinControl(owner, parent, new TPanelWidget)
{
    // Matches the FBevel default, so BevelOuter() and the drawn frame agree from the start.
    SetBevelOuter(bvRaised);
    TrackMouse();
}

void TPanel::SetCaption(const std::string &caption)
{
    FCaption = caption;
    // The widget keeps its own QString for painting, while FCaption answers Caption() without
    // converting back.
    static_cast<TPanelWidget *>(Widget())->Caption = Q(caption);
    Invalidate();
}

void TPanel::SetBevelOuter(TBevelCut bevel)
{
    FBevel = bevel;
    auto *f = static_cast<QFrame *>(Widget());
    // bvNone drops the frame; bvLowered draws it sunken, and every other value draws it raised.
    f->setFrameShape(bevel == bvNone ? QFrame::NoFrame : QFrame::Panel);
    f->setFrameShadow(bevel == bvLowered ? QFrame::Sunken : QFrame::Raised);
}

void TPanel::SetAlignment(TAlignment alignment)
{
    static_cast<TPanelWidget *>(Widget())->TextAlign = AlignmentOf(alignment);
    Invalidate();
}

//----- TLabel

TLabel::TLabel(TComponent *owner, TWinControl *parent) : TControl(owner, parent, new QLabel)
{
    TrackMouse();
}

std::string TLabel::Caption() const
{
    return U(static_cast<QLabel *>(Widget())->text());
}

void TLabel::SetCaption(const std::string &caption)
{
    auto *l = static_cast<QLabel *>(Widget());
    l->setText(Q(caption));
    // A property never set (no SetAutoSize call yet) counts as on, which gives the header's
    // default: a new label resizes to each caption.
    if (l->property("qelAutoSize").toBool() || !l->property("qelAutoSize").isValid())
        l->adjustSize();
}

void TLabel::SetAlignment(TAlignment alignment)
{
    static_cast<QLabel *>(Widget())->setAlignment(AlignmentOf(alignment) | Qt::AlignVCenter);
}

void TLabel::SetAutoSize(bool on)
{
    // Kept as a dynamic property on the widget, where SetCaption reads it. Turning it off keeps
    // the label's current size.
    Widget()->setProperty("qelAutoSize", on);
    if (on)
        Widget()->adjustSize();
}

//----- TButton

TButton::TButton(TComponent *owner, TWinControl *parent) : TControl(owner, parent, new QPushButton)
{
    auto *b = static_cast<QPushButton *>(Widget());
    // Focus alone then does not make the button answer Enter; only SetDefault does.
    b->setAutoDefault(false);
    // The user's press goes through Click like a call from code, so both fire OnClick and set the
    // modal result.
    QObject::connect(b, &QPushButton::clicked, b, [this] { Click(); });
}

std::string TButton::Caption() const
{
    return U(static_cast<QPushButton *>(Widget())->text());
}

void TButton::SetCaption(const std::string &caption)
{
    static_cast<QPushButton *>(Widget())->setText(Q(caption));
}

void TButton::SetDefault(bool on)
{
    FDefault = on;
    static_cast<QPushButton *>(Widget())->setDefault(on);
}

// OnClick runs first. Then a ModalResult other than mrNone goes to the nearest form; a button
// outside any form only fires OnClick.
void TButton::Click()
{
    TControl::Click();
    if (ModalResult != mrNone)
        if (TForm *form = FormOf(this))
            form->SetModalResult(ModalResult);
}

//----- TSpeedButton

TSpeedButton::TSpeedButton(TComponent *owner, TWinControl *parent)
    : TControl(owner, parent, new QToolButton)
{
    auto *b = static_cast<QToolButton *>(Widget());
    b->setAutoRaise(true);
    // Pressing the button does not take focus from the control the user is working in.
    b->setFocusPolicy(Qt::NoFocus);
    QObject::connect(b, &QToolButton::clicked, b, [this] { Click(); });
    TrackMouse();
    // The clicked signal already calls Click, so the bridge must not turn the mouse release into a
    // second one.
    if (TControlBridge *bridge = Bridge())
        bridge->ClickOnRelease = false;
}

std::string TSpeedButton::Caption() const
{
    return U(static_cast<QToolButton *>(Widget())->text());
}

void TSpeedButton::SetCaption(const std::string &caption)
{
    auto *b = static_cast<QToolButton *>(Widget());
    b->setText(Q(caption));
    // Text beside the icon once a glyph name has been set, text alone otherwise.
    b->setToolButtonStyle(FGlyph.empty() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
}

void TSpeedButton::SetGlyph(const std::string &name)
{
    static const std::pair<const char *, QStyle::StandardPixmap> glyphs[] = {
        {"save", QStyle::SP_DialogSaveButton},  {"open", QStyle::SP_DialogOpenButton},
        {"first", QStyle::SP_MediaSkipBackward}, {"prior", QStyle::SP_MediaSeekBackward},
        {"next", QStyle::SP_MediaSeekForward},   {"last", QStyle::SP_MediaSkipForward},
        {"stop", QStyle::SP_BrowserStop},
    };
    FGlyph = name;
    auto *b = static_cast<QToolButton *>(Widget());
    // Names outside "print" and the table leave the icon unchanged, but are still stored and still
    // switch the button style.
    if (name == "print")
        b->setIcon(PrinterGlyph()); // the style has no printer of its own
    for (const auto &[key, pixmap] : glyphs)
        if (name == key)
            b->setIcon(b->style()->standardIcon(pixmap));
    // An icon with no text shows the icon only; with text, the two sit side by side.
    b->setToolButtonStyle(b->text().isEmpty() ? Qt::ToolButtonIconOnly
                                              : Qt::ToolButtonTextBesideIcon);
}

bool TSpeedButton::Down() const
{
    return static_cast<QToolButton *>(Widget())->isChecked();
}

void TSpeedButton::SetDown(bool down)
{
    auto *b = static_cast<QToolButton *>(Widget());
    // Made checkable only when first pressed down from code, so a button never set down does not
    // latch on a user click; raising it leaves it checkable.
    if (down)
        b->setCheckable(true);
    b->setChecked(down);
}

//----- TEdit

TEdit::TEdit(TComponent *owner, TWinControl *parent) : TControl(owner, parent, new QLineEdit)
{
    auto *e = static_cast<QLineEdit *>(Widget());
    // textChanged fires for setText as well as for typing, which is how SetText fires OnChange.
    QObject::connect(e, &QLineEdit::textChanged, e, [this] {
        if (OnChange)
            Application().Guard([&] { OnChange(this); });
    });
}

std::string TEdit::Text() const
{
    return U(static_cast<QLineEdit *>(Widget())->text());
}

void TEdit::SetText(const std::string &text)
{
    static_cast<QLineEdit *>(Widget())->setText(Q(text));
}

void TEdit::SetMaxLength(int length)
{
    static_cast<QLineEdit *>(Widget())->setMaxLength(length);
}

void TEdit::SetDigitsMask(int digits)
{
    auto *e = static_cast<QLineEdit *>(Widget());
    // The digits mask and SetAllowedChars share the edit's one validator, so the later call wins
    // and either one with no argument removes both.
    if (digits <= 0) {
        e->setValidator(nullptr);
        return;
    }
    // For digits 6 the pattern is \d{0,6} and the length limit 6, so only up to six digits get in.
    // The validator is parented to the edit, which deletes it along with itself.
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("\\d{0,%1}").arg(digits)), e));
    e->setMaxLength(digits);
}

void TEdit::SetAllowedChars(const std::string &chars)
{
    auto *e = static_cast<QLineEdit *>(Widget());
    if (chars.empty()) {
        e->setValidator(nullptr);
        return;
    }
    // Each character is escaped, so a character such as ']' or '-' is literal inside the class:
    // "a-z" becomes [a\-z]*, allowing only 'a', '-' and 'z'.
    QString set;
    for (QChar c : Q(chars))
        set += QRegularExpression::escape(QString(c));
    e->setValidator(new QRegularExpressionValidator(QRegularExpression("[" + set + "]*"), e));
}

void TEdit::Type(const std::string &text)
{
    auto *e = static_cast<QLineEdit *>(Widget());
    for (QChar c : Q(text)) {
        // Each character goes in as a press and release carrying only text, so the validator,
        // length limit and read-only state apply as they do to typing.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(e, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(e, &release);
    }
}

void TEdit::SetReadOnly(bool on)
{
    static_cast<QLineEdit *>(Widget())->setReadOnly(on);
}

//----- TCheckBox

TCheckBox::TCheckBox(TComponent *owner, TWinControl *parent)
    : TControl(owner, parent, new QCheckBox)
{
    auto *b = static_cast<QCheckBox *>(Widget());
    // Qt has already toggled the box before clicked, so this calls the base Click;
    // TCheckBox::Click would toggle it back. setChecked from code emits no clicked, so it stays
    // quiet.
    QObject::connect(b, &QCheckBox::clicked, b, [this] { TControl::Click(); });
}

std::string TCheckBox::Caption() const
{
    return U(static_cast<QCheckBox *>(Widget())->text());
}

void TCheckBox::SetCaption(const std::string &caption)
{
    static_cast<QCheckBox *>(Widget())->setText(Q(caption));
}

bool TCheckBox::Checked() const
{
    return static_cast<QCheckBox *>(Widget())->isChecked();
}

void TCheckBox::SetChecked(bool on)
{
    static_cast<QCheckBox *>(Widget())->setChecked(on);
}

void TCheckBox::Click()
{
    // A Click from code has no real press behind it, so the state is toggled here before OnClick.
    SetChecked(!Checked());
    TControl::Click();
}

//----- TRadioButton

TRadioButton::TRadioButton(TComponent *owner, TWinControl *parent)
    : TControl(owner, parent, new QRadioButton)
{
    auto *b = static_cast<QRadioButton *>(Widget());
    // toggled also fires for setChecked, so checking from code fires OnClick. A button turned off,
    // by itself or by another in its group, fires nothing.
    QObject::connect(b, &QRadioButton::toggled, b, [this](bool on) {
        if (on)
            TControl::Click();
    });
}

std::string TRadioButton::Caption() const
{
    return U(static_cast<QRadioButton *>(Widget())->text());
}

void TRadioButton::SetCaption(const std::string &caption)
{
    static_cast<QRadioButton *>(Widget())->setText(Q(caption));
}

bool TRadioButton::Checked() const
{
    return static_cast<QRadioButton *>(Widget())->isChecked();
}

void TRadioButton::SetChecked(bool on)
{
    static_cast<QRadioButton *>(Widget())->setChecked(on);
}

void TRadioButton::Click()
{
    // An already checked button would not toggle, so OnClick fires directly; otherwise setChecked
    // fires it through toggled, once.
    if (Checked())
        TControl::Click();
    else
        SetChecked(true);
}

//----- TGroupBox

TGroupBox::TGroupBox(TComponent *owner, TWinControl *parent)
    : TWinControl(owner, parent, new QGroupBox)
{
}

std::string TGroupBox::Caption() const
{
    return U(static_cast<QGroupBox *>(Widget())->title());
}

void TGroupBox::SetCaption(const std::string &caption)
{
    static_cast<QGroupBox *>(Widget())->setTitle(Q(caption));
}

QWidget *TGroupBox::ClientWidget() const
{
    return Widget();
}

//----- TComboBox

TComboBox::TComboBox(TComponent *owner, TWinControl *parent)
    : TControl(owner, parent, new QComboBox)
{
    auto *c = static_cast<QComboBox *>(Widget());
    c->setEditable(false);
    // activated fires only on a user's choice, not on setCurrentIndex, so SetItemIndex stays
    // quiet; Select adds the event.
    QObject::connect(c, &QComboBox::activated, c, [this] {
        if (OnChange)
            Application().Guard([&] { OnChange(this); });
    });
}

void TComboBox::SetItems(const std::vector<std::string> &items)
{
    auto *c = static_cast<QComboBox *>(Widget());
    c->clear();
    for (const auto &item : items)
        c->addItem(Q(item));
    // Loading items leaves nothing selected: ItemIndex() is -1 until a row is chosen.
    c->setCurrentIndex(-1);
}

std::vector<std::string> TComboBox::Items() const
{
    auto *c = static_cast<QComboBox *>(Widget());
    std::vector<std::string> items;
    for (int i = 0; i < c->count(); ++i)
        items.push_back(U(c->itemText(i)));
    return items;
}

int TComboBox::ItemIndex() const
{
    return static_cast<QComboBox *>(Widget())->currentIndex();
}

void TComboBox::SetItemIndex(int index)
{
    auto *c = static_cast<QComboBox *>(Widget());
    // Any index outside 0..count-1 clears the selection: with 3 items, index 5 gives -1.
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
}

std::string TComboBox::Text() const
{
    return U(static_cast<QComboBox *>(Widget())->currentText());
}

void TComboBox::SetDropDownCount(int rows)
{
    static_cast<QComboBox *>(Widget())->setMaxVisibleItems(rows);
}

void TComboBox::Select(int index)
{
    SetItemIndex(index);
    if (OnChange)
        Application().Guard([&] { OnChange(this); });
}

//----- TScrollBar

namespace
{

// Qt's scroll bar with the class library's steps: a click on the track moves by the large
// change while the thumb's size is the page size (0: as small as the style draws it; Qt ties
// both to its page step), and one wheel notch moves by one small change (Qt moves by the
// desktop's wheel lines).
class TScrollBarWidget : public QScrollBar
{
public:
    explicit TScrollBarWidget(Qt::Orientation orientation) : QScrollBar(orientation)
    {
        // A page step of 0 gives the smallest thumb; track clicks get their distance from
        // LargeChange in the handler below instead.
        setPageStep(0);
        // actionTriggered comes before the new position is applied, so setSliderPosition here
        // replaces Qt's move. With value 90, maximum 100 and LargeChange 25, a page-add click
        // lands on 100; the min keeps it inside the range.
        QObject::connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
            if (action == SliderPageStepAdd)
                setSliderPosition(value() + std::min(LargeChange, maximum() - value()));
            else if (action == SliderPageStepSub)
                setSliderPosition(value() - std::min(LargeChange, value() - minimum()));
        });
    }
    // Never negative, since SetLargeChange clamps at 0.
    int LargeChange = 1;

protected:
    void wheelEvent(QWheelEvent *e) override
    {
        const QPoint angle = e->angleDelta();
        // The larger axis of the wheel counts, so a tilt wheel also scrolls; an inverted wheel's
        // delta is flipped back to the physical direction.
        int delta = std::abs(angle.y()) >= std::abs(angle.x()) ? angle.y() : angle.x();
        if (e->inverted())
            delta = -delta;
        // Partial notches add up: three events of 40 make one step on the third. A delta of 240
        // makes two steps. Turning away (positive) moves toward the minimum.
        FWheel += delta;
        for (; FWheel >= WheelNotch; FWheel -= WheelNotch)
            triggerAction(SliderSingleStepSub);
        for (; FWheel <= -WheelNotch; FWheel += WheelNotch)
            triggerAction(SliderSingleStepAdd);
        // Accepted, so the wheel does not also scroll a parent.
        e->accept();
    }

private:
    static constexpr int WheelNotch = 120; // the wheel delta of one notch
    int FWheel = 0;                        // what is left of a partial notch
};

} // namespace

TScrollBar::TScrollBar(TComponent *owner, TWinControl *parent, TScrollBarKind kind)
    : TControl(owner, parent,
               new TScrollBarWidget(kind == sbHorizontal ? Qt::Horizontal : Qt::Vertical))
{
    auto *s = static_cast<QScrollBar *>(Widget());
    // Default range 0..100 until SetParams.
    s->setRange(0, 100);
    // valueChanged also fires for setValue and for clamping by setRange, so SetPosition and
    // SetParams fire OnChange when the value moves.
    QObject::connect(s, &QScrollBar::valueChanged, s, [this] {
        if (OnChange)
            Application().Guard([&] { OnChange(this); });
    });
}

int TScrollBar::Position() const
{
    return static_cast<QScrollBar *>(Widget())->value();
}

void TScrollBar::SetPosition(int position)
{
    static_cast<QScrollBar *>(Widget())->setValue(position);
}

void TScrollBar::SetParams(int position, int min, int max)
{
    auto *s = static_cast<QScrollBar *>(Widget());
    // The range is set before the value, so the position is checked against the new range. With
    // the old range 0..100, SetParams(150, 0, 200) would otherwise clamp to 100.
    s->setRange(min, max);
    s->setValue(position);
}

void TScrollBar::SetLargeChange(int step)
{
    static_cast<TScrollBarWidget *>(Widget())->LargeChange = std::max(0, step);
}

void TScrollBar::SetSmallChange(int step)
{
    static_cast<QScrollBar *>(Widget())->setSingleStep(step);
}

//----- TPageControl and TTabSheet

TPageControl::TPageControl(TComponent *owner, TWinControl *parent)
    : TWinControl(owner, parent, new QTabWidget)
{
    auto *t = static_cast<QTabWidget *>(Widget());
    QObject::connect(t, &QTabWidget::currentChanged, t, [this] {
        if (OnChange)
            Application().Guard([&] { OnChange(this); });
    });
}

int TPageControl::PageCount() const
{
    return static_cast<int>(FPages.size());
}

TTabSheet *TPageControl::Pages(int index) const
{
    // at() throws std::out_of_range for an index outside the list.
    return FPages.at(static_cast<size_t>(index));
}

TTabSheet *TPageControl::ActivePage() const
{
    const int i = static_cast<QTabWidget *>(Widget())->currentIndex();
    // currentIndex is -1 with no tabs, which gives nullptr.
    return i >= 0 && i < PageCount() ? FPages[static_cast<size_t>(i)] : nullptr;
}

void TPageControl::SetActivePage(TTabSheet *page)
{
    // The page is dereferenced, so it must not be null.
    static_cast<QTabWidget *>(Widget())->setCurrentWidget(page->Widget());
}

TTabSheet::TTabSheet(TComponent *owner, TPageControl *pageControl)
    : TWinControl(owner, nullptr, new QWidget), FPageControl(pageControl)
{
    // The sheet has no parent control; addTab places its widget in the tab widget. Tabs and list
    // entries are both appended, so their orders match.
    static_cast<QTabWidget *>(pageControl->Widget())->addTab(Widget(), QString());
    pageControl->FPages.push_back(this);
}

TTabSheet::~TTabSheet()
{
    auto &pages = FPageControl->FPages;
    // Erases only this sheet's entry, so the control never lists a destroyed sheet.
    pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
}

std::string TTabSheet::Caption() const
{
    auto *t = static_cast<QTabWidget *>(FPageControl->Widget());
    // The tab is looked up by widget, so the text is right even after other sheets were removed
    // before it.
    return U(t->tabText(t->indexOf(Widget())));
}

void TTabSheet::SetCaption(const std::string &caption)
{
    auto *t = static_cast<QTabWidget *>(FPageControl->Widget());
    t->setTabText(t->indexOf(Widget()), Q(caption));
}

//----- TPaintCanvas and TPaintBox

int TPaintCanvas::Width() const
{
    return FImpl.Width;
}

int TPaintCanvas::Height() const
{
    return FImpl.Height;
}

void TPaintCanvas::FillRect(const TRect &rect, TColor color)
{
    FImpl.Painter.fillRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()),
                           ToQColor(color));
}

void TPaintCanvas::DrawRaster(int x, int y, TRasterDeviceContext &raster)
{
    // The raster is copied into a new image on each call.
    FImpl.Painter.drawImage(QPoint(x, y), RasterImage(raster));
}

TPaintBox::TPaintBox(TComponent *owner, TWinControl *parent)
    : TControl(owner, parent, new TPaintWidget(*this))
{
    TrackMouse();
}

std::unique_ptr<TRasterDeviceContext> TPaintBox::PaintToRaster()
{
    // The whole widget as painted, OnPaint included.
    return GrabWidget(Widget());
}

TTimer::TTimer(TComponent *owner) : TComponent(owner)
{
    Application().Initialize();
    FTimer = std::make_unique<QTimer>();
    QObject::connect(FTimer.get(), &QTimer::timeout, FTimer.get(), [this] {
        if (OnTimer)
            Application().Guard([&] { OnTimer(this); });
    });
}

TTimer::~TTimer() = default;

void TTimer::SetInterval(int ms)
{
    // Also stored, so a later SetEnabled(true) starts with this interval.
    FInterval = ms;
    FTimer->setInterval(ms);
}

void TTimer::SetEnabled(bool on)
{
    FEnabled = on;
    // start on a running timer restarts it, so enabling again begins a full interval.
    if (on)
        FTimer->start(FInterval);
    else
        FTimer->stop();
}

std::unique_ptr<TRasterDeviceContext> GrabWidget(QWidget *w)
{
    // grab renders the widget and its children into a pixmap, which is converted to an image and
    // then into raster pixels.
    return ImageToRaster(w->grab().toImage());
}

} // namespace qel
