/*
 * Plays a parsed Windows metafile onto a device context, mapping its logical coordinates into a
 * destination rectangle. TWmfPlayer walks the document's records in file order. It decodes each
 * record's 16-bit parameter words and turns them into calls on the target's device context. The
 * window origin and extent form the mapping that P, SX and SY apply, and SAVEDC/RESTOREDC keep a
 * stack of that mapping in step with the target's own saves. Objects that records create go into a
 * fixed table of slots, which SELECTOBJECT and DELETEOBJECT index. A record whose data is damaged
 * is skipped, and playback goes on with the next.
 */
#include "platform/gdi/Dib.h"
#include "platform/graphics/MetafileFormat.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/graphics/PlaybackTarget.h"
#include "platform/rtl/CodePage.h"

#include <algorithm>
#include <cmath>

namespace qel
{

using namespace wmf;

namespace
{

// Passed to each record's TByteReader as the kind of data it reads.
constexpr const char *kKind = "Windows metafile record";
constexpr int kMaxOrigin = 1 << 24; // window origins moved by offsets stay far from overflow

// A slot taken by an object the player does not draw with (palette, region).
class TPlaceholder final : public TGdiObject
{
public:
    // Type 0 is what SELECTCLIPREGION tests for, to tell a placeholder slot from an object of
    // another type.
    int ObjectType() const override { return 0; }
};

// The logical-to-device mapping that P, SX and SY read, and that SAVEDC copies onto FSaved. When a
// document is not placeable and sets no extent, the 1 x 1 extent makes one logical unit span the
// whole destination width and height.
struct TWmfState {
    TPoint WindowOrg{0, 0};
    TSize WindowExt{1, 1};
};

class TWmfPlayer
{
public:
    // A placeable document's bounding box gives the starting window. For example, box
    // (0,0)-(120,90) played into dest (0,0)-(120,90) maps one unit to one device pixel.
    TWmfPlayer(const TWmfDocument &doc, TDeviceContext &dc, const TRect &dest)
        : FDoc(doc), FTarget(dc, dest), FObjects(doc.ObjectCount)
    {
        if (doc.Placeable) {
            TRect b = doc.BoundingBox;
            FState.WindowOrg = {b.Left, b.Top};
            FState.WindowExt = {b.Right - b.Left, b.Bottom - b.Top};
        }
        // A box of zero width or height would make P, SX and SY divide by zero, so each zero
        // extent becomes 1.
        if (FState.WindowExt.cx == 0)
            FState.WindowExt.cx = 1;
        if (FState.WindowExt.cy == 0)
            FState.WindowExt.cy = 1;
    }

    // Playback stops at META_EOF. An EInvalidGraphic or EReadError from one record ends only that
    // record, and playback goes on with the next.
    void Play()
    {
        for (const TMetaRecord &rec : FDoc.Records) {
            if (rec.Type == META_EOF)
                break;
            try {
                PlayRecord(uint16_t(rec.Type), FDoc.Record(rec));
            } catch (const EInvalidGraphic &) {
            } catch (const EReadError &) {
            }
        }
    }

private:
    // Maps a logical point, per axis, as dest origin + (logical - window origin) x dest size /
    // window extent. For example, window origin (10,20), extent (200,100) and dest (0,0)-(100,50)
    // take point (110,70) to (50,25). A negative extent flips that axis.
    TPoint P(int x, int y) const
    {
        const TRect &d = FTarget.DestDevice();
        double sx = (double(d.Right) - d.Left) / FState.WindowExt.cx;
        double sy = (double(d.Bottom) - d.Top) / FState.WindowExt.cy;
        return TPoint{ClampCoordinate(d.Left + (x - FState.WindowOrg.x) * sx),
                      ClampCoordinate(d.Top + (y - FState.WindowOrg.y) * sy)};
    }
    // Scales a logical length by the same factor as P, but the result is never negative, so widths
    // and radii stay positive on a flipped axis. For example, 4 units with extent 200 over 100
    // pixels gives 2; SY does the same vertically.
    int SX(int v) const
    {
        const TRect &d = FTarget.DestDevice();
        return ClampCoordinate(
            std::fabs(double(v) * (double(d.Right) - d.Left) / FState.WindowExt.cx));
    }
    int SY(int v) const
    {
        const TRect &d = FTarget.DestDevice();
        return ClampCoordinate(
            std::fabs(double(v) * (double(d.Bottom) - d.Top) / FState.WindowExt.cy));
    }
    // Parameters are 16-bit words after the 6-byte record header.
    static int16_t W(const TByteReader &r, uint64_t i) { return r.I16At(6 + 2 * i); }
    static uint16_t UW(const TByteReader &r, uint64_t i) { return r.U16At(6 + 2 * i); }
    // DW reads the 32 bits starting at word i, so it covers word i + 1 too. Colours read with it
    // are masked to their low 24 bits.
    static uint32_t DW(const TByteReader &r, uint64_t i) { return r.U32At(6 + 2 * i); }
    // Rectangles are stored bottom, right, top, left from word i.
    TRect Box(const TByteReader &r, uint64_t i) const
    {
        // The result is not normalized; callers that need Left <= Right and Top <= Bottom call
        // Normalized themselves.
        TPoint a = P(W(r, i + 3), W(r, i + 2)), b = P(W(r, i + 1), W(r, i));
        return TRect{a.x, a.y, b.x, b.y};
    }

