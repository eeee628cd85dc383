/*
 * Gives the metafile players a target device context in device pixels with default drawing
 * attributes, plus clamps and object helpers. TPlaybackTarget saves the caller's state when
 * constructed and restores it when destroyed. In between, it counts the metafile's own SaveDC
 * nesting, so Restore can never pop below the level playback began at. The free functions turn
 * record data into bounded coordinates, brushes, font bytes and line points.
 */
#include "platform/graphics/PlaybackTarget.h"

#include "platform/graphics/DibCodec.h"
#include "platform/rtl/CodePage.h"

#include <algorithm>
#include <cmath>

namespace qel
{

int ClampCoordinate(double v)
{
    // NaN fails v == v and maps to 0. Infinities and huge values are clamped (3e9 becomes
    // 1048576), so the int conversion never overflows.
    if (!(v == v))
        return 0;
    return int(std::lround(std::clamp(v, -kMaxPlaybackCoordinate, kMaxPlaybackCoordinate)));
}

int ClampPenWidth(int width)
{
    return std::clamp(width, 0, kMaxPlaybackPenWidth);
}

int ClampFontHeight(int height)
{
    return std::clamp(height, -kMaxPlaybackFontHeight, kMaxPlaybackFontHeight);
}

TPlaybackTarget::TPlaybackTarget(TDeviceContext &dc, const TRect &destRect) : FDC(dc)
{
    // Converted before the map mode is reset, while the caller's mapping still applies; after
    // SetMapMode(MM_TEXT) the conversion would be the identity.
    FDest = dc.LPtoDP(destRect);
    // Recorded before SaveDC so that ResetClip returns to the caller's clip box; no region means
    // no clip.
    if (dc.ClipRegion())
        FInitialClip = dc.ClipRegion()->Box();
    FBaseLevel = dc.SaveDC();
    dc.SetMapMode(MM_TEXT);
    dc.SetWindowOrgEx(0, 0);
    dc.SetViewportOrgEx(0, 0);
    dc.SelectPen(GetStockPen(BLACK_PEN));
    dc.SelectBrush(GetStockBrush(WHITE_BRUSH));
    dc.SelectFont(GetStockFont(SYSTEM_FONT));
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SetBkColor(RGB(255, 255, 255));
    dc.SetBkMode(OPAQUE);
    dc.SetTextAlign(TA_LEFT | TA_TOP | TA_NOUPDATECP);
    dc.SetROP2(R2_COPYPEN);
    dc.SetPolyFillMode(ALTERNATE);
    dc.SetStretchBltMode(BLACKONWHITE);
    dc.MoveToEx(0, 0);
}

TPlaybackTarget::~TPlaybackTarget()
{
    // A destructor never raises, least of all while a failure unwinds through it. Restoring the
    // state can't fail; only recording it can (memory gone), and a recording that lost the
    // record refuses to finish, so that failure is dropped here.
    try {
        FDC.RestoreDC(FBaseLevel);
    } catch (...) {
    }
}

void TPlaybackTarget::ResetClip()
{
    FDC.SelectClipRect(FInitialClip ? &*FInitialClip : nullptr);
}

void TPlaybackTarget::Save()
{
    FDC.SaveDC();
    ++FDepth;
}

bool TPlaybackTarget::Restore(int relative)
{
    // Accepts only a negative level within the metafile's own saves: with FDepth 2, -2 restores to
    // the base and leaves FDepth at 0, while -3 is refused.
    if (relative >= 0 || relative < -FDepth) // no negation: relative may be INT_MIN
        return false;
    FDC.RestoreDC(relative);
    FDepth += relative;
    return true;
}

HBRUSH BrushFromPackedDib(std::span<const uint8_t> dib)
{
    TPackedDib packed = ReadPackedDib(dib);
    const TBitmapInfo &info = packed.Info;
    if (info.bmiHeader.biBitCount == 1 && info.Width() >= 8 && info.Height() >= 8 &&
        info.bmiHeader.biCompression == BI_RGB) {
        TPattern8 rows{};
        TByteReader r(dib, "pattern brush");
        for (int y = 0; y < 8; ++y) {
            // A bottom-up DIB stores the picture's top row last, so row y of the pattern comes
            // from stored row Height-1-y.
            int stored = info.TopDown() ? y : info.Height() - 1 - y;
            // Each pattern row is the first byte of its stored row: eight one-bit pixels, the
            // leftmost in the high bit.
            rows[size_t(y)] =
                r.BytesAt(packed.BitsOffset + uint64_t(stored) * uint64_t(info.RowBytes()), 1,
                          "pattern row")[0];
        }
        // A pattern bit takes the colour of its table entry: entry 0 dark means 0 = text colour.
        auto rgb = [&](size_t i) {
            const TRgbQuad &q = info.bmiColors[i];
            return uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue;
        };
        bool inverted = info.bmiColors.size() >= 2 && rgb(0) == 0xFFFFFF && rgb(1) == 0;
        if (inverted)
            for (auto &row : rows)
                row = uint8_t(~row);
        return CreatePatternBrush(rows);
    }
    TPixelBuffer px = DecodePackedDib(dib, packed);
    uint32_t c = px.At(0, 0);
    return CreateSolidBrush(RGB(RedOf(c), GreenOf(c), BlueOf(c)));
}

void TextToFontBytes(const TDeviceContext &dc, std::u16string_view text,
                     const std::vector<int> *unitAdvance, AnsiString &bytes,
                     std::vector<int> &byteAdvance)
{
    int codePage = CharsetToCodePage(dc.GetCurrentFont()->LogFont().lfCharSet);
    bytes.clear();
    byteAdvance.clear();
    for (size_t i = 0; i < text.size();) {
        // A high surrogate with a unit after it is converted together with that unit, so a
        // character outside the BMP stays whole.
        size_t n = (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size()) ? 2 : 1;
        AnsiString ch = Utf16ToAnsi(text.substr(i, n), codePage);
        int advance = 0;
        // Missing advances count as 0. A character that converts to two bytes, whose units advance
        // 12, gives byte advances 12 and 0.
        if (unitAdvance)
            for (size_t k = i; k < i + n && k < unitAdvance->size(); ++k)
                advance += (*unitAdvance)[k];
        for (size_t k = 0; k < ch.size(); ++k) {
            bytes.push_back(ch[k]);
            byteAdvance.push_back(k == 0 ? advance : 0);
        }
        i += n;
    }
}

void FlattenBezier(TPoint p0, TPoint p1, TPoint p2, TPoint p3, std::vector<TPoint> &out)
{
    constexpr int kSteps = 16;
    // Sixteen evenly spaced values of t run from 1/16 to 1, so each segment adds 16 points and the
    // last one is p3 itself.
    for (int i = 1; i <= kSteps; ++i) {
        double t = double(i) / kSteps, u = 1 - t;
        double x =
            u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x;
        double y =
            u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y;
        out.push_back(TPoint{int(std::lround(x)), int(std::lround(y))});
    }
}

} // namespace qel
