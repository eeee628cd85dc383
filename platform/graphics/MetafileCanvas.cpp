/*
 * Records GDI calls as EMF records in a byte buffer and also passes most of them to the base
 * device context, so the state the base tracks stays current. The constructor writes a zero-filled
 * header. Recording methods append records through BeginEmf/EndEmf and count them in FRecords, and
 * drawing methods grow FBounds through Touch. A selected font, pen or brush is written once as a
 * creation record and is reused later by its handle. Bitmaps that show only in part are cut to
 * what shows before they are written. Finish appends EMR_EOF, patches the header with bounds,
 * frame, sizes and counts, and parses the buffer into a TEmfDocument.
 */
#include "platform/graphics/MetafileCanvas.h"

#include "platform/gdi/Dib.h"
#include "platform/gdi/DibPart.h"
#include "platform/graphics/MetafileFormat.h"
#include "platform/graphics/ShownPicture.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/MathUtil.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace qel
{

using namespace emf;

namespace
{

// A match at an index 0..17 is recorded as kStockObjectFlag plus that index, with no creation
// record.
constexpr int kStockObjectCount = 18; // WHITE_BRUSH .. DEFAULT_GUI_FONT
// The header stores the object count plus one in 16 bits, so 0xFFFE objects plus the reserved zero
// handle fit within 0xFFFF.
constexpr size_t kMaxHandles = 0xFFFE;
// A picture of at most this many pixels costs little to decode whole, whatever shows of it.
constexpr int64_t kSmallPicture = 65536;

// Compares by handle equality; -1 sends the object to HandleOf instead.
int StockIndexOf(const HGDIOBJ &object)
{
    for (int i = 0; i < kStockObjectCount; ++i)
        if (GetStockObject(i) == object)
            return i;
    return -1;
}

// Decides whether a point list can use the 16-bit record variant, which needs every coordinate to
// fit a signed 16-bit value.
bool Fits16(int v)
{
    return v >= INT16_MIN && v <= INT16_MAX;
}

// lround rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
int Round(double v)
{
    return int(std::lround(v));
}

// Converts the face name with the code page of the font's charset and trims it to LF_FACESIZE-1
// units, so the 32-unit field written later always ends in at least one zero unit.
std::u16string FaceToUtf16(const TLogFont &lf)
{
    std::u16string face = AnsiToUtf16(lf.lfFaceName, CharsetToCodePage(lf.lfCharSet));
    if (face.size() > size_t(LF_FACESIZE - 1))
        face.resize(LF_FACESIZE - 1);
    return face;
}

} // namespace

// One created object, kept by value so that a later select of an equal font, pen or brush (pattern
// bytes included) finds the same handle.
struct TMetafileDC::TObjectEntry {
    std::variant<TLogFont, TLogPen, std::pair<TLogBrush, TPattern8>> Value;
};

// Keeps the reference device's caps but marks them as a metafile whose resolution and physical
// page are the recording size; if either side is zero or negative, the reference sizes stay.
TDeviceCaps MetafileCaps(const TDeviceCaps &reference, int width, int height)
{
    TDeviceCaps caps = reference;
    caps.Technology = DT_METAFILE;
    if (width > 0 && height > 0) {
        caps.HorzRes = width;
        caps.VertRes = height;
        caps.PhysicalWidth = width;
        caps.PhysicalHeight = height;
        caps.PhysicalOffsetX = 0;
        caps.PhysicalOffsetY = 0;
    }
    return caps;
}

// The header record goes first so that it sits at offset 0, where Finish patches it; its body past
// BeginEmf's 8 bytes is zero until then, and it counts as record one.
TMetafileDC::TMetafileDC(const TDeviceCaps &reference, int width, int height)
    : TDeviceContext(MetafileCaps(reference, width, height)), FWidth(std::max(width, 0)),
      FHeight(std::max(height, 0))
{
    uint64_t start = FOut.BeginEmf(EMR_HEADER);
    FOut.Zeros(kHeaderSize - 8); // filled by Finish
    FOut.EndEmf(start);
    ++FRecords;
}

TMetafileDC::~TMetafileDC() = default;

//----- objects

uint32_t TMetafileDC::HandleOf(const HGDIOBJ &object)
{
    // Returns the 1-based handle of an equal object already created, or creates one and writes its
    // creation record. A result of 0 means the object is not a font, pen or brush, or the table is
    // full, and the caller then records no select.
    TObjectEntry entry;
    if (auto font = AsFont(object))
        entry.Value = font->LogFont();
    else if (auto pen = AsPen(object))
        entry.Value = pen->LogPen();
    else if (auto brush = AsBrush(object))
        entry.Value = std::make_pair(brush->LogBrush(), brush->LogBrush().lbStyle == BS_PATTERN
                                                            ? brush->Pattern()
                                                            : TPattern8{});
    else
        return 0;
    // The search is linear by value; the handle is the index plus one, so 0 stays free to mean no
    // object.
    for (size_t i = 0; i < FObjects.size(); ++i)
        if (FObjects[i].Value == entry.Value)
            return uint32_t(i + 1);
    if (FObjects.size() >= kMaxHandles)
        return 0; // the header counts handles in 16 bits: the previous object stays selected
    FObjects.push_back(entry);
    uint32_t handle = uint32_t(FObjects.size());

    // Writes the LOGFONTW body: five signed 32-bit fields, eight single bytes, then 32 UTF-16
    // units of face name padded with zeros.
    if (auto *lf = std::get_if<TLogFont>(&entry.Value)) {
        uint64_t r = FOut.BeginEmf(EMR_EXTCREATEFONTINDIRECTW);
        FOut.U32(handle);
        FOut.I32(lf->lfHeight);
        FOut.I32(lf->lfWidth);
        FOut.I32(lf->lfEscapement);
        FOut.I32(lf->lfOrientation);
        FOut.I32(lf->lfWeight);
        for (uint8_t b :
             {lf->lfItalic, lf->lfUnderline, lf->lfStrikeOut, lf->lfCharSet, lf->lfOutPrecision,
              lf->lfClipPrecision, lf->lfQuality, lf->lfPitchAndFamily})
            FOut.U8(b);
        std::u16string face = FaceToUtf16(*lf);
        for (int i = 0; i < LF_FACESIZE; ++i)
            FOut.U16(i < int(face.size()) ? uint16_t(face[i]) : 0);
        FOut.EndEmf(r);
    } else if (auto *lp = std::get_if<TLogPen>(&entry.Value)) {
        uint64_t r = FOut.BeginEmf(EMR_CREATEPEN);
        FOut.U32(handle);
        FOut.U32(lp->lopnStyle);
        FOut.I32(lp->lopnWidth);
        // The pen width is written as a point whose y is 0.
        FOut.I32(0);
        FOut.U32(lp->lopnColor);
        FOut.EndEmf(r);
    } else {
        const auto &[lb, pattern] = std::get<std::pair<TLogBrush, TPattern8>>(entry.Value);
        if (lb.lbStyle == BS_PATTERN) {
            // An 8x8 one-bit DIB: 0 bits take the text colour, 1 bits the background colour.
            uint64_t r = FOut.BeginEmf(EMR_CREATEMONOBRUSH);
            // The offsets count from the record start. Type and size (8 bytes) plus handle, usage
            // and four offset/size fields make 32. The 40-byte header plus two colours make cbBmi
            // 48, and 8 rows of 4 bytes make 32 bytes of bits.
            FOut.U32(handle);
            FOut.U32(DIB_RGB_COLORS);
            FOut.U32(32);      // offBmi
            FOut.U32(40 + 8);  // cbBmi
            FOut.U32(32 + 48); // offBits
            FOut.U32(32);      // cbBits
            // BITMAPINFOHEADER for 8x8 pixels, one plane, 1 bit per pixel, BI_RGB and 32 image
            // bytes; the 16 zero bytes that follow are the resolutions and colour counts.
            FOut.U32(40);
            FOut.I32(8);
            FOut.I32(8);
            FOut.U16(1);
            FOut.U16(1);
            FOut.U32(BI_RGB);
            FOut.U32(32);
            FOut.Zeros(16);
            // The colour table: index 0 black, index 1 white.
            FOut.U32(0x000000);
            FOut.U32(0xFFFFFF);
            // The rows go bottom-up because the header height is positive; each 8-pixel row is one
            // byte, padded to 4.
            for (int row = 7; row >= 0; --row) {
                FOut.U8(pattern[size_t(row)]);
                FOut.Zeros(3);
            }
            FOut.EndEmf(r);
        } else {
            uint64_t r = FOut.BeginEmf(EMR_CREATEBRUSHINDIRECT);
            FOut.U32(handle);
            FOut.U32(lb.lbStyle);
            FOut.U32(lb.lbColor);
            FOut.U32(lb.lbHatch);
            FOut.EndEmf(r);
        }
    }
    // This counts the creation record; the select that follows is counted by RecordU32.
    ++FRecords;
    return handle;
}

void TMetafileDC::RecordSelect(const HGDIOBJ &object)
{
    if (!object || !Recording())
        return;
    // A zero handle records nothing, so playback keeps whatever was selected before.
    int stock = StockIndexOf(object);
    uint32_t handle = stock >= 0 ? (kStockObjectFlag | uint32_t(stock)) : HandleOf(object);
    if (handle != 0)
        RecordU32(EMR_SELECTOBJECT, handle);
}

HFONT TMetafileDC::SelectFont(const HFONT &font)
{
    // The select is recorded, and any creation record written, before the base context changes its
    // selection.
    RecordSelect(font);
    return TDeviceContext::SelectFont(font);
}

HPEN TMetafileDC::SelectPen(const HPEN &pen)
{
    RecordSelect(pen);
    return TDeviceContext::SelectPen(pen);
}

HBRUSH TMetafileDC::SelectBrush(const HBRUSH &brush)
{
    RecordSelect(brush);
    return TDeviceContext::SelectBrush(brush);
}

//----- simple records

void TMetafileDC::RecordU32(uint32_t type, uint32_t value)
{
    // Each fixed-record writer checks Recording() itself, so the setters below can call it
    // unconditionally and always forward to the base.
    if (!Recording())
        return;
    uint64_t r = FOut.BeginEmf(type);
    FOut.U32(value);
    FOut.EndEmf(r);
    ++FRecords;
}

void TMetafileDC::RecordPoint(uint32_t type, int x, int y)
{
    if (!Recording())
        return;
    uint64_t r = FOut.BeginEmf(type);
    FOut.I32(x);
    FOut.I32(y);
    FOut.EndEmf(r);
    ++FRecords;
}

// Writes a RECTL as four signed 32-bit values in left, top, right, bottom order; it writes no
// record header and counts nothing.
void TMetafileDC::PutRect(const TRect &rc)
{
    FOut.I32(rc.Left);
    FOut.I32(rc.Top);
    FOut.I32(rc.Right);
    FOut.I32(rc.Bottom);
}

void TMetafileDC::RecordBox(uint32_t type, int left, int top, int right, int bottom)
{
    if (!Recording())
        return;
    uint64_t r = FOut.BeginEmf(type);
    PutRect(TRect{left, top, right, bottom});
    FOut.EndEmf(r);
    ++FRecords;
}

TColorRef TMetafileDC::SetTextColor(TColorRef color)
{
    // Only the low 24 bits go into the record, while the base context gets the full colour value.
    RecordU32(EMR_SETTEXTCOLOR, color & 0xFFFFFF);
    return TDeviceContext::SetTextColor(color);
}

TColorRef TMetafileDC::SetBkColor(TColorRef color)
{
    RecordU32(EMR_SETBKCOLOR, color & 0xFFFFFF);
    return TDeviceContext::SetBkColor(color);
}

int TMetafileDC::SetBkMode(int mode)
{
    RecordU32(EMR_SETBKMODE, uint32_t(mode));
    return TDeviceContext::SetBkMode(mode);
}

uint32_t TMetafileDC::SetTextAlign(uint32_t flags)
{
    RecordU32(EMR_SETTEXTALIGN, flags);
    return TDeviceContext::SetTextAlign(flags);
}

int TMetafileDC::SetROP2(int rop2)
{
    RecordU32(EMR_SETROP2, uint32_t(rop2));
    return TDeviceContext::SetROP2(rop2);
}

int TMetafileDC::SetStretchBltMode(int mode)
{
    RecordU32(EMR_SETSTRETCHBLTMODE, uint32_t(mode));
    return TDeviceContext::SetStretchBltMode(mode);
}

int TMetafileDC::SetPolyFillMode(int mode)
{
    RecordU32(EMR_SETPOLYFILLMODE, uint32_t(mode));
    return TDeviceContext::SetPolyFillMode(mode);
}

int TMetafileDC::SetArcDirection(int direction)
{
    RecordU32(EMR_SETARCDIRECTION, uint32_t(direction));
    return TDeviceContext::SetArcDirection(direction);
}

TPoint TMetafileDC::SetBrushOrgEx(int x, int y)
{
    RecordPoint(EMR_SETBRUSHORGEX, x, y);
    return TDeviceContext::SetBrushOrgEx(x, y);
}

int TMetafileDC::SetMapMode(int mode)
{
    RecordU32(EMR_SETMAPMODE, uint32_t(mode));
    return TDeviceContext::SetMapMode(mode);
}

TPoint TMetafileDC::SetWindowOrgEx(int x, int y)
{
    RecordPoint(EMR_SETWINDOWORGEX, x, y);
    return TDeviceContext::SetWindowOrgEx(x, y);
}

TSize TMetafileDC::SetWindowExtEx(int cx, int cy)
{
    // The extent goes through the point writer because the record body is two signed 32-bit
    // values.
    RecordPoint(EMR_SETWINDOWEXTEX, cx, cy);
    return TDeviceContext::SetWindowExtEx(cx, cy);
}

TPoint TMetafileDC::SetViewportOrgEx(int x, int y)
{
    RecordPoint(EMR_SETVIEWPORTORGEX, x, y);
    return TDeviceContext::SetViewportOrgEx(x, y);
}

TSize TMetafileDC::SetViewportExtEx(int cx, int cy)
{
    RecordPoint(EMR_SETVIEWPORTEXTEX, cx, cy);
    return TDeviceContext::SetViewportExtEx(cx, cy);
}

int TMetafileDC::IntersectClipRect(int left, int top, int right, int bottom)
{
    RecordBox(EMR_INTERSECTCLIPRECT, left, top, right, bottom);
    return TDeviceContext::IntersectClipRect(left, top, right, bottom);
}

int TMetafileDC::ExcludeClipRect(int left, int top, int right, int bottom)
{
    RecordBox(EMR_EXCLUDECLIPRECT, left, top, right, bottom);
    return TDeviceContext::ExcludeClipRect(left, top, right, bottom);
}

int TMetafileDC::SelectClipRect(const TRect *deviceRect)
{
    if (Recording()) {
        uint64_t r = FOut.BeginEmf(EMR_EXTSELECTCLIPRGN);
        // A null rectangle writes a region of size 0 with RGN_COPY, which resets the clip.
        // Otherwise a 48-byte RGNDATA is written: a 32-byte header of size, type, count, byte size
        // and bounding rectangle, then the one rectangle.
        if (!deviceRect) {
            FOut.U32(0);
            FOut.U32(RGN_COPY);
        } else {
            FOut.U32(32 + 16); // RGNDATAHEADER + one rectangle
            FOut.U32(RGN_COPY);
            FOut.U32(32);
            FOut.U32(1); // RDH_RECTANGLES
            FOut.U32(1);
            FOut.U32(16);
            PutRect(*deviceRect);
            PutRect(*deviceRect);
        }
        FOut.EndEmf(r);
        ++FRecords;
    }
    return TDeviceContext::SelectClipRect(deviceRect);
}

int TMetafileDC::SaveDC()
{
    if (Recording()) {
        uint64_t r = FOut.BeginEmf(EMR_SAVEDC);
        FOut.EndEmf(r);
        ++FRecords;
    }
    return TDeviceContext::SaveDC();
}

bool TMetafileDC::RestoreDC(int level)
{
    // The record counts back from the current level. The state goes back first, so that clean-up
    // that can't record (memory gone) still leaves the right state; the recording then lacks a
    // record and can't be finished.
    const int depth = SavedLevels();
    // A positive level becomes a count back from the current depth; with three saves, level 2
    // gives 2 - 3 - 1 = -2, two levels back.
    const int relative = level < 0 ? level : level - depth - 1;
    const bool restored = TDeviceContext::RestoreDC(level);
    // Nothing is recorded when the target is not a saved level, meaning relative is 0 or more, or
    // it reaches back past depth.
    if (relative < 0 && depth + relative >= 0) {
        try {
            RecordU32(EMR_RESTOREDC, uint32_t(relative));
        } catch (...) {
            // The failure is kept so that Finish rethrows it instead of producing the recording
            // without this record.
            FLost = std::current_exception();
            throw;
        }
    }
    return restored;
}

//----- drawing

TRect TMetafileDC::Touch(int left, int top, int right, int bottom, bool withPen)
{
    // Converts a logical box to device pixels, widens it by half the pen width plus one when a pen
    // outlines it, and returns it as an inclusive rectangle that also grows FBounds. For example,
    // device box 10,10,20,20 with a 4-pixel pen gives w = 3, then 7,7,23,23, then 7,7,22,22.
    TRect dev = LPtoDP(TRect{left, top, right, bottom});
    if (withPen) {
        int w = DevicePenWidth(GetCurrentPen()->LogPen().lopnWidth) / 2 + 1;
        dev = TRect{SatSub(dev.Left, w), SatSub(dev.Top, w), SatAdd(dev.Right, w),
                    SatAdd(dev.Bottom, w)};
    }
    // Right and bottom become inclusive by subtracting one, but never fall below left and top, so
    // an empty box still counts as one pixel.
    TRect inclusive{dev.Left, dev.Top, std::max(dev.Left, SatSub(dev.Right, 1)),
                    std::max(dev.Top, SatSub(dev.Bottom, 1))};
    if (!FHaveBounds) {
        FBounds = inclusive;
        FHaveBounds = true;
    } else {
        FBounds = TRect{
            std::min(FBounds.Left, inclusive.Left), std::min(FBounds.Top, inclusive.Top),
            std::max(FBounds.Right, inclusive.Right), std::max(FBounds.Bottom, inclusive.Bottom)};
    }
    return inclusive;
}

bool TMetafileDC::MoveToEx(int x, int y, TPoint *previous)
{
    // Moving draws nothing, so the bounds don't grow.
    RecordPoint(EMR_MOVETOEX, x, y);
    return TDeviceContext::MoveToEx(x, y, previous);
}

bool TMetafileDC::LineTo(int x, int y)
{
    if (!Recording())
        return false;
    // The start comes from the base context's current position; afterwards only the base position
    // moves, so the base context draws nothing itself.
    TPoint from = GetCurrentPositionEx();
    // Adding one to the larger ends makes the box half-open for Touch, which then widens it by the
    // pen.
    Touch(std::min(from.x, x), std::min(from.y, y), SatAdd(std::max(from.x, x), 1),
          SatAdd(std::max(from.y, y), 1), true);
    RecordPoint(EMR_LINETO, x, y);
    TDeviceContext::MoveToEx(x, y);
    return true;
}

void TMetafileDC::RecordPoints(uint32_t type16, uint32_t type32, std::span<const TPoint> points)
{
    if (!Recording() || points.empty())
        return;
    // rr and b start at the first point and take the maxima; one is added to each before Touch, so
    // its inclusive conversion keeps the farthest point inside.
    int l = points[0].x, t = points[0].y, rr = l, b = t;
    bool small = true;
    for (const TPoint &p : points) {
        l = std::min(l, p.x);
        t = std::min(t, p.y);
        rr = std::max(rr, p.x);
        b = std::max(b, p.y);
        small = small && Fits16(p.x) && Fits16(p.y);
    }
    TRect bounds = Touch(l, t, SatAdd(rr, 1), SatAdd(b, 1), true);
    // The 16-bit variant halves the point data when every coordinate fits.
    uint64_t r = FOut.BeginEmf(small ? type16 : type32);
    PutRect(bounds);
    FOut.U32(uint32_t(points.size()));
    for (const TPoint &p : points) {
        if (small) {
            FOut.I16(int16_t(p.x));
            FOut.I16(int16_t(p.y));
        } else {
            FOut.I32(p.x);
            FOut.I32(p.y);
        }
    }
    FOut.EndEmf(r);
    ++FRecords;
}

bool TMetafileDC::Polyline(std::span<const TPoint> points)
{
    RecordPoints(EMR_POLYLINE16, EMR_POLYLINE, points);
    return Recording();
}

bool TMetafileDC::Polygon(std::span<const TPoint> points)
{
    RecordPoints(EMR_POLYGON16, EMR_POLYGON, points);
    return Recording();
}

bool TMetafileDC::Repeats(const TFigure &figure) const
{
    // A figure repeats only when nothing was written since the last figure (FLastFigureEnd equals
    // the buffer size) and TRepeatedFigure judges it the same under the current state.
    return FLastFigureEnd == FOut.Size() && FLastFigure.Repeats(figure, State());
}

void TMetafileDC::Recorded(const TFigure &figure)
{
    FLastFigure.Drawn(figure, State());
    // The end offset recorded here is what Repeats compares against, so any record written in
    // between breaks the repeat.
    FLastFigureEnd = FOut.Size();
}

bool TMetafileDC::Rectangle(int left, int top, int right, int bottom)
{
    if (!Recording())
        return false;
    const TFigure figure{TRepeatedFigure::fkRectangle, left, top, right, bottom};
    // A figure identical to the one just recorded, with nothing in between, is dropped and still
    // reports success.
    if (Repeats(figure))
        return true;
    Touch(left, top, right, bottom, true);
    RecordBox(EMR_RECTANGLE, left, top, right, bottom);
    Recorded(figure);
    return true;
}

bool TMetafileDC::Ellipse(int left, int top, int right, int bottom)
{
    if (!Recording())
        return false;
    const TFigure figure{TRepeatedFigure::fkEllipse, left, top, right, bottom};
    if (Repeats(figure))
        return true;
    Touch(left, top, right, bottom, true);
    RecordBox(EMR_ELLIPSE, left, top, right, bottom);
    Recorded(figure);
    return true;
}

bool TMetafileDC::RoundRect(int left, int top, int right, int bottom, int width, int height)
{
    if (!Recording())
        return false;
    // The corner width and height are part of the figure, so a round rectangle with other corners
    // is not a repeat.
    const TFigure figure{TRepeatedFigure::fkRoundRect, left, top, right, bottom, width, height};
    if (Repeats(figure))
        return true;
    Touch(left, top, right, bottom, true);
    uint64_t r = FOut.BeginEmf(EMR_ROUNDRECT);
    PutRect(TRect{left, top, right, bottom});
    FOut.I32(width);
    FOut.I32(height);
    FOut.EndEmf(r);
    ++FRecords;
    Recorded(figure);
    return true;
}

void TMetafileDC::RecordArc(uint32_t type, int left, int top, int right, int bottom, int xs, int ys,
                            int xe, int ye)
{
    // Arc, chord and pie share this layout: box, then start and end points. Only the box, widened
    // by the pen, sets the bounds.
    Touch(left, top, right, bottom, true);
    uint64_t r = FOut.BeginEmf(type);
    PutRect(TRect{left, top, right, bottom});
    FOut.I32(xs);
    FOut.I32(ys);
    FOut.I32(xe);
    FOut.I32(ye);
    FOut.EndEmf(r);
    ++FRecords;
}

bool TMetafileDC::Arc(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye)
{
    if (!Recording())
        return false;
    RecordArc(EMR_ARC, left, top, right, bottom, xs, ys, xe, ye);
    return true;
}

bool TMetafileDC::Chord(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye)
{
    if (!Recording())
        return false;
    RecordArc(EMR_CHORD, left, top, right, bottom, xs, ys, xe, ye);
    return true;
}

bool TMetafileDC::Pie(int left, int top, int right, int bottom, int xs, int ys, int xe, int ye)
{
    if (!Recording())
        return false;
    RecordArc(EMR_PIE, left, top, right, bottom, xs, ys, xe, ye);
    return true;
}

bool TMetafileDC::PatBlt(int x, int y, int width, int height, uint32_t rop)
{
    if (!Recording())
        return false;
    // The far corner saturates so a huge size can't overflow, and min/max order the corners so a
    // negative width or height still gives a proper box; no pen widening, as a blit has no
    // outline.
    const int x2 = SatAdd(x, width), y2 = SatAdd(y, height);
    TRect bounds = Touch(std::min(x, x2), std::min(y, y2), std::max(x, x2), std::max(y, y2), false);
    // Recorded as a BITBLT with no source bitmap; the source origin at 873 and 874 is zero.
    uint64_t r = FOut.BeginEmf(EMR_BITBLT);
    PutRect(bounds);
    FOut.I32(x);
    FOut.I32(y);
    FOut.I32(width);
    FOut.I32(height);
    FOut.U32(rop);
    FOut.I32(0);
    FOut.I32(0);
    for (float f : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) // identity source transform
        FOut.F32(f);
    FOut.Zeros(4 * 6); // background colour, usage, no bitmap
    FOut.EndEmf(r);
    ++FRecords;
    return true;
}

bool TMetafileDC::FillRect(const TRect &rect, const HBRUSH &brush)
{
    if (!Recording() || !brush)
        return false;
    // As GDI records it: select the brush, a pattern copy, the previous brush back.
    RecordSelect(brush);
    PatBlt(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top, PATCOPY);
    // GetCurrentBrush is still the previous brush because the brush was only recorded here, never
    // selected into the base context.
    RecordSelect(GetCurrentBrush());
    return true;
}

bool TMetafileDC::TextOut(int x, int y, ByteView text)
{
    // Forwards with no options, no rectangle and no caller advances.
    return ExtTextOut(x, y, 0, nullptr, text, nullptr);
}

bool TMetafileDC::ExtTextOut(int x, int y, uint32_t options, const TRect *rect, ByteView text,
                             const int *dx)
{
    if (!Recording())
        return false;
    // One advance per byte: the caller's, else the font's.
    std::vector<int> byteAdvance(text.size(), 0);
    // A caller's dx must hold one advance for each byte of text.
    if (dx) {
        byteAdvance.assign(dx, dx + text.size());
    } else if (!text.empty()) {
        std::vector<int> partial;
        TSize size;
        int fit = 0;
        GetTextExtentExPoint(text, INT32_MAX, &fit, &partial, size);
        // GetTextExtentExPoint gives cumulative extents per byte; the difference between
        // neighbours is each byte's advance, so extents 7, 14, 22 give advances 7, 7, 8.
        int before = 0;
        for (size_t i = 0; i < text.size() && i < partial.size(); ++i) {
            byteAdvance[i] = partial[i] - before;
            before = partial[i];
        }
    }
    // UTF-16, one advance per code unit: a character's advance goes to its first unit.
    int codePage = CharsetToCodePage(GetCurrentFont()->LogFont().lfCharSet);
    std::u16string units;
    std::vector<int32_t> advances;
    for (size_t i = 0; i < text.size();) {
        // A lead and trail byte of a double-byte code page make n = 2; their advances are summed
        // onto the first UTF-16 unit, and any further unit, such as a surrogate pair's second,
        // gets 0.
        size_t n = CharLength(text, i, codePage);
        std::u16string ch = AnsiToUtf16(text.substr(i, n), codePage);
        int advance = 0;
        for (size_t k = i; k < i + n; ++k)
            advance += byteAdvance[k];
        for (size_t k = 0; k < ch.size(); ++k) {
            units.push_back(ch[k]);
            advances.push_back(k == 0 ? advance : 0);
        }
        i += n;
    }

    // Summed in 64 bits and clamped, so many large advances can't overflow the width.
    int64_t sum = 0;
    for (int32_t a : advances)
        sum += a;
    const int width = ClampToInt32(sum);
    TTextMetric tm;
    GetTextMetrics(tm);
    // The record box spans the width and the text height on each side of x, y, so the text lies
    // inside whichever way it is aligned; Touch removes the added one again.
    TRect bounds = Touch(SatSub(x, width), SatSub(y, tm.tmHeight), SatAdd(SatAdd(x, width), 1),
                         SatAdd(SatAdd(y, tm.tmHeight), 1), false);
    // An opaque or clipped rectangle also widens the picture's bounds, though not the record's
    // box.
    if (rect && (options & (ETO_OPAQUE | ETO_CLIPPED)))
        Touch(rect->Left, rect->Top, rect->Right, rect->Bottom, false);

    // The string follows the fixed part, and the advances start at the next 4-byte boundary; 3
    // units are 6 bytes, padded to 8, so offDx = offString + 8.
    const uint32_t stringBytes = uint32_t(units.size() * 2);
    const uint32_t offString = kExtTextOutFixedSize;
    const uint32_t offDx = offString + ((stringBytes + 3) & ~3u);
    uint64_t r = FOut.BeginEmf(EMR_EXTTEXTOUTW);
    PutRect(bounds);
    FOut.U32(GM_COMPATIBLE);
    // Hundredths of a millimetre per pixel, so 2540/96 ≈ 26.46 at 96 ppi.
    FOut.F32(float(2540.0 / GetDeviceCaps(LOGPIXELSX)));
    FOut.F32(float(2540.0 / GetDeviceCaps(LOGPIXELSY)));
    FOut.I32(x);
    FOut.I32(y);
    FOut.U32(uint32_t(units.size()));
    FOut.U32(offString);
    FOut.U32(options);
    // Without a rectangle, the empty 0,0,-1,-1 is written.
    PutRect(rect ? *rect : TRect{0, 0, -1, -1});
    FOut.U32(offDx);
    for (char16_t u : units)
        FOut.U16(uint16_t(u));
    // Pads to 4 bytes measured from the record start r, which puts the advances at offDx.
    while ((FOut.Size() - r) % 4)
        FOut.U8(0);
    for (int32_t a : advances)
        FOut.I32(a);
    FOut.EndEmf(r);
    ++FRecords;
    // With TA_UPDATECP the base position moves right by the summed advances.
    if (GetTextAlign() & TA_UPDATECP)
        TDeviceContext::MoveToEx(SatAdd(GetCurrentPositionEx().x, width), GetCurrentPositionEx().y);
    return true;
}

std::optional<TRect> TMetafileDC::ShownArea() const
{
    std::optional<TRect> area;
    // The frame limits the shown area only when FFrameOnly is set and both sides are known; the
    // clip region's box then cuts it. Nullopt means nothing limits it, which turns off cropping in
    // StretchDIBits.
    if (FFrameOnly && FWidth > 0 && FHeight > 0)
        area = TRect{0, 0, FWidth, FHeight};
    if (ClipRegion()) {
        const TRect box = ClipRegion()->Box();
        if (area)
            IntersectRect(*area, *area, box);
        else
            area = box;
    }
    return area;
}

int TMetafileDC::StretchDIBits(int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc,
                               int wSrc, int hSrc, const uint8_t *bits, size_t bitsSize,
                               const TBitmapInfo &info, uint32_t usage, uint32_t rop)
{
    if (!Recording() || !bits)
        return 0;
    uint64_t needed = bitsSize;
    const auto compression = info.bmiHeader.biCompression;
    // For RLE data the byte count is the caller's size, cut to biSizeImage when that is given and
    // smaller; uncompressed data must hold ImageBytes() bytes.
    if (compression == BI_RLE4 || compression == BI_RLE8) {
        if (info.bmiHeader.biSizeImage != 0 && info.bmiHeader.biSizeImage < bitsSize)
            needed = info.bmiHeader.biSizeImage;
    } else {
        if (info.ImageBytes() <= 0 || uint64_t(info.ImageBytes()) > bitsSize)
            return 0; // short pixel data: nothing recorded, as nothing would be drawn
        needed = uint64_t(info.ImageBytes());
    }
    // Unmirrored, from inside the picture, without a mapping scale: only what shows.
    const std::optional<TRect> area = ShownArea();
    const int64_t width = info.Width(), height = info.Height();
    // Cropping is tried only when something limits what shows, the source rectangle has positive
    // sizes and lies inside the picture, and the mapping doesn't scale, so logical and device
    // sizes agree.
    if (area && wDest > 0 && hDest > 0 && wSrc > 0 && hSrc > 0 && xSrc >= 0 && ySrc >= 0 &&
        int64_t(xSrc) + wSrc <= width && int64_t(ySrc) + hSrc <= height && DeviceScaleX() == 1 &&
        DeviceScaleY() == 1) {
        // a is the destination origin in device pixels; left..bottom is the destination cut to
        // what shows, in 64 bits so a.x + wDest can't overflow.
        const TDevicePoint a = LPtoDP64(xDest, yDest);
        const int64_t left = std::max<int64_t>(a.x, area->Left);
        const int64_t top = std::max<int64_t>(a.y, area->Top);
        const int64_t right = std::min<int64_t>(a.x + wDest, area->Right);
        const int64_t bottom = std::min<int64_t>(a.y + hDest, area->Bottom);
        if (right <= left || bottom <= top)
            return info.Height(); // drawn wholly outside what shows
        const bool ownSize = wDest == wSrc && hDest == hSrc;
        // cut means some of the destination falls outside what shows; shownPixels is what remains,
        // so 200x300 showing of a 1000x1000 destination gives 60000.
        const bool cut = right - left < wDest || bottom - top < hDest;
        const int64_t shownPixels = (right - left) * (bottom - top);
        // Drawn larger or smaller on a page, a picture of more pixels than show is recorded as
        // the page shows it, at the size it is drawn (operations that read the page's pixels
        // too keep theirs).
        const bool sampled = !ownSize && FFrameOnly &&
                             (rop == SRCCOPY || rop == SRCAND || rop == SRCPAINT) &&
                             shownPixels < width * height;
        // At its own size, a picture cut by what shows, or drawn from a part of it, is recorded
        // as far as it shows.
        const bool partOfIt = wSrc < width || hSrc < height;
        // For example, a 4000x3000 picture drawn at its own size with only 800x600 of it on the
        // page is cut, so those 800x600 pixels alone are extracted.
        if ((ownSize && (cut || partOfIt)) || sampled) {
            // The source rectangle's top row counted from the picture's top.
            const int64_t srcTop = info.TopDown() ? ySrc : height - ySrc - hSrc;
            const TRect shown{int(left), int(top), int(right), int(bottom)};
            const TRect dest{int(a.x), int(a.y), int(a.x + wDest), int(a.y + hDest)};
            TDibPart part;
            try {
                part = ShownPart(dest, int(xSrc), int(srcTop), wSrc, hSrc, info, bits,
                                 size_t(needed), shown);
            } catch (const EReadError &) {
                return 0; // damaged data draws nothing
            }
            // A picture whose decoding costs little beside what shows keeps its own bits when
            // they are fewer.
            const bool ownCheap =
                width * height <= std::max<int64_t>(2 * shownPixels, kSmallPicture);
            // The part replaces the original when decoding the whole is not cheap, or when its
            // bits and palette are fewer than the original's. A 300x200 picture (60000 pixels,
            // under 65536) is cheap, so it keeps its own bits unless the part is smaller.
            if (!ownCheap || part.Bits.size() + part.Info.bmiColors.size() * 4 <
                                 needed + info.bmiColors.size() * 4) {
                // Only a part of 8 bits or fewer per pixel keeps the caller's colour usage; deeper
                // parts hold direct colours.
                const bool indexed = part.Info.bmiHeader.biBitCount <= 8;
                // The destination origin moves by how far the shown area starts inside the
                // destination (left - a.x, top - a.y), and the part is drawn 1:1 from its own
                // origin.
                RecordStretchDib(int(xDest + (left - a.x)), int(yDest + (top - a.y)), shown.Width(),
                                 shown.Height(), 0, 0, shown.Width(), shown.Height(),
                                 part.Bits.data(), part.Bits.size(), part.Info,
                                 indexed ? usage : DIB_RGB_COLORS, rop);
                return info.Height();
            }
        }
    }
    // Otherwise the whole source is recorded as given, with the byte count worked out above.
    RecordStretchDib(xDest, yDest, wDest, hDest, xSrc, ySrc, wSrc, hSrc, bits, needed, info, usage,
                     rop);
    return info.Height();
}

TDibPart TMetafileDC::ShownPart(const TRect &dest, int xSrc, int srcTop, int wSrc, int hSrc,
                                const TBitmapInfo &info, const uint8_t *bits, size_t bitsSize,
                                const TRect &shown) const
{
    // Builds what shows in one of three ways. At its own size, it takes the columns and rows under
    // the shown area. When scaled, and neither plain 32-bit nor HALFTONE, it takes the samples the
    // stretch mode picks. Otherwise it makes a 32-bit top-down buffer as the page shows it.
    const TBitmapInfoHeader &h = info.bmiHeader;
    const bool ownSize = dest.Width() == wSrc && dest.Height() == hSrc;
    const bool plain32 = h.biBitCount == 32 && h.biCompression == BI_RGB;
    TShownSamples samples;
    if (ownSize) {
        // Its own pixels where they show.
        for (int x = shown.Left; x < shown.Right; ++x)
            samples.Columns.push_back(xSrc + (x - dest.Left));
        for (int y = shown.Top; y < shown.Bottom; ++y)
            samples.Rows.push_back(srcTop + (y - dest.Top));
    } else if (!plain32 && GetStretchBltMode() != HALFTONE) {
        // The pixels the page picks, at the picture's depth.
        samples = ShownSamples(dest, xSrc, srcTop, wSrc, hSrc, info.Width(), info.Height(), shown,
                               GetStretchBltMode());
    } else {
        // Smoothed pixels, and plain 32-bit rows (which the page reads where they lie, bottom
        // row first), are what the page shows of them, 32 bits a pixel.
        TPixelBuffer pixels = SampleShownPart(dest, xSrc, srcTop, wSrc, hSrc, info, bits, bitsSize,
                                              shown, GetStretchBltMode());
        TDibPart part;
        part.Info.bmiHeader.biWidth = pixels.Width;
        // A negative height marks the 32-bit part as top-down, matching the buffer's row order.
        part.Info.bmiHeader.biHeight = -pixels.Height;
        part.Info.bmiHeader.biBitCount = 32;
        part.Info.bmiHeader.biCompression = BI_RGB;
        const auto *bytes = reinterpret_cast<const uint8_t *>(pixels.Pixels.data());
        part.Bits.assign(bytes, bytes + pixels.Pixels.size() * 4);
        part.Info.bmiHeader.biSizeImage = uint32_t(part.Bits.size());
        return part;
    }
    // Gathers the chosen columns and rows into a new DIB part at the picture's depth.
    return PickDibPixels(info, bits, bitsSize, samples.Columns, samples.Rows);
}

void TMetafileDC::RecordStretchDib(int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc,
                                   int wSrc, int hSrc, const uint8_t *bits, uint64_t bitsSize,
                                   const TBitmapInfo &info, uint32_t usage, uint32_t rop)
{
    // Layout: fixed part, BITMAPINFO bytes at offBmi, padding, then bits at offBits. The bounds
    // come from the destination without pen widening.
    std::vector<uint8_t> bmi = BitmapInfoBytes(info);
    const int xEnd = SatAdd(xDest, wDest), yEnd = SatAdd(yDest, hDest);
    TRect bounds = Touch(std::min(xDest, xEnd), std::min(yDest, yEnd), std::max(xDest, xEnd),
                         std::max(yDest, yEnd), false);
    const uint32_t offBmi = kStretchDIBitsSize;
    // The info is padded to 4 bytes, so 41 bytes of info put the bits 44 bytes after offBmi.
    const uint32_t offBits = offBmi + uint32_t((bmi.size() + 3) & ~size_t(3));
    uint64_t r = FOut.BeginEmf(EMR_STRETCHDIBITS);
    PutRect(bounds);
    FOut.I32(xDest);
    FOut.I32(yDest);
    FOut.I32(xSrc);
    FOut.I32(ySrc);
    FOut.I32(wSrc);
    FOut.I32(hSrc);
    FOut.U32(offBmi);
    FOut.U32(uint32_t(bmi.size()));
    FOut.U32(offBits);
    FOut.U32(uint32_t(bitsSize));
    FOut.U32(usage);
    FOut.U32(rop);
    FOut.I32(wDest);
    FOut.I32(hDest);
    FOut.Append(bmi);
    // Padding measured from the record start keeps the bits at offBits.
    while ((FOut.Size() - r) % 4)
        FOut.U8(0);
    FOut.Append(std::span<const uint8_t>(bits, bitsSize));
    FOut.EndEmf(r);
    ++FRecords;
}

bool TMetafileDC::StretchBlt(int xDest, int yDest, int wDest, int hDest, TDeviceContext *source,
                             int xSrc, int ySrc, int wSrc, int hSrc, uint32_t rop)
{
    if (!Recording())
        return false;
    // Without a source this is a pattern blit with the same raster operation.
    if (!source)
        return PatBlt(xDest, yDest, wDest, hDest, rop);
    // The source area is read back as 32-bit top-down pixels and goes through StretchDIBits, so
    // the same cropping applies; an empty rectangle or a failed read records nothing.
    TRect src = source->LPtoDP(TRect{xSrc, ySrc, SatAdd(xSrc, wSrc), SatAdd(ySrc, hSrc)});
    TDibPixels pixels;
    if (src.IsEmpty() || !source->ReadPixels(src, pixels) || pixels.Width <= 0)
        return false;
    TBitmapInfo info;
    info.bmiHeader.biWidth = pixels.Width;
    info.bmiHeader.biHeight = -pixels.Height;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const auto *bytes = reinterpret_cast<const uint8_t *>(pixels.Pixels.data());
    return StretchDIBits(xDest, yDest, wDest, hDest, 0, 0, pixels.Width, pixels.Height, bytes,
                         pixels.Pixels.size() * 4, info, DIB_RGB_COLORS, rop) > 0;
}

//----- finishing

TEmfDocument TMetafileDC::Finish()
{
    // A second Finish throws; a failure kept by RestoreDC is rethrown before anything is written.
    if (FFinished)
        throw Exception("metafile: the recording was already finished");
    if (FLost)
        std::rethrow_exception(FLost);
    uint64_t r = FOut.BeginEmf(EMR_EOF);
    FOut.U32(0);  // palette entries
    FOut.U32(16); // their offset
    // 8 bytes of type and size plus three 32-bit fields make 20.
    FOut.U32(20); // this record's size again
    FOut.EndEmf(r);
    ++FRecords;
    FFinished = true;

    const int ppiX = std::max(1, GetDeviceCaps(LOGPIXELSX));
    const int ppiY = std::max(1, GetDeviceCaps(LOGPIXELSY));
    int width = FWidth, height = FHeight;
    // Without a recording size, the frame comes from the drawn bounds, so an inclusive right of
    // 199 gives width 200; with nothing drawn it is 1x1.
    if (width <= 0 || height <= 0) {
        width = FHaveBounds ? SatAdd(FBounds.Right, 1) : 1;
        height = FHaveBounds ? SatAdd(FBounds.Bottom, 1) : 1;
    }
    // The device size in pixels falls back to the frame size when the caps give none.
    const int devX = Caps().HorzRes > 0 ? Caps().HorzRes : width;
    const int devY = Caps().VertRes > 0 ? Caps().VertRes : height;
    // Offsets 8..20 hold the inclusive device bounds; with nothing drawn, the empty 0,0,-1,-1.
    FOut.PatchU32(8, uint32_t(FHaveBounds ? FBounds.Left : 0));
    FOut.PatchU32(12, uint32_t(FHaveBounds ? FBounds.Top : 0));
    FOut.PatchU32(16, uint32_t(FHaveBounds ? FBounds.Right : -1));
    FOut.PatchU32(20, uint32_t(FHaveBounds ? FBounds.Bottom : -1));
    FOut.PatchU32(24, 0);
    FOut.PatchU32(28, 0);
    // The frame runs from 0,0 to the size in 0.01 mm, so 960 pixels at 96 ppi give 25400.
    FOut.PatchU32(32, uint32_t(Round(width * 2540.0 / ppiX)));
    FOut.PatchU32(36, uint32_t(Round(height * 2540.0 / ppiY)));
    FOut.PatchU32(40, kSignature);
    FOut.PatchU32(44, kVersion);
    // File size, record count and handle count are known only now; the handle count includes the
    // reserved zero handle and is capped at 0xFFFF.
    FOut.PatchU32(48, uint32_t(FOut.Size()));
    FOut.PatchU32(52, FRecords);
    FOut.PatchU16(56, uint16_t(std::min<size_t>(FObjects.size() + 1, 0xFFFF)));
    // The device size goes in pixels, in millimetres, and at 100 and 104 in micrometres; 1920
    // pixels at 96 ppi give 508 mm and 508000 µm.
    FOut.PatchU32(72, uint32_t(devX));
    FOut.PatchU32(76, uint32_t(devY));
    FOut.PatchU32(80, uint32_t(Round(devX * 25.4 / ppiX)));
    FOut.PatchU32(84, uint32_t(Round(devY * 25.4 / ppiY)));
    FOut.PatchU32(100, uint32_t(Round(devX * 25400.0 / ppiX)));
    FOut.PatchU32(104, uint32_t(Round(devY * 25400.0 / ppiY)));
    // The buffer is moved out and parsed into the document that the canvas hands to the metafile.
    return ParseEmf(std::move(FOut.Bytes()));
}

} // namespace qel