    // The object goes into the lowest empty slot, and SELECTOBJECT and DELETEOBJECT refer to it by
    // that slot number. When every slot is taken, the object is dropped.
    void AddObject(HGDIOBJ object)
    {
        for (auto &slot : FObjects)
            if (!slot) {
                slot = std::move(object);
                return;
            }
    }

    // An out-of-range index or an empty slot is ignored. A slot holding no font, pen or brush,
    // such as a placeholder, selects nothing.
    void Select(uint16_t index)
    {
        if (index >= FObjects.size() || !FObjects[index])
            return;
        const HGDIOBJ &o = FObjects[index];
        TDeviceContext &dc = FTarget.DC();
        if (auto font = AsFont(o))
            dc.SelectFont(font);
        else if (auto pen = AsPen(o))
            dc.SelectPen(pen);
        else if (auto brush = AsBrush(o))
            dc.SelectBrush(brush);
    }

    // There are count (x, y) pairs, starting at parameter word `word`. Need covers all count x 4
    // bytes before any pair is read.
    std::vector<TPoint> Points(const TByteReader &r, uint64_t word, uint64_t count) const
    {
        r.Need(6 + 2 * word, count * 4, "points");
        std::vector<TPoint> pts;
        for (uint64_t i = 0; i < count; ++i)
            pts.push_back(P(W(r, word + 2 * i), W(r, word + 2 * i + 1)));
        return pts;
    }

    // The packed DIB runs from parameter word dibWord to the end of the record. The min keeps the
    // length at zero, rather than wrapping, when dibWord lies past the end. ParseBitmapInfo
    // reports how many bytes its header used, and the pixel bits are what follows.
    void StretchDib(const TByteReader &r, uint64_t dibWord, TRect dest, int xs, int ys, int ws,
                    int hs, uint32_t usage, uint32_t rop)
    {
        uint64_t at = 6 + 2 * dibWord;
        auto dib = r.BytesAt(at, r.Size() - std::min<uint64_t>(at, r.Size()), "bitmap");
        size_t used = 0;
        TBitmapInfo info = ParseBitmapInfo(dib.data(), dib.size(), &used);
        FTarget.DC().StretchDIBits(dest.Left, dest.Top, dest.Right - dest.Left,
                                   dest.Bottom - dest.Top, xs, ys, ws, hs, dib.data() + used,
                                   dib.size() - used, info, usage, rop);
    }

