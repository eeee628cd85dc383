// Private to the forms module: the painter behind a TPaintCanvas.
#pragma once

#include <QPainter>

namespace qel
{

class TPaintCanvasImpl
{
public:
    TPaintCanvasImpl(QPainter &painter, int width, int height)
        : Painter(painter), Width(width), Height(height)
    {
    }
    QPainter &Painter;
    int Width, Height;
};

} // namespace qel
