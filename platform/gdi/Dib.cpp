#include "platform/gdi/Dib.h"

#include "platform/classes/BinaryIO.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <bit>
#include <string>

namespace qel
{

namespace
{

[[noreturn]] void Fail(const std::string &what)
{
    throw EReadError("Bitmap: " + what);
}

constexpr int kMaxDimension = 32767;

int ColorCount(uint16_t bitCount)
{
    return bitCount <= 8 ? 1 << bitCount : 0;
}

// Extracts a channel under a mask and widens it to 8 bits.
uint8_t MaskChannel(uint32_t v, uint32_t mask)
{
    if (mask == 0)
        return 0;
    int shift = std::countr_zero(mask);
    uint32_t m = mask >> shift;
    int bits = std::bit_width(m);
    uint32_t c = (v >> shift) & m;
    if (bits >= 8)
        return uint8_t(c >> (bits - 8));
    // Replicate the high bits into the low ones: 5 bits 31 -> 255.
    uint32_t out = c << (8 - bits);
    for (int filled = bits; filled < 8; filled += bits)
        out |= out >> bits;
    return uint8_t(out);
}

uint32_t Argb(uint8_t r, uint8_t g, uint8_t b)
{
    return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

} // namespace

int64_t TBitmapInfo::RowBytes() const
{
    return ((int64_t(bmiHeader.biWidth) * bmiHeader.biBitCount + 31) / 32) * 4;
}

int64_t TBitmapInfo::ImageBytes() const
{
    return RowBytes() * Height();
}

TBitmapInfo ParseBitmapInfo(const uint8_t *p, size_t n, size_t *used)
{
    if (p == nullptr || n < 4)
        Fail("header missing");
    TBitmapInfo info;
    TBitmapInfoHeader &h = info.bmiHeader;
    uint32_t size = GetU32(p);
    size_t pos;
    bool core = false;
    if (size == BITMAPCOREHEADER_BYTES) {
        if (n < size)
            Fail("core header cut short");
        core = true;
        h.biSize = size;
        h.biWidth = GetU16(p + 4);
        h.biHeight = GetU16(p + 6);
        h.biPlanes = GetU16(p + 8);
        h.biBitCount = GetU16(p + 10);
        pos = size;
    } else if (size >= BITMAPINFOHEADER_BYTES && size <= 4096) {
        if (n < size)
            Fail("info header cut short");
        h.biSize = size;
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
        pos = size;
    } else {
        Fail("unknown header size " + std::to_string(size));
    }
    switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        Fail("unsupported bit count " + std::to_string(h.biBitCount));
    }
    if (h.biWidth <= 0 || h.biWidth > kMaxDimension || h.biHeight == 0 ||
        h.biHeight < -kMaxDimension || h.biHeight > kMaxDimension)
        Fail("size out of range");
    bool ok = h.biCompression == BI_RGB ||
              (h.biCompression == BI_RLE8 && h.biBitCount == 8 && h.biHeight > 0) ||
              (h.biCompression == BI_RLE4 && h.biBitCount == 4 && h.biHeight > 0) ||
              (h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32));
    if (!ok)
        Fail("compression " + std::to_string(h.biCompression) + " does not fit " +
             std::to_string(h.biBitCount) + " bits");
    if (h.biCompression == BI_BITFIELDS) {
        if (size >= 52) { // the masks are part of a V2+ header
            info.RedMask = GetU32(p + 40);
            info.GreenMask = GetU32(p + 44);
            info.BlueMask = GetU32(p + 48);
        } else {
            if (n < pos + 12)
                Fail("bit-field masks cut short");
            info.RedMask = GetU32(p + pos);
            info.GreenMask = GetU32(p + pos + 4);
            info.BlueMask = GetU32(p + pos + 8);
            pos += 12;
        }
    }
    size_t colors = size_t(ColorCount(h.biBitCount));
    if (!core && h.biClrUsed != 0 && h.biBitCount <= 8)
        colors = std::min<size_t>(h.biClrUsed, colors);
    if (!core && h.biBitCount > 8 && h.biClrUsed != 0 && h.biClrUsed <= 256) {
        // A colour table of a true-colour bitmap is an optimisation hint; skip it.
        size_t skip = size_t(h.biClrUsed) * 4;
        if (n >= pos + skip)
            pos += skip;
    }
    size_t entry = core ? 3 : 4;
    if (n < pos + colors * entry)
        Fail("colour table cut short");
    info.bmiColors.resize(colors);
    for (size_t i = 0; i < colors; ++i) {
        const uint8_t *c = p + pos + i * entry;
        info.bmiColors[i] = TRgbQuad{c[0], c[1], c[2], 0};
    }
    pos += colors * entry;
    if (core)
        h.biClrUsed = uint32_t(colors);
    if (used != nullptr)
        *used = pos;
    return info;
}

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
    PutI32(p + 32, int32_t(h.biBitCount <= 8 ? info.bmiColors.size() : 0));
    PutI32(p + 36, int32_t(h.biClrImportant));
    auto put32 = [&](uint32_t v) {
        uint8_t b[4];
        PutI32(b, int32_t(v));
        out.insert(out.end(), b, b + 4);
    };
    if (h.biCompression == BI_BITFIELDS) {
        put32(info.RedMask);
        put32(info.GreenMask);
        put32(info.BlueMask);
    }
    for (const TRgbQuad &q : info.bmiColors) {
        out.push_back(q.rgbBlue);
        out.push_back(q.rgbGreen);
        out.push_back(q.rgbRed);
        out.push_back(0);
    }
    return out;
}