    // For META_TEXTOUT, word 0 is the byte count and the text starts at byte 8, padded to whole
    // words, followed by y and x. For example, 5 bytes take 3 words, so y is word 4 and x is word
    // 5.
    void PlayText(uint16_t function, const TByteReader &r)
    {
        TDeviceContext &dc = FTarget.DC();
        if (function == META_TEXTOUT) {
            uint64_t len = uint16_t(W(r, 0));
            auto text = r.BytesAt(8, len, "text");
            uint64_t after = 1 + (len + 1) / 2;
            TPoint p = P(W(r, after + 1), W(r, after));
            dc.TextOut(p.x, p.y, ByteView(reinterpret_cast<const char *>(text.data()), len));
            return;
        }
        // For META_EXTTEXTOUT the words are y, x, count and options. A rectangle follows only when
        // ETO_OPAQUE or ETO_CLIPPED is set, then come the text and an optional spacing word per
        // byte.
        TPoint p = P(W(r, 1), W(r, 0));
        uint64_t len = uint16_t(W(r, 2));
        uint16_t options = UW(r, 3);
        uint64_t word = 4;
        TRect rect;
        bool hasRect = options & (ETO_OPAQUE | ETO_CLIPPED);
        if (hasRect) {
            TPoint a = P(W(r, 4), W(r, 5)), b = P(W(r, 6), W(r, 7));
            rect = TRect{a.x, a.y, b.x, b.y}.Normalized();
            word = 8;
        }
        auto text = r.BytesAt(6 + 2 * word, len, "text");
        word += (len + 1) / 2;
        std::vector<int> dx;
        // Spacing is used only when the record holds a full width for every byte. Otherwise, and
        // for empty text, ExtTextOut gets no spacing array.
        if (r.Holds(6 + 2 * word, len * 2)) {
            for (uint64_t i = 0; i < len; ++i)
                dx.push_back(SX(W(r, word + i)));
        }
        dc.ExtTextOut(p.x, p.y, options & (ETO_OPAQUE | ETO_CLIPPED), hasRect ? &rect : nullptr,
                      ByteView(reinterpret_cast<const char *>(text.data()), len),
                      dx.size() == len && len > 0 ? dx.data() : nullptr);
    }

