// The device context: the one drawing interface of the system, with GDI's meaning.
//
// TDeviceContext keeps the GDI state all backends share (selected objects, colours, modes, text
// alignment, coordinate mapping, clip region, current position, the SaveDC stack) and answers
// text measurement from the font engine. Backends override the drawing calls:
//   TRasterDeviceContext    (RasterDC.h)    cairo image surface: previews and page images
//   TPdfDeviceContext       (PdfDC.h)       cairo PDF pages: print jobs
//   TMemoryDeviceContext    (MemoryDC.h)    draws into a selected bitmap; source of block copies
//   TRecordingDeviceContext (RecordingDC.h) logs every call as a text line, for tests
//   the metafile recorder lives in platform/graphics.
// Callers never ask which backend they hold; they ask GetDeviceCaps (TECHNOLOGY, LOGPIXELSX, ...).
//
// Geometry is GDI's. Coordinates are logical units, mapped to device pixels by the map mode
// (MM_TEXT: one unit = one pixel). Right and bottom edges are exclusive: FillRect fills
// [left, right) x [top, bottom); Rectangle's outline runs on the pixels left..right-1 and
// top..bottom-1 and its interior (brush) is inside that. Pens of width 0 or 1 are one device
// pixel; wider pens are centred on the outline (PS_INSIDEFRAME: inside the box) and drawn solid
// whatever their dash style. Arcs, chords and pies run counter-clockwise from the start radial to
// the end radial. Hatch and pattern phase is anchored at the device origin. Text is drawn at the
// alignment's reference point; in OPAQUE background mode its character cells are first filled
// with the background colour.
//
// Overriding: every call is virtual with a harmless default. The defaults of the state calls
// keep the state, so an override that records or forwards a call also calls the base. The
// defaults of the drawing calls draw nothing and report success.
//
// Ownership: a device context holds its own references to the objects selected into it (see
// GdiObjects.h); whoever creates a device context owns it. A device context is used by one thread
// at a time.
//
// Fake fonts: while FakeFonts() is on, every font is realized as the fake font of FontEngine.h
// (fixed metrics, boxes for glyphs), so expected calls and pixel positions do not move with the
// installed fonts; a font whose face is kFakeFontFace is always fake. The switch starts from
// FakeFontsDefault() (off unless a test turns it on); TRecordingDeviceContext starts with it on.
#pragma once

#include "platform/gdi/Dib.h"
#include "platform/gdi/FontEngine.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/GdiTypes.h"
#include "platform/gdi/Region.h"

#include <optional>
#include <span>
#include <vector>

namespace qel
{

// What a device is: the numbers GetDeviceCaps answers.
struct TDeviceCaps {
    int Technology = DT_RASDISPLAY;
    int LogPixelsX = 96;
    int LogPixelsY = 96;
    int HorzRes = 0;         // printable width in pixels
    int VertRes = 0;         // printable height in pixels
    int PhysicalWidth = 0;   // paper width in pixels; 0 = HorzRes
    int PhysicalHeight = 0;  // paper height in pixels; 0 = VertRes
    int PhysicalOffsetX = 0; // unprintable left margin in pixels
    int PhysicalOffsetY = 0;
    int BitsPixel = 32;
    int Planes = 1;
    int SizePalette = 0; // 0: true colour, no palette
    int RasterCaps =
        RC_BITBLT | RC_BITMAP64 | RC_DI_BITMAP | RC_DIBTODEV | RC_STRETCHBLT | RC_STRETCHDIB;
};

// The answer to a GetDeviceCaps index for these capabilities (HORZSIZE etc. derived; unknown 0).
int DeviceCapsValue(const TDeviceCaps &caps, int index);

// A device point in 64 bits: logical points far out, mapped without saturating, so that lines
// to them keep their direction.
struct TDevicePoint {
    int64_t x = 0;
    int64_t y = 0;
    bool operator==(const TDevicePoint &) const = default;
};

// The drawing state of a device context; SaveDC pushes a copy, RestoreDC pops it.
struct TDcState {
    HFONT Font;     // never null: SYSTEM_FONT at creation
    HPEN Pen;       // never null: BLACK_PEN at creation
    HBRUSH Brush;   // never null: WHITE_BRUSH at creation
    HBITMAP Bitmap; // memory device contexts only
    HPALETTE Palette;
    TColorRef TextColor = 0x000000;
    TColorRef BkColor = 0xFFFFFF;
    int BkMode = OPAQUE;
    uint32_t TextAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
    int Rop2 = R2_COPYPEN;
    int StretchMode = BLACKONWHITE;
    int PolyFillMode = ALTERNATE;
    int ArcDirection = AD_COUNTERCLOCKWISE;
    int TextCharExtra = 0; // logical units added after every character
    TPoint BrushOrg;       // device pixels
    int MapMode = MM_TEXT;
    TPoint WindowOrg;
    TSize WindowExt{1, 1};
    TPoint ViewportOrg; // device pixels
    TSize ViewportExt{1, 1};
    TPoint CurrentPos;           // logical
    std::optional<TRegion> Clip; // device pixels; none = the whole device
};

class TDeviceContext
{
public:
    explicit TDeviceContext(const TDeviceCaps &caps);
    virtual ~TDeviceContext();
    TDeviceContext(const TDeviceContext &) = delete;
    TDeviceContext &operator=(const TDeviceContext &) = delete;

