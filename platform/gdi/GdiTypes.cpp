/*
 * Rectangle arithmetic and the fixed-layout byte encoding of logical font, pen and brush records.
 * The rectangle helpers give canonical results: Normalized orders the corners, IntersectRect
 * returns a default rect when nothing overlaps, UnionRect ignores empty inputs, and OffsetRect
 * clamps instead of wrapping. Each Write function puts fields at fixed byte offsets with PutI32,
 * and its Read partner takes them back from the same offsets with GetI32 or GetU32, so each pair
 * must change together.
 */
#include "platform/gdi/GdiTypes.h"

#include "platform/classes/BinaryIO.h"

#include <algorithm>
#include <cstring>

namespace qel
{

TRect TRect::Normalized() const
{
    // {10, 5, 2, 8} becomes {2, 5, 10, 8}.
    return TRect{std::min(Left, Right), std::min(Top, Bottom), std::max(Left, Right),
                 std::max(Top, Bottom)};
}

bool IntersectRect(TRect &out, const TRect &a, const TRect &b)
{
    out = TRect{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
                std::min(a.Bottom, b.Bottom)};
    if (out.IsEmpty()) {
        // An empty overlap is reported as a default TRect, so callers see one form of empty.
        out = TRect{};
        return false;
    }
    return true;
}

TRect UnionRect(const TRect &a, const TRect &b)
{
    // An empty input is skipped so that its position cannot stretch the union.
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                 std::max(a.Bottom, b.Bottom)};
}

TRect OffsetRect(const TRect &r, int32_t dx, int32_t dy)
{
    auto add = [](int32_t a, int32_t b) {
        const int64_t v = int64_t(a) + b; // held to the range, never wrapped
        // Right = INT32_MAX - 1 moved by dx = 5 gives INT32_MAX instead of a negative value.
        return int32_t(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
    };
    return TRect{add(r.Left, dx), add(r.Top, dy), add(r.Right, dx), add(r.Bottom, dy)};
}

void WriteLogFont(const TLogFont &lf, uint8_t out[LOGFONT_BYTES])
{
    // Zeroing first leaves at least one zero byte after the face, since at most LF_FACESIZE - 1
    // bytes are copied.
    std::memset(out, 0, LOGFONT_BYTES);
    PutI32(out + 0, lf.lfHeight);
    PutI32(out + 4, lf.lfWidth);
    PutI32(out + 8, lf.lfEscapement);
    PutI32(out + 12, lf.lfOrientation);
    PutI32(out + 16, lf.lfWeight);
    out[20] = lf.lfItalic;
    out[21] = lf.lfUnderline;
    out[22] = lf.lfStrikeOut;
    out[23] = lf.lfCharSet;
    out[24] = lf.lfOutPrecision;
    out[25] = lf.lfClipPrecision;
    out[26] = lf.lfQuality;
    out[27] = lf.lfPitchAndFamily;
    size_t n = std::min<size_t>(lf.lfFaceName.size(), LF_FACESIZE - 1);
    std::memcpy(out + 28, lf.lfFaceName.data(), n);
}

TLogFont ReadLogFont(const uint8_t in[LOGFONT_BYTES])
{
    TLogFont lf;
    lf.lfHeight = GetI32(in + 0);
    lf.lfWidth = GetI32(in + 4);
    lf.lfEscapement = GetI32(in + 8);
    lf.lfOrientation = GetI32(in + 12);
    lf.lfWeight = GetI32(in + 16);
    lf.lfItalic = in[20];
    lf.lfUnderline = in[21];
    lf.lfStrikeOut = in[22];
    lf.lfCharSet = in[23];
    lf.lfOutPrecision = in[24];
    lf.lfClipPrecision = in[25];
    lf.lfQuality = in[26];
    lf.lfPitchAndFamily = in[27];
    const char *face = reinterpret_cast<const char *>(in + 28);
    // The face ends at the first NUL or after LF_FACESIZE bytes, whichever comes first.
    lf.lfFaceName.assign(face, strnlen(face, LF_FACESIZE));
    return lf;
}

void WriteLogPen(const TLogPen &lp, uint8_t out[LOGPEN_BYTES])
{
    // Bytes 8 to 11 stay zero; the colour goes at offset 12.
    std::memset(out, 0, LOGPEN_BYTES);
    PutI32(out + 0, int32_t(lp.lopnStyle));
    PutI32(out + 4, lp.lopnWidth);
    PutI32(out + 12, int32_t(lp.lopnColor));
}

TLogPen ReadLogPen(const uint8_t in[LOGPEN_BYTES])
{
    return TLogPen{GetU32(in + 0), GetI32(in + 4), GetU32(in + 12)};
}

void WriteLogBrush(const TLogBrush &lb, uint8_t out[LOGBRUSH_BYTES])
{
    PutI32(out + 0, int32_t(lb.lbStyle));
    PutI32(out + 4, int32_t(lb.lbColor));
    PutI32(out + 8, int32_t(lb.lbHatch));
}

TLogBrush ReadLogBrush(const uint8_t in[LOGBRUSH_BYTES])
{
    return TLogBrush{GetU32(in + 0), GetU32(in + 4), GetU32(in + 8)};
}

} // namespace qel
