// TQelExportFilter: the abstract export filter. Page playback hands every drawing record of a
// page to the filter's drawing operation instead of drawing it (see TQelQelFile::PlayPage); the
// export subsystem derives its driver and writers from this class.
//
// Order of calls in one export: ExportToFile or ExportToStream (from a host) -> BeginDoc ->
// for every page BeginPage, the page's drawing operations in record order, EndPage -> EndDoc
// (also after a failure). Coordinates are device pixels of the device context the page is played
// onto; colours are class-library colours; fonts, pens and brushes are the objects of the
// document's table, valid only during the call; text is bytes in the ANSI code page.
//
// Membership: a filter whose Active is true is a member of ActiveExportFilters(), in the order
// filters became active. The list exists only while it has members: the first registration
// creates it and the last member leaving frees it. The list is for the main thread only.
#pragma once

#include "platform/classes/Component.h"
#include "platform/gdi/Colors.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/rtl/AnsiString.h"
#include "report/format/QelObjectBodies.h"

#include <cstdint>
#include <span>
#include <vector>

namespace qel
{

class TBrush;
class TFont;
class TGraphic;
class TPen;
class TStream;

// The report file's font body (weight, styles, escapement, face) as filters receive it.
using TQelFontRecord = TQelFontBody;

class TQelExportFilter : public TComponent
{
public:
    explicit TQelExportFilter(TComponent *owner = nullptr); // Active, so a member
    ~TQelExportFilter() override;                           // leaves the list

    //----- published properties
    bool Active() const { return FActive; }
    void SetActive(bool active);
    AnsiString DisplayName;   // as a save dialog shows it
    AnsiString FileExtension; // "*.ext", several joined by ";"; the first is the default

    // When true the page player draws the records on the device context itself and calls no
    // drawing operation (BeginPage and EndPage are still called).
    bool DrawDirect = false;
    // False for a filter that drops every picture: the page player then skips picture records
    // without decoding them, so a picture's cost is not paid for nothing.
    virtual bool DrawsPictures() const { return true; }
    TStream *OutputStream = nullptr; // the stream the writer writes; not owned
    AnsiString OutputFileName;       // empty for stream output

    //----- export operations, in this order
    virtual void ExportToFile(TStream &reportStream, const AnsiString &fileName,
                              int currentPage) = 0;
    virtual void ExportToStream(TStream &reportStream, TStream &output, int currentPage) = 0;
    virtual void BeginDoc() = 0;
    virtual void EndDoc() = 0;
    virtual void BeginPage() = 0;
    virtual void EndPage() = 0;
    virtual void SetFont(const TFont &font) = 0;
    virtual void SelectFont(const TFont &font, const TQelFontRecord &fontRecord) = 0;
    virtual void SelectPen(const TPen *pen) = 0;       // null: no pen
    virtual void SelectBrush(const TBrush *brush) = 0; // null: no brush
    virtual void SetTextAlign(uint16_t flags) = 0;     // TA_ flags
    virtual void TextOut(int x, int y, ByteView text) = 0;
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;
    // text points at count characters followed by a zero byte.
    virtual void TextOutLen(int x, int y, const char *text, int count) = 0;
    virtual void ExtTextOut(int x, int y, uint16_t options, const TRect &rect, const char *text,
                            int count) = 0;
    virtual void TextRect(const TRect &rect, int x, int y, ByteView text) = 0;
    virtual void FillRect(const TRect &rect) = 0;
    virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
    virtual void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) = 0;
    virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
    virtual void DrawGraphic(int x, int y, TGraphic &graphic) = 0;
    virtual void StretchDraw(const TRect &rect, TGraphic &graphic) = 0;
    virtual void DrawBitmap(int x, int y, TStream &stream) = 0; // a .bmp file
    virtual void StretchDrawBitmap(const TRect &rect, TStream &stream) = 0;
    virtual void ShadeRect(const TRect &rect, uint8_t shade) = 0; // 0..6
    virtual void SetBkColor(TColor color) = 0;
    virtual void TextRectAligned(const TRect &rect, int x, int y, ByteView text, bool newLine,
                                 const TRect &clipRect) = 0;
    virtual void DrawRichText(const TRect &rect, TStream &stream, int startPos, int endPos,
                              uint8_t flag) = 0;
    virtual void DrawCheckMark(const TRect &rect, uint8_t kind, TColor color, int penWidth) = 0;
    virtual void ArcShape(uint8_t kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4,
                          int y4) = 0;
    virtual void PolyShape(uint8_t kind, std::span<const TPoint> points) = 0;
    virtual void BarCode3of9(int x, int y, int barLength, int barHeight, int narrowWidth,
                             int wideWidth, bool thousandths, bool vertical, ByteView text) = 0;
    virtual void BarCode2of5(int x, int y, int barLength, int barHeight, int narrowWidth,
                             int wideWidth, bool thousandths, bool vertical, ByteView text) = 0;

    //----- membership of ActiveExportFilters
    void RegisterFilter();   // creates the list when needed; appends unless a member
    void UnregisterFilter(); // removes; frees the list when it is left empty

private:
    bool FActive = false;
};

// The active filters in the order they became active; null while there are none.
const std::vector<TQelExportFilter *> *ActiveExportFilters();

} // namespace qel