    //----- device capabilities
    virtual int GetDeviceCaps(int index) const; // a GetDeviceCaps index; unknown: 0
    const TDeviceCaps &Caps() const { return FCaps; }

    //----- object selection (each returns the previous object; a null handle selects nothing)
    virtual HFONT SelectFont(const HFONT &font);         // the font text is drawn and measured with
    virtual HPEN SelectPen(const HPEN &pen);             // the pen of lines and outlines
    virtual HBRUSH SelectBrush(const HBRUSH &brush);     // the brush of interiors
    virtual HBITMAP SelectBitmap(const HBITMAP &bitmap); // memory device contexts only; else null
    virtual HPALETTE SelectPalette(const HPALETTE &palette, bool forceBackground); // kept only
    virtual unsigned RealizePalette(); // colours mapped: 0 (no palette device)
    HFONT SelectObject(const HFONT &h) { return SelectFont(h); }
    HPEN SelectObject(const HPEN &h) { return SelectPen(h); }
    HBRUSH SelectObject(const HBRUSH &h) { return SelectBrush(h); }
    HBITMAP SelectObject(const HBITMAP &h) { return SelectBitmap(h); }
    HGDIOBJ SelectGdiObject(const HGDIOBJ &h); // any kind, by its type
    const HFONT &GetCurrentFont() const { return FState.Font; }
    const HPEN &GetCurrentPen() const { return FState.Pen; }
    const HBRUSH &GetCurrentBrush() const { return FState.Brush; }
    const HBITMAP &GetCurrentBitmap() const { return FState.Bitmap; }
    HGDIOBJ GetCurrentObject(int objectType) const; // OBJ_FONT, OBJ_PEN, ...

    //----- colours and modes (each returns the previous value)
    virtual TColorRef SetTextColor(TColorRef color); // text and 0 bits of pattern brushes
    virtual TColorRef SetBkColor(TColorRef color);   // opaque text cells, hatch gaps, 1 bits
    virtual int SetBkMode(int mode);                 // OPAQUE or TRANSPARENT; bad value: 0
    virtual uint32_t SetTextAlign(uint32_t flags);   // TA_* flags
    virtual int SetROP2(int rop2);                   // R2_* mix of pens and brushes
    virtual int SetStretchBltMode(int mode);         // BLACKONWHITE .. HALFTONE
    virtual int SetPolyFillMode(int mode);           // ALTERNATE or WINDING
    virtual int SetArcDirection(int direction);      // AD_COUNTERCLOCKWISE or AD_CLOCKWISE
    virtual int SetTextCharacterExtra(int extra);    // logical units after every character
    virtual TPoint SetBrushOrgEx(int x, int y);      // device pixels
    TColorRef GetTextColor() const { return FState.TextColor; }
    TColorRef GetBkColor() const { return FState.BkColor; }
    int GetBkMode() const { return FState.BkMode; }
    uint32_t GetTextAlign() const { return FState.TextAlign; }
    int GetROP2() const { return FState.Rop2; }
    int GetStretchBltMode() const { return FState.StretchMode; }
    int GetPolyFillMode() const { return FState.PolyFillMode; }
    int GetArcDirection() const { return FState.ArcDirection; }

