// TZqQelExportRTF: the RTF writer.
//
// Writes the exported pages as one RTF document in one of two layouts:
//   omPositionalAccuracy  every flushed batch of text runs is a drawing text box at its page
//                         position, without fill, so that what lies under it shows;
//   omEaseOfEditing       a page's text is written at its end as ordinary paragraphs, one per
//                         visual line, each run reached by a tab stop, with exact-height spacer
//                         paragraphs for the gaps.
// Rectangles, ellipses, lines and polygons become RTF drawing objects (with a hatched brush, the
// hatch's lines as drawing lines too); arcs, chords, pies, check marks, shades, bar codes, rotated
// text, bitmaps and graphics become pictures (JPEG, or a bitmap inside a Windows metafile); rich
// text is merged as RTF with its fonts and colours renumbered into the writer's tables; the
// background picture goes into a header. Hatched figures drawn one after another cost what the
// page shows (FigureRun.h): a figure repeated as it was just written is written once, a hatched
// chord or pie, or a figure whose hatch takes more than a few hundred lines, is a picture of what
// the page shows there, and the rest of a run of figures past a budget of lines is one picture,
// each such picture a drawing object in its place among the others.
//
// Text is bytes of the ANSI code page: every byte above 127, and both bytes of a double-byte
// character, are written as \'hh, and "\", "{" and "}" are escaped, so no trail byte can break
// the document. The font of a run whose charset is the default one is entered with the ANSI code
// page's charset (136 for Big5).
//
// Order: as the document model's. Nothing reaches the output before EndDoc: the body is kept in
// memory (and moves to a temporary file "ZqQel*" once it outgrows memory, or SpillThreshold)
// and the header, whose font and colour tables are known only at the end, is written first.
// The writer owns its body, tables and spill file for one export.
#pragma once

