/*
 * Translates between the class library's values and Qt: colours, fonts, cursors, shift states,
 * virtual keys and ANSI character codes. TControlBridge is an event filter on a control's widget,
 * plus any inner widgets it is told to watch. It turns Qt resize, mouse and key events into the
 * control's Resize, AlignControls, mouse, click and key calls. RasterImage and ImageToRaster copy
 * pixel rows between a raster device context and a QImage.
 */
#include "platform/forms/QtBridge.h"

#include "platform/gdi/RasterDC.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <cairo.h>

#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <cstring>

namespace qel
{

QColor ToQColor(TColor color)
{
    const TColorRef c = ColorToRGB(color);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

QFont ToQFont(const TControlFont &font)
{
    QFont f(Q(font.Name));
    // A negative height is a pixel size by its magnitude (-12 gives 12 px); zero gives 13 px.
    f.setPixelSize(font.Height < 0 ? -font.Height : (font.Height > 0 ? font.Height : 13));
    f.setBold(font.Bold);
    f.setItalic(font.Italic);
    return f;
}

Qt::CursorShape ToQCursor(TCursor cursor)
{
    switch (cursor) {
    case crCross:
        return Qt::CrossCursor;
    case crIBeam:
        return Qt::IBeamCursor;
    case crSizeWE:
    case crHSplit:
        return Qt::SplitHCursor;
    case crVSplit:
        return Qt::SplitVCursor;
    case crHourGlass:
        return Qt::WaitCursor;
    case crHandPoint:
        return Qt::PointingHandCursor;
    // Any cursor not listed shows as the arrow.
    default:
        return Qt::ArrowCursor;
    }
}

TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    TShiftState s = 0;
    if (modifiers & Qt::ShiftModifier)
        s |= ssShift;
    if (modifiers & Qt::AltModifier)
        s |= ssAlt;
    if (modifiers & Qt::ControlModifier)
        s |= ssCtrl;
    if (buttons & Qt::LeftButton)
        s |= ssLeft;
    if (buttons & Qt::RightButton)
        s |= ssRight;
    if (buttons & Qt::MiddleButton)
        s |= ssMiddle;
    return s;
}

uint16_t VirtualKeyOf(int key)
{
    switch (key) {
    case Qt::Key_Backspace:
        return VK_BACK;
    case Qt::Key_Tab:
        return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Down:
        return VK_DOWN;
    default:
        // Qt's codes for digits and letters equal their ASCII codes, as the virtual key codes do;
        // keys not listed give 0, meaning no virtual key.
        if ((key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_Z))
            return static_cast<uint16_t>(key);
        return 0;
    }
}

std::vector<uint16_t> AnsiCharsOf(const QString &text)
{
    std::vector<uint16_t> codes;
    for (char32_t c : text.toUcs4()) {
        if (c == 0x7F)
            continue; // the Delete key types nothing
        // Each code point is converted on its own, so one character missing from the ANSI code
        // page drops only itself.
        const std::string utf8 = Utf32ToUtf8(std::u32string_view(&c, 1));
        AnsiString ansi;
        try {
            ansi = Utf8ToAnsi(utf8, CP_ACP, cmStrict);
        } catch (const EConvertError &) {
            continue;
        }
        // A double-byte character is packed with its lead byte high: bytes 0x81 0x40 become
        // 0x8140.
        if (ansi.size() == 1)
            codes.push_back(static_cast<uint8_t>(ansi[0]));
        else if (ansi.size() == 2)
            codes.push_back(static_cast<uint16_t>(static_cast<uint8_t>(ansi[0]) << 8 |
                                                  static_cast<uint8_t>(ansi[1])));
    }
    return codes;
}

namespace
{

TMouseButton ButtonOf(Qt::MouseButton b)
{
    // A button other than right or middle is reported as left.
    return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
}

} // namespace

TControlBridge::TControlBridge(TControl &control, QWidget *widget)
    : QObject(widget), FControl(control)
{
    widget->installEventFilter(this);
}

// Inner widgets of the same control send their events through this filter too.
void TControlBridge::Watch(QWidget *widget)
{
    widget->installEventFilter(this);
}

bool TControlBridge::eventFilter(QObject *watched, QEvent *event)
{
    auto *w = qobject_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::Resize:
        // A resize of the control's own widget calls Resize and realigns the children; a resize of
        // a window control's client widget only realigns them.
        if (w == FControl.Widget()) {
            FControl.Resize();
            if (auto *win = dynamic_cast<TWinControl *>(&FControl))
                win->AlignControls();
        } else if (auto *win = dynamic_cast<TWinControl *>(&FControl);
                   win && w == win->ClientWidget()) {
            win->AlignControls();
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        // With TrackMouse off, mouse events pass on untouched.
        if (!TrackMouse)
            break;
        auto *m = static_cast<QMouseEvent *>(event);
        const QPoint p = m->position().toPoint();
        const TShiftState shift = ShiftOf(m->modifiers(), m->buttons());
        if (event->type() == QEvent::MouseButtonPress) {
            FControl.MouseDown(ButtonOf(m->button()), shift, p.x(), p.y());
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            // A double click reports DblClick, then a mouse-down that carries ssDouble.
            FControl.DblClick();
            FControl.MouseDown(ButtonOf(m->button()), shift | ssDouble, p.x(), p.y());
        } else if (event->type() == QEvent::MouseButtonRelease) {
            FControl.MouseUp(ButtonOf(m->button()), shift, p.x(), p.y());
            // A click needs a left-button release inside the watched widget's rectangle, with
            // ClickOnRelease set.
            if (m->button() == Qt::LeftButton && w && w->rect().contains(p) && ClickOnRelease)
                FControl.Click();
        } else {
            FControl.MouseMove(shift, p.x(), p.y());
        }
        // Mouse events are only observed; the widget still receives them.
        return false;
    }
    case QEvent::KeyPress: {
        // A key a watched inner widget leaves goes on to the control's own widget: it counts
        // there, once.
        if (w != FControl.Widget())
            break;
        auto *k = static_cast<QKeyEvent *>(event);
        // A key with no virtual key skips KeyDown but may still type characters below.
        uint16_t key = VirtualKeyOf(k->key());
        if (key != 0) {
            FControl.KeyDown(key, ShiftOf(k->modifiers(), Qt::NoButton));
            if (key == 0)
                return true;
        }
        // Alt with a key types a system character, which is no key press (Ctrl+Alt, the
        // keyboard's AltGr, types as usual).
        const Qt::KeyboardModifiers mods = k->modifiers();
        // The event is left to the widget, and no KeyPress fires.
        if ((mods & Qt::AltModifier) && !(mods & Qt::ControlModifier))
            break;
        bool swallowed = false;
        for (uint16_t typed : AnsiCharsOf(k->text())) {
            FControl.KeyPress(typed);
            swallowed = swallowed || typed == 0;
        }
        // The event is consumed only in that case; otherwise the widget still handles the key.
        if (swallowed)
            return true;
        break;
    }
    default:
        break;
    }
    return false;
}