    //----- coordinate mapping (each setter returns the previous value)
    virtual int SetMapMode(int mode);               // MM_TEXT .. MM_ANISOTROPIC; bad: 0
    virtual TPoint SetWindowOrgEx(int x, int y);    // logical point mapped to the viewport origin
    virtual TSize SetWindowExtEx(int cx, int cy);   // MM_ISOTROPIC/MM_ANISOTROPIC only
    virtual TPoint SetViewportOrgEx(int x, int y);  // device pixels
    virtual TSize SetViewportExtEx(int cx, int cy); // MM_ISOTROPIC/MM_ANISOTROPIC only
    int GetMapMode() const { return FState.MapMode; }
    TPoint GetWindowOrgEx() const { return FState.WindowOrg; }
    TSize GetWindowExtEx() const { return FState.WindowExt; }
    TPoint GetViewportOrgEx() const { return FState.ViewportOrg; }
    TSize GetViewportExtEx() const { return FState.ViewportExt; }
    TPoint LPtoDP(TPoint p) const; // rounded to the nearest pixel; saturated to 32 bits
    TPoint DPtoLP(TPoint p) const;
    TRect LPtoDP(const TRect &r) const; // corners mapped, then normalized
    TRect DPtoLP(const TRect &r) const;
    double DeviceScaleX() const; // device pixels per logical unit (signed)
    double DeviceScaleY() const;

    //----- clipping (the region is kept in device pixels; results NULLREGION .. COMPLEXREGION)
    virtual int IntersectClipRect(int left, int top, int right, int bottom); // logical rectangle
    virtual int ExcludeClipRect(int left, int top, int right, int bottom);   // logical rectangle
    virtual int SelectClipRect(const TRect *deviceRect); // device rectangle; null: no clipping
    int GetClipBox(TRect &logical) const;                // clip bounds (device bounds if none)
    const std::optional<TRegion> &ClipRegion() const { return FState.Clip; }

    //----- state stack
    virtual int SaveDC();              // pushes the state; returns its level
    virtual bool RestoreDC(int level); // level > 0 absolute, < 0 relative; allocates nothing
    int SavedLevels() const { return int(FSaved.size()); } // the level of the last SaveDC

    //----- lines and the current position
    virtual bool MoveToEx(int x, int y, TPoint *previous = nullptr); // sets the current position
    virtual bool LineTo(int x, int y); // from the current position, end pixel excluded
    virtual bool
    Polyline(std::span<const TPoint> points); // connected segments, no current position
    TPoint GetCurrentPositionEx() const { return FState.CurrentPos; }

    //----- filled shapes (outline with the selected pen, interior with the selected brush)
    virtual bool FillRect(const TRect &rect,
                          const HBRUSH &brush); // [left,right) x [top,bottom), no pen
    virtual bool Rectangle(int left, int top, int right, int bottom);
    virtual bool RoundRect(int left, int top, int right, int bottom, int width,
                           int height); // corner ellipse w x h
    virtual bool Ellipse(int left, int top, int right, int bottom);
    virtual bool Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                     int yEnd); // outline only
    virtual bool Chord(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                       int yEnd); // arc closed by its chord
    virtual bool Pie(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd,
                     int yEnd);                           // arc closed through the centre
    virtual bool Polygon(std::span<const TPoint> points); // closed, filled by the fill mode
    virtual bool PatBlt(int x, int y, int width, int height,
                        uint32_t rop); // PATCOPY, PATINVERT, DSTINVERT, BLACKNESS, WHITENESS

    //----- text (bytes in the code page of the selected font's character set)
    virtual bool TextOut(int x, int y, ByteView text); // at the alignment's reference point
    // options: ETO_OPAQUE fills rect with the background colour, ETO_CLIPPED clips to rect.
    // dx: null, or one advance per byte in logical units (a double-byte character advances by
    // the sum of its two entries).
    virtual bool ExtTextOut(int x, int y, uint32_t options, const TRect *rect, ByteView text,
                            const int *dx = nullptr);
    virtual bool GetTextExtentPoint32(ByteView text,
                                      TSize &size); // advances summed; cy = cell height
    // Fits text into maxExtent: fit = whole characters that fit (in bytes), partial = the extent
    // after each byte (both bytes of a double-byte character get the extent after it).
    virtual bool GetTextExtentExPoint(ByteView text, int maxExtent, int *fit,
                                      std::vector<int> *partial, TSize &size);
    virtual bool GetTextMetrics(TTextMetric &tm);                // logical units
    virtual bool GetOutlineTextMetrics(TOutlineTextMetric &otm); // false without outlines
    virtual AnsiString GetTextFace(); // matched face in the font's code page
    virtual bool GetCharWidth32(unsigned first, unsigned last,
                                std::vector<int> &widths); // bytes first..last