#include "export/ExportDocument.h"
#include "export/FigureRun.h"
#include "platform/gdi/Clipping.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PixelFormat.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace qel
{

enum TZqRTFOptimizationMode { omPositionalAccuracy, omEaseOfEditing };

class TZqPictureGrid;

class TZqQelExportRTF : public TZqQelExportDocument
{
public:
    explicit TZqQelExportRTF(TComponent *owner = nullptr);
    ~TZqQelExportRTF() override;

    //----- published properties (the document's Author, Keywords, Subject, Title, images, lines,
    // shapes, rich text, ImageDPI, JPEGQuality and the background are used as they are)
    bool GraphicDataInBinary = false;
    TZqRTFOptimizationMode OptimizationMode = omPositionalAccuracy;
    // Takes ifJPG or ifBMP; any other value is refused (string 65190) and the format stays.
    void SetExportImageFormat(TZqExportImageFormat format) override;
    // The body moves to the spill file when appending fails for want of memory, or once it
    // would pass this many bytes.
    size_t SpillThreshold = std::numeric_limits<size_t>::max();

    //----- operations the writer replaces
    void BeginDoc() override;
    void EndDoc() override;
    void BeginPage() override;
    void EndPage() override;
    void CancelDoc() override;
    void ResetExportState() override;
    void FlushText() override;
    void EncodeText(ByteView text, AnsiString &result) override;
    int ExecuteSetupDialog() override;

    //----- drawing objects and pictures
    void LineTo(int x, int y) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void Polygon(std::span<const TPoint> points) override;
    void Polyline(std::span<const TPoint> points) override;
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void DrawGraphic(int x, int y, TGraphic &graphic) override;
    void StretchDraw(const TRect &rect, TGraphic &graphic) override;
    void DrawBitmap(int x, int y, TStream &stream) override;
    void StretchDrawBitmap(const TRect &rect, TStream &stream) override;
    void ShadeRect(const TRect &rect, uint8_t shade) override;
    void DrawRichText(const TRect &rect, TStream &stream, int startPos, int endPos,
                      uint8_t flag) override;
    void DrawCheckMark(const TRect &rect, uint8_t kind, TColor color, int penWidth) override;
    void BarCode3of9(int x, int y, int barLength, int barHeight, int narrowWidth, int wideWidth,
                     bool thousandths, bool vertical, ByteView text) override;
    void BarCode2of5(int x, int y, int barLength, int barHeight, int narrowWidth, int wideWidth,
                     bool thousandths, bool vertical, ByteView text) override;

    //----- units and tables (for the writer and its tests)
    static int Twips(double pixels); // pixels / ScreenPixelsPerInch * 1440, halves to even
    int FontIndex(const AnsiString &key);
    int ColorIndex(TColor color);
    bool Spilled() const { return FSpilled; }
    // Appends to the body (spilling to the temporary file when memory runs short).
    void WriteBody(ByteView s);
    // A picture of graphic at x, y (page pixels; twips for the background) shown w by h pixels.
    void WritePicture(TGraphic &graphic, bool background, int x, int y, int w, int h);
    // Merges the RTF of a rich-text range into a text box at x, y, w by h (page pixels).
    void MergeRichText(AnsiString rtf, int x, int y, int w, int h);

private:
    struct TLineSegment {
        AnsiString Segment, TabStop;
        int Key = 0;
    };

    AnsiString FontKey(const TZqFontAttrib &font, ByteView text) const;
    AnsiString FontWords(const TZqTextDetails &run, bool plainGrid);
    void WriteTextFrame(TZqTextDetails run, bool withWidth);
    // A run as a text box shape, its text encoded, lines the lines it takes.
    void WriteTextShape(TZqTextDetails run, bool withWidth, const AnsiString &text, int lines);
    void WriteJoinedFrame(std::span<const TZqTextDetails> lines);
    AnsiString TextBoxShape(int left, int top, int right, int bottom) const;
    static int LineCount(ByteView text);
    AnsiString FittedLine(const TZqTextDetails &run, const AnsiString &encoded);
    AnsiString JustifiedLine(const TZqTextDetails &run, const AnsiString &encoded);
    void WritePageLines();
    void AddLineSegment(AnsiString segment, AnsiString tabStop, int key);
    void WriteTextLine(bool moreToCome);
    void WriteRotatedRun(const TZqTextDetails &run);
    AnsiString PenControls(const TPen &pen) const;
    AnsiString BrushControls(const TBrush &brush) const;
    void WriteShape(const char *kind, int x, int y, int w, int h);
    void WritePolygon(std::span<const TPoint> points, bool filled);
    // Hatched brushes: their lines over a figure's outline (page pixels), as drawing lines.
    static bool IsHatched(const TBrush &brush);
    // The figure of the current pen and brush (a clear pen without IncludeLines).
    TZqFigure CurrentFigure(TZqFigureKind kind, std::vector<TPoint> points) const;
    // Points of the ellipse in the box x1, y1 - x2, y2 from angle from to angle to (radians,
    // counter-clockwise from three o'clock on the page), and of a rounded rectangle.
    static std::vector<TPointF> EllipseOutline(double x1, double y1, double x2, double y2,
                                               double from, double to);
    static std::vector<TPointF> RoundRectOutline(double x1, double y1, double x2, double y2,
                                                 double w, double h);
    struct THatchSegment {
        TPointF From, To;
    };
    // The parts of the current brush's hatch lines inside outline, on the page, into segments;
    // false (segments unfinished) once they would be more than limit.
    bool HatchSegments(const std::vector<TPointF> &outline, size_t limit,
                       std::vector<THatchSegment> &segments) const;
    // A hatched figure of the current pen and brush, as its run takes it (FFigureRun): its
    // drawing object (writeShape) and its hatch's lines (over outline, its outline) as drawing
    // lines; a picture of what the page shows of it (and of the run's figures before it there)
    // when outline is empty or the lines would be more than a few hundred.
    void WriteHatchedFigure(const TZqFigure &figure, const std::vector<TPointF> &outline,
                            const std::function<void()> &writeShape);
    void WriteHatch(const std::vector<THatchSegment> &segments);
    // The picture of the run's figures past its budget, when one waits: written before anything
    // else is.
    void WriteRunPicture();
    // The {\pict} group of graphic shown w by h pixels (as WritePicture draws it), and the size
    // of its pixels; false when the export was cancelled on the way.
    bool PictureGroup(TGraphic &graphic, bool background, int w, int h, AnsiString &group,
                      TSize &pixels);
    // The pixels a picture shown w by h pixels is written with: those pixels, or ImageDPI's.
    TSize PicturePixels(bool background, int w, int h) const;
    // The {\pict} group of the pixels of b (in ImagePixelFormat) shown w by h pixels.
    AnsiString BitmapGroup(TBitmap &b, bool background, int w, int h);
    // A picture group of pixels at x, y, as WritePicture places it.
    void PlacePictureGroup(const AnsiString &group, TSize pixels, bool background, int x, int y);
    // Writes what the page shows of a bitmap picture shown w by h pixels at x, y, as
    // WritePicture writes its pixels there; false when all of it shows at no fewer pixels than
    // its own, for WritePicture to write it as it stands.
    bool WriteShownPart(TZqPictureGrid &grid, int x, int y, int w, int h);
    // A drawing object of bitmap at x, y (page pixels): readers draw it in its turn among the
    // drawing objects and text shapes, where they draw a framed picture, or a large picture
    // shape, over all of them.
    void WritePictureObject(TBitmap &bitmap, int x, int y);
    void WriteBitmapPicture(std::unique_ptr<TBitmap> bitmap, int x, int y, int w, int h);
    void WriteFigure(std::unique_ptr<TBitmap> bitmap, TPoint at);
    void WriteBackground();
    AnsiString HeaderText();
    void SpillBody(ByteView s);
    void ReserveBody();
    void ReleaseRun();
    bool Flush(); // flushes pending text; false when cancelled

    AnsiString FBody;
    std::vector<AnsiString> FFontList;
    std::vector<AnsiString> FColorList;
    AnsiString FMergedFontTable;
    TZqTextRuns FPageLines;
    // the line being gathered in omEaseOfEditing
    std::vector<TLineSegment> FLine;
    double FLineY = 0, FPrevLineEnd = 0, FLineHeight = 0;
    // spill
    bool FSpilled = false;
    std::unique_ptr<TStream> FSpillFile;
    // Appends to the body so far: where the output stands for the figure run.
    uint64_t FBodyWrites = 0;
    // The page's hatched figures one after another; a budget of drawing objects (a page's hatch
    // is a few hundred lines).
    TZqFigureRun FFigureRun{2048};
};

// Two upper-case hexadecimal digits per byte.
AnsiString BytesToHex(std::span<const uint8_t> bytes);
// Hexadecimal digits of a number, little-endian: digits of the low byte first.
AnsiString ReverseHexBytes(uint32_t value, int bytes);

} // namespace qel
