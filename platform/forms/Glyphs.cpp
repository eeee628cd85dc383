#include "platform/forms/Glyphs.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace qel
{

namespace
{

// The printer on a 16-unit grid, scaled to size pixels.
QImage DrawPrinter(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    const QPen outline(QColor(40, 40, 40), 1.0);
    p.setPen(outline);
    p.setBrush(QColor(250, 250, 250)); // the paper going in
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(110, 115, 125)); // the body
    p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1.5, 1.5);
    p.setBrush(QColor(250, 250, 250)); // the printed sheet
    p.drawRect(QRectF(4.5, 10.5, 7, 4));
    p.setPen(QPen(QColor(70, 110, 200), 1.0)); // lines printed on it
    p.drawLine(QPointF(6, 12.5), QPointF(10, 12.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 200, 60)); // the power light
    p.drawEllipse(QPointF(12.5, 8.5), 1, 1);
    return image;
}

// The same printer in light grey and half transparent, as disabled glyphs are drawn.
QImage Greyed(QImage image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int grey = 128 + qGray(c.rgb()) / 2;
            image.setPixelColor(x, y, QColor(grey, grey, grey, c.alpha() / 2));
        }
    return image;
}

} // namespace

QIcon PrinterGlyph()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        const QImage printer = DrawPrinter(size).convertToFormat(QImage::Format_ARGB32);
        icon.addPixmap(QPixmap::fromImage(printer), QIcon::Normal);
        icon.addPixmap(QPixmap::fromImage(Greyed(printer)), QIcon::Disabled);
    }
    return icon;
}

} // namespace qel
