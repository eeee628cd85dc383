// Page playback: replays the records of one page onto a device context, or hands them to the
// active export filter, scaling coordinates from the recording resolution to the device's.
#include "platform/classes/BinaryIO.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Graphics.h"
#include "platform/rtl/MathUtil.h"
#include "report/format/QelBarCode.h"
#include "report/format/QelBitmap.h"
#include "report/format/QelFields.h"
#include "report/format/QelPlayGraphic.h"
#include "report/format/QelQelFile.h"
#include "report/format/QelUtil.h"
#include "report/format/QelXport.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace qel
{

namespace
{

// One registry for the whole process, made on first use; every document's playback looks here for
// codes the player does not know.
std::multimap<int, TQelRecordHandler> &RecordHandlers()
{
    static std::multimap<int, TQelRecordHandler> handlers;
    return handlers;
}

} // namespace

// Several handlers may share a code; playback calls only the one that find returns.
void TQelQelFile::AddRecordHandler(int code, TQelRecordHandler handler)
{
    RecordHandlers().emplace(code, std::move(handler));
}

// Removes every handler of the code; a code with none is left as is.
void TQelQelFile::RemoveRecordHandlers(int code)
{
    RecordHandlers().erase(code);
}

// The player takes the filter only when it is switched on, present and not asking to draw
// directly; otherwise records go to the device context.
bool TQelQelFile::FilterActive() const
{
    return UseExportFilter && ExportFilter != nullptr && !ExportFilter->DrawDirect;
}

//----- table entries

TQelQelFileObject::TQelQelFileObject(TQelObjectEntry entry) : FEntry(std::move(entry)) {}

TQelQelFileObject::~TQelQelFileObject() = default;

TLogFont TQelQelFileObject::LogFontOf(const TQelFontBody &body, int ppi)
{
    TLogFont lf;
    // A negative height asks GDI for the character height: 12 points at 96 pixels per inch give
    // -16.
    lf.lfHeight = -MulDiv(body.Size, ppi, 72);
    lf.lfWidth = 0;
    lf.lfEscapement = body.Escapement;
    lf.lfOrientation = 0;
    lf.lfWeight = body.Weight;
    lf.lfItalic = body.Italic;
    lf.lfUnderline = body.Underline;
    lf.lfStrikeOut = body.StrikeOut;
    lf.lfCharSet = body.CharSet;
    lf.lfOutPrecision = body.OutPrecision;
    lf.lfClipPrecision = body.ClipPrecision;
    lf.lfQuality = body.Quality;
    lf.lfPitchAndFamily = body.PitchAndFamily;
    lf.lfFaceName = body.FaceName.substr(0, QelFaceNameSize - 1);
    return lf;
}

void TQelQelFileObject::Realize(int ppi)
{
    // Each call builds the objects of the entry's kind once; until Release, later calls return at
    // once, so the resolution of the first call holds even if another is passed. Entries without a
    // body realize nothing.
    if (const auto *font = std::get_if<TQelFontBody>(&FEntry.Body)) {
        if (FFont)
            return;
        const TLogFont lf = LogFontOf(*font, ppi);
        FFontHandle = CreateFontIndirect(lf);
        auto object = std::make_unique<TFont>();
        object->SetHandle(CreateFontIndirect(lf));
        object->SetName(lf.lfFaceName);
        object->SetPixelsPerInch(ppi);
        object->SetColor(font->Color);
        object->SetSize(font->Size);
        object->SetHeight(lf.lfHeight);
        object->SetPitch(fpDefault);
        TFontStyles style;
        // Only a weight above 400 counts as bold: 700 is bold, while 400 and below are not.
        if (font->Weight > 400)
            style << fsBold;
        if (font->Italic)
            style << fsItalic;
        if (font->Underline)
            style << fsUnderline;
        if (font->StrikeOut)
            style << fsStrikeOut;
        object->SetStyle(style);
        FFont = std::move(object);
    } else if (const auto *pen = std::get_if<TQelPenBody>(&FEntry.Body)) {
        if (FPen)
            return;
        auto object = std::make_unique<TPen>();
        object->SetColor(pen->Color);
        object->SetWidth(pen->Width);
        // The mask keeps the mode in 0..15; a pen or brush style past the last one known falls
        // back to 0.
        object->SetMode(static_cast<TPenMode>(pen->Mode & 0x0F));
        object->SetStyle(static_cast<TPenStyle>(pen->Style <= psInsideFrame ? pen->Style : 0));
        FPenHandle = CreatePenIndirect(object->GetLogPen());
        FPen = std::move(object);
    } else if (const auto *brush = std::get_if<TQelBrushBody>(&FEntry.Body)) {
        if (FBrush)
            return;
        auto object = std::make_unique<TBrush>();
        object->SetColor(brush->Color);
        object->SetStyle(static_cast<TBrushStyle>(brush->Style <= bsDiagCross ? brush->Style : 0));
        FBrushHandle = CreateBrushIndirect(object->GetLogBrush());
        FBrush = std::move(object);
    }
}

void TQelQelFileObject::Release()
{
    // Drops both the wrapper objects and their handles; the next Realize builds them afresh, at
    // the resolution it is then given.
    FFont.reset();
    FPen.reset();
    FBrush.reset();
    FFontHandle.reset();
    FPenHandle.reset();
    FBrushHandle.reset();
}

//----- the player of one record

// Reads the fields of one record and draws it, or calls the filter. Scaled values are computed
// in 64 bits and held to the 32-bit range, so no size a file claims wraps.
class TQelPagePlayer
{
public:
    TQelPagePlayer(TQelQelFile &doc, TDeviceContext &dc)
        : FDoc(doc), FDC(dc), FS(*doc.FRecords), FVersion(doc.Version()),
          FFilter(doc.FilterActive() ? doc.ExportFilter : nullptr)
    {
        // Device resolution times zoom: a 96 pixels-per-inch screen at ZoomX 150 gives FSX 144.
        FSX = dc.GetDeviceCaps(LOGPIXELSX);
        if (doc.ZoomX != 100)
            FSX = MulDiv(FSX, doc.ZoomX, 100);
        FSY = dc.GetDeviceCaps(LOGPIXELSY);
        if (doc.ZoomY != 100)
            FSY = MulDiv(FSY, doc.ZoomY, 100);
    }

    bool Play(int code);

private:
    // Scales a recorded value from the document's resolution to FSX: 96 recorded at 96 becomes 144
    // at FSX 144; results beyond 32 bits saturate.
    int32_t X(int32_t v) const { return MulDivSat(v, FSX, FDoc.PixelsPerInchX()); }
    int32_t Y(int32_t v) const { return MulDivSat(v, FSY, FDoc.PixelsPerInchY()); }
    int32_t ReadX() { return X(ReadCoord(FS)); }
    int32_t ReadY() { return Y(ReadCoord(FS)); }
    // A point's two coordinates in one read of the stream.
    TPoint ReadPoint()
    {
        uint8_t b[4];
        FS.ReadBuffer(b, sizeof b);
        // Two 16-bit values, x then y, each scaled on its own axis.
        return TPoint{X(GetI16(b)), Y(GetI16(b + 2))};
    }
    // By origin and size, so that a rectangle's size does not depend on where it stands.
    TRect ScaleRect(const TQelRect &r) const
    {
        // Edges are scaled as origin plus scaled size: at double resolution, left 10 and right 13
        // give left 20 and right 26.
        const int32_t left = X(r.Left), top = Y(r.Top);
        return TRect{left, top, SatAdd(left, X(SatSub(r.Right, r.Left))),
                     SatAdd(top, Y(SatSub(r.Bottom, r.Top)))};
    }
    TRect ReadScaledRect() { return ScaleRect(ReadRect(FS)); }
    AnsiString ReadString() { return ReadQelString(FS, FVersion); }
    AnsiString ReadCounted()
    {
        // A count of zero or below reads nothing more; a positive count is checked by
        // CheckQelLength before its bytes are read.
        const int32_t n = ReadI32(FS);
        if (n <= 0)
            return {};
        CheckQelLength(FS, n, "text");
        return ReadBytes(FS, n);
    }
    // Decides the two display-only cases: empty fill rectangles are widened, and bar widths in
    // thousandths are scaled only on a display.
    bool IsDisplay() const { return (FDC.GetDeviceCaps(TECHNOLOGY) & 1) != 0; }

    // The current entries of playback, realized; null when none is current.
    TQelQelFileObject *Current(int32_t number)
    {
        if (number == -1)
            return nullptr;
        TQelQelFileObject &entry = FDoc.Objects(number);
        // Realized at FSY, so fonts take the device's vertical resolution with the zoom.
        entry.Realize(FSY);
        return &entry;
    }
    TQelQelFileObject *CurrentFont() { return Current(FDoc.FPlayFont); }
    TQelQelFileObject *CurrentBrush() { return Current(FDoc.FPlayBrush); }

    // Shapes are outlined with the current pen, its width scaled; lines use it unscaled.
    template <class Draw> void WithScaledPen(Draw draw)
    {
        TQelQelFileObject *pen = Current(FDoc.FPlayPen);
        // Without a current pen or its handle, the shape draws with whatever pen is selected.
        if (pen == nullptr || !pen->PenHandle()) {
            draw();
            return;
        }
        TLogPen lp = pen->PenHandle()->LogPen();
        // Only the width is scaled: width 2 recorded at 96 becomes 4 at FSX 192.
        lp.lopnWidth = X(lp.lopnWidth);
        FDC.SelectPen(CreatePenIndirect(lp));
        draw();
        // The unscaled pen is selected again so that lines drawn next keep its recorded width.
        FDC.SelectPen(pen->PenHandle());
    }

    void SelectObject();
    void Picture(const TRect *rect, int32_t x, int32_t y);
    void BarCode(int code);

    TQelQelFile &FDoc;
    TDeviceContext &FDC;
    TStream &FS;
    float FVersion;
    TQelExportFilter *FFilter;
    int32_t FSX = 96, FSY = 96;
};

void TQelPagePlayer::SelectObject()
{
    // The entry number is a signed 16-bit value from the record; the entry is realized before its
    // kind is checked.
    const int32_t number = ReadI16(FS);
    TQelQelFileObject &entry = FDoc.Objects(number);
    entry.Realize(FSY);
    switch (entry.Kind()) {
    case okFont:
        // A font entry without a body changes nothing, not even the current font.
        if (!entry.HasBody())
            return;
        if (FFilter)
            FFilter->SelectFont(*entry.Font(), std::get<TQelFontBody>(entry.Entry().Body));
        else {
            FDC.SelectFont(entry.FontHandle());
            // The font's colour becomes the text colour, since the font handle carries none.
            FDC.SetTextColor(ColorToRGB(entry.Font()->Color()));
        }
        FDoc.FPlayFont = number;
        break;
    case okPen:
        if (FFilter)
            FFilter->SelectPen(entry.Pen());
        else
            FDC.SelectPen(entry.PenHandle());
        FDoc.FPlayPen = number;
        break;
    case okBrush:
        if (FFilter)
            FFilter->SelectBrush(entry.Brush());
        else {
            if (entry.BrushHandle())
                FDC.SelectBrush(entry.BrushHandle());
            // The brush colour becomes the background colour, and only a solid brush makes the
            // background opaque.
            FDC.SetBkColor(ColorToRGB(entry.Brush()->Color()));
            FDC.SetBkMode(entry.Brush()->Style() == bsSolid ? OPAQUE : TRANSPARENT);
        }
        FDoc.FPlayBrush = number;
        break;
    default:
        break; // an entry without a body selects nothing
    }
}

void TQelPagePlayer::Picture(const TRect *rect, int32_t x, int32_t y)
{
    // The unused value and the picture bytes are read even when nothing is drawn, so the stream
    // stays at the next record.
    ReadI16(FS); // not used
    const AnsiString bytes = ReadQelStreamBytes(FS);
    if (FFilter && !FFilter->DrawsPictures())
        return;
    std::unique_ptr<TGraphic> graphic = LoadRecordGraphic(bytes);
    if (!graphic)
        return; // a stream that holds no picture draws nothing
    // Without a target rectangle the picture keeps its own size, scaled like coordinates, from its
    // position.
    const TRect target =
        rect != nullptr ? *rect
                        : TRect{x, y, SatAdd(x, X(graphic->Width())), SatAdd(y, Y(graphic->Height()))};
    if (FFilter)
        FFilter->StretchDraw(target, *graphic);
    else
        StretchDrawGraphic(FDC, target, *graphic);
}

void TQelPagePlayer::BarCode(int code)
{
    // Every field is read before any check, so a barcode that is not drawn still leaves the stream
    // at the next record.
    const TPoint at = ReadPoint();
    const int32_t x = at.x, y = at.y;
    const int32_t length = X(ReadI16(FS));
    const int32_t height = Y(ReadI16(FS));
    int32_t narrow = ReadI16(FS);
    int32_t wide = ReadI16(FS);
    const bool thousandths = ReadU8(FS) != 0;
    const bool vertical = ReadU8(FS) != 0;
    const AnsiString text = ReadString();
    // Bar widths are scaled on the axis across the bars, except widths in thousandths on a
    // non-display device, which pass as stored.
    if (!(thousandths && !IsDisplay())) {
        narrow = vertical ? Y(narrow) : X(narrow);
        wide = vertical ? Y(wide) : X(wide);
    }
    TQelQelFileObject *brush = CurrentBrush();
    // Without a current brush nothing is drawn, for the filter as for the device.
    if (brush == nullptr)
        return;
    if (FFilter) {
        if (code == rcBarCode3of9)
            FFilter->BarCode3of9(x, y, length, height, narrow, wide, thousandths, vertical, text);
        else
            FFilter->BarCode2of5(x, y, length, height, narrow, wide, thousandths, vertical, text);
        return;
    }
    std::unique_ptr<TQelBarCode> painter;
    if (code == rcBarCode3of9)
        painter = std::make_unique<TQel3of9BarCode>();
    else
        painter = std::make_unique<TQel2of5BarCode>();
    painter->Length = length;
    painter->Height = height;
    painter->NarrowWidth = narrow;
    painter->WideWidth = wide;
    painter->InThousandths = thousandths;
    painter->Vertical = vertical;
    painter->PaintTo(FDC, brush->BrushHandle(), x, y, text);
}

// Returns false only for a code that is neither built in nor registered; every other record is
// consumed whole.
bool TQelPagePlayer::Play(int code)
{
    switch (code) {
    case rcSelectObject:
        SelectObject();
        return true;
    case rcStartPage:
        // A page-start record has no fields.
        return true;
    case rcTextAlign: {
        const uint16_t flags = ReadU16(FS);
        if (FFilter)
            FFilter->SetTextAlign(flags);
        else
            FDC.SetTextAlign(flags);
        return true;
    }
    case rcTextOut: {
        const TPoint at = ReadPoint();
        const int32_t x = at.x, y = at.y;
        const AnsiString text = ReadString();
        if (FFilter)
            FFilter->TextOut(x, y, text);
        else
            FDC.TextOut(x, y, text);
        return true;
    }
    case rcMoveTo:
    case rcLineTo: {
        const TPoint at = ReadPoint();
        const int32_t x = at.x, y = at.y;
        if (FFilter)
            code == rcMoveTo ? FFilter->MoveTo(x, y) : FFilter->LineTo(x, y);
        else
            code == rcMoveTo ? FDC.MoveToEx(x, y) : FDC.LineTo(x, y);
        return true;
    }
    case rcTextOutCount: {
        const TPoint at = ReadPoint();
        const int32_t x = at.x, y = at.y;
        const AnsiString text = ReadCounted();
        if (FFilter)
            FFilter->TextOutLen(x, y, text.c_str(), static_cast<int>(text.size()));
        else
            FDC.TextOut(x, y, text);
        return true;
    }
    case rcExtTextOut: {
        const TPoint at = ReadPoint();
        const int32_t x = at.x, y = at.y;
        const uint16_t options = ReadU16(FS);
        const TRect rect = ReadScaledRect();
        const AnsiString text = ReadCounted();
        if (FFilter)
            FFilter->ExtTextOut(x, y, options, rect, text.c_str(), static_cast<int>(text.size()));
        else
            FDC.ExtTextOut(x, y, options, &rect, text);
        return true;
    }
    case rcTextRect: {
        const TRect rect = ReadScaledRect();
        const TPoint at = ReadPoint();
        const int32_t x = at.x, y = at.y;
        const AnsiString text = ReadString();
        if (FFilter) {
            FFilter->TextRect(rect, x, y, text);
            return true;
        }
        // Text is always clipped to the rectangle; the rectangle is filled with the background
        // colour unless the current brush is clear.
        uint32_t options = ETO_CLIPPED;
        if (TQelQelFileObject *brush = CurrentBrush(); brush && brush->Brush()->Style() != bsClear)
            options |= ETO_OPAQUE;
        FDC.ExtTextOut(x, y, options, &rect, text);
        return true;
    }
    case rcFillRect: {
        TRect rect = ReadScaledRect();
        // On a display an empty or inverted rectangle is widened to one pixel: left 20 and right
        // 20 become right 21.
        if (IsDisplay()) {
            if (rect.Left >= rect.Right)
                rect.Right = SatAdd(rect.Left, 1);
            if (rect.Top >= rect.Bottom)
                rect.Bottom = SatAdd(rect.Top, 1);
        }
        TQelQelFileObject *brush = CurrentBrush();
        // Without a current brush the rectangle is read but not filled.
        if (brush == nullptr)
            return true;
        if (FFilter)
            FFilter->FillRect(rect);
        else
            FDC.FillRect(rect, brush->BrushHandle());
        return true;
    }
    case rcRectangle:
    case rcEllipse: {
        const TPoint from = ReadPoint(), to = ReadPoint();
        const int32_t x1 = from.x, y1 = from.y, x2 = to.x, y2 = to.y;
        if (FFilter)
            code == rcRectangle ? FFilter->Rectangle(x1, y1, x2, y2)
                                : FFilter->Ellipse(x1, y1, x2, y2);
        else
            WithScaledPen([&] {
                code == rcRectangle ? FDC.Rectangle(x1, y1, x2, y2) : FDC.Ellipse(x1, y1, x2, y2);
            });
        return true;
    }
    case rcRoundRect: {
        const int32_t x1 = ReadX(), y1 = ReadY(), x2 = ReadX(), y2 = ReadY();
        const int32_t x3 = ReadX(), y3 = ReadY();
        if (FFilter)
            FFilter->RoundRect(x1, y1, x2, y2, x3, y3);
        else
            WithScaledPen([&] { FDC.RoundRect(x1, y1, x2, y2, x3, y3); });
        return true;
    }
    case rcDrawGraphic: {
        const TPoint at = ReadPoint();
        const int32_t x = at.x, y = at.y;
        Picture(nullptr, x, y);
        return true;
    }
    case rcStretchGraphic: {
        const TRect rect = ReadScaledRect();
        Picture(&rect, 0, 0);
        return true;
    }
    case rcShadeRect: {
        const TRect rect = ReadScaledRect();
        const int16_t shade = ReadI16(FS);
        if (FFilter)
            FFilter->ShadeRect(rect, static_cast<uint8_t>(shade));
        else
            PaintShade(FDC, rect, shade);
        return true;
    }
    case rcBkColor: {
        const int32_t color = ReadI32(FS);
        if (FFilter)
            FFilter->SetBkColor(color);
        else
            FDC.SetBkColor(static_cast<TColorRef>(color));
        return true;
    }
    case rcJustifiedText: {
        const TRect rect = ReadScaledRect();
        const TPoint at = ReadPoint();
        const int32_t x = at.x, y = at.y;
        const AnsiString text = ReadString();
        const bool lastLine = ReadU8(FS) != 0;
        // Versions without the clip field clip to the text rectangle itself.
        const TRect clip = QelHasJustifiedClip(FVersion) ? ReadScaledRect() : rect;
        // Nothing is drawn while no font is current, though the record has been read.
        if (CurrentFont() == nullptr)
            return true;
        if (FFilter)
            FFilter->TextRectAligned(rect, x, y, text, lastLine, clip);
        else
            DrawJustifiedLine(FDC, rect, x, y, text, lastLine, clip);
        return true;
    }
    case rcDrawBitmap:
    case rcStretchBitmap: {
        TRect rect;
        int32_t x = 0, y = 0;
        if (code == rcDrawBitmap) {
            x = ReadX();
            y = ReadY();
        } else {
            rect = ReadScaledRect();
        }
        TMemoryStream stream;
        ReadQelStream(FS, stream);
        if (FFilter) {
            code == rcDrawBitmap ? FFilter->DrawBitmap(x, y, stream)
                                 : FFilter->StretchDrawBitmap(rect, stream);
            return true;
        }
        TQelBitmap bitmap;
        bitmap.LoadFromStream(stream);
        if (code == rcDrawBitmap) {
            // Example: at 96 pixels per inch and ZoomY 200, the bitmap is drawn as if it had 48; a
            // zoom of 0 or below leaves its resolution as loaded.
            if (FDoc.ZoomY > 0)
                bitmap.SetPixelsPerInch(MulDiv(FDoc.PixelsPerInchX(), 100, FDoc.ZoomY));
            bitmap.Draw(FDC, x, y);
        } else {
            bitmap.SetPixelsPerInch(FDoc.PixelsPerInchX());
            bitmap.StretchDraw(FDC, rect);
        }
        return true;
    }
    case rcRichText: {
        ReadI32(FS); // not used
        const TRect rect = ReadScaledRect();
        const uint8_t useFont = ReadU8(FS);
        const int32_t first = ReadI32(FS);
        const int32_t end = ReadI32(FS);
        TMemoryStream stream;
        ReadQelStream(FS, stream);
        TQelQelFileObject *font = CurrentFont();
        if (font == nullptr)
            return true;
        if (FFilter)
            FFilter->DrawRichText(rect, stream, first, end, useFont);
        else
            PlayRichText(FDC, *font->Font(), useFont != 0, first, end, FSX, FSY, rect, stream);
        return true;
    }
    case rcCheckMark: {
        const TRect rect = ReadScaledRect();
        const int16_t kind = ReadI16(FS);
        const int32_t color = ReadI32(FS);
        // The pen width is scaled horizontally, like an x coordinate.
        const int32_t width = X(ReadI16(FS));
        if (FFilter)
            FFilter->DrawCheckMark(rect, static_cast<uint8_t>(kind), color, width);
        else
            PaintCheckMark(FDC, rect, kind, color, width);
        return true;
    }
    case rcArc: {
        const int16_t kind = ReadI16(FS);
        int32_t v[8];
        // The eight values hold the four x coordinates first and then the four y coordinates; each
        // pair is matched by position.
        for (int i = 0; i < 8; ++i)
            v[i] = ReadI32(FS);
        const int32_t x1 = X(v[0]), x2 = X(v[1]), x3 = X(v[2]), x4 = X(v[3]);
        const int32_t y1 = Y(v[4]), y2 = Y(v[5]), y3 = Y(v[6]), y4 = Y(v[7]);
        if (FFilter)
            FFilter->ArcShape(static_cast<uint8_t>(kind), x1, y1, x2, y2, x3, y3, x4, y4);
        else
            WithScaledPen([&] { PaintArcShape(FDC, kind, x1, y1, x2, y2, x3, y3, x4, y4); });
        return true;
    }
    case rcPolygon: {
        const int16_t kind = ReadI16(FS);
        const int16_t count = ReadI16(FS);
        // A negative count reads no points; each point takes 8 bytes, and the total is checked
        // before the vector is made.
        const int32_t n = count < 0 ? 0 : count;
        CheckQelLength(FS, int64_t(n) * 8, "polygon");
        std::vector<TPoint> points(static_cast<size_t>(n));
        for (TPoint &p : points) {
            p.x = X(ReadI32(FS));
            p.y = Y(ReadI32(FS));
        }
        if (FFilter)
            FFilter->PolyShape(static_cast<uint8_t>(kind), points);
        else
            WithScaledPen([&] { PaintPolyShape(FDC, kind, points); });
        return true;
    }
    case rcBarCode3of9:
    case rcBarCode2of5:
        BarCode(code);
        return true;
    case rcPageSetupFixed:
        // The fixed setup block is copied into the document raw, QelFixedSetupSize bytes.
        FS.ReadBuffer(FDoc.FFixedSetup, QelFixedSetupSize);
        return true;
    case rcPageSetup:
        // A setup record replaces the document's printer setup while the page plays.
        FDoc.PrinterSetup().ReadRecord(FS);
        return true;
    default: {
        // Codes not built in go to a registered handler, which must read its own fields from the
        // document's records.
        auto it = RecordHandlers().find(code);
        if (it == RecordHandlers().end())
            return false; // no length to skip it by: the page ends here
        it->second(FDC, FDoc);
        return true;
    }
    }
}

//----- the page loop

bool TQelQelFile::PlayRecord(int code, TDeviceContext &dc)
{
    // Plays one record at the current position of the records, with a player made for this call
    // alone.
    if (!FRecords)
        return false;
    return TQelPagePlayer(*this, dc).Play(code);
}

void TQelQelFile::PlayPage(TDeviceContext &dc, int page)
{
    const int count = PageCount();
    if (count == 0 || !FRecords)
        return;
    // While recording, the last counted page is not played: with 3 pages only pages 1 and 2 are;
    // otherwise pages run from 1 to the count.
    if (FRecording ? (count < 2 || page < 1 || page >= count) : (page < 1 || page > count))
        return;
    TQelStream &records = *FRecords;
    // The stream position is saved so that recording or reading can go on where it stood.
    const int64_t saved = records.Position();
    auto finish = [&] {
        // Stock objects are selected first so that no handle of the table stays selected in dc
        // when Release frees it; finish runs on every exit.
        dc.SelectFont(GetStockFont(SYSTEM_FONT));
        dc.SelectBrush(GetStockBrush(NULL_BRUSH));
        dc.SelectPen(GetStockPen(BLACK_PEN));
        for (auto &object : FObjects)
            object->Release();
        records.SetPosition(saved);
    };
    try {
        records.SetPosition(Pages()[page - 1].Offset);
        // One player serves the whole page, so its scale and filter are fixed when the page
        // starts.
        TQelPagePlayer player(*this, dc);
        // The page ends at its end record or where the records end; a code or a record cut
        // short by the end is a damaged file.
        while (records.Position() < records.Size()) {
            const int16_t code = ReadI16(records);
            if (code == rcEndPage)
                break;
            // The signed code is passed as unsigned: a stored -1 reaches Play as 65535 and is
            // looked up as such.
            if (!player.Play(static_cast<uint16_t>(code)))
                break;
        }
    } catch (const EReadError &e) {
        finish();
        // Messages that already start with "Report file" pass unchanged; others gain the page: a
        // read error on page 3 becomes "Report file corrupt: page 3: " followed by the original
        // message.
        if (e.Message().rfind("Report file", 0) == 0)
            throw;
        throw EReadError("Report file corrupt: page " + std::to_string(page) + ": " + e.Message());
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

} // namespace qel