    void PlayRecord(uint16_t function, std::span<const uint8_t> bytes)
    {
        TByteReader r(bytes, kKind);
        TDeviceContext &dc = FTarget.DC();
        switch (function) {
        case META_SETWINDOWORG:
            // Coordinates are stored y first, so word 1 is x; the same holds for the extent below.
            FState.WindowOrg = {W(r, 1), W(r, 0)};
            break;
        case META_SETWINDOWEXT:
            // A zero extent is refused, because P, SX and SY divide by it.
            if (W(r, 0) != 0 && W(r, 1) != 0)
                FState.WindowExt = {W(r, 1), W(r, 0)};
            break;
        case META_OFFSETWINDOWORG:
            // Origins move by the 16-bit offsets but stay clamped to plus or minus kMaxOrigin.
            FState.WindowOrg.x = std::clamp(FState.WindowOrg.x + W(r, 1), -kMaxOrigin, kMaxOrigin);
            FState.WindowOrg.y = std::clamp(FState.WindowOrg.y + W(r, 0), -kMaxOrigin, kMaxOrigin);
            break;
        case META_SCALEWINDOWEXT: {
            // Each extent becomes extent x num / denom, worked in 64 bits. For example, cx 200
            // with xn 3 and xd 2 gives 300. A zero denominator, or a result that truncates to
            // zero, leaves the extent unchanged.
            int64_t yd = W(r, 0), yn = W(r, 1), xd = W(r, 2), xn = W(r, 3);
            if (xd == 0 || yd == 0)
                break;
            int64_t cx =
                std::clamp<int64_t>(FState.WindowExt.cx * xn / xd, -kMaxOrigin, kMaxOrigin);
            int64_t cy =
                std::clamp<int64_t>(FState.WindowExt.cy * yn / yd, -kMaxOrigin, kMaxOrigin);
            if (cx != 0 && cy != 0)
                FState.WindowExt = {int32_t(cx), int32_t(cy)};
            break;
        }
        // The mapping is pushed together with the target's own save, so FSaved and the target's
        // saves grow side by side.
        case META_SAVEDC:
            FSaved.push_back(FState);
            FTarget.Save();
            break;
        case META_RESTOREDC: {
            // Only relative (negative) levels are played. When the target accepts the restore, the
            // state pushed -rel saves back returns and the later saves are dropped; with three
            // saved, -2 restores the second and leaves one. Zero or positive levels do nothing.
            int rel = W(r, 0);
            if (rel < 0 && FTarget.Restore(rel)) {
                FState = FSaved[FSaved.size() - size_t(-rel)];
                FSaved.resize(FSaved.size() - size_t(-rel));
            }
            break;
        }
        case META_SETBKCOLOR:
            dc.SetBkColor(DW(r, 0) & 0xFFFFFF);
            break;
        case META_SETTEXTCOLOR:
            dc.SetTextColor(DW(r, 0) & 0xFFFFFF);
            break;
        case META_SETBKMODE:
            dc.SetBkMode(UW(r, 0));
            break;
        case META_SETROP2:
            dc.SetROP2(UW(r, 0));
            break;
        case META_SETPOLYFILLMODE:
            dc.SetPolyFillMode(UW(r, 0));
            break;
        case META_SETSTRETCHBLTMODE:
            dc.SetStretchBltMode(UW(r, 0));
            break;
        case META_SETTEXTALIGN:
            dc.SetTextAlign(UW(r, 0));
            break;
        //----- objects
        case META_CREATEPENINDIRECT: {
            // The style is word 0 and the width word 1; word 2 is skipped, and the colour starts
            // at word 3.
            TLogPen lp{UW(r, 0), W(r, 1), DW(r, 3) & 0xFFFFFF};
            // Widths 0 and 1 stay as they are, and negative widths become 0. Larger widths scale
            // with the x mapping, stay at least 1 and pass through ClampPenWidth.
            lp.lopnWidth = lp.lopnWidth <= 1 ? std::max(0, lp.lopnWidth)
                                             : ClampPenWidth(std::max(1, SX(lp.lopnWidth)));
            AddObject(CreatePenIndirect(lp));
            break;
        }
        case META_CREATEBRUSHINDIRECT: {
            // The style is word 0, the colour words 1 and 2, and the hatch word 3. Any style other
            // than solid, null or hatched is drawn solid.
            TLogBrush lb{UW(r, 0), DW(r, 1) & 0xFFFFFF, UW(r, 3)};
            if (lb.lbStyle != BS_SOLID && lb.lbStyle != BS_NULL && lb.lbStyle != BS_HATCHED)
                lb.lbStyle = BS_SOLID;
            AddObject(CreateBrushIndirect(lb));
            break;
        }
        // The packed DIB follows the style and usage words. If no brush can be made from it, a
        // placeholder still takes a slot, so later objects keep the slot numbers the record order
        // gives them.
        case META_DIBCREATEPATTERNBRUSH: {
            HGDIOBJ brush;
            try {
                brush = BrushFromPackedDib(
                    r.BytesAt(10, r.Size() - std::min<uint64_t>(10, r.Size()), "brush"));
            } catch (const Exception &) {
                brush = std::make_shared<TPlaceholder>();
            }
            AddObject(brush);
            break;
        }
        case META_CREATEFONTINDIRECT: {
            TLogFont lf;
            // The height scales with the y mapping and keeps its sign, since a negative LOGFONT
            // height asks for a character height rather than a cell height.
            lf.lfHeight = ClampFontHeight(W(r, 0) < 0 ? -SY(W(r, 0)) : SY(W(r, 0)));
            lf.lfWidth = ClampFontHeight(SX(W(r, 1)));
            lf.lfEscapement = W(r, 2);
            lf.lfOrientation = W(r, 3);
            lf.lfWeight = W(r, 4);
            // The eight one-byte fields, from italic through pitch-and-family, start at byte 16.
            auto b = r.BytesAt(16, 8, "font flags");
            lf.lfItalic = b[0];
            lf.lfUnderline = b[1];
            lf.lfStrikeOut = b[2];
            lf.lfCharSet = b[3];
            lf.lfOutPrecision = b[4];
            lf.lfClipPrecision = b[5];
            lf.lfQuality = b[6];
            lf.lfPitchAndFamily = b[7];
            // The face name runs from byte 24 until a NUL, LF_FACESIZE bytes, or the end of the
            // record, whichever comes first.
            for (uint64_t i = 24; i < r.Size() && i < 24 + LF_FACESIZE && bytes[i]; ++i)
                lf.lfFaceName.push_back(char(bytes[i]));
            AddObject(CreateFontIndirect(lf));
            break;
        }
        // Objects that are not drawn with still take a slot, so the slot numbers of later objects
        // stay in order.
        case META_CREATEPALETTE:
        case META_CREATEPATTERNBRUSH:
        case META_CREATEREGION:
            AddObject(std::make_shared<TPlaceholder>());
            break;
        case META_SELECTOBJECT:
            Select(UW(r, 0));
            break;
        case META_DELETEOBJECT:
            // The freed slot is the one AddObject fills next.
            if (UW(r, 0) < FObjects.size())
                FObjects[UW(r, 0)].reset();
            break;
        //----- clipping
        case META_INTERSECTCLIPRECT: {
            // Normalized so that a flipped mapping still gives Left <= Right and Top <= Bottom.
            TRect b = Box(r, 0).Normalized();
            dc.IntersectClipRect(b.Left, b.Top, b.Right, b.Bottom);
            break;
        }
        case META_EXCLUDECLIPRECT: {
            TRect b = Box(r, 0).Normalized();
            dc.ExcludeClipRect(b.Left, b.Top, b.Right, b.Bottom);
            break;
        }
        case META_SELECTCLIPREGION:
            // Index 0, an index past the table, an empty slot or a placeholder resets the clip.
            // Selecting any other object leaves the clip as it is.
            if (UW(r, 0) == 0 || UW(r, 0) >= FObjects.size() || !FObjects[UW(r, 0)] ||
                FObjects[UW(r, 0)]->ObjectType() == 0)
                FTarget.ResetClip();
            break;
        //----- drawing
        case META_MOVETO: {
            TPoint p = P(W(r, 1), W(r, 0));
            dc.MoveToEx(p.x, p.y);
            break;
        }
        case META_LINETO: {
            TPoint p = P(W(r, 1), W(r, 0));
            dc.LineTo(p.x, p.y);
            break;
        }
        case META_RECTANGLE: {
            TRect b = Box(r, 0);
            dc.Rectangle(b.Left, b.Top, b.Right, b.Bottom);
            break;
        }
        case META_ELLIPSE: {
            TRect b = Box(r, 0);
            dc.Ellipse(b.Left, b.Top, b.Right, b.Bottom);
            break;
        }
        case META_ROUNDRECT: {
            // The corner ellipse's height (word 0) and width (word 1) come before the box, which
            // starts at word 2.
            TRect b = Box(r, 2);
            dc.RoundRect(b.Left, b.Top, b.Right, b.Bottom, SX(W(r, 1)), SY(W(r, 0)));
            break;
        }
        case META_ARC:
        case META_CHORD:
        case META_PIE: {
            TRect b = Box(r, 4);
            // The end point is in words 0 and 1 and the start point in words 2 and 3, each stored
            // y first. The box starts at word 4.
            TPoint e = P(W(r, 1), W(r, 0)), s = P(W(r, 3), W(r, 2));
            if (function == META_ARC)
                dc.Arc(b.Left, b.Top, b.Right, b.Bottom, s.x, s.y, e.x, e.y);
            else if (function == META_CHORD)
                dc.Chord(b.Left, b.Top, b.Right, b.Bottom, s.x, s.y, e.x, e.y);
            else
                dc.Pie(b.Left, b.Top, b.Right, b.Bottom, s.x, s.y, e.x, e.y);
            break;
        }
        case META_POLYGON:
        case META_POLYLINE: {
            // Word 0 is the point count, and the points start at word 1.
            auto pts = Points(r, 1, uint16_t(W(r, 0)));
            if (function == META_POLYGON)
                dc.Polygon(pts);
            else
                dc.Polyline(pts);
            break;
        }
        case META_POLYPOLYGON: {
            // Word 0 is the polygon count, then comes one point count per polygon, then all the
            // points. For example, two polygons of 3 and 4 points start at words 3 and 9.
            uint64_t polys = UW(r, 0);
            r.Need(8, polys * 2, "polygon counts");
            uint64_t word = 1 + polys;
            for (uint64_t i = 0; i < polys; ++i) {
                uint64_t n = UW(r, 1 + i);
                dc.Polygon(Points(r, word, n));
                word += 2 * n;
            }
            break;
        }
        case META_SETPIXEL: {
            TPoint p = P(W(r, 3), W(r, 2));
            // The colour is in words 0 and 1, y in word 2 and x in word 3. One device pixel is
            // filled, whatever the scale.
            dc.FillRect(TRect{p.x, p.y, p.x + 1, p.y + 1}, CreateSolidBrush(DW(r, 0) & 0xFFFFFF));
            break;
        }
        case META_PATBLT: {
            // The raster op is in words 0 and 1, height in 2, width in 3, y in 4 and x in 5. The
            // far corner is mapped as a point, so the size follows the mapping and comes out
            // negative on a flipped axis.
            TPoint a = P(W(r, 5), W(r, 4));
            TPoint b = P(W(r, 5) + W(r, 3), W(r, 4) + W(r, 2));
            dc.PatBlt(a.x, a.y, b.x - a.x, b.y - a.y, DW(r, 0));
            break;
        }
        case META_TEXTOUT:
        case META_EXTTEXTOUT:
            PlayText(function, r);
            break;
        case META_STRETCHDIB: {
            // The destination's x, y, width and height are words 10, 9, 8 and 7, and the source's
            // are words 6, 5, 4 and 3. Colour usage is word 2, the raster op words 0 and 1, and
            // the DIB starts at word 11.
            TPoint a = P(W(r, 10), W(r, 9)), b = P(W(r, 10) + W(r, 8), W(r, 9) + W(r, 7));
            StretchDib(r, 11, TRect{a.x, a.y, b.x, b.y}, W(r, 6), W(r, 5), W(r, 4), W(r, 3),
                       UW(r, 2), DW(r, 0));
            break;
        }
        case META_DIBSTRETCHBLT: {
            // A record without a bitmap has exactly 11 parameter words, with the destination one
            // word further on. It then paints with the raster op alone.
            bool noBitmap = r.Size() == 6 + 2 * 11;
            uint64_t d = noBitmap ? 7 : 6;
            TPoint a = P(W(r, d + 3), W(r, d + 2));
            TPoint b = P(W(r, d + 3) + W(r, d + 1), W(r, d + 2) + W(r, d));
            if (noBitmap)
                dc.PatBlt(a.x, a.y, b.x - a.x, b.y - a.y, DW(r, 0));
            else
                StretchDib(r, 10, TRect{a.x, a.y, b.x, b.y}, W(r, 5), W(r, 4), W(r, 3), W(r, 2),
                           DIB_RGB_COLORS, DW(r, 0));
            break;
        }
        case META_DIBBITBLT: {
            // Here the bitmap-less form has 9 words. The source is as large as the destination
            // (words 5 and 4) and starts at words 3 and 2.
            bool noBitmap = r.Size() == 6 + 2 * 9;
            uint64_t d = noBitmap ? 5 : 4;
            TPoint a = P(W(r, d + 3), W(r, d + 2));
            TPoint b = P(W(r, d + 3) + W(r, d + 1), W(r, d + 2) + W(r, d));
            if (noBitmap)
                dc.PatBlt(a.x, a.y, b.x - a.x, b.y - a.y, DW(r, 0));
            else
                StretchDib(r, 8, TRect{a.x, a.y, b.x, b.y}, W(r, 3), W(r, 2), W(r, 5), W(r, 4),
                           DIB_RGB_COLORS, DW(r, 0));
            break;
        }
        case META_SETDIBTODEV: {
            // The destination is at words 8 and 7 with size in 6 and 5. The source starts at words
            // 4 and 3 and has the same size. Usage is word 0, the DIB starts at word 9, and the
            // copy always uses SRCCOPY.
            TPoint a = P(W(r, 8), W(r, 7)), b = P(W(r, 8) + W(r, 6), W(r, 7) + W(r, 5));
            StretchDib(r, 9, TRect{a.x, a.y, b.x, b.y}, W(r, 4), W(r, 3), W(r, 6), W(r, 5),
                       UW(r, 0), SRCCOPY);
            break;
        }
        default:
            break;
        }
    }

    const TWmfDocument &FDoc;
    TPlaybackTarget FTarget;
    // One slot for each object the document declares; the table never grows.
    std::vector<HGDIOBJ> FObjects;
    TWmfState FState;
    std::vector<TWmfState> FSaved;
};

} // namespace

// The player lives only for this call and keeps a reference to doc.
void PlayWmf(const TWmfDocument &doc, TDeviceContext &dc, const TRect &destRect)
{
    TWmfPlayer player(doc, dc, destRect);
    player.Play();
}

} // namespace qel
