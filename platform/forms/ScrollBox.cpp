/*
 * Implements the scroll box on a Qt scroll area: its viewport is painted through the box's
 * PaintClient, and its two bars hold the scroll positions. A page-box resize, a box resize or a
 * border change runs UpdateRange, which sizes both bars to how far the page exceeds the visible
 * area. The area's Quiet flag is the shared state here. Code sets it around bar changes it makes,
 * so the valueChanged handlers skip HorzScrolled/VertScrolled. A user's drag leaves it off, so the
 * events fire. Scrolling only repaints the viewport, and the painter reads the positions itself.
 */
#include "platform/forms/ScrollBox.h"

#include "platform/forms/Application.h"
#include "platform/forms/PaintCanvas.h"
#include "platform/forms/QtBridge.h"
#include "platform/gdi/RasterDC.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

namespace qel
{

// Defined in StdControls.cpp: renders a widget into a new raster device context.
std::unique_ptr<TRasterDeviceContext> GrabWidget(QWidget *w);

namespace
{

class TScrollArea : public QAbstractScrollArea
{
public:
    explicit TScrollArea(TScrollBox &box) : FBox(box)
    {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Qt does not fill the viewport with the palette background before paintEvent, so what
        // shows is what PaintClient draws.
        viewport()->setAutoFillBackground(false);
    }
    // Read by the valueChanged handlers connected in the box's constructor; code holds it true
    // only for the span of one change it makes.
    bool Quiet = false; // positions set from code that fire no event

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(viewport());
        // The canvas spans the visible viewport only, in viewport pixels; the painter maps it onto
        // the page through HorzPosition/VertPosition.
        TPaintCanvasImpl impl(p, viewport()->width(), viewport()->height());
        TPaintCanvas canvas(impl);
        Application().Guard([&] { FBox.PaintClient(canvas); });
    }
    // Any bar move repaints the whole viewport, because the painter draws from the current
    // positions instead of shifting pixels.
    void scrollContentsBy(int, int) override { viewport()->update(); }

private:
    TScrollBox &FBox;
};

// A box's widget is always the TScrollArea made in its constructor, so this cast holds.
TScrollArea *Area(const TScrollBox *box)
{
    return static_cast<TScrollArea *>(box->Widget());
}

} // namespace

// Negative sizes clamp to 0: SetSize(-5, 300) stores 0 by 300. The range is recomputed before the
// repaint, so the repaint already sees any position Qt clamped into the new range.
void TPageBox::SetSize(int width, int height)
{
    FWidth = std::max(0, width);
    FHeight = std::max(0, height);
    FBox.UpdateRange();
    FBox.Invalidate();
}

TScrollBox::TScrollBox(TComponent *owner, TWinControl *parent)
    : TWinControl(owner, parent, new TScrollArea(*this)), FPageBox(*this)
{
    TScrollArea *a = Area(this);
    // Mouse events in the client area land on the viewport, not on the area, so the bridge is told
    // to treat the viewport's events as the box's.
    Bridge()->Watch(a->viewport());
    TrackMouse();
    QObject::connect(a->horizontalScrollBar(), &QScrollBar::valueChanged, a, [this, a] {
        if (!a->Quiet)
            HorzScrolled();
    });
    QObject::connect(a->verticalScrollBar(), &QScrollBar::valueChanged, a, [this, a] {
        if (!a->Quiet)
            VertScrolled();
    });
    // Repaints when a range changes even if the value stays the same, as when the page grows while
    // scrolled to 0.
    QObject::connect(a->horizontalScrollBar(), &QScrollBar::rangeChanged, a,
                     [a] { a->viewport()->update(); });
}

TScrollBox::~TScrollBox() = default;

