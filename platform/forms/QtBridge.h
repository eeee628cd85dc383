// Private to the forms module: conversions between our types and Qt's, and the event filter
// that brings a widget's mouse, key and size events to its control.
#pragma once

#include "platform/forms/Controls.h"
#include "platform/gdi/Colors.h"

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QString>

#include <vector>

namespace qel
{

class TRasterDeviceContext;

inline QString Q(const std::string &utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
inline std::string U(const QString &s)
{
    return s.toStdString();
}

QColor ToQColor(TColor color);
QFont ToQFont(const TControlFont &font);
Qt::CursorShape ToQCursor(TCursor cursor);
TShiftState ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
// Qt key code to the virtual key it stands for (letters and digits as their capitals).
uint16_t VirtualKeyOf(int qtKey);
// The characters a key typed, each as its code in the ANSI code page (lead byte * 256 + trail
// byte for a double-byte one); characters the code page lacks are left out.
std::vector<uint16_t> AnsiCharsOf(const QString &text);

// Installed on a control's widget; owned by the widget.
class TControlBridge : public QObject
{
public:
    TControlBridge(TControl &control, QWidget *widget);
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Another widget whose events also count as this control's (a scroll box's viewport).
    void Watch(QWidget *widget);
    bool TrackMouse = false;
    bool ClickOnRelease = true; // off for buttons, which click through their own signal

private:
    TControl &FControl;
};

// A copy of the pixels of a raster device context as a Qt image.
QImage RasterImage(TRasterDeviceContext &raster);
// The image's pixels into a new raster device context of its size.
std::unique_ptr<TRasterDeviceContext> ImageToRaster(const QImage &image);

} // namespace qel
