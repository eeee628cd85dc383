/*
 * Plays the records of a parsed enhanced metafile onto a device context, fitting the picture into
 * a destination rectangle. PlayEmf builds a TEmfPlayer, whose constructor derives FDevice
 * (reference device pixels to destination pixels) from the header; Play then hands each record, in
 * order until EMR_EOF, to PlayRecord. Mapping state lives in FState, and every change to it calls
 * Update, which recomposes FTotal as world, then page, then device; P, Box, SX and SY map all
 * logical values through that one transform. Objects created by records sit in FObjects by handle
 * index until selected, replaced or deleted. Path records collect figures in FFigures and FClosed
 * while FInPath is set, until a fill, stroke or clip-path record consumes them.
 */
#include "platform/gdi/Dib.h"
#include "platform/graphics/MetafileFormat.h"
#include "platform/graphics/MetafilePlayer.h"
#include "platform/graphics/PlaybackTarget.h"
#include "platform/rtl/CodePage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qel
{

using namespace emf;

namespace
{

// Kind label handed to every TByteReader made in this file.
constexpr const char *kKind = "enhanced metafile record";

// Affine transform in row-vector form: (x, y) maps to (x*M11 + y*M21 + Dx, x*M12 + y*M22 + Dy),
// exactly as P applies it; the defaults are the identity.
struct TXForm {
    double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;
    TXForm Then(const TXForm &b) const // this, then b
    {
        // a.Then(b) equals applying a, then b. Example: a shifts by Dx=5 and b scales by M11=2,
        // giving M11=2 and Dx=5*2=10, so x=0 maps to 10, the same as (0+5)*2.
        return TXForm{M11 * b.M11 + M12 * b.M21,      M11 * b.M12 + M12 * b.M22,
                      M21 * b.M11 + M22 * b.M21,      M21 * b.M12 + M22 * b.M22,
                      Dx * b.M11 + Dy * b.M21 + b.Dx, Dx * b.M12 + Dy * b.M22 + b.Dy};
    }
};

// Page-mapping state set by records; EMR_SAVEDC copies it whole onto FSaved. Extents start at 1 so
// the isotropic and anisotropic modes begin one-to-one.
struct TEmfState {
    int MapMode = MM_TEXT;
    TPoint WindowOrg{0, 0};
    TSize WindowExt{1, 1};
    TPoint ViewportOrg{0, 0};
    TSize ViewportExt{1, 1};
    TXForm World;
};

// Reads the 32-bit IEEE float at `at` through a bounds-checked reader; NaN and infinities come
// back as 0 so they cannot spread through FTotal into every later point.
float GetF32(std::span<const uint8_t> b, uint64_t at)
{
    TByteReader r(b, kKind);
    uint32_t bits = r.U32At(at);
    float f;
    std::memcpy(&f, &bits, 4);
    return std::isfinite(f) ? f : 0.0f;
}

class TEmfPlayer
{
public:
    // FObjects gets Handles + 1 slots, so every index from 0 up to Handles is held in the table.
    TEmfPlayer(const TEmfDocument &doc, TDeviceContext &dc, const TRect &dest)
        : FDoc(doc), FTarget(dc, dest), FObjects(size_t(doc.Header.Handles) + 1)
    {
        // Reference device pixels per 0.01 mm, from micrometres when the header has them.
        const auto &h = doc.Header;
        double umX = h.Micrometers.cx;
        double umY = h.Micrometers.cy;
        // Micrometres are used when both are positive; otherwise the millimetre size times 1000
        // replaces them.
        if (umX <= 0 || umY <= 0) {
            umX = double(h.Millimeters.cx) * 1000;
            umY = double(h.Millimeters.cy) * 1000;
        }
        // Reference pixels per 0.01 mm: Device.cx pixels across umX micrometres, times 10.
        // Example: 1920 pixels over 508000 µm gives 0.0378, the same as the 96-per-inch fallback
        // 96/2540.
        double pxX = (h.Device.cx > 0 && umX > 0) ? h.Device.cx * 10.0 / umX : 96.0 / 2540;
        double pxY = (h.Device.cy > 0 && umY > 0) ? h.Device.cy * 10.0 / umY : 96.0 / 2540;
        // Pixels per millimetre, which Update needs for the metric and English map modes.
        FRefPerMmX = pxX * 100;
        FRefPerMmY = pxY * 100;
        // Frame is in 0.01 mm, so multiplying by pxX and pxY puts the source rectangle in
        // reference pixels, the space the map modes produce.
        double srcL = h.Frame.Left * pxX, srcT = h.Frame.Top * pxY;
        double srcW = (double(h.Frame.Right) - h.Frame.Left) * pxX;
        double srcH = (double(h.Frame.Bottom) - h.Frame.Top) * pxY;
        if (srcW <= 0 || srcH <= 0) { // no frame: the bounds stand for it
            srcL = h.Bounds.Left;
            srcT = h.Bounds.Top;
            // Bounds are inclusive, so Left 0 and Right 99 make a width of 100.
            srcW = double(h.Bounds.Right) - h.Bounds.Left + 1;
            srcH = double(h.Bounds.Bottom) - h.Bounds.Top + 1;
        }
        const TRect &d = FTarget.DestDevice();
        // Scale that stretches the source onto the destination. Example: a source 100 wide and a
        // destination 200 wide give sx = 2; with srcL = 10 and d.Left = 0, Dx = -20, so source x
        // 10 lands on 0.
        double sx = srcW > 0 ? (double(d.Right) - d.Left) / srcW : 1;
        double sy = srcH > 0 ? (double(d.Bottom) - d.Top) / srcH : 1;
        FDevice = TXForm{sx, 0, 0, sy, d.Left - srcL * sx, d.Top - srcT * sy};
        // FTotal must be valid before the first record maps any point.
        Update();
    }

    void Play()
    {
        for (const TMetaRecord &rec : FDoc.Records) {
            if (rec.Type == EMR_EOF)
                break;
            // Only these two exception types are absorbed; anything else leaves Play and PlayEmf.
            try {
                PlayRecord(rec.Type, FDoc.Record(rec));
            } catch (const EInvalidGraphic &) {
                // a record whose fields do not fit is skipped, as GDI does
            } catch (const EReadError &) {
            }
        }
    }

private:
    //----- coordinates
    void Update()
    {
        TXForm page;
        const TEmfState &s = FState;
        double ux = 1, uy = 1; // fixed map modes: reference pixels per logical unit
        switch (s.MapMode) {
        // A 0.1 mm unit is a tenth of the pixels per millimetre; y is negated because these fixed
        // modes have y growing upward.
        case MM_LOMETRIC:
            ux = FRefPerMmX / 10;
            uy = -FRefPerMmY / 10;
            break;
        case MM_HIMETRIC:
            ux = FRefPerMmX / 100;
            uy = -FRefPerMmY / 100;
            break;
        // 0.01 inch is 0.254 mm.
        case MM_LOENGLISH:
            ux = FRefPerMmX * 0.254;
            uy = -FRefPerMmY * 0.254;
            break;
        // 0.001 inch is 0.0254 mm.
        case MM_HIENGLISH:
            ux = FRefPerMmX * 0.0254;
            uy = -FRefPerMmY * 0.0254;
            break;
        // A twip is 1/1440 inch, that is 25.4/1440 mm.
        case MM_TWIPS:
            ux = FRefPerMmX * 25.4 / 1440;
            uy = -FRefPerMmY * 25.4 / 1440;
            break;
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC:
            // Viewport extent over window extent; a zero window extent leaves the one-to-one
            // default instead of dividing by zero.
            if (s.WindowExt.cx != 0 && s.WindowExt.cy != 0) {
                ux = double(s.ViewportExt.cx) / s.WindowExt.cx;
                uy = double(s.ViewportExt.cy) / s.WindowExt.cy;
                // Both axes take the smaller magnitude, keeping their own signs. Example: viewport
                // 200×100 over window 100×-100 gives ux=2 and uy=-1, then m=1, so ux=1 and uy=-1.
                if (s.MapMode == MM_ISOTROPIC) {
                    double m = std::min(std::fabs(ux), std::fabs(uy));
                    ux = std::copysign(m, ux);
                    uy = std::copysign(m, uy);
                }
            }
            break;
        // MM_TEXT and unknown modes map one logical unit to one reference pixel.
        default:
            break;
        }
        // Window origin maps to viewport origin: x' = ViewportOrg.x + (x - WindowOrg.x) * ux.
        page = TXForm{ux,
                      0,
                      0,
                      uy,
                      s.ViewportOrg.x - s.WindowOrg.x * ux,
                      s.ViewportOrg.y - s.WindowOrg.y * uy};
        // World first, then page, then device, matching how Then composes.
        FTotal = s.World.Then(page).Then(FDevice);
    }

    // Maps a logical point through FTotal, with ClampCoordinate bounding each result.
    TPoint P(double x, double y) const
    {
        double dx = x * FTotal.M11 + y * FTotal.M21 + FTotal.Dx;
        double dy = x * FTotal.M12 + y * FTotal.M22 + FTotal.Dy;
        return TPoint{ClampCoordinate(dx), ClampCoordinate(dy)};
    }
    // Length of the mapped unit x vector, so rotation or a flip still gives a positive factor; SX
    // and SY scale lengths such as widths and radii, without translation.
    double ScaleX() const { return std::hypot(FTotal.M11, FTotal.M12); }
    double ScaleY() const { return std::hypot(FTotal.M21, FTotal.M22); }
    int SX(double v) const { return ClampCoordinate(v * ScaleX()); }
    int SY(double v) const { return ClampCoordinate(v * ScaleY()); }
    // Each corner is mapped on its own, so the corner order is kept and Left can exceed Right
    // under a flipping transform.
    TRect Box(const TByteReader &r, uint64_t at) const
    {
        TPoint a = P(r.I32At(at), r.I32At(at + 4));
        TPoint b = P(r.I32At(at + 8), r.I32At(at + 12));
        return TRect{a.x, a.y, b.x, b.y};
    }
    // Region rectangles are already in reference pixels, so only FDevice's scale and offset apply;
    // FDevice is built with no rotation or shear terms.
    TRect RefBox(const TByteReader &r, uint64_t at) const // reference device units
    {
        auto map = [&](double x, double y) {
            return TPoint{ClampCoordinate(x * FDevice.M11 + FDevice.Dx),
                          ClampCoordinate(y * FDevice.M22 + FDevice.Dy)};
        };
        TPoint a = map(r.I32At(at), r.I32At(at + 4));
        TPoint b = map(r.I32At(at + 8), r.I32At(at + 12));
        return TRect{a.x, a.y, b.x, b.y};
    }

    //----- objects
    HGDIOBJ &Slot(uint32_t index)
    {
        // Out-of-range indices get this shared slot, emptied on every call, so a store to it is
        // lost and a read sees no object.
        static HGDIOBJ none;
        none.reset();
        return index < FObjects.size() ? FObjects[index] : none;
    }

    void SelectObject(uint32_t handle)
    {
        TDeviceContext &dc = FTarget.DC();
        // With kStockObjectFlag set, the remaining bits select a stock object; otherwise the value
        // indexes the handle table.
        HGDIOBJ object = (handle & kStockObjectFlag)
                             ? GetStockObject(int(handle & ~kStockObjectFlag))
                             : Slot(handle);
        if (!object)
            return;
        // Kinds are tried as font, pen, then brush; an empty object or any other kind leaves the
        // selection as it is.
        if (auto font = AsFont(object))
            dc.SelectFont(font);
        else if (auto pen = AsPen(object))
            dc.SelectPen(pen);
        else if (auto brush = AsBrush(object))
            dc.SelectBrush(brush);
    }

    // Reads the LOGFONTW that starts at offset 12. Height and width are scaled by the positive SY
    // and SX factors, so a negative height keeps its sign; escapement and orientation are copied
    // unscaled.
    HFONT MakeFont(const TByteReader &r)
    {
        TLogFont lf;
        lf.lfHeight = ClampFontHeight(SY(r.I32At(12)));
        lf.lfWidth = ClampFontHeight(SX(r.I32At(16)));
        lf.lfEscapement = r.I32At(20);
        lf.lfOrientation = r.I32At(24);
        lf.lfWeight = r.I32At(28);
        auto flags = r.BytesAt(32, 8, "font flags");
        lf.lfItalic = flags[0];
        lf.lfUnderline = flags[1];
        lf.lfStrikeOut = flags[2];
        lf.lfCharSet = flags[3];
        lf.lfOutPrecision = flags[4];
        lf.lfClipPrecision = flags[5];
        lf.lfQuality = flags[6];
        lf.lfPitchAndFamily = flags[7];
        std::u16string face;
        // At most LF_FACESIZE UTF-16 units from offset 40, stopping at the first zero; a name that
        // fills every slot has no terminator.
        for (int i = 0; i < LF_FACESIZE; ++i) {
            char16_t c = char16_t(r.U16At(40 + 2 * uint64_t(i)));
            if (!c)
                break;
            face.push_back(c);
        }
        // The name is converted with the code page of the font's own charset.
        lf.lfFaceName = Utf16ToAnsi(face, CharsetToCodePage(lf.lfCharSet));
        return CreateFontIndirect(lf);
    }

    HPEN MakePen(uint32_t style, int32_t width, uint32_t color)
    {
        TLogPen lp;
        lp.lopnStyle = style;
        // Cosmetic pens stay one pixel; geometric widths scale with the picture.
        lp.lopnWidth = width <= 1 && !(style & PS_GEOMETRIC)
                           ? std::max(0, width)
                           : ClampPenWidth(std::max(1, SX(width)));
        // Only the low 24 colour bits are kept, as in the other colour fields below.
        lp.lopnColor = color & 0xFFFFFF;
        return CreatePenIndirect(lp);
    }

    // A packed DIB inside the record: (offBmi, cbBmi, offBits, cbBits) at `at`.
    bool DibOf(const TByteReader &r, uint64_t at, TBitmapInfo &info, const uint8_t *&bits,
               size_t &bitsSize)
    {
        // Offsets count from the start of the record. cbBmi of zero means no bitmap, and callers
        // then skip the draw or fall back to PatBlt; a range outside the record throws from
        // BytesAt.
        uint32_t offBmi = r.U32At(at), cbBmi = r.U32At(at + 4);
        uint32_t offBits = r.U32At(at + 8), cbBits = r.U32At(at + 12);
        if (cbBmi == 0)
            return false;
        auto bmi = r.BytesAt(offBmi, cbBmi, "bitmap header");
        auto px = r.BytesAt(offBits, cbBits, "bitmap bits");
        info = ParseBitmapInfo(bmi.data(), bmi.size());
        bits = px.data();
        bitsSize = px.size();
        return true;
    }

    //----- paths
    void PathMoveTo(TPoint p)
    {
        // Each move starts a new open figure; FFigures and FClosed are kept the same length.
        FFigures.push_back({p});
        FClosed.push_back(false);
    }
    void PathLineTo(TPoint p)
    {
        // A line with no figure yet starts one at the DC's current position.
        if (FFigures.empty())
            PathMoveTo(FTarget.DC().GetCurrentPositionEx());
        FFigures.back().push_back(p);
    }
    void PathFigure(const std::vector<TPoint> &pts, bool closed)
    {
        FFigures.push_back(pts);
        FClosed.push_back(closed);
    }
    // Without stroke, the null pen is selected so Polygon only fills, and the previous pen goes
    // back afterwards. Figures under two points are skipped; a closed figure that is only stroked
    // repeats its first point. The path is cleared and path mode ends.
    void DrawPath(bool fill, bool stroke)
    {
        TDeviceContext &dc = FTarget.DC();
        HPEN pen = dc.GetCurrentPen();
        if (!stroke)
            dc.SelectPen(GetStockPen(NULL_PEN));
        for (size_t i = 0; i < FFigures.size(); ++i) {
            const auto &f = FFigures[i];
            if (f.size() < 2)
                continue;
            if (fill)
                dc.Polygon(f);
            else if (FClosed[i]) {
                std::vector<TPoint> closed = f;
                closed.push_back(f.front());
                dc.Polyline(closed);
            } else
                dc.Polyline(f);
        }
        if (!stroke)
            dc.SelectPen(pen);
        FFigures.clear();
        FClosed.clear();
        FInPath = false;
    }

    //----- points of the poly records
    std::vector<TPoint> Points(const TByteReader &r, uint64_t at, uint64_t count, bool small)
    {
        // The whole array is checked once: 4 bytes per point for 16-bit pairs, 8 for 32-bit. count
        // is widened from 32 bits, so the product cannot overflow.
        r.Need(at, count * (small ? 4 : 8), "points");
        std::vector<TPoint> pts;
        pts.reserve(count);
        for (uint64_t i = 0; i < count; ++i)
            pts.push_back(small ? P(r.I16At(at + 4 * i), r.I16At(at + 4 * i + 2))
                                : P(r.I32At(at + 8 * i), r.I32At(at + 8 * i + 4)));
        return pts;
    }

    void PlayPoly(uint32_t type, const TByteReader &r)
    {
        // Among the ten types routed here, the 16-bit ones are those numbered from
        // EMR_POLYBEZIER16 up; the fixed distance subtracted below turns each into its 32-bit
        // type.
        const bool small = type >= EMR_POLYBEZIER16;
        // A bounds rectangle occupies 8 to 23 and is not used; the count is at 24 and the points
        // from 28.
        uint64_t count = r.U32At(24);
        std::vector<TPoint> pts = Points(r, 28, count, small);
        TDeviceContext &dc = FTarget.DC();
        uint32_t base = small ? type - (EMR_POLYBEZIER16 - EMR_POLYBEZIER) : type;
        switch (base) {
        case EMR_POLYGON:
            if (FInPath)
                PathFigure(pts, true);
            else
                dc.Polygon(pts);
            break;
        case EMR_POLYLINE:
            if (FInPath)
                PathFigure(pts, false);
            else
                dc.Polyline(pts);
            break;
        case EMR_POLYLINETO:
            for (const TPoint &p : pts)
                if (FInPath)
                    PathLineTo(p);
                else
                    dc.LineTo(p.x, p.y);
            break;
        case EMR_POLYBEZIER:
        case EMR_POLYBEZIERTO: {
            bool to = base == EMR_POLYBEZIERTO;
            std::vector<TPoint> line;
            // BezierTo starts at the current position, or in a path at the last point of the
            // current figure; PolyBezier starts at its first point, which the loop then skips.
            TPoint start = to ? dc.GetCurrentPositionEx() : (pts.empty() ? TPoint{} : pts[0]);
            if (to && FInPath && !FFigures.empty() && !FFigures.back().empty())
                start = FFigures.back().back();
            size_t i = to ? 0 : 1;
            line.push_back(start);
            // Each segment takes two control points and an end point; fewer than three left over
            // are dropped. Example: seven points for PolyBezier give segments 1–3 and 4–6.
            for (; i + 3 <= pts.size(); i += 3) {
                FlattenBezier(start, pts[i], pts[i + 1], pts[i + 2], line);
                start = pts[i + 2];
            }
            if (FInPath) {
                // The start point is already in the figure, so only the flattened points after it
                // are appended.
                if (to)
                    for (size_t k = 1; k < line.size(); ++k)
                        PathLineTo(line[k]);
                else
                    PathFigure(line, false);
            } else {
                dc.Polyline(line);
                // The current position moves to the curve's end so later -To records continue from
                // it.
                if (to)
                    dc.MoveToEx(line.back().x, line.back().y);
            }
            break;
        }
        }
    }

    void PlayPolyPoly(uint32_t type, const TByteReader &r)
    {
        const bool small = type == EMR_POLYPOLYLINE16 || type == EMR_POLYPOLYGON16;
        const bool polygon = type == EMR_POLYPOLYGON || type == EMR_POLYPOLYGON16;
        // The per-polygon counts start at 32 and the points follow straight after them.
        uint64_t polys = r.U32At(24), total = r.U32At(28);
        r.Need(32, polys * 4, "polygon counts");
        std::vector<TPoint> pts = Points(r, 32 + polys * 4, total, small);
        uint64_t at = 0;
        for (uint64_t i = 0; i < polys; ++i) {
            uint64_t n = r.U32At(32 + 4 * i);
            // Written as n > total - at so at + n cannot overflow. Example: total 10 with counts
            // 4, 4, 4 draws two polygons, then stops on the third (4 > 2).
            if (n > total - at)
                return;
            std::vector<TPoint> one(pts.begin() + std::ptrdiff_t(at),
                                    pts.begin() + std::ptrdiff_t(at + n));
            at += n;
            if (FInPath)
                PathFigure(one, polygon);
            else if (polygon)
                FTarget.DC().Polygon(one);
            else
                FTarget.DC().Polyline(one);
        }
    }

    void PlayText(uint32_t type, const TByteReader &r)
    {
        TDeviceContext &dc = FTarget.DC();
        // Reference point at 36, then the character count, string offset, options, rectangle at 56
        // and advance offset at 72.
        TPoint ref = P(r.I32At(36), r.I32At(40));
        uint64_t chars = r.U32At(44);
        uint32_t offString = r.U32At(48);
        uint32_t options = r.U32At(52);
        TRect rect = Box(r, 56);
        uint32_t offDx = r.U32At(72);
        const bool wide = type == EMR_EXTTEXTOUTW;
        auto raw = r.BytesAt(offString, chars * (wide ? 2 : 1), "text");
        std::vector<int> advance;
        if (offDx != 0) {
            // With ETO_PDY each advance is an x, y pair; only x is read.
            uint64_t stride = (options & ETO_PDY) ? 8 : 4;
            r.Need(offDx, chars * stride, "character advances");
            for (uint64_t i = 0; i < chars; ++i)
                advance.push_back(SX(r.I32At(offDx + i * stride)));
        }
        AnsiString bytes;
        std::vector<int> byteAdvance;
        if (wide) {
            std::u16string text;
            for (uint64_t i = 0; i < chars; ++i)
                text.push_back(char16_t(raw[2 * i] | (raw[2 * i + 1] << 8)));
            // Converts the text to the selected font's bytes, spreading the advances over those
            // bytes.
            TextToFontBytes(dc, text, advance.empty() ? nullptr : &advance, bytes, byteAdvance);
        } else {
            bytes.assign(reinterpret_cast<const char *>(raw.data()), raw.size());
            byteAdvance = advance;
        }
        if (options & ETO_GLYPH_INDEX) {
            // Glyph numbers of a font we may not have: only the opaque box is drawn.
            bytes.clear();
            byteAdvance.clear();
        }
        // Advances are passed only when there is exactly one per byte.
        bool useDx = !advance.empty() && byteAdvance.size() == bytes.size();
        // A rectangle with right < left or bottom < top stands for "no rectangle".
        bool hasRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) && r.I32At(64) >= r.I32At(56) &&
                       r.I32At(68) >= r.I32At(60);
        TRect normalized = rect.Normalized();
        // Of the options, only the opaque and clipped bits reach the device, and only with a valid
        // rectangle.
        dc.ExtTextOut(ref.x, ref.y, hasRect ? options & (ETO_OPAQUE | ETO_CLIPPED) : 0,
                      hasRect ? &normalized : nullptr, bytes, useDx ? byteAdvance.data() : nullptr);
    }

    void PlayBlt(uint32_t type, const TByteReader &r)
    {
        TDeviceContext &dc = FTarget.DC();
        TBitmapInfo info;
        const uint8_t *bits = nullptr;
        size_t bitsSize = 0;
        // Destination position at 24/28 and size at 72/76 are logical and mapped at both corners,
        // so a flip gives a negative width; the source rectangle stays in DIB pixels.
        if (type == EMR_STRETCHDIBITS) {
            int x = r.I32At(24), y = r.I32At(28);
            int xs = r.I32At(32), ys = r.I32At(36), ws = r.I32At(40), hs = r.I32At(44);
            uint32_t usage = r.U32At(64), rop = r.U32At(68);
            int w = r.I32At(72), h = r.I32At(76);
            if (!DibOf(r, 48, info, bits, bitsSize))
                return;
            TPoint a = P(x, y), b = P(double(x) + w, double(y) + h);
            dc.StretchDIBits(a.x, a.y, b.x - a.x, b.y - a.y, xs, ys, ws, hs, bits, bitsSize, info,
                             usage, rop);
            return;
        }
        if (type == EMR_SETDIBITSTODEVICE) {
            int x = r.I32At(24), y = r.I32At(28);
            int xs = r.I32At(32), ys = r.I32At(36), ws = r.I32At(40), hs = r.I32At(44);
            uint32_t usage = r.U32At(64);
            if (!DibOf(r, 48, info, bits, bitsSize))
                return;
            // The destination size is the source size, one logical unit per source pixel before
            // mapping, always copied with SRCCOPY.
            TPoint a = P(x, y), b = P(double(x) + ws, double(y) + hs);
            dc.StretchDIBits(a.x, a.y, b.x - a.x, b.y - a.y, xs, ys, ws, hs, bits, bitsSize, info,
                             usage, SRCCOPY);
            return;
        }
        // EMR_BITBLT and EMR_STRETCHBLT
        int x = r.I32At(24), y = r.I32At(28), w = r.I32At(32), h = r.I32At(36);
        uint32_t rop = r.U32At(40);
        int xs = r.I32At(44), ys = r.I32At(48);
        uint32_t usage = r.U32At(80);
        TPoint a = P(x, y), b = P(double(x) + w, double(y) + h);
        // The source DIB fields at 84 may be absent from the record or empty; then only the raster
        // operation is applied as a pattern fill.
        bool hasDib = r.Holds(84, 16) && DibOf(r, 84, info, bits, bitsSize);
        if (!hasDib) {
            dc.PatBlt(a.x, a.y, b.x - a.x, b.y - a.y, rop);
            return;
        }
        int ws = w, hs = h;
        // Only STRETCHBLT carries its own source size; BITBLT reuses the destination size.
        if (type == EMR_STRETCHBLT) {
            ws = r.I32At(100);
            hs = r.I32At(104);
        }
        dc.StretchDIBits(a.x, a.y, b.x - a.x, b.y - a.y, xs, ys, ws, hs, bits, bitsSize, info,
                         usage, rop);
    }

    void PlayClipRegion(const TByteReader &r)
    {
        uint32_t cb = r.U32At(8), mode = r.U32At(12);
        // An empty region with RGN_COPY restores the default clip; other modes with no region do
        // nothing.
        if (cb == 0) {
            if (mode == RGN_COPY)
                FTarget.ResetClip();
            return;
        }
        // Region data starts at 16; its rectangle count is at 24 and its rectangles start at 48.
        r.Need(16, cb, "region data");
        uint64_t count = r.U32At(24);
        r.Need(48, count * 16, "region rectangles");
        if (count == 0)
            return;
        // The region is reduced to the bounding box of its rectangles.
        TRect box = RefBox(r, 48);
        for (uint64_t i = 1; i < count; ++i) {
            TRect one = RefBox(r, 48 + 16 * i);
            box = TRect{std::min(box.Left, one.Left), std::min(box.Top, one.Top),
                        std::max(box.Right, one.Right), std::max(box.Bottom, one.Bottom)};
        }
        if (mode == RGN_COPY)
            FTarget.ResetClip();
        // Only RGN_COPY and RGN_AND change the clip; other combine modes are ignored.
        if (mode == RGN_COPY || mode == RGN_AND)
            FTarget.DC().IntersectClipRect(box.Left, box.Top, box.Right, box.Bottom);
    }

    void PlayRecord(uint32_t type, std::span<const uint8_t> bytes)
    {
        // Offsets count from the record start: type at 0, size at 4, parameters from 8.
        TByteReader r(bytes, kKind);
        TDeviceContext &dc = FTarget.DC();
        switch (type) {
        //----- state
        case EMR_SETMAPMODE:
            // Each mapping change calls Update so the following records use the new FTotal.
            FState.MapMode = int(r.U32At(8));
            Update();
            break;
        case EMR_SETWINDOWORGEX:
            FState.WindowOrg = {r.I32At(8), r.I32At(12)};
            Update();
            break;
        case EMR_SETWINDOWEXTEX:
            FState.WindowExt = {r.I32At(8), r.I32At(12)};
            Update();
            break;
        case EMR_SETVIEWPORTORGEX:
            FState.ViewportOrg = {r.I32At(8), r.I32At(12)};
            Update();
            break;
        case EMR_SETVIEWPORTEXTEX:
            FState.ViewportExt = {r.I32At(8), r.I32At(12)};
            Update();
            break;
        case EMR_SETWORLDTRANSFORM:
        case EMR_MODIFYWORLDTRANSFORM: {
            // Six floats, M11 to Dy, at 8 to 28; the modify mode follows at 32.
            TXForm x{GetF32(bytes, 8),  GetF32(bytes, 12), GetF32(bytes, 16),
                     GetF32(bytes, 20), GetF32(bytes, 24), GetF32(bytes, 28)};
            if (type == EMR_SETWORLDTRANSFORM)
                FState.World = x;
            else {
                uint32_t mode = r.U32At(32);
                if (mode == MWT_IDENTITY)
                    FState.World = TXForm{};
                else if (mode == 2) // MWT_LEFTMULTIPLY
                    FState.World = x.Then(FState.World);
                else if (mode == 3) // MWT_RIGHTMULTIPLY
                    FState.World = FState.World.Then(x);
                else if (mode == 4) // MWT_SET
                    FState.World = x;
            }
            Update();
            break;
        }
        case EMR_SAVEDC:
            // The mapping state and the target's own state are saved together so both stacks stay
            // in step.
            FSaved.push_back(FState);
            FTarget.Save();
            break;
        case EMR_RESTOREDC: {
            int rel = r.I32At(8);
            // Only when the target accepts the relative restore is the entry -rel from the end
            // taken and the stack cut back to it. Example: with three saved and rel = -2, FState
            // becomes FSaved[1] and one entry remains.
            if (FTarget.Restore(rel)) {
                FState = FSaved[FSaved.size() - size_t(-rel)];
                FSaved.resize(FSaved.size() - size_t(-rel));
                Update();
            }
            break;
        }
        case EMR_SETTEXTCOLOR:
            dc.SetTextColor(r.U32At(8) & 0xFFFFFF);
            break;
        case EMR_SETBKCOLOR:
            dc.SetBkColor(r.U32At(8) & 0xFFFFFF);
            break;
        case EMR_SETBKMODE:
            dc.SetBkMode(int(r.U32At(8)));
            break;
        case EMR_SETTEXTALIGN:
            dc.SetTextAlign(r.U32At(8));
            break;
        case EMR_SETROP2:
            dc.SetROP2(int(r.U32At(8)));
            break;
        case EMR_SETSTRETCHBLTMODE:
            dc.SetStretchBltMode(int(r.U32At(8)));
            break;
        case EMR_SETPOLYFILLMODE:
            dc.SetPolyFillMode(int(r.U32At(8)));
            break;
        case EMR_SETARCDIRECTION:
            dc.SetArcDirection(int(r.U32At(8)));
            break;
        case EMR_SETBRUSHORGEX: {
            TPoint p = P(r.I32At(8), r.I32At(12));
            dc.SetBrushOrgEx(p.x, p.y);
            break;
        }
        //----- objects
        case EMR_CREATEPEN:
            // Handle index at 8, style at 12, width x at 16 (width y at 20 is unused), colour at
            // 24. Storing to a slot replaces whatever it held.
            Slot(r.U32At(8)) = MakePen(r.U32At(12), r.I32At(16), r.U32At(24));
            break;
        case EMR_EXTCREATEPEN: {
            // Style at 28, width at 32, colour at 40; the pen's brush style and any bitmap are not
            // read.
            uint32_t style = r.U32At(28);
            Slot(r.U32At(8)) = MakePen(style, r.I32At(32), r.U32At(40));
            break;
        }
        case EMR_CREATEBRUSHINDIRECT: {
            TLogBrush lb{r.U32At(12), r.U32At(16) & 0xFFFFFF, r.U32At(20)};
            // Styles other than solid, null and hatched become solid in the record's colour.
            if (lb.lbStyle != BS_SOLID && lb.lbStyle != BS_NULL && lb.lbStyle != BS_HATCHED)
                lb.lbStyle = BS_SOLID;
            Slot(r.U32At(8)) = CreateBrushIndirect(lb);
            break;
        }
        case EMR_CREATEMONOBRUSH:
        case EMR_CREATEDIBPATTERNBRUSHPT: {
            uint32_t offBmi = r.U32At(16), cbBmi = r.U32At(20);
            uint32_t offBits = r.U32At(24), cbBits = r.U32At(28);
            r.Need(offBmi, cbBmi, "brush bitmap header");
            r.Need(offBits, cbBits, "brush bitmap bits");
            // The header and bits are adjacent in the records GDI writes; read them as one DIB.
            if (offBits < offBmi + cbBmi)
                break;
            // Reads from the header start to the bits end. Example: header at 32 of 40 bytes and
            // bits at 72 of 128 bytes give 168 bytes from 32.
            auto dib = r.BytesAt(offBmi, uint64_t(offBits) + cbBits - offBmi, "brush bitmap");
            Slot(r.U32At(8)) = BrushFromPackedDib(dib);
            break;
        }
        case EMR_EXTCREATEFONTINDIRECTW:
            // The full fixed-size LOGFONTW after the 12-byte prefix must fit before MakeFont reads
            // it.
            r.Need(0, 12 + kLogFontWSize, "font record");
            Slot(r.U32At(8)) = MakeFont(r);
            break;
        case EMR_SELECTOBJECT:
            SelectObject(r.U32At(8));
            break;
        case EMR_DELETEOBJECT:
            Slot(r.U32At(8)).reset();
            break;
        //----- clipping
        case EMR_INTERSECTCLIPRECT: {
            // Normalised because a flipping transform can swap the corners.
            TRect b = Box(r, 8).Normalized();
            dc.IntersectClipRect(b.Left, b.Top, b.Right, b.Bottom);
            break;
        }
        case EMR_EXCLUDECLIPRECT: {
            TRect b = Box(r, 8).Normalized();
            dc.ExcludeClipRect(b.Left, b.Top, b.Right, b.Bottom);
            break;
        }
        case EMR_EXTSELECTCLIPRGN:
            PlayClipRegion(r);
            break;
        //----- paths
        case EMR_BEGINPATH:
            // A new path discards any figures left from before.
            FFigures.clear();
            FClosed.clear();
            FInPath = true;
            break;
        case EMR_ENDPATH:
            // Ending the path keeps its figures for a later fill, stroke or clip.
            FInPath = false;
            break;
        case EMR_ABORTPATH:
            FFigures.clear();
            FClosed.clear();
            FInPath = false;
            break;
        case EMR_CLOSEFIGURE:
            // Marks the figure most recently begun as closed.
            if (!FClosed.empty())
                FClosed.back() = true;
            break;
        case EMR_FILLPATH:
            DrawPath(true, false);
            break;
        case EMR_STROKEPATH:
            DrawPath(false, true);
            break;
        case EMR_STROKEANDFILLPATH:
            DrawPath(true, true);
            break;
        case EMR_SELECTCLIPPATH: {
            // The path becomes the bounding box of all its points, intersected into the clip; the
            // record's mode is not read. The figures are cleared but FInPath is left unchanged.
            bool any = false;
            TRect box;
            for (const auto &f : FFigures)
                for (const TPoint &p : f) {
                    box = any ? TRect{std::min(box.Left, p.x), std::min(box.Top, p.y),
                                      std::max(box.Right, p.x), std::max(box.Bottom, p.y)}
                              : TRect{p.x, p.y, p.x, p.y};
                    any = true;
                }
            if (any)
                dc.IntersectClipRect(box.Left, box.Top, box.Right, box.Bottom);
            FFigures.clear();
            FClosed.clear();
            break;
        }
        //----- lines and shapes
        case EMR_MOVETOEX: {
            TPoint p = P(r.I32At(8), r.I32At(12));
            // Inside a path, a new figure starts and the DC position moves too, because PathLineTo
            // and BezierTo read that position.
            if (FInPath)
                PathMoveTo(p);
            dc.MoveToEx(p.x, p.y);
            break;
        }
        case EMR_LINETO: {
            TPoint p = P(r.I32At(8), r.I32At(12));
            if (FInPath) {
                PathLineTo(p);
                // Inside a path, nothing is drawn, but the current position follows the figure's
                // end.
                dc.MoveToEx(p.x, p.y);
            } else
                dc.LineTo(p.x, p.y);
            break;
        }
        case EMR_RECTANGLE: {
            TRect b = Box(r, 8);
            dc.Rectangle(b.Left, b.Top, b.Right, b.Bottom);
            break;
        }
        case EMR_ELLIPSE: {
            TRect b = Box(r, 8);
            dc.Ellipse(b.Left, b.Top, b.Right, b.Bottom);
            break;
        }
        case EMR_ROUNDRECT: {
            TRect b = Box(r, 8);
            dc.RoundRect(b.Left, b.Top, b.Right, b.Bottom, SX(r.I32At(24)), SY(r.I32At(28)));
            break;
        }
        case EMR_ARC:
        case EMR_CHORD:
        case EMR_PIE: {
            TRect b = Box(r, 8);
            TPoint s = P(r.I32At(24), r.I32At(28)), e = P(r.I32At(32), r.I32At(36));
            if (type == EMR_ARC)
                dc.Arc(b.Left, b.Top, b.Right, b.Bottom, s.x, s.y, e.x, e.y);
            else if (type == EMR_CHORD)
                dc.Chord(b.Left, b.Top, b.Right, b.Bottom, s.x, s.y, e.x, e.y);
            else
                dc.Pie(b.Left, b.Top, b.Right, b.Bottom, s.x, s.y, e.x, e.y);
            break;
        }
        case EMR_POLYGON:
        case EMR_POLYLINE:
        case EMR_POLYLINETO:
        case EMR_POLYBEZIER:
        case EMR_POLYBEZIERTO:
        case EMR_POLYGON16:
        case EMR_POLYLINE16:
        case EMR_POLYLINETO16:
        case EMR_POLYBEZIER16:
        case EMR_POLYBEZIERTO16:
            PlayPoly(type, r);
            break;
        case EMR_POLYPOLYLINE:
        case EMR_POLYPOLYGON:
        case EMR_POLYPOLYLINE16:
        case EMR_POLYPOLYGON16:
            PlayPolyPoly(type, r);
            break;
        case EMR_SETPIXELV: {
            TPoint p = P(r.I32At(8), r.I32At(12));
            // One mapped pixel is filled with a solid brush of the record's colour.
            HBRUSH brush = CreateSolidBrush(r.U32At(16) & 0xFFFFFF);
            dc.FillRect(TRect{p.x, p.y, p.x + 1, p.y + 1}, brush);
            break;
        }
        //----- text and bitmaps
        case EMR_EXTTEXTOUTA:
        case EMR_EXTTEXTOUTW:
            PlayText(type, r);
            break;
        case EMR_BITBLT:
        case EMR_STRETCHBLT:
        case EMR_STRETCHDIBITS:
        case EMR_SETDIBITSTODEVICE:
            PlayBlt(type, r);
            break;
        default:
            break; // comments, palettes, colour management: nothing to draw
        }
    }

    // Referenced, not copied: the document must outlive the player.
    const TEmfDocument &FDoc;
    TPlaybackTarget FTarget;
    std::vector<HGDIOBJ> FObjects;
    TEmfState FState;
    // Mapping states pushed by EMR_SAVEDC, kept in step with the target's saves.
    std::vector<TEmfState> FSaved;
    TXForm FDevice, FTotal;
    // 96-per-inch defaults; the constructor always overwrites them.
    double FRefPerMmX = 96 / 25.4, FRefPerMmY = 96 / 25.4;
    bool FInPath = false;
    // One vector of device points per figure; FClosed holds the matching closed flag at the same
    // index.
    std::vector<std::vector<TPoint>> FFigures;
    std::vector<bool> FClosed;
};

} // namespace

void PlayEmf(const TEmfDocument &doc, TDeviceContext &dc, const TRect &destRect)
{
    // Nothing is drawn for a document without records; each call builds a fresh player, so no
    // state carries over between playbacks.
    if (doc.Records.empty())
        return;
    TEmfPlayer player(doc, dc, destRect);
    player.Play();
}

} // namespace qel
