// TZqQelExportDocument: the positioned-text model shared by the document writers (PDF, HTML,
// RTF, spreadsheet, plain text).
//
// Every text operation becomes a text run (TZqTextDetails): the text, its font, its box in
// screen pixels and its top-left corner with the alignment already applied. A blank line between
// two lines of one justified paragraph (one clip rectangle) reaches the writers as a line break in
// front of the later line; the blank lines of a page together cover at most the page's height. Runs
// of a page gather in TextRuns until the writer's FlushText writes and clears them; this class
// flushes before the pen, brush or current point changes and before a polygon, the writers also
// before their own shapes and at every page end. Selecting a font and setting the alignment do not
// flush. Rich text becomes one plain run per laid-out line in the current font.
//
// Order: as the driver's (BeginDoc creates the page state, EndDoc frees it); while the export
// is cancelled every operation returns at once. Text is measured on the driver's device context
// (the screen's). The document owns its runs and its current font, pen and brush.
#pragma once

#include "export/ExportFilter.h"
#include "export/ExportUtils.h"
#include "platform/gdi/Graphics.h"
#include "platform/graphics/PixelFormat.h"

#include <memory>
#include <vector>

namespace qel
{

// The font of a run.
struct TZqFontAttrib {
    TFontCharset Charset = DEFAULT_CHARSET;
    AnsiString Name;
    TFontPitch Pitch = fpDefault;
    int Size = 0;   // points, always positive
    int Height = 0; // as the font object reports it
    TColor Color = clBlack;
    TFontStyles Style;
    int Angle = 0; // degrees 0..359
};

// Run flags: how X and Y of a run were given, and justified lines.
enum TZqTextFlag : uint8_t {
    tfLeft = 1,
    tfCenter = 2,
    tfRight = 4,
    tfTop = 8,
    tfBaseline = 16, // Y is the vertical middle of the run
    tfBottom = 32,
    tfJustify = 64, // a left-aligned line of a justified paragraph
};

// One positioned text run.
struct TZqTextDetails {
    AnsiString Text; // may begin with line breaks and end with one (justified lines)
    TZqFontAttrib Font;
    uint8_t Flags = 0;
    double Width = 0; // screen pixels
    double Height = 0;
    TRect ClipRect; // justified lines only
    double X = 0;   // top-left corner, screen pixels
    double Y = 0;
};

using TZqTextRuns = std::vector<TZqTextDetails>;

enum TZqExportImageFormat { ifGIF, ifJPG, ifBMP };
enum TZqRichTextEncodingType { rtImage, rtPlainText };

class TZqQelExportDocument : public TZqQelExportFilter
{
public:
    explicit TZqQelExportDocument(TComponent *owner = nullptr);
    ~TZqQelExportDocument() override;

    //----- document properties
    AnsiString Author, Keywords, Subject, Title;
    AnsiString Creator; // string 65218 unless set
    // The format pictures are written in. A writer that takes only some formats refuses the
    // others in its setter (reported through DoError) and keeps the format it has.
    TZqExportImageFormat ExportImageFormat() const { return FExportImageFormat; }
    virtual void SetExportImageFormat(TZqExportImageFormat format) { FExportImageFormat = format; }
    int ImageDPI = -1;
    TPixelFormat ImagePixelFormat = pf24bit; // of the bitmaps pictures are rasterised into
    bool IncludeImages = true;
    bool IncludeLines = true;
    bool IncludeShapes = true;
    bool IncludeRichText = true;
    int JPEGQuality = 100; // 1..100
    TZqRichTextEncodingType RichTextEncodingType = rtImage;

    //----- export run: prepare, then play the pages onto the screen's device context
    void ExportToFile(TStream &reportStream, const AnsiString &fileName, int currentPage) override;
    void ExportToStream(TStream &reportStream, TStream &output, int currentPage) override;
    void BeginDoc() override;
    void EndDoc() override;

    //----- state
    void SetFont(const TFont &font) override;
    void SelectFont(const TFont &font, const TQelFontRecord &fontRecord) override;
    void SelectPen(const TPen *pen) override;
    void SelectBrush(const TBrush *brush) override;
    void SetTextAlign(uint16_t flags) override;
    void SetBkColor(TColor color) override;
    void MoveTo(int x, int y) override;

