/*
 * Implements the base device context: a state record (selected objects, colours, modes, map mode,
 * origins and extents, clip region, current position) plus a stack of saved copies of it. In this
 * class the shape, fill and pattern calls draw nothing and report success, and reading pixels
 * reports failure. Text output still moves the current position, and text measurement goes through
 * a realised font instance cached per font object and scale. Logical points are mapped to 64-bit
 * device points, and the TPoint forms saturate that result to 32 bits. A screen context is a
 * memory context given fixed screen capabilities.
 */
#include "platform/gdi/DeviceContext.h"

#include "platform/gdi/MemoryDC.h"
#include "platform/rtl/MathUtil.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace qel
{

namespace
{

// Read by each new device context to seed its FFakeFonts. It is atomic so it can be set from
// another thread.
std::atomic<bool> gFakeFontsDefault{false};

// Clamps before rounding because lround of a value outside long's range is unspecified; for
// example, 3e9 gives 2147483647.
int RoundToInt(double v)
{
    if (v > 2147483647.0)
        return 2147483647;
    if (v < -2147483648.0)
        return -2147483647 - 1;
    return int(std::lround(v));
}

// The bound of 64-bit device coordinates: differences of two of them still fit.
constexpr int64_t kMax62 = int64_t(1) << 62;

int64_t RoundToInt62(double v)
{
    // Written as a negated test so that NaN also fails it and maps to -2^62. A value of 1e30 maps
    // to 2^62.
    if (!(v >= -double(kMax62))) // NaN too
        return -kMax62;
    if (v > double(kMax62))
        return kMax62;
    return std::llround(v);
}

int Saturate32(int64_t v)
{
    return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Window and viewport extents of the fixed map modes: logical units per inch.
bool FixedModeUnits(int mode, int &unitsPerInch, bool &yUp)
{
    // Set to true for each of the fixed modes. SetMapMode reads only the units and gives the y
    // axis its upward sense through a negative viewport extent.
    yUp = true;
    switch (mode) {
    case MM_LOMETRIC:
        unitsPerInch = 254;
        return true;
    case MM_HIMETRIC:
        unitsPerInch = 2540;
        return true;
    case MM_LOENGLISH:
        unitsPerInch = 100;
        return true;
    case MM_HIENGLISH:
        unitsPerInch = 1000;
        return true;
    case MM_TWIPS:
        unitsPerInch = 1440;
        return true;
    default:
        yUp = false;
        return false;
    }
}

} // namespace

bool FakeFontsDefault()
{
    return gFakeFontsDefault;
}
void SetFakeFontsDefault(bool on)
{
    gFakeFontsDefault = on;
}

int DeviceCapsValue(const TDeviceCaps &c, int index)
{
    // Converts pixels to millimetres as pixels * 254 / (dpi * 10). For example, 1920 pixels at 96
    // dpi gives MulDiv(1920, 254, 960) = 508. A dpi of zero or less gives 0.
    auto mm = [](int pixels, int dpi) { return dpi > 0 ? MulDiv(pixels, 254, dpi * 10) : 0; };
    switch (index) {
    case DRIVERVERSION:
        return 0x400;
    case TECHNOLOGY:
        return c.Technology;
    case HORZSIZE:
        return mm(c.HorzRes, c.LogPixelsX);
    case VERTSIZE:
        return mm(c.VertRes, c.LogPixelsY);
    case HORZRES:
        return c.HorzRes;
    case VERTRES:
        return c.VertRes;
    case BITSPIXEL:
        return c.BitsPixel;
    case PLANES:
        return c.Planes;
    case NUMBRUSHES:
        return -1;
    case NUMPENS:
        return -1;
    case NUMFONTS:
        return 0;
    case NUMCOLORS:
        // Up to 8 bits per pixel the count is 2^bits, for example 256 at 8 bits; deeper devices
        // report -1.
        return c.BitsPixel > 8 ? -1 : 1 << c.BitsPixel;
    case CURVECAPS:
        return 0xFF;
    case LINECAPS:
        return 0xFE;
    case POLYGONALCAPS:
        return 0xFF;
    case TEXTCAPS:
        return 0x7807;
    case CLIPCAPS:
        return 1;
    case RASTERCAPS:
        // RC_PALETTE is added whenever the capabilities give a palette size, on top of the stored
        // raster caps.
        return c.RasterCaps | (c.SizePalette > 0 ? RC_PALETTE : 0);
    case ASPECTX:
        return 36;
    case ASPECTY:
        return 36;
    case ASPECTXY:
        return 51;
    case LOGPIXELSX:
        return c.LogPixelsX;
    case LOGPIXELSY:
        return c.LogPixelsY;
    case SIZEPALETTE:
        return c.SizePalette;
    case NUMRESERVED:
        return c.SizePalette > 0 ? 20 : 0;
    case COLORRES:
        return c.SizePalette > 0 ? 18 : 24;
    case PHYSICALWIDTH:
        // An unset (zero or negative) physical size falls back to the resolution.
        return c.PhysicalWidth > 0 ? c.PhysicalWidth : c.HorzRes;
    case PHYSICALHEIGHT:
        return c.PhysicalHeight > 0 ? c.PhysicalHeight : c.VertRes;
    case PHYSICALOFFSETX:
        return c.PhysicalOffsetX;
    case PHYSICALOFFSETY:
        return c.PhysicalOffsetY;
    case SCALINGFACTORX:
        return 0;
    case SCALINGFACTORY:
        return 0;
    case VREFRESH:
        return c.Technology == DT_RASDISPLAY ? 60 : 0;
    case DESKTOPVERTRES:
        return c.VertRes;
    case DESKTOPHORZRES:
        return c.HorzRes;
    default:
        return 0;
    }
}

// The fake-fonts flag is copied from the global default once, here; later changes to the default
// leave this context alone.
TDeviceContext::TDeviceContext(const TDeviceCaps &caps)
    : FCaps(caps), FFakeFonts(FakeFontsDefault())
{
    ResetState();
}

TDeviceContext::~TDeviceContext() = default;

void TDeviceContext::ResetState()
{
    // The selected bitmap survives the reset, while every other state field and the whole saved
    // stack are discarded.
    HBITMAP bitmap = FState.Bitmap;
    FState = TDcState{};
    FState.Font = GetStockFont(SYSTEM_FONT);
    FState.Pen = GetStockPen(BLACK_PEN);
    FState.Brush = GetStockBrush(WHITE_BRUSH);
    FState.Palette = AsPalette(GetStockObject(DEFAULT_PALETTE));
    FState.Bitmap = bitmap;
    FSaved.clear();
}

//----- device capabilities

int TDeviceContext::GetDeviceCaps(int index) const
{
    return DeviceCapsValue(FCaps, index);
}

//----- object selection

HFONT TDeviceContext::SelectFont(const HFONT &font)
{
    // A null handle returns null and leaves the selection as it was. Otherwise the previous handle
    // is returned for the caller to select back later.
    if (!font)
        return nullptr;
    HFONT old = FState.Font;
    FState.Font = font;
    return old;
}

HPEN TDeviceContext::SelectPen(const HPEN &pen)
{
    if (!pen)
        return nullptr;
    HPEN old = FState.Pen;
    FState.Pen = pen;
    return old;
}

HBRUSH TDeviceContext::SelectBrush(const HBRUSH &brush)
{
    if (!brush)
        return nullptr;
    HBRUSH old = FState.Brush;
    FState.Brush = brush;
    return old;
}

// Bitmap selection is not kept by the base context: it returns nullptr and FState.Bitmap stays as
// it was.
HBITMAP TDeviceContext::SelectBitmap(const HBITMAP &)
{
    return nullptr;
}

HPALETTE TDeviceContext::SelectPalette(const HPALETTE &palette, bool)
{
    if (!palette)
        return nullptr;
    HPALETTE old = FState.Palette;
    FState.Palette = palette;
    return old;
}

unsigned TDeviceContext::RealizePalette()
{
    return 0;
}

HGDIOBJ TDeviceContext::SelectGdiObject(const HGDIOBJ &h)
{
    if (!h)
        return nullptr;
    // Dispatches on the object's own type tag; any other type selects nothing and returns nullptr.
    switch (h->ObjectType()) {
    case OBJ_FONT:
        return SelectFont(AsFont(h));
    case OBJ_PEN:
        return SelectPen(AsPen(h));
    case OBJ_BRUSH:
        return SelectBrush(AsBrush(h));
    case OBJ_BITMAP:
        return SelectBitmap(AsBitmap(h));
    case OBJ_PAL:
        return SelectPalette(AsPalette(h), false);
    default:
        return nullptr;
    }
}

HGDIOBJ TDeviceContext::GetCurrentObject(int objectType) const
{
    switch (objectType) {
    case OBJ_FONT:
        return FState.Font;
    case OBJ_PEN:
        return FState.Pen;
    case OBJ_BRUSH:
        return FState.Brush;
    case OBJ_BITMAP:
        return FState.Bitmap;
    case OBJ_PAL:
        return FState.Palette;
    default:
        return nullptr;
    }
}

//----- colours and modes

TColorRef TDeviceContext::SetTextColor(TColorRef color)
{
    return std::exchange(FState.TextColor, color);
}

TColorRef TDeviceContext::SetBkColor(TColorRef color)
{
    return std::exchange(FState.BkColor, color);
}

int TDeviceContext::SetBkMode(int mode)
{
    // Mode values outside the accepted set return 0 and leave the state unchanged; the setters
    // below follow the same rule.
    if (mode != OPAQUE && mode != TRANSPARENT)
        return 0;
    return std::exchange(FState.BkMode, mode);
}

uint32_t TDeviceContext::SetTextAlign(uint32_t flags)
{
    // Only the TA_MASK bits are stored, so unknown flag bits are dropped.
    return std::exchange(FState.TextAlign, flags & TA_MASK);
}

int TDeviceContext::SetROP2(int rop2)
{
    if (rop2 < R2_BLACK || rop2 > R2_WHITE)
        return 0;
    return std::exchange(FState.Rop2, rop2);
}

int TDeviceContext::SetStretchBltMode(int mode)
{
    if (mode < BLACKONWHITE || mode > HALFTONE)
        return 0;
    return std::exchange(FState.StretchMode, mode);
}

int TDeviceContext::SetPolyFillMode(int mode)
{
    if (mode != ALTERNATE && mode != WINDING)
        return 0;
    return std::exchange(FState.PolyFillMode, mode);
}

int TDeviceContext::SetArcDirection(int direction)
{
    if (direction != AD_COUNTERCLOCKWISE && direction != AD_CLOCKWISE)
        return 0;
    return std::exchange(FState.ArcDirection, direction);
}

int TDeviceContext::SetTextCharacterExtra(int extra)
{
    return std::exchange(FState.TextCharExtra, extra);
}

TPoint TDeviceContext::SetBrushOrgEx(int x, int y)
{
    return std::exchange(FState.BrushOrg, TPoint{x, y});
}

//----- coordinate mapping

int TDeviceContext::SetMapMode(int mode)
{
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return 0;
    int old = FState.MapMode;
    FState.MapMode = mode;
    int units;
    bool yUp;
    // MM_TEXT maps one logical unit to one pixel.
    if (mode == MM_TEXT) {
        FState.WindowExt = TSize{1, 1};
        FState.ViewportExt = TSize{1, 1};
    } else if (FixedModeUnits(mode, units, yUp)) {
        // For example, MM_LOMETRIC at 96 dpi maps 254 logical units to 96 pixels, about 0.378
        // pixels per unit. The negative y extent makes y grow upward.
        FState.WindowExt = TSize{units, units};
        FState.ViewportExt = TSize{FCaps.LogPixelsX, -FCaps.LogPixelsY};
    } else if (mode == MM_ISOTROPIC) {
        // MM_ISOTROPIC starts with the extents of MM_LOMETRIC. They are not recomputed here, only
        // when an extent is set.
        FState.WindowExt = TSize{254, 254};
        FState.ViewportExt = TSize{FCaps.LogPixelsX, -FCaps.LogPixelsY};
    }
    // MM_ANISOTROPIC keeps the extents of the mode before it.
    return old;
}

TPoint TDeviceContext::SetWindowOrgEx(int x, int y)
{
    return std::exchange(FState.WindowOrg, TPoint{x, y});
}

TSize TDeviceContext::SetWindowExtEx(int cx, int cy)
{
    TSize old = FState.WindowExt;
    // Extents change only in the two scalable modes, and a zero component is ignored. The previous
    // extent is returned in every case.
    if ((FState.MapMode == MM_ISOTROPIC || FState.MapMode == MM_ANISOTROPIC) && cx != 0 &&
        cy != 0) {
        FState.WindowExt = TSize{cx, cy};
        RecomputeIsotropic();
    }
    return old;
}

TPoint TDeviceContext::SetViewportOrgEx(int x, int y)
{
    return std::exchange(FState.ViewportOrg, TPoint{x, y});
}

TSize TDeviceContext::SetViewportExtEx(int cx, int cy)
{
    TSize old = FState.ViewportExt;
    if ((FState.MapMode == MM_ISOTROPIC || FState.MapMode == MM_ANISOTROPIC) && cx != 0 &&
        cy != 0) {
        FState.ViewportExt = TSize{cx, cy};
        RecomputeIsotropic();
    }
    return old;
}

void TDeviceContext::RecomputeIsotropic()
{
    if (FState.MapMode != MM_ISOTROPIC)
        return;
    // Both axes take the smaller scale, in device pixels (the aspect of the device counted).
    TSize &v = FState.ViewportExt;
    const TSize &w = FState.WindowExt;
    // Viewport units per window unit divided by dpi gives inches per logical unit on each axis,
    // and the larger is cut down to the smaller. For example, window 100x100 and viewport 200x-100
    // at 96 dpi give sx = 2/96 and sy = 1/96, so v.cx becomes round(1/96 * 96 * 100) = 100.
    double sx = std::abs(double(v.cx) / w.cx) / FCaps.LogPixelsX;
    double sy = std::abs(double(v.cy) / w.cy) / FCaps.LogPixelsY;
    if (sx > sy)
        v.cx = (v.cx < 0 ? -1 : 1) * RoundToInt(sy * FCaps.LogPixelsX * std::abs(w.cx));
    else if (sy > sx)
        v.cy = (v.cy < 0 ? -1 : 1) * RoundToInt(sx * FCaps.LogPixelsY * std::abs(w.cy));
    // A component rounded to zero is forced to 1, so the device scale never becomes zero. DPtoLP
    // divides by that scale.
    if (v.cx == 0)
        v.cx = 1;
    if (v.cy == 0)
        v.cy = 1;
}

double TDeviceContext::DeviceScaleX() const
{
    return double(FState.ViewportExt.cx) / FState.WindowExt.cx;
}

double TDeviceContext::DeviceScaleY() const
{
    return double(FState.ViewportExt.cy) / FState.WindowExt.cy;
}

TDevicePoint TDeviceContext::LPtoDP64(int64_t x, int64_t y) const
{
    // Exact integer arithmetic for MM_TEXT within +-2^62. Adding 32-bit origins to such values
    // still fits in 64 bits. All other cases go through doubles and RoundToInt62.
    if (FState.MapMode == MM_TEXT && x >= -kMax62 && x <= kMax62 && y >= -kMax62 && y <= kMax62)
        return TDevicePoint{x - FState.WindowOrg.x + FState.ViewportOrg.x,
                            y - FState.WindowOrg.y + FState.ViewportOrg.y};
    return TDevicePoint{
        RoundToInt62((double(x) - FState.WindowOrg.x) * DeviceScaleX() + FState.ViewportOrg.x),
        RoundToInt62((double(y) - FState.WindowOrg.y) * DeviceScaleY() + FState.ViewportOrg.y)};
}

TPoint TDeviceContext::LPtoDP(TPoint p) const
{
    TDevicePoint d = LPtoDP64(p.x, p.y);
    return TPoint{Saturate32(d.x), Saturate32(d.y)};
}

TPoint TDeviceContext::DPtoLP(TPoint p) const
{
    // The inverse offset is done in 64 bits and then saturated, so extreme device points cannot
    // overflow int.
    if (FState.MapMode == MM_TEXT)
        return TPoint{Saturate32(int64_t(p.x) - FState.ViewportOrg.x + FState.WindowOrg.x),
                      Saturate32(int64_t(p.y) - FState.ViewportOrg.y + FState.WindowOrg.y)};
    return TPoint{
        RoundToInt((double(p.x) - FState.ViewportOrg.x) / DeviceScaleX() + FState.WindowOrg.x),
        RoundToInt((double(p.y) - FState.ViewportOrg.y) / DeviceScaleY() + FState.WindowOrg.y)};
}

TRect TDeviceContext::LPtoDP(const TRect &r) const
{
    TPoint a = LPtoDP(TPoint{r.Left, r.Top}), b = LPtoDP(TPoint{r.Right, r.Bottom});
    // Normalized because mapping can flip an axis. With a negative viewport y extent the mapped
    // top lies below the mapped bottom.
    return TRect{a.x, a.y, b.x, b.y}.Normalized();
}

TRect TDeviceContext::DPtoLP(const TRect &r) const
{
    TPoint a = DPtoLP(TPoint{r.Left, r.Top}), b = DPtoLP(TPoint{r.Right, r.Bottom});
    return TRect{a.x, a.y, b.x, b.y}.Normalized();
}

int TDeviceContext::DevicePenWidth(int logicalWidth) const
{
    // A logical width of 0 or 1 in MM_TEXT stays one pixel. Other widths are scaled by the x scale
    // and kept at least 1; for example, 10 in MM_LOMETRIC at 96 dpi gives round(3.78) = 4.
    if (logicalWidth <= 1 && FState.MapMode == MM_TEXT)
        return 1;
    return std::max(1, RoundToInt(std::abs(logicalWidth * DeviceScaleX())));
}

TRect TDeviceContext::DeviceBounds() const
{
    TRect dev{0, 0, FCaps.HorzRes, FCaps.VertRes};
    if (!FState.Clip)
        return dev;
    TRect box = FState.Clip->Box(), out;
    // A device with no size in its capabilities has nothing to intersect with, so the clip box
    // alone is the bound.
    if (dev.IsEmpty())
        return box;
    IntersectRect(out, box, dev);
    return out;
}

//----- clipping

int TDeviceContext::IntersectClipRect(int left, int top, int right, int bottom)
{
    // Clip rectangles arrive in logical units and are stored in device units. The first one
    // creates the region.
    TRect d = LPtoDP(TRect{left, top, right, bottom});
    if (!FState.Clip)
        FState.Clip = TRegion(d);
    else
        FState.Clip->Intersect(d);
    return FState.Clip->Kind();
}

int TDeviceContext::ExcludeClipRect(int left, int top, int right, int bottom)
{
    TRect d = LPtoDP(TRect{left, top, right, bottom});
    if (!FState.Clip) {
        // Subtracting needs a region to start from. That is the device rectangle, or a square of
        // the 16-bit range when the capabilities give no size.
        TRect dev{0, 0, FCaps.HorzRes, FCaps.VertRes};
        if (dev.IsEmpty())
            dev = TRect{-32768, -32768, 32767, 32767};
        FState.Clip = TRegion(dev);
    }
    FState.Clip->Subtract(d);
    return FState.Clip->Kind();
}

int TDeviceContext::SelectClipRect(const TRect *deviceRect)
{
    // A null rectangle removes clipping. A given rectangle is already in device units and replaces
    // the region outright.
    if (deviceRect == nullptr) {
        FState.Clip.reset();
        return SIMPLEREGION;
    }
    FState.Clip = TRegion(*deviceRect);
    return FState.Clip->Kind();
}

int TDeviceContext::GetClipBox(TRect &logical) const
{
    if (!FState.Clip) {
        // With no clip region the whole device is reported, mapped back to logical units.
        logical = DPtoLP(TRect{0, 0, FCaps.HorzRes, FCaps.VertRes});
        return SIMPLEREGION;
    }
    logical = DPtoLP(FState.Clip->Box());
    return FState.Clip->Kind();
}

//----- state stack

int TDeviceContext::SaveDC()
{
    // Returns the new depth, so the first save gives 1, the level RestoreDC expects.
    FSaved.push_back(FState);
    return int(FSaved.size());
}

bool TDeviceContext::RestoreDC(int level)
{
    int n = int(FSaved.size());
    // A positive level counts from the bottom starting at 1, and a negative one counts back from
    // the top. With three saves, -1 gives index 2 and level 2 gives index 1. Level 0 is rejected.
    int index = level < 0 ? n + level : level - 1;
    if (level == 0 || index < 0 || index >= n)
        return false;
    HBITMAP bitmap = FState.Bitmap; // the selected bitmap is not part of the saved state
    // Moved, never copied: restoring can't fail.
    FState = std::move(FSaved[size_t(index)]);
    FState.Bitmap = bitmap;
    // The restored entry and every entry saved after it are dropped.
    FSaved.resize(size_t(index));
    return true;
}

//----- lines

bool TDeviceContext::MoveToEx(int x, int y, TPoint *previous)
{
    if (previous != nullptr)
        *previous = FState.CurrentPos;
    FState.CurrentPos = TPoint{x, y};
    return true;
}

bool TDeviceContext::LineTo(int x, int y)
{
    // No line is drawn here; only the current position moves to the end point.
    FState.CurrentPos = TPoint{x, y};
    return true;
}

bool TDeviceContext::Polyline(std::span<const TPoint>)
{
    return true;
}

//----- filled shapes: nothing drawn by default

bool TDeviceContext::FillRect(const TRect &, const HBRUSH &)
{
    return true;
}
bool TDeviceContext::Rectangle(int, int, int, int)
{
    return true;
}
bool TDeviceContext::RoundRect(int, int, int, int, int, int)
{
    return true;
}
bool TDeviceContext::Ellipse(int, int, int, int)
{
    return true;
}
bool TDeviceContext::Arc(int, int, int, int, int, int, int, int)
{
    return true;
}
bool TDeviceContext::Chord(int, int, int, int, int, int, int, int)
{
    return true;
}
bool TDeviceContext::Pie(int, int, int, int, int, int, int, int)
{
    return true;
}
bool TDeviceContext::Polygon(std::span<const TPoint>)
{
    return true;
}
bool TDeviceContext::PatBlt(int, int, int, int, uint32_t)
{
    return true;
}

//----- text

bool TDeviceContext::TextOut(int x, int y, ByteView text)
{
    return ExtTextOut(x, y, 0, nullptr, text, nullptr);
}

bool TDeviceContext::ExtTextOut(int, int, uint32_t, const TRect *, ByteView text, const int *dx)
{
    // Nothing is drawn, but the current position moves as text output would move it.
    if ((FState.TextAlign & TA_UPDATECP) == 0)
        return true;
    int64_t width = 0;
    // With dx given, the width is the sum of one advance per byte. Otherwise the base-class
    // measurement is called directly, bypassing any override.
    if (dx != nullptr) {
        for (size_t i = 0; i < text.size(); ++i)
            width += dx[i];
    } else {
        TSize size;
        TDeviceContext::GetTextExtentPoint32(text, size);
        width = size.cx;
    }
    uint32_t h = FState.TextAlign & TA_HORZMASK;
    // TA_LEFT moves right by the width, TA_RIGHT moves left, and TA_CENTER leaves the position
    // where it is.
    if (h == TA_LEFT)
        FState.CurrentPos.x = Saturate32(int64_t(FState.CurrentPos.x) + width);
    else if (h == TA_RIGHT)
        FState.CurrentPos.x = Saturate32(int64_t(FState.CurrentPos.x) - width);
    return true;
}

const TFontInstancePtr &TDeviceContext::CurrentFontInstance()
{
    // The same font object (fonts never change) at the same scale: nothing to compare further.
    double scaleX = std::abs(DeviceScaleX()), scaleY = std::abs(DeviceScaleY());
    // First cache check: the same font handle at the same scale and fake-fonts setting reuses the
    // instance without looking at its LOGFONT.
    if (FFontInstance && FState.Font == FFontKeyObject && FFontKeyScaleX == scaleX &&
        FFontKeyScaleY == scaleY && FFontKeyFake == FFakeFonts)
        return FFontInstance;
    const TLogFont &lf = FState.Font->LogFont();
    // The font size is scaled to device units; for example, lfHeight -12 at scale 2 gives -24.
    int h = RoundToInt(lf.lfHeight * scaleY);
    int w = RoundToInt(lf.lfWidth * scaleX);
    FFontKeyObject = FState.Font;
    FFontKeyScaleX = scaleX;
    FFontKeyScaleY = scaleY;
    // Second check: a different font object with an equal LOGFONT and the same device size reuses
    // the instance. The key object and scales are already updated, so the next call hits the first
    // check.
    if (FFontInstance && FFontKeyHeight == h && FFontKeyWidth == w && FFontKeyFake == FFakeFonts &&
        FFontKeyLog == lf)
        return FFontInstance;
    FFontInstance = RealizeFont(lf, h, w, FCaps.LogPixelsX, FCaps.LogPixelsY, FFakeFonts);
    FFontKeyLog = lf;
    FFontKeyHeight = h;
    FFontKeyWidth = w;
    FFontKeyFake = FFakeFonts;
    return FFontInstance;
}

bool TDeviceContext::GetTextExtentPoint32(ByteView text, TSize &size)
{
    return TDeviceContext::GetTextExtentExPoint(text, -1, nullptr, nullptr, size);
}

bool TDeviceContext::GetTextExtentExPoint(ByteView text, int maxExtent, int *fit,
                                          std::vector<int> *partial, TSize &size)
{
    const TFontInstancePtr &font = CurrentFontInstance();
    double sx = std::abs(DeviceScaleX()), sy = std::abs(DeviceScaleY());
    // Character spacing is given in logical units and converted to device units, to sit alongside
    // the device advances.
    int extra = RoundToInt(FState.TextCharExtra * sx);
    if (partial != nullptr)
        partial->assign(text.size(), 0);
    int64_t device = 0;
    int fitted = 0;
    bool fitting = true;
    // When only the total is wanted, the per-character rounding and fit counting are skipped.
    const bool wholeOnly = partial == nullptr && (fit == nullptr || maxExtent < 0);
    // Piece by piece, so that a long text costs no memory by its length.
    for (size_t from = 0; from < text.size();) {
        // FAdvances is a reused member buffer, filled one piece at a time.
        const size_t end = font->PieceEnd(text, from);
        font->Advances(text.substr(from, end - from), FAdvances);
        if (wholeOnly) {
            for (const TFontInstance::TCharAdvance &c : FAdvances)
                device += c.Advance + extra;
        } else {
            for (const TFontInstance::TCharAdvance &c : FAdvances) {
                device += c.Advance + extra;
                // The logical position after each character is rounded from the running device
                // total. Every byte of a double-byte character gets the same value in partial.
                int logical = RoundToInt(double(device) / sx);
                if (partial != nullptr)
                    for (uint32_t k = 0; k < c.ByteCount; ++k)
                        (*partial)[from + c.ByteIndex + k] = logical;
                // Bytes count as fitting up to the first character that passes maxExtent; no later
                // character counts, whatever its width.
                if (fitting && (maxExtent < 0 || logical <= maxExtent))
                    fitted += int(c.ByteCount);
                else
                    fitting = false;
            }
        }
        from = end;
    }
    if (fit != nullptr)
        *fit = wholeOnly ? int(std::min<size_t>(text.size(), INT32_MAX)) : fitted;
    // Width and height are converted from device back to logical units.
    size = TSize{RoundToInt(double(device) / sx), RoundToInt(font->Metrics().tmHeight / sy)};
    return true;
}

bool TDeviceContext::GetTextMetrics(TTextMetric &tm)
{
    TFontInstancePtr font = CurrentFontInstance();
    tm = font->Metrics();
    double sx = std::abs(DeviceScaleX()), sy = std::abs(DeviceScaleY());
    // The realised metrics are in device units and are scaled to logical units unless both scales
    // are 1.
    if (sx != 1.0 || sy != 1.0) {
        auto y = [&](int32_t &v) { v = RoundToInt(v / sy); };
        auto x = [&](int32_t &v) { v = RoundToInt(v / sx); };
        y(tm.tmHeight), y(tm.tmAscent), y(tm.tmDescent), y(tm.tmInternalLeading);
        y(tm.tmExternalLeading), x(tm.tmAveCharWidth), x(tm.tmMaxCharWidth), x(tm.tmOverhang);
    }
    return true;
}

bool TDeviceContext::GetOutlineTextMetrics(TOutlineTextMetric &otm)
{
    TFontInstancePtr font = CurrentFontInstance();
    if (!font->HasOutline())
        return false;
    otm = font->Outline();
    // The text metrics are filled by the base-class call, so they get the same logical scaling.
    TDeviceContext::GetTextMetrics(otm.otmTextMetrics);
    double sy = std::abs(DeviceScaleY());
    if (sy != 1.0) {
        auto y = [&](int32_t &v) { v = RoundToInt(v / sy); };
        y(otm.otmAscent), y(otm.otmDescent), y(otm.otmsStrikeoutSize);
        y(otm.otmsStrikeoutPosition), y(otm.otmsUnderscoreSize), y(otm.otmsUnderscorePosition);
    }
    return true;
}

AnsiString TDeviceContext::GetTextFace()
{
    return CurrentFontInstance()->FaceName();
}

bool TDeviceContext::GetCharWidth32(unsigned first, unsigned last, std::vector<int> &widths)
{
    widths.clear();
    // Codes above 0xFF are measured as two bytes, high byte first; 0x8140 becomes the bytes 0x81
    // and 0x40.
    if (first > last || last > 0xFFFF)
        return false;
    TFontInstancePtr font = CurrentFontInstance();
    double sx = std::abs(DeviceScaleX());
    for (unsigned c = first; c <= last; ++c) {
        AnsiString s;
        if (c > 0xFF)
            s.push_back(char(c >> 8));
        s.push_back(char(c & 0xFF));
        widths.push_back(RoundToInt(font->TextWidth(s) / sx));
    }
    return true;
}

//----- images

int TDeviceContext::StretchDIBits(int, int, int, int, int, int, int, int hSrc, const uint8_t *,
                                  size_t, const TBitmapInfo &, uint32_t, uint32_t)
{
    // Nothing is drawn, but the source height is reported as the number of rows drawn. INT32_MIN
    // is mapped to INT32_MAX because abs of it would overflow.
    return hSrc == INT32_MIN ? INT32_MAX : std::abs(hSrc);
}

bool TDeviceContext::StretchBlt(int xDest, int yDest, int wDest, int hDest, TDeviceContext *source,
                                int xSrc, int ySrc, int wSrc, int hSrc, uint32_t rop)
{
    // In the raster code's result byte, each result for the source bit set is compared with the
    // matching result for it clear. Any difference means the source affects the output.
    bool usesSource = ((rop >> 2) ^ rop) & 0x330000; // the source bits matter to the operation
    if (source == nullptr || !usesSource)
        return PatBlt(xDest, yDest, wDest, hDest, rop);
    // Read the source's device pixels and draw them as a 32-bit top-down DIB.
    TRect src = source->LPtoDP(TRect{xSrc, ySrc, Saturate32(int64_t(xSrc) + wSrc), Saturate32(int64_t(ySrc) + hSrc)});
    TDibPixels px;
    if (src.IsEmpty() || !source->ReadPixels(src, px))
        return false;
    TBitmapInfo info;
    info.bmiHeader.biWidth = px.Width;
    // A negative height marks the pixel rows as top-down.
    info.bmiHeader.biHeight = -px.Height;
    info.bmiHeader.biBitCount = 32;
    const auto *bits = reinterpret_cast<const uint8_t *>(px.Pixels.data());
    return StretchDIBits(xDest, yDest, wDest, hDest, 0, 0, px.Width, px.Height, bits,
                         px.Pixels.size() * 4, info, DIB_RGB_COLORS, rop) > 0;
}

bool TDeviceContext::ReadPixels(const TRect &, TDibPixels &)
{
    // The base class cannot read pixels, so a StretchBlt whose operation uses a base-class source
    // fails.
    return false;
}

//----- the screen

int ScreenPixelsPerInch()
{
    // Read once. A value from 48 to 480 is used as given; a missing or out-of-range value gives
    // 96.
    static const int ppi = [] {
        const char *env = std::getenv("QEL_SCREEN_PPI");
        int v = env ? std::atoi(env) : 0;
        return v >= 48 && v <= 480 ? v : 96;
    }();
    return ppi;
}

TDeviceCaps ScreenCaps()
{
    TDeviceCaps c;
    c.Technology = DT_RASDISPLAY;
    c.LogPixelsX = c.LogPixelsY = ScreenPixelsPerInch();
    c.HorzRes = 1920;
    c.VertRes = 1080;
    return c;
}

std::unique_ptr<TDeviceContext> CreateScreenDC()
{
    class TScreenDC final : public TMemoryDeviceContext
    {
    public:
        // A memory context without a bitmap, given the screen capabilities of ScreenCaps.
        TScreenDC() : TMemoryDeviceContext(nullptr) { SetCaps(ScreenCaps()); }
    };
    return std::make_unique<TScreenDC>();
}

} // namespace qel