void TScrollBox::UpdateRange()
{
    TScrollArea *a = Area(this);
    // The bars' presence changes the viewport; two rounds settle it.
    for (int round = 0; round < 2; ++round) {
        // Worked example with a 400 by 300 viewport, a 500 by 200 page and a 16-pixel horizontal
        // bar. needH is true and needV is false, so h becomes 284. The horizontal range is 0..100
        // with page step 400, and the vertical range is 0..0.
        const QSize vp = a->maximumViewportSize();
        int w = vp.width(), h = vp.height();
        const bool needH = FPageBox.FWidth > w;
        const bool needV = FPageBox.FHeight > h;
        if (needV)
            w -= a->verticalScrollBar()->sizeHint().width();
        if (needH)
            h -= a->horizontalScrollBar()->sizeHint().height();
        // setRange clamps the current value into the new range and may emit valueChanged; Quiet
        // keeps that clamp from firing OnHorzScroll/OnVertScroll.
        a->Quiet = true;
        a->horizontalScrollBar()->setRange(0, std::max(0, FPageBox.FWidth - std::max(0, w)));
        a->horizontalScrollBar()->setPageStep(std::max(1, w));
        a->verticalScrollBar()->setRange(0, std::max(0, FPageBox.FHeight - std::max(0, h)));
        a->verticalScrollBar()->setPageStep(std::max(1, h));
        a->Quiet = false;
    }
}

int TScrollBox::HorzPosition() const
{
    return Area(this)->horizontalScrollBar()->value();
}

int TScrollBox::VertPosition() const
{
    return Area(this)->verticalScrollBar()->value();
}

// Qt clamps position into 0..HorzRange(). With fire false, Quiet swallows the resulting
// valueChanged. The explicit update also repaints when the position equals the current one, where
// the bar emits nothing.
void TScrollBox::SetHorzPosition(int position, bool fire)
{
    TScrollArea *a = Area(this);
    a->Quiet = !fire;
    a->horizontalScrollBar()->setValue(position);
    a->Quiet = false;
    a->viewport()->update();
}

void TScrollBox::SetVertPosition(int position, bool fire)
{
    TScrollArea *a = Area(this);
    a->Quiet = !fire;
    a->verticalScrollBar()->setValue(position);
    a->Quiet = false;
    a->viewport()->update();
}

// The bar's maximum, which is 0 whenever the page fits in the visible width.
int TScrollBox::HorzRange() const
{
    return Area(this)->horizontalScrollBar()->maximum();
}

int TScrollBox::VertRange() const
{
    return Area(this)->verticalScrollBar()->maximum();
}

void TScrollBox::SetIncrement(int pixels)
{
    Area(this)->horizontalScrollBar()->setSingleStep(pixels);
    Area(this)->verticalScrollBar()->setSingleStep(pixels);
}

void TScrollBox::SetBorderStyle(TBorderStyle style)
{
    FBorder = style;
    // The frame changes the viewport's size, so the range is recomputed.
    Area(this)->setFrameShape(style == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
    UpdateRange();
}

int TScrollBox::ClientWidth() const
{
    return Area(this)->viewport()->width();
}

int TScrollBox::ClientHeight() const
{
    return Area(this)->viewport()->height();
}

QWidget *TScrollBox::ClientWidget() const
{
    return Area(this)->viewport();
}

void TScrollBox::PaintClient(TPaintCanvas &canvas)
{
    if (OnPaint)
        OnPaint(this, canvas);
}

std::unique_ptr<TRasterDeviceContext> TScrollBox::PaintToRaster()
{
    // Grabs the viewport only, so bars and frame are not in the image.
    return GrabWidget(Area(this)->viewport());
}

void TScrollBox::Resize()
{
    // The range is updated first, so OnResize, fired by the base class, already sees the new
    // range.
    UpdateRange();
    TWinControl::Resize();
}

// Reached from a user's move of the bar or from SetHorzPosition with fire; a quiet change from
// code never gets here.
void TScrollBox::HorzScrolled()
{
    if (OnHorzScroll)
        Application().Guard([&] { OnHorzScroll(this); });
}

void TScrollBox::VertScrolled()
{
    if (OnVertScroll)
        Application().Guard([&] { OnVertScroll(this); });
}

} // namespace qel