    //----- text
    void TextOut(int x, int y, ByteView text) override;
    void TextOutLen(int x, int y, const char *text, int count) override;
    void ExtTextOut(int x, int y, uint16_t options, const TRect &rect, const char *text,
                    int count) override;
    void TextRect(const TRect &rect, int x, int y, ByteView text) override;
    void TextRectAligned(const TRect &rect, int x, int y, ByteView text, bool newLine,
                         const TRect &clipRect) override;
    void DrawRichText(const TRect &rect, TStream &stream, int startPos, int endPos,
                      uint8_t flag) override;

    //----- shapes handed on to the writers' own operations
    void FillRect(const TRect &rect) override;
    void ArcShape(uint8_t kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4,
                  int y4) override;
    void PolyShape(uint8_t kind, std::span<const TPoint> points) override;

    //----- new operations
    virtual void EncodeText(ByteView text, AnsiString &result); // result := text
    virtual void NumberToText(AnsiString &s, double value);     // nearest integer
    virtual void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) = 0;
    virtual void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) = 0;
    virtual void FlushText() = 0; // write the pending runs, then ClearTextRuns
    virtual void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) = 0;
    virtual void Polygon(std::span<const TPoint> points) = 0;
    virtual void Polyline(std::span<const TPoint> points) = 0;

    //----- page state (from BeginDoc to EndDoc)
    const TFont &CurrentFont() const { return FCurrentFont; }
    const TPen &CurrentPen() const { return FCurrentPen; }
    const TBrush &CurrentBrush() const { return FCurrentBrush; }
    uint8_t TextAlignment() const { return FTextAlignment; }
    int FontAngle() const { return FFontAngle; }
    int CurrentX = 0;
    int CurrentY = 0;
    TZqTextRuns &TextRuns() { return FTextRuns; }
    bool PendingText = false;

    //----- helpers for the writers
    // Empties the run list (pending runs and PendingText stay the writer's to clear).
    static void ClearTextRuns(TZqTextRuns &runs);
    void ClearTextRuns()
    {
        ClearTextRuns(FTextRuns);
        PendingText = false;
    }
    // Inserts run after every run above it, or on its line and not to its right, so a page's
    // runs come in reading order; equal positions keep their order of arrival. A run that goes
    // last is appended; any other is placed by binary search. For many runs arriving out of
    // order, append them and call SortRuns once.
    static void AddRunSorted(TZqTextDetails run, TZqTextRuns &runs);
    // Puts runs in the order AddRunSorted would have built: by Y, then X, equal positions in
    // their order in the list. O(n log n) whatever the order they are in.
    static void SortRuns(TZqTextRuns &runs);
    // The font attributes of a run made now.
    void FillRunFont(TZqFontAttrib &font) const;
    // The characters startPos..endPos (end exclusive, -1 the end) of a rich text stream as a
    // complete RTF document (fonts, colours and formats of the range), ready to be merged.
    static AnsiString RichTextRange(TStream &stream, int startPos, int endPos);
    // Width and height of text in the current font on the measuring device context.
    TSize MeasureText(ByteView text);
    // The device context text is measured on: the driver's, or the screen's outside an export.
    // A writer that selects a font of its own on it restores the previous one.
    TDeviceContext &MeasureDevice() { return MeasureDC(); }
    // The lines the characters startPos..endPos of a rich text stream take in a box width
    // pixels wide, laid out as the report laid them out, without their line ends.
    std::vector<AnsiString> RichTextLines(TStream &stream, int startPos, int endPos, int width);
    // The page in page pixels, from (0, 0) to its width and height rounded up: what a figure
    // drawn into a picture of its own can show. The whole int range when no document is known.
    TRect PageArea() const;

protected:
    TZqExportImageFormat FExportImageFormat = ifJPG;

private:
    void AddRun(TZqTextDetails run);
    void Align(TZqTextDetails &run) const;
    // How many of wanted blank lines of lineHeight pixels the current page still has room for
    // (taken from that room); all of them outside an export.
    int64_t BlankLinesLeft(int64_t wanted, double lineHeight);
    TDeviceContext &MeasureDC();
    void RunPages(int currentPage);

    TFont FCurrentFont;
    TPen FCurrentPen;
    TBrush FCurrentBrush;
    uint8_t FTextAlignment = 0;
    int FFontAngle = 0;
    TZqTextRuns FTextRuns;
    int FBlankPage = -1;     // the page FBlankHeight counts for
    double FBlankHeight = 0; // pixels of blank lines put before justified lines on that page
    std::unique_ptr<TDeviceContext> FMeasureDC; // when no driver device context is set
};

} // namespace qel