    //----- images
    // Draws a DIB (header + bits) stretched into the destination; negative sizes mirror. The
    // stretch mode picks the filter (HALFTONE smooths). Returns the scan lines drawn, 0 when the
    // DIB is damaged or short (nothing drawn).
    virtual int StretchDIBits(int xDest, int yDest, int wDest, int hDest, int xSrc, int ySrc,
                              int wSrc, int hSrc, const uint8_t *bits, size_t bitsSize,
                              const TBitmapInfo &info, uint32_t usage, uint32_t rop);
    // Copies a rectangle of another device context's pixels (source must keep pixels: see
    // ReadPixels); rop SRCCOPY, SRCAND, SRCPAINT, SRCINVERT, NOTSRCCOPY and the pattern-only ones.
    virtual bool StretchBlt(int xDest, int yDest, int wDest, int hDest, TDeviceContext *source,
                            int xSrc, int ySrc, int wSrc, int hSrc, uint32_t rop);
    bool BitBlt(int xDest, int yDest, int width, int height, TDeviceContext *source, int xSrc,
                int ySrc, uint32_t rop)
    {
        return StretchBlt(xDest, yDest, width, height, source, xSrc, ySrc, width, height, rop);
    }
    // The device pixels of a rectangle, for block transfers; false when the device keeps no
    // pixels (PDF, recording, metafile).
    virtual bool ReadPixels(const TRect &deviceRect, TDibPixels &out);

    //----- fonts
    void SetFakeFonts(bool on) { FFakeFonts = on; }
    bool FakeFonts() const { return FFakeFonts; }
    // The selected font realized for this device at the current mapping (cached per selection).
    const TFontInstancePtr &CurrentFontInstance();

protected:
    TDcState &State() { return FState; }
    const TDcState &State() const { return FState; }
    void SetCaps(const TDeviceCaps &caps) { FCaps = caps; }
    // Back to the state of a new device context (stock objects, default modes, no clipping,
    // MM_TEXT); the saved states are dropped. Printer pages start this way.
    void ResetState();
    // A logical point (possibly beyond 32 bits, e.g. x + width) in device pixels, unsaturated;
    // mapped results are held within +-2^62.
    TDevicePoint LPtoDP64(int64_t x, int64_t y) const;
    // Device-pixel width of a pen of the given logical width (at least 1).
    int DevicePenWidth(int logicalWidth) const;
    // The device rectangle drawing may touch: the clip region's box within the device bounds.
    TRect DeviceBounds() const;

private:
    void RecomputeIsotropic();

    TDeviceCaps FCaps;
    TDcState FState;
    std::vector<TDcState> FSaved;
    bool FFakeFonts;
    TFontInstancePtr FFontInstance; // realized for FFontKey
    TLogFont FFontKeyLog;
    int FFontKeyHeight = 0, FFontKeyWidth = 0;
    bool FFontKeyFake = false;
    HFONT FFontKeyObject; // the font object and scale last asked for
    double FFontKeyScaleX = 0, FFontKeyScaleY = 0;
    std::vector<TFontInstance::TCharAdvance> FAdvances; // measuring buffer, reused
};

// The process default of the fake-font switch for new device contexts (tests turn it on).
bool FakeFontsDefault();
void SetFakeFontsDefault(bool on);

// The screen as the class library sees it: 96 pixels per inch unless QEL_SCREEN_PPI says
// otherwise, a 1920 x 1080 true-colour display.
int ScreenPixelsPerInch();
TDeviceCaps ScreenCaps();
// A device context on the screen, for measuring text (a memory context of 1 x 1 pixel with the
// screen's capabilities). The caller owns it.
std::unique_ptr<TDeviceContext> CreateScreenDC();

} // namespace qel
