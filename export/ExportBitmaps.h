// Pictures the document writers make of what their format can't express: figures drawn with
// the current pen and brush, check marks, shades, bar codes and rotated text, each rasterised
// into a new bitmap; and the saving of such bitmaps as JPEG or BMP data and files.
//
// Every maker returns a new bitmap that the caller owns. A "transparent" bitmap has its
// transparent flag set, so its background (white, the colour of its bottom-left pixel) does not
// cover what lies under it when drawn. Sizes of 0 or less are made at least one pixel, so no
// empty bitmap reaches a writer. Text is bytes in the ANSI code page.
#pragma once

#include "export/ExportDocument.h"
#include "export/ExportFiles.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Metafile.h"

#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace qel
{

// A bitmap of the natural size of a report-file bitmap (.bmp bytes at the stream's position);
// EInvalidGraphic when the stream holds no readable bitmap.
std::unique_ptr<TBitmap> BitmapFromStream(TStream &stream);

// Arcs, chords and pies, drawn at their own coordinates (any int, in any order) into a bitmap of
// the part of their bounding box that lies within area (the page, in the same coordinates), so
// the bitmap is never larger than the area; at comes back as that part's top left corner. Null
// when the box lies wholly beside the area.
std::unique_ptr<TBitmap> ArcBitmap(const TPen &pen, int x1, int y1, int x2, int y2, int x3, int y3,
                                   int x4, int y4, const TRect &area, TPoint &at);
std::unique_ptr<TBitmap> ChordBitmap(const TPen &pen, const TBrush &brush, int x1, int y1, int x2,
                                     int y2, int x3, int y3, int x4, int y4, const TRect &area,
                                     TPoint &at);
std::unique_ptr<TBitmap> PieBitmap(const TPen &pen, const TBrush &brush, int x1, int y1, int x2,
                                   int y2, int x3, int y3, int x4, int y4, const TRect &area,
                                   TPoint &at);
// Ellipses and round rectangles inset by the pen width w in their box, cut to area as the arcs
// are: the ellipse runs from (left + w, top + w) to (right - w, bottom - w).
std::unique_ptr<TBitmap> EllipseBitmap(const TPen &pen, const TBrush &brush, int x1, int y1, int x2,
                                       int y2, const TRect &area, TPoint &at);
std::unique_ptr<TBitmap> RoundRectBitmap(const TPen &pen, const TBrush &brush, int x1, int y1,
                                         int x2, int y2, int x3, int y3, const TRect &area,
                                         TPoint &at);
// The line starts at the box corner on the side of the first point and ends at the opposite.
std::unique_ptr<TBitmap> LineBitmap(const TPen &pen, int x1, int y1, int x2, int y2);
// The points' extent: minX/minY come in as starting values of the minimum and go out as it;
// the points are drawn shifted by it, closed (polygon) or open (polyline).
std::unique_ptr<TBitmap> PolyBitmap(const TPen &pen, const TBrush &brush, double &minX,
                                    double &minY, std::span<const TPoint> points, bool closed);
std::unique_ptr<TBitmap> CheckMarkBitmap(const TRect &rect, int kind, TColor color, int penWidth);
// The shade's 0 bits in textColor, its 1 bits in backColor, as the device paints them with its
// text and background colours.
std::unique_ptr<TBitmap> ShadeBitmap(const TRect &rect, int shade, TColor textColor = clBlack,
                                     TColor backColor = clWhite);
// Bar codes at (x, y): a box barLength wide and barHeight high (0 takes the code's own width),
// bars in brush, cut to area as the arcs are (at: the part's top left corner; null when the box
// lies wholly beside the area), so a code running far past the page costs what the page shows.
std::unique_ptr<TBitmap> BarCode3of9Bitmap(const TBrush &brush, int x, int y, int barLength,
                                           int barHeight, int narrowWidth, int wideWidth,
                                           bool thousandths, bool vertical, ByteView text,
                                           const TRect &area, TPoint &at);
std::unique_ptr<TBitmap> BarCode2of5Bitmap(const TBrush &brush, int x, int y, int barLength,
                                           int barHeight, int narrowWidth, int wideWidth,
                                           bool thousandths, bool vertical, ByteView text,
                                           const TRect &area, TPoint &at);

// A figure as the page draws it: its kind, its points in page pixels, and the pen and brush it
// is drawn with. Rectangles and ellipses have their box's two corners; a rounded rectangle also
// the corner ellipse's width and height, as a third point; chords and pies their box's corners
// and the two radial points; a polygon its points.
enum TZqFigureKind : uint8_t { fkRectangle, fkRoundRect, fkEllipse, fkChord, fkPie, fkPolygon };

struct TZqFigure {
    TZqFigureKind Kind = fkRectangle;
    std::vector<TPoint> Points;
    TPen Pen;
    TBrush Brush;
    // The same figure drawn with the same pen and brush.
    bool operator==(const TZqFigure &other) const;
};

// The part of area (page pixels) a figure's pixels can fall in: its points' box, widened by a
// wide pen; empty when it lies beside area.
TRect FigureBox(const TZqFigure &figure, const TRect &area);
// A bitmap of box (page pixels, its window origin at box's corner) with the figures drawn over
// white in order, as the page's image draws them (a hatched brush's lines anchored to the page's
// origin, its gaps clear). Null when box is empty. Drawing costs what box shows of each figure.
std::unique_ptr<TBitmap> FiguresBitmap(std::span<const TZqFigure> figures, const TRect &box);

// Text turned by angle degrees in the font of a run, in a transparent bitmap of the rotated
// text's box; x and y come in as the run's corner and go out as where to place the bitmap.
std::unique_ptr<TBitmap> RotatedTextBitmap(ByteView text, int angle, double &x, double &y,
                                           double width, double height, uint8_t flags,
                                           const TZqFontAttrib &font);
// Draws text turned by angle into bitmap, which is resized to the text's box and made
// transparent; x and y are moved by the drawing origin.
void DrawRotatedText(ByteView text, int angle, TBitmap &bitmap, int &x, int &y, const TFont &font);

// An enhanced metafile of the rectangle's size, white, with the characters startPos..endPos
// (end exclusive, -1 the end) of the rich text in stream laid out in it.
std::unique_ptr<TMetafile> RichTextMetafile(const TRect &rect, TStream &stream, int startPos,
                                            int endPos);
// The bitmap whose pixels drawing graphic at its own size on white gives, when graphic is
// width x height pixels: an opaque TBitmap, or a JPEG picture's decoded pixels (decoded once, as
// drawing it at its own size does); null otherwise.
TBitmap *BitmapAsDrawn(TGraphic &graphic, int width, int height);
// Fills all of bitmap with graphic drawn at its own size and stretched over it. A picture that
// already is those pixels (BitmapAsDrawn) is shared as it is (TBitmap::SharePixelsOf), an opaque
// bitmap or JPEG of another size is stretched from its own pixels, anything else is drawn into a
// new bitmap first; the pixels are the same either way.
void StretchGraphicToBitmap(TGraphic &graphic, TBitmap &bitmap);

// Gives the pixels of a bitmap the colours its pixel format holds (formats of fewer than 24 bits,
// and black and white, go through their .bmp encoding and back), for encoders that read the
// pixels themselves (JPEG, GIF) rather than the bitmap's .bmp file.
void ReduceToPixelFormat(TBitmap &bitmap);
// JPEG data of a bitmap at quality (1..100); every format gives JPEG. The encoder reads the
// bitmap's rows in place (no copy of its pixels).
std::unique_ptr<TMemoryStream> JPEGStreamFromBitmap(const TBitmap &bitmap,
                                                    TZqExportImageFormat format, int quality);
// Saves baseName + ".jpg" (ifGIF at the default quality, ifJPG at quality) or + ".bmp" (ifBMP)
// and returns its name in fileName. The file is made by create; without one it is created or
// overwritten at once, and removed when it can't be written whole.
void SaveImageFile(const TBitmap &bitmap, TZqExportImageFormat format, int quality,
                   const AnsiString &baseName, AnsiString &fileName,
                   const TZqFileCreator &create = {});

} // namespace qel
