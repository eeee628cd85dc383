/*
 * Parses and checks DIB headers (core and info variants, with their bit-field masks and colour
 * tables), measures packed DIBs, writes a header back out, and decodes uncompressed or RLE pixels
 * into 32-bit ARGB buffers. A process-wide pixel limit, read and set atomically, bounds every
 * header that CheckHeader accepts. ParseBitmapInfo and ParsePackedDib work on raw bytes.
 * DecodeDibPart and ReadRleRuns re-run CheckHeader first, so hand-built headers meet the same
 * rules. Uncompressed rows go through DecodeRows; compressed data goes through ReadRleRuns, whose
 * callback writes only the runs inside the requested part. Every failure throws EReadError with a
 * "Bitmap: " prefix.
 */
#include "platform/gdi/Dib.h"

#include "platform/classes/BinaryIO.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <string>

namespace qel
{

namespace
{
// A single value with no ordering against other data, so relaxed loads are enough.
std::atomic<uint64_t> GPicturePixelLimit{kDefaultPicturePixelLimit};
}

uint64_t PicturePixelLimit()
{
    return GPicturePixelLimit.load(std::memory_order_relaxed);
}

void SetPicturePixelLimit(uint64_t pixels)
{
    // Clamped into [1, kMaxPicturePixels], so asking for 0 sets a limit of one pixel.
    GPicturePixelLimit = std::clamp<uint64_t>(pixels, 1, kMaxPicturePixels);
}

bool WithinPicturePixelLimit(int64_t width, int64_t height)
{
    // Non-positive sides pass here; CheckHeader rejects them by its own test. Example: 1000 x 1000
    // gives 1,000,000, which is compared with the limit.
    return width <= 0 || height <= 0 || uint64_t(width) * uint64_t(height) <= PicturePixelLimit();
}

std::string PictureLimitDetail(int64_t width, int64_t height)
{
    return "picture of " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels is refused: more than " + std::to_string(PicturePixelLimit()) + " pixels";
}

namespace
{

[[noreturn]] void Fail(const std::string &what)
{
    throw EReadError("Bitmap: " + what);
}

// Largest accepted width and row count, in pixels.
constexpr int64_t kMaxSide = 32767;

// RLE escape codes (after a zero count byte).
constexpr uint8_t kRleEndOfLine = 0;
constexpr uint8_t kRleEndOfBitmap = 1;
constexpr uint8_t kRleDelta = 2;

bool BitFields(uint32_t compression)
{
    return compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS;
}

// Shifting the lowest set bit down to bit 0 turns a contiguous mask into 2^k - 1, which shares no
// bit with its successor. Example: 0x03E0 becomes 0x1F, and 0x1F & 0x20 = 0, so it passes; 0x5 &
// 0x6 = 4, so it fails. A zero mask passes.
bool MaskContiguous(uint32_t mask)
{
    uint32_t shifted = mask == 0 ? 0 : mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

// What a header may say, whether it was read or built by hand.
void CheckHeader(const TBitmapInfoHeader &h)
{
    const uint16_t bits = h.biBitCount;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        Fail("unsupported bit count " + std::to_string(bits));
    if (h.biPlanes != 1)
        Fail(std::to_string(h.biPlanes) + " colour planes");
    // A negative height marks a top-down picture. It is negated in 64 bits, so a hand-built
    // INT32_MIN becomes 2^31 and fails the range test instead of overflowing.
    const int64_t w = h.biWidth, rows = h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight;
    if (w <= 0 || rows == 0 || w > kMaxSide || rows > kMaxSide)
        Fail("size out of range (" + std::to_string(w) + " x " + std::to_string(rows) + ")");
    if (!WithinPicturePixelLimit(w, rows))
        Fail(PictureLimitDetail(w, rows));
    const uint32_t c = h.biCompression;
    if (c == BI_JPEG || c == BI_PNG)
        Fail("embedded JPEG or PNG pixel data is not supported");
    // BI_RGB accepts any allowed bit count. RLE needs its matching bit count and bottom-up rows.
    // Bit fields need 16 or 32 bits.
    bool ok = c == BI_RGB || (c == BI_RLE8 && bits == 8 && h.biHeight > 0) ||
              (c == BI_RLE4 && bits == 4 && h.biHeight > 0) ||
              (BitFields(c) && (bits == 16 || bits == 32));
    if (!ok)
        Fail("compression " + std::to_string(c) + " does not fit " + std::to_string(bits) +
             " bits" + (h.biHeight < 0 ? " top-down" : ""));
}

} // namespace

int64_t TBitmapInfo::RowBytes() const
{
    // Rows are padded to whole 32-bit words. Example: width 3 at 24 bits gives (72 + 31) / 32 = 3
    // words, which is 12 bytes.
    return ((int64_t(bmiHeader.biWidth) * bmiHeader.biBitCount + 31) / 32) * 4;
}

int64_t TBitmapInfo::ImageBytes() const
{
    return RowBytes() * Height();
}

TBitmapInfo ParseBitmapInfo(const uint8_t *p, size_t n, size_t *used, const TDibOptions &options)
{
    // The first four bytes give biSize, which picks the layout.
    if (p == nullptr || n < 4)
        Fail("header missing");
    TBitmapInfo info;
    TBitmapInfoHeader &h = info.bmiHeader;
    h.biSize = GetU32(p);
    // A core header holds 16-bit unsigned sizes and no compression, size-image, resolution or
    // colour-count fields.
    const bool core = h.biSize == BITMAPCOREHEADER_BYTES;
    if (core) {
        if (n < h.biSize)
            Fail("core header cut short");
        h.biWidth = GetU16(p + 4);
        h.biHeight = GetU16(p + 6);
        h.biPlanes = GetU16(p + 8);
        h.biBitCount = GetU16(p + 10);
        if (h.biBitCount == 16 || h.biBitCount == 32)
            Fail("unsupported bit count " + std::to_string(h.biBitCount) + " in a core header");
    } else if (h.biSize == BITMAPINFOHEADER_BYTES || h.biSize == BITMAPV2INFOHEADER_BYTES ||
               h.biSize == BITMAPV3INFOHEADER_BYTES || h.biSize == BITMAPV4HEADER_BYTES ||
               h.biSize == BITMAPV5HEADER_BYTES) {
        if (n < h.biSize)
            Fail("info header cut short");
        h.biWidth = GetI32(p + 4);
        h.biHeight = GetI32(p + 8);
        h.biPlanes = GetU16(p + 12);
        h.biBitCount = GetU16(p + 14);
        h.biCompression = GetU32(p + 16);
        h.biSizeImage = GetU32(p + 20);
        h.biXPelsPerMeter = GetI32(p + 24);
        h.biYPelsPerMeter = GetI32(p + 28);
        h.biClrUsed = GetU32(p + 32);
        h.biClrImportant = GetU32(p + 36);
    } else {
        Fail("unknown header size " + std::to_string(h.biSize));
    }
    // Rejected here because CheckHeader's negation and the halving below assume a value that can
    // be negated.
    if (h.biHeight == INT32_MIN)
        Fail("size out of range");
    // Halving truncates toward zero. Example: 64 becomes 32 and -65 becomes -32.
    if (options.HeightIsDoubled)
        h.biHeight /= 2;
    CheckHeader(h);

    // Byte offset of the next field after the header; it ends as the total size of header, masks
    // and table.
    uint64_t pos = h.biSize;
    if (BitFields(h.biCompression)) {
        // Masks: inside the larger headers, else right behind the 40-byte header.
        if (h.biSize == BITMAPINFOHEADER_BYTES) {
            const uint64_t count = h.biCompression == BI_ALPHABITFIELDS ? 4 : 3;
            // n is at least biSize here, so n - pos cannot wrap.
            if (n - pos < 4 * count)
                Fail("bit-field masks cut short");
            for (uint64_t i = 0; i < count; ++i)
                info.Masks[i] = GetU32(p + pos + 4 * i);
            pos += 4 * count;
        } else {
            // Larger headers carry the masks at offset 40, and from the V3 size on also an alpha
            // mask at 52.
            for (int i = 0; i < 3; ++i)
                info.Masks[size_t(i)] = GetU32(p + 40 + 4 * i);
            if (h.biSize >= BITMAPV3INFOHEADER_BYTES)
                info.Masks[3] = GetU32(p + 52);
        }
        for (uint32_t m : info.Masks)
            if (!MaskContiguous(m))
                Fail("bit-field mask is not contiguous");
        // Red, green and blue cannot all be empty; a zero alpha mask alone is allowed.
        if (info.Masks[0] == 0 && info.Masks[1] == 0 && info.Masks[2] == 0)
            Fail("bit-field masks are all zero");
    }

    // The table: 2^bits entries or as many as the header says, never more; a true-colour
    // bitmap's table is an optimisation hint that is skipped.
    const uint64_t most = h.biBitCount <= 8 ? uint64_t(1) << h.biBitCount : 0;
    // Core headers, and a biClrUsed of 0, mean a full table. Example: 8 bits gives 256 entries,
    // which is 1024 bytes with 4-byte entries. A true-colour count still moves pos past its table.
    uint64_t entries = core || h.biClrUsed == 0 ? most : h.biClrUsed;
    if (most != 0 && entries > most)
        Fail("colour table of " + std::to_string(entries) + " entries for " +
             std::to_string(h.biBitCount) + " bits per pixel");
    const uint64_t entrySize = core ? 3 : 4;
    // The product fits in 64 bits, so the test cannot overflow.
    if (entries * entrySize > n - pos)
        Fail("colour table cut short");
    if (most != 0) {
        info.bmiColors.resize(size_t(entries));
        for (uint64_t i = 0; i < entries; ++i) {
            const uint8_t *c = p + pos + i * entrySize;
            // The reserved byte is stored as zero.
            info.bmiColors[size_t(i)] = TRgbQuad{c[0], c[1], c[2], 0};
        }
    }
    pos += entries * entrySize;
    if (core)
        h.biClrUsed = uint32_t(entries);
    if (used != nullptr)
        *used = size_t(pos);
    return info;
}

TPackedDib ParsePackedDib(std::span<const uint8_t> dib, const TDibOptions &options,
                          uint64_t bitsOffset)
{
    TPackedDib out;
    size_t used = 0;
    out.Info = ParseBitmapInfo(dib.data(), dib.size(), &used, options);
    out.TableEnd = used;
    // The caller's offset is used only between the table's end and the data's end; otherwise
    // pixels are taken to start right after the table.
    out.BitsOffset = bitsOffset >= used && bitsOffset <= dib.size() ? bitsOffset : used;
    const uint64_t available = dib.size() - out.BitsOffset;
    if (out.Info.Rle()) {
        // For RLE the byte count comes from the header, and 0 means everything up to the end of
        // the data.
        out.BitsSize = out.Info.bmiHeader.biSizeImage;
        if (out.BitsSize == 0)
            out.BitsSize = available;
        else if (out.BitsSize > available)
            Fail("compressed pixel data cut short (" + std::to_string(available) + " of " +
                 std::to_string(out.BitsSize) + " bytes present)");
    } else {
        // For uncompressed data biSizeImage is ignored, and the size is computed from row bytes
        // and height.
        out.BitsSize = uint64_t(out.Info.ImageBytes());
        if (out.BitsSize > available)
            Fail("pixel data cut short (" + std::to_string(available) + " of " +
                 std::to_string(out.BitsSize) + " bytes present)");
    }
    return out;
}

// Always writes a 40-byte info header, whatever header was read, followed by masks only for
// bit-field compression, then the colour table.
std::vector<uint8_t> BitmapInfoBytes(const TBitmapInfo &info)
{
    std::vector<uint8_t> out(BITMAPINFOHEADER_BYTES);
    const TBitmapInfoHeader &h = info.bmiHeader;
    uint8_t *p = out.data();
    PutI32(p, int32_t(BITMAPINFOHEADER_BYTES));
    PutI32(p + 4, h.biWidth);
    PutI32(p + 8, h.biHeight);
    PutI16(p + 12, int16_t(h.biPlanes));
    PutI16(p + 14, int16_t(h.biBitCount));
    PutI32(p + 16, int32_t(h.biCompression));
    PutI32(p + 20, int32_t(h.biSizeImage));
    PutI32(p + 24, h.biXPelsPerMeter);
    PutI32(p + 28, h.biYPelsPerMeter);
    // The colour count is the table length for 8 bits or fewer, else 0.
    PutI32(p + 32, int32_t(h.biBitCount <= 8 ? info.bmiColors.size() : 0));
    PutI32(p + 36, int32_t(h.biClrImportant));
    auto put32 = [&](uint32_t v) {
        uint8_t b[4];
        PutI32(b, int32_t(v));
        out.insert(out.end(), b, b + 4);
    };
    if (BitFields(h.biCompression))
        for (size_t i = 0; i < (h.biCompression == BI_ALPHABITFIELDS ? 4u : 3u); ++i)
            put32(info.Masks[i]);
    for (const TRgbQuad &q : info.bmiColors)
        put32(uint32_t(q.rgbRed) << 16 | uint32_t(q.rgbGreen) << 8 | q.rgbBlue);
    return out;
}

namespace
{

// A channel under a mask, scaled to 8 bits with rounding.
struct TChannel {
    uint32_t Mask = 0;
    int Shift = 0;
    uint32_t Max = 0;
    explicit TChannel(uint32_t mask) : Mask(mask)
    {
        if (mask) {
            Shift = std::countr_zero(mask);
            Max = mask >> Shift;
        }
    }
    uint8_t Get(uint32_t px, uint8_t absent) const
    {
        if (!Max)
            return absent;
        // The field is scaled to 0..255 with rounding. Example: a 5-bit mask has Max 31, so field
        // 16 gives (4080 + 15) / 31 = 132.
        return uint8_t((uint64_t((px & Mask) >> Shift) * 255 + Max / 2) / Max);
    }
};

uint32_t PaletteColor(const TBitmapInfo &info, unsigned index)
{
    if (index >= info.bmiColors.size())
        return 0xFF000000u; // an index past the table is black, as GDI draws it
    const TRgbQuad &q = info.bmiColors[index];
    return MakeArgb(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

// Decodes the rows and columns of part (picture coordinates, top row 0) into out, which is part's
// size.
void DecodeRows(const TBitmapInfo &info, const uint8_t *bits, bool useAlpha, const TRect &part,
                TPixelBuffer &out)
{
    // Without bit fields, 16 bits means 5-5-5 and 32 bits means 8-8-8 plus a top alpha byte. Alpha
    // is used only when useAlpha is set, else pixels are opaque.
    std::array<uint32_t, 4> masks = info.Masks;
    if (!BitFields(info.bmiHeader.biCompression))
        masks = info.bmiHeader.biBitCount == 16
                    ? std::array<uint32_t, 4>{0x7C00, 0x03E0, 0x001F, 0}
                    : std::array<uint32_t, 4>{0xFF0000, 0xFF00, 0xFF, 0xFF000000u};
    const TChannel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(useAlpha ? masks[3] : 0);
    const uint64_t stride = uint64_t(info.RowBytes());
    const int32_t height = info.Height();
    for (int32_t y = part.Top; y < part.Bottom; ++y) {
        // Bottom-up data stores the picture's last row first. Example: height 10 and y = 0 reads
        // stored row 9.
        const int32_t row = info.TopDown() ? y : height - 1 - y; // as the bytes lie
        const uint8_t *p = bits + uint64_t(row) * stride;
        uint32_t *dst = &out.At(0, y - part.Top);
        for (int32_t x = part.Left; x < part.Right; ++x, ++dst) {
            switch (info.bmiHeader.biBitCount) {
            case 1:
                *dst = PaletteColor(info, (p[x >> 3] >> (7 - (x & 7))) & 1);
                break;
            case 4:
                *dst = PaletteColor(info, (p[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF);
                break;
            case 8:
                *dst = PaletteColor(info, p[x]);
                break;
            case 24: {
                const uint8_t *q = p + 3 * size_t(x);
                *dst = MakeArgb(q[2], q[1], q[0]);
                break;
            }
            default: {
                uint32_t px = info.bmiHeader.biBitCount == 16 ? GetU16(p + 2 * size_t(x))
                                                              : GetU32(p + 4 * size_t(x));
                *dst = MakeArgb(red.Get(px, 0), green.Get(px, 0), blue.Get(px, 0),
                                alpha.Get(px, 0xFF));
            }
            }
        }
    }
}

// Writes the pixels of the RLE data that fall in part (picture coordinates, top row 0) into out,
// which is part's size.
void DecodeRle(const TBitmapInfo &info, const uint8_t *bits, size_t n, const TRect &part,
               TPixelBuffer &out)
{
    // Runs reaching past the picture width are cut there.
    const int64_t right = std::min<int64_t>(part.Right, info.Width());
    ReadRleRuns(
        info, bits, n, [&](int64_t y) { return y >= part.Top && y < part.Bottom; },
        [&](const TRleRun &run) {
            // Each run is clipped to the part's columns; a run wholly outside gives from >= to and
            // writes nothing.
            const int64_t from = std::max<int64_t>(run.X, part.Left);
            const int64_t to = std::min<int64_t>(run.X + run.Count, right);
            uint32_t *dst = &out.At(0, int32_t(run.Y - part.Top));
            for (int64_t x = from; x < to; ++x)
                dst[x - part.Left] = PaletteColor(info, run.Index(int(x - run.X)));
        });
}

} // namespace

void ReadRleRuns(const TBitmapInfo &info, const uint8_t *bits, size_t n,
                 const std::function<bool(int64_t)> &rowWanted,
                 const std::function<void(const TRleRun &)> &run)
{
    CheckHeader(info.bmiHeader);
    if (bits == nullptr)
        Fail("no pixel data");
    if (!info.Rle())
        Fail("pixel data is not run-length encoded");
    const bool four = info.bmiHeader.biCompression == BI_RLE4;
    const int64_t h = info.Height();
    // x can grow past the width; DecodeRle does the clipping.
    int64_t x = 0, row = 0; // row counts from the bottom
    size_t i = 0;
    // Whether the current row is wanted: runs of other rows are only counted.
    bool wanted = rowWanted(h - 1 - row);
    TRleRun r;
    r.Four = four;
    while (i < n && row < h) {
        // Every code is a count byte followed by a value byte.
        if (n - i < 2)
            Fail("RLE data ends inside a code");
        const uint8_t count = bits[i], value = bits[i + 1];
        i += 2;
        if (count > 0) {
            if (wanted) {
                // An encoded run repeats value Count times; a null Absolute marks this kind of
                // run.
                r.Y = h - 1 - row, r.X = x, r.Count = count, r.Value = value, r.Absolute = nullptr;
                run(r);
            }
            x += count;
            continue;
        }
        if (value == kRleEndOfLine) {
            x = 0;
            ++row;
            // Once past the last row, rowWanted is no longer called and the loop ends.
            wanted = row < h && rowWanted(h - 1 - row);
        } else if (value == kRleEndOfBitmap) {
            return;
        } else if (value == kRleDelta) {
            if (n - i < 2)
                Fail("RLE data ends inside a delta");
            x += bits[i];
            // A delta moves right and up, because rows count from the bottom. A jump past the top
            // ends the loop.
            row += bits[i + 1];
            wanted = row < h && rowWanted(h - 1 - row);
            i += 2;
        } else { // absolute run of `value` pixels, padded to 16 bits
            // 4-bit absolute pixels pack two to a byte. Example: 5 pixels take 3 bytes, padded to
            // 4; 8-bit value 3 takes 3 bytes, padded to 4.
            const size_t bytes = four ? (size_t(value) + 1) / 2 : size_t(value);
            if (n - i < bytes)
                Fail("RLE data ends inside an absolute run");
            if (wanted) {
                r.Y = h - 1 - row, r.X = x, r.Count = value, r.Absolute = bits + i;
                run(r);
            }
            x += value;
            // The padding skip is capped at the bytes left, so a missing final pad byte ends the
            // loop instead of failing.
            i += std::min((bytes + 1) & ~size_t(1), n - i);
        }
    }
}

TPixelBuffer DecodeDib(const TBitmapInfo &info, const uint8_t *bits, size_t n, bool useAlpha)
{
    return DecodeDibPart(info, bits, n, TRect{0, 0, info.Width(), info.Height()}, useAlpha);
}

TPixelBuffer DecodeDibPart(const TBitmapInfo &info, const uint8_t *bits, size_t n, TRect part,
                           bool useAlpha)
{
    CheckHeader(info.bmiHeader);
    if (bits == nullptr)
        Fail("no pixel data");
    // The requested part is clipped to the picture; an empty or inverted result becomes a zero
    // rectangle and a 0 x 0 buffer.
    part = TRect{std::max(part.Left, 0), std::max(part.Top, 0), std::min(part.Right, info.Width()),
                 std::min(part.Bottom, info.Height())};
    if (part.IsEmpty())
        part = TRect{};
    if (info.Rle()) {
        // Pixels no run covers keep the colour of palette index 0, or black when there is no
        // table.
        TPixelBuffer out(part.Width(), part.Height(), PaletteColor(info, 0));
        DecodeRle(info, bits, n, part, out);
        return out;
    }
    // The whole image's bytes are required even when only a part is decoded.
    if (uint64_t(n) < uint64_t(info.ImageBytes()))
        Fail("pixel data cut short (" + std::to_string(n) + " of " +
             std::to_string(info.ImageBytes()) + " bytes)");
    TPixelBuffer out(part.Width(), part.Height());
    DecodeRows(info, bits, useAlpha, part, out);
    return out;
}

} // namespace qel