namespace
{

uint32_t PaletteColor(const TBitmapInfo &info, unsigned index)
{
    if (index >= info.bmiColors.size())
        return 0xFF000000u; // an index past the table is black, as GDI draws it
    const TRgbQuad &q = info.bmiColors[index];
    return Argb(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

void DecodeRle(const TBitmapInfo &info, const uint8_t *bits, size_t n, TDibPixels &out)
{
    bool four = info.bmiHeader.biCompression == BI_RLE4;
    int w = out.Width, h = out.Height;
    int x = 0, row = 0; // row counts from the bottom
    size_t i = 0;
    auto put = [&](unsigned index) {
        if (x < w && row < h)
            out.Pixels[size_t(h - 1 - row) * size_t(w) + size_t(x)] = PaletteColor(info, index);
        ++x;
    };
    while (i + 1 < n && row < h) {
        uint8_t count = bits[i], value = bits[i + 1];
        i += 2;
        if (count > 0) {
            for (int k = 0; k < count; ++k)
                put(four ? ((k & 1) ? value & 0x0F : value >> 4) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++row;
        } else if (value == 1) { // end of bitmap
            return;
        } else if (value == 2) { // delta
            if (i + 1 >= n)
                return;
            x += bits[i];
            row += bits[i + 1];
            i += 2;
        } else { // absolute run of `value` pixels, padded to 16 bits
            size_t bytes = four ? (size_t(value) + 1) / 2 : size_t(value);
            if (i + bytes > n)
                return;
            for (int k = 0; k < value; ++k) {
                uint8_t b = bits[i + (four ? size_t(k / 2) : size_t(k))];
                put(four ? ((k & 1) ? b & 0x0F : b >> 4) : b);
            }
            i += (bytes + 1) & ~size_t(1);
        }
    }
}

} // namespace

TDibPixels DecodeDib(const TBitmapInfo &info, const uint8_t *bits, size_t n)
{
    const TBitmapInfoHeader &h = info.bmiHeader;
    TDibPixels out;
    out.Width = info.Width();
    out.Height = info.Height();
    if (out.Width <= 0 || out.Height <= 0)
        Fail("empty bitmap");
    out.Pixels.assign(size_t(out.Width) * size_t(out.Height), 0xFF000000u);
    if (bits == nullptr)
        Fail("no pixel data");
    if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) {
        DecodeRle(info, bits, n, out);
        return out;
    }
    int64_t stride = info.RowBytes();
    if (int64_t(n) < info.ImageBytes())
        Fail("pixel data cut short (" + std::to_string(n) + " of " +
             std::to_string(info.ImageBytes()) + " bytes)");
    uint32_t rm = info.RedMask, gm = info.GreenMask, bm = info.BlueMask;
    if (h.biCompression != BI_BITFIELDS) {
        if (h.biBitCount == 16)
            rm = 0x7C00, gm = 0x03E0, bm = 0x001F;
        else
            rm = 0xFF0000, gm = 0xFF00, bm = 0xFF;
    }
    for (int y = 0; y < out.Height; ++y) {
        int srcRow = info.TopDown() ? y : out.Height - 1 - y;
        const uint8_t *r = bits + stride * srcRow;
        uint32_t *d = &out.Pixels[size_t(y) * size_t(out.Width)];
        for (int x = 0; x < out.Width; ++x) {
            switch (h.biBitCount) {
            case 1:
                d[x] = PaletteColor(info, (r[x / 8] >> (7 - x % 8)) & 1);
                break;
            case 4:
                d[x] = PaletteColor(info, (x & 1) ? r[x / 2] & 0x0F : r[x / 2] >> 4);
                break;
            case 8:
                d[x] = PaletteColor(info, r[x]);
                break;
            case 16: {
                uint32_t v = GetU16(r + 2 * x);
                d[x] = Argb(MaskChannel(v, rm), MaskChannel(v, gm), MaskChannel(v, bm));
                break;
            }
            case 24:
                d[x] = Argb(r[3 * x + 2], r[3 * x + 1], r[3 * x]);
                break;
            case 32: {
                uint32_t v = GetU32(r + 4 * x);
                d[x] = Argb(MaskChannel(v, rm), MaskChannel(v, gm), MaskChannel(v, bm));
                break;
            }
            }
        }
    }
    return out;
}

void EncodeDib24(const TDibPixels &px, TBitmapInfo &info, std::vector<uint8_t> &bits)
{
    info = TBitmapInfo{};
    info.bmiHeader.biWidth = px.Width;
    info.bmiHeader.biHeight = px.Height;
    info.bmiHeader.biBitCount = 24;
    int64_t stride = info.RowBytes();
    bits.assign(size_t(stride * px.Height), 0);
    info.bmiHeader.biSizeImage = uint32_t(bits.size());
    for (int y = 0; y < px.Height; ++y) {
        uint8_t *r = bits.data() + stride * (px.Height - 1 - y);
        for (int x = 0; x < px.Width; ++x) {
            uint32_t v = px.At(x, y);
            r[3 * x] = uint8_t(v);
            r[3 * x + 1] = uint8_t(v >> 8);
            r[3 * x + 2] = uint8_t(v >> 16);
        }
    }
}

} // namespace qel