QImage RasterImage(TRasterDeviceContext &raster)
{
    // Each row copies Width pixels of 4 bytes, starting at offset y × Width in the raster's
    // pixels.
    QImage image(raster.Width(), raster.Height(), QImage::Format_RGB32);
    const TDibPixels pixels = raster.Pixels();
    for (int y = 0; y < pixels.Height; ++y)
        std::memcpy(image.scanLine(y), pixels.Pixels.data() + size_t(y) * size_t(pixels.Width),
                    size_t(pixels.Width) * 4);
    return image;
}

std::unique_ptr<TRasterDeviceContext> ImageToRaster(const QImage &source)
{
    // The conversion gives 32-bit rows, matching the raster's 4 bytes per pixel.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    // An empty image still gets a 1 × 1 raster, and no rows are copied into it.
    auto raster = std::make_unique<TRasterDeviceContext>(std::max(1, image.width()),
                                                         std::max(1, image.height()));
    cairo_surface_t *s = raster->Surface();
    // Cairo needs a flush before its data is written directly, and mark_dirty afterwards; rows
    // step by the surface's stride, which can exceed width × 4.
    cairo_surface_flush(s);
    unsigned char *data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(data + size_t(y) * size_t(stride), image.constScanLine(y),
                    size_t(image.width()) * 4);
    cairo_surface_mark_dirty(s);
    return raster;
}

} // namespace qel
