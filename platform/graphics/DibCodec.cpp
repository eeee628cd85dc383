#include "platform/graphics/DibCodec.h"

#include "platform/classes/BinaryIO.h"
#include "platform/graphics/ByteReader.h"
#include "platform/graphics/ColorQuantizer.h"
#include "platform/graphics/DibFormat.h"

#include <bit>
#include <string>

namespace qel
{

using namespace dib;

namespace
{

constexpr const char *kKind = "bitmap";

[[noreturn]] void Bad(const std::string &detail)
{
    RaiseInvalidGraphic(kKind, detail);
}

bool MaskContiguous(uint32_t mask)
{
    if (mask == 0)
        return true;
    uint32_t shifted = mask >> std::countr_zero(mask);
    return (shifted & (shifted + 1)) == 0;
}

void ReadColorTable(TByteReader &r, TDibInfo &info, uint64_t entries, uint64_t entrySize)
{
    uint64_t keep = info.BitCount <= 8 ? std::min<uint64_t>(entries, 1u << info.BitCount) : 0;
    auto table = r.Bytes(entries * entrySize, "colour table");
    info.Palette.reserve(keep);
    for (uint64_t i = 0; i < keep; ++i) {
        const uint8_t *e = table.data() + i * entrySize;
        info.Palette.push_back(MakeArgb(e[2], e[1], e[0], 0));
    }
}

void ParseCoreHeader(TByteReader &r, TDibInfo &info)
{
    r.Need(0, kCoreHeaderSize, "core header");
    info.Width = r.U16At(4);
    info.Height = r.U16At(6);
    info.Planes = r.U16At(8);
    info.BitCount = r.U16At(10);
    if (info.BitCount != 1 && info.BitCount != 4 && info.BitCount != 8 && info.BitCount != 24)
        Bad("core header with " + std::to_string(info.BitCount) + " bits per pixel");
    r.Seek(kCoreHeaderSize);
    if (info.BitCount <= 8)
        ReadColorTable(r, info, uint64_t(1) << info.BitCount, 3);
}

void ParseInfoHeader(TByteReader &r, TDibInfo &info, const TDibOptions &options)
{
    r.Need(0, info.HeaderSize, "info header");
    info.Width = r.I32At(4);
    int32_t height = r.I32At(8);
    info.Planes = r.U16At(12);
    info.BitCount = r.U16At(14);
    info.Compression = r.U32At(16);
    uint32_t imageSize = r.U32At(20);
    info.XPelsPerMeter = r.I32At(24);
    info.YPelsPerMeter = r.I32At(28);
    uint32_t colorsUsed = r.U32At(32);

    if (height == INT32_MIN)
        Bad("height out of range");
    info.TopDown = height < 0;
    info.Height = height < 0 ? -height : height;

    switch (info.BitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        Bad(std::to_string(info.BitCount) + " bits per pixel");
    }
    switch (info.Compression) {
    case BI_RGB:
        break;
    case BI_RLE8:
        if (info.BitCount != 8)
            Bad("RLE8 compression with " + std::to_string(info.BitCount) + " bits per pixel");
        break;
    case BI_RLE4:
        if (info.BitCount != 4)
            Bad("RLE4 compression with " + std::to_string(info.BitCount) + " bits per pixel");
        break;
    case BI_BITFIELDS:
    case BI_ALPHABITFIELDS:
        if (info.BitCount != 16 && info.BitCount != 32)
            Bad("bit fields with " + std::to_string(info.BitCount) + " bits per pixel");
        break;
    case BI_JPEG:
    case BI_PNG:
        Bad("embedded JPEG or PNG pixel data is not supported");
    default:
        Bad("unknown compression " + std::to_string(info.Compression));
    }
    if ((info.Compression == BI_RLE8 || info.Compression == BI_RLE4) && info.TopDown)
        Bad("top-down bitmaps cannot be RLE compressed");
    if (options.HeightIsDoubled)
        info.Height /= 2;

    r.Seek(info.HeaderSize);
    // Masks: inside the larger headers, else right behind the 40-byte header.
    if (info.Compression == BI_BITFIELDS || info.Compression == BI_ALPHABITFIELDS) {
        int count = info.Compression == BI_ALPHABITFIELDS ? 4 : 3;
        if (info.HeaderSize == kInfoHeaderSize) {
            for (int i = 0; i < count; ++i)
                info.Masks[i] = r.U32();
        } else {
            for (int i = 0; i < 3; ++i)
                info.Masks[i] = r.U32At(40 + 4 * i);
            if (info.HeaderSize >= kInfoV3HeaderSize)
                info.Masks[3] = r.U32At(52);
        }
        for (uint32_t m : info.Masks)
            if (!MaskContiguous(m))
                Bad("bit-field mask is not contiguous");
        if (info.Masks[0] == 0 && info.Masks[1] == 0 && info.Masks[2] == 0)
            Bad("bit-field masks are all zero");
    } else if (info.BitCount == 16) {
        info.Masks = {kMask555Red, kMask555Green, kMask555Blue, 0};
    } else if (info.BitCount == 32) {
        info.Masks = {kMask888Red, kMask888Green, kMask888Blue, 0xFF000000u};
    }

    uint64_t entries = colorsUsed;
    if (info.BitCount <= 8) {
        uint64_t most = uint64_t(1) << info.BitCount;
        if (entries == 0)
            entries = most;
        else if (entries > most)
            Bad("colour table of " + std::to_string(entries) + " entries for " +
                std::to_string(info.BitCount) + " bits per pixel");
    }
    uint64_t entrySize = options.Usage == DIB_PAL_COLORS ? 2 : 4;
    if (options.Usage == DIB_PAL_COLORS && info.BitCount <= 8)
        Bad("colour tables of palette indices are not supported");
    ReadColorTable(r, info, entries, entrySize);
    if (info.Compression == BI_RLE8 || info.Compression == BI_RLE4)
        info.BitsSize = imageSize; // checked by the caller against the data
}

} // namespace

TDibInfo ParsePackedDib(std::span<const uint8_t> dib, const TDibOptions &options)
{
    TByteReader r(dib, kKind);
    TDibInfo info;
    info.HeaderSize = r.U32At(0);
    switch (info.HeaderSize) {
    case kCoreHeaderSize:
        ParseCoreHeader(r, info);
        break;
    case kInfoHeaderSize:
    case kInfoV2HeaderSize:
    case kInfoV3HeaderSize:
    case kV4HeaderSize:
    case kV5HeaderSize:
        ParseInfoHeader(r, info, options);
        break;
    default:
        Bad("unknown header size " + std::to_string(info.HeaderSize));
    }
    if (info.Planes != 1)
        Bad(std::to_string(info.Planes) + " colour planes");
    if (info.Width <= 0 || info.Height <= 0)
        Bad("empty or negative size " + std::to_string(info.Width) + " x " +
            std::to_string(info.Height));
    if (uint64_t(info.Width) * uint64_t(info.Height) > kMaxPicturePixels)
        Bad("picture of " + std::to_string(info.Width) + " x " + std::to_string(info.Height) +
            " pixels is too large");

    info.TableBytes = r.Position() - info.HeaderSize;
    info.BitsOffset = r.Position();
    if (options.BitsOffset >= info.BitsOffset && options.BitsOffset <= dib.size())
        info.BitsOffset = options.BitsOffset;
    info.Stride = ((uint64_t(info.Width) * info.BitCount + 31) / 32) * 4;
    uint64_t available = dib.size() - info.BitsOffset;
    if (info.Compression == BI_RLE8 || info.Compression == BI_RLE4) {
        if (info.BitsSize == 0)
            info.BitsSize = available;
        else if (info.BitsSize > available)
            Bad("compressed pixel data is cut short (" + std::to_string(available) + " of " +
                std::to_string(info.BitsSize) + " bytes present)");
    } else {
        info.BitsSize = info.Stride * uint64_t(info.Height);
        if (info.BitsSize > available)
            Bad("pixel data is cut short (" + std::to_string(available) + " of " +
                std::to_string(info.BitsSize) + " bytes present)");
    }
    return info;
}

namespace
{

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
        return uint8_t((uint64_t((px & Mask) >> Shift) * 255 + Max / 2) / Max);
    }
};

uint32_t PaletteColor(const TDibInfo &info, uint32_t index)
{
    return index < info.Palette.size() ? (info.Palette[index] | 0xFF000000u) : 0xFF000000u;
}

void DecodeRows(std::span<const uint8_t> bits, const TDibInfo &info, bool useAlpha,
                TPixelBuffer &out)
{
    TChannel red(info.Masks[0]), green(info.Masks[1]), blue(info.Masks[2]),
        alpha(useAlpha ? info.Masks[3] : 0);
    for (int32_t row = 0; row < info.Height; ++row) {
        const uint8_t *p = bits.data() + uint64_t(row) * info.Stride;
        int32_t y = info.TopDown ? row : info.Height - 1 - row;
        uint32_t *dst = &out.At(0, y);
        for (int32_t x = 0; x < info.Width; ++x) {
            switch (info.BitCount) {
            case 1:
                dst[x] = PaletteColor(info, (p[x >> 3] >> (7 - (x & 7))) & 1);
                break;
            case 4:
                dst[x] = PaletteColor(info, (p[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF);
                break;
            case 8:
                dst[x] = PaletteColor(info, p[x]);
                break;
            case 24: {
                const uint8_t *q = p + 3 * size_t(x);
                dst[x] = MakeArgb(q[2], q[1], q[0]);
                break;
            }
            case 16:
            case 32: {
                uint32_t px =
                    info.BitCount == 16 ? GetU16(p + 2 * size_t(x)) : GetU32(p + 4 * size_t(x));
                dst[x] = MakeArgb(red.Get(px, 0), green.Get(px, 0), blue.Get(px, 0),
                                  alpha.Get(px, 0xFF));
                break;
            }
            }
        }
    }
}

// RLE4/RLE8: runs and escapes; pixels outside the picture are dropped, pixels never written keep
// colour 0 of the table. A run cut off by the end of the data is an error.
void DecodeRle(std::span<const uint8_t> bits, const TDibInfo &info, TPixelBuffer &out)
{
    const bool four = info.Compression == BI_RLE4;
    TByteReader r(bits, "RLE bitmap");
    int64_t x = 0, row = 0; // row counts from the bottom
    auto put = [&](uint32_t index) {
        if (x < info.Width && row < info.Height)
            out.At(int32_t(x), int32_t(info.Height - 1 - row)) = PaletteColor(info, index);
        ++x;
    };
    while (r.Remaining() > 0 && row < info.Height) {
        if (r.Remaining() < 2)
            Bad("RLE data ends inside a code");
        uint8_t count = r.U8();
        uint8_t value = r.U8();
        if (count > 0) {
            for (int i = 0; i < count; ++i)
                put(four ? ((i & 1) ? value & 0xF : value >> 4) : value);
            continue;
        }
        switch (value) {
        case kRleEndOfLine:
            x = 0;
            ++row;
            break;
        case kRleEndOfBitmap:
            return;
        case kRleDelta:
            if (r.Remaining() < 2)
                Bad("RLE data ends inside a delta");
            x += r.U8();
            row += r.U8();
            break;
        default: {
            uint64_t bytes = four ? (uint64_t(value) + 1) / 2 : value;
            auto run = r.Bytes((bytes + 1) & ~uint64_t(1), "RLE absolute run");
            for (int i = 0; i < value; ++i)
                put(four ? ((i & 1) ? run[i / 2] & 0xF : run[i / 2] >> 4) : run[i]);
        }
        }
    }
}

} // namespace

TPixelBuffer DecodePackedDib(std::span<const uint8_t> dib, const TDibInfo &info, bool useAlpha)
{
    TByteReader r(dib, kKind);
    auto bits = r.BytesAt(info.BitsOffset, info.BitsSize, "pixel data");
    bool rle = info.Compression == BI_RLE8 || info.Compression == BI_RLE4;
    TPixelBuffer out(info.Width, info.Height, rle ? PaletteColor(info, 0) : 0xFF000000u);
    if (rle)
        DecodeRle(bits, info, out);
    else
        DecodeRows(bits, info, useAlpha, out);
    return out;
}

TBmpFile ParseBmpFile(std::span<const uint8_t> file)
{
    TByteReader r(file, kKind);
    r.Need(0, kFileHeaderSize + 4, "file header");
    if (r.U16At(0) != kBmpSignature)
        Bad("no \"BM\" signature");
    uint32_t offBits = r.U32At(10);
    TBmpFile result;
    result.Dib = file.subspan(kFileHeaderSize);
    TDibOptions options;
    if (offBits > kFileHeaderSize)
        options.BitsOffset = offBits - kFileHeaderSize;
    result.Info = ParsePackedDib(result.Dib, options);
    return result;
}

TPixelBuffer DecodeBmpFile(std::span<const uint8_t> file)
{
    TBmpFile bmp = ParseBmpFile(file);
    return DecodePackedDib(bmp.Dib, bmp.Info);
}

namespace
{

void Put16(std::vector<uint8_t> &v, uint16_t x)
{
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
void Put32(std::vector<uint8_t> &v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(uint8_t(x >> (8 * i)));
}

uint8_t Luminance(uint32_t c)
{
    return uint8_t((299 * RedOf(c) + 587 * GreenOf(c) + 114 * BlueOf(c) + 500) / 1000);
}

} // namespace

std::vector<uint8_t> EncodePackedDib(const TPixelBuffer &pixels, TPixelFormat format,
                                     int32_t pelsPerMeter)
{
    if (pixels.Empty())
        RaiseInvalidGraphic(kKind, "cannot write an empty bitmap");
    const int bitCount = BitsOfPixelFormat(format);
    const bool bitfields = format == pf16bit;
    std::vector<uint32_t> palette;
    std::vector<uint8_t> indices;
    if (bitCount == 1) {
        palette = {0x000000, 0xFFFFFF};
        for (uint32_t p : pixels.Pixels)
            indices.push_back(Luminance(p) >= 128 ? 1 : 0);
    } else if (bitCount == 4) {
        palette = VgaPalette();
        for (uint32_t p : pixels.Pixels)
            indices.push_back(NearestColor(palette, p & 0xFFFFFF));
    } else if (bitCount == 8) {
        TIndexedPicture q = QuantizeColors(pixels, 256);
        palette = std::move(q.Palette);
        indices = std::move(q.Indices);
    }
    const uint64_t stride = ((uint64_t(pixels.Width) * bitCount + 31) / 32) * 4;
    const uint64_t imageSize = stride * uint64_t(pixels.Height);

    std::vector<uint8_t> out;
    out.reserve(kInfoHeaderSize + 12 + palette.size() * 4 + imageSize);
    Put32(out, kInfoHeaderSize);
    Put32(out, uint32_t(pixels.Width));
    Put32(out, uint32_t(pixels.Height)); // bottom-up
    Put16(out, 1);
    Put16(out, uint16_t(bitCount));
    Put32(out, bitfields ? BI_BITFIELDS : BI_RGB);
    Put32(out, uint32_t(imageSize));
    Put32(out, uint32_t(pelsPerMeter));
    Put32(out, uint32_t(pelsPerMeter));
    Put32(out, uint32_t(palette.size()));
    Put32(out, 0);
    if (bitfields) {
        Put32(out, kMask565Red);
        Put32(out, kMask565Green);
        Put32(out, kMask565Blue);
    }
    for (uint32_t c : palette)
        Put32(out, c & 0xFFFFFF);

    size_t rowStart = out.size();
    out.resize(out.size() + imageSize, 0);
    for (int32_t y = 0; y < pixels.Height; ++y) {
        uint8_t *row = out.data() + rowStart + uint64_t(pixels.Height - 1 - y) * stride;
        for (int32_t x = 0; x < pixels.Width; ++x) {
            uint32_t c = pixels.At(x, y);
            size_t i = size_t(y) * size_t(pixels.Width) + size_t(x);
            switch (bitCount) {
            case 1:
                row[x >> 3] |= uint8_t(indices[i] << (7 - (x & 7)));
                break;
            case 4:
                row[x >> 1] |= uint8_t(indices[i] << ((x & 1) ? 0 : 4));
                break;
            case 8:
                row[x] = indices[i];
                break;
            case 16: {
                uint16_t v = format == pf16bit
                                 ? uint16_t(((RedOf(c) >> 3) << 11) | ((GreenOf(c) >> 2) << 5) |
                                            (BlueOf(c) >> 3))
                                 : uint16_t(((RedOf(c) >> 3) << 10) | ((GreenOf(c) >> 3) << 5) |
                                            (BlueOf(c) >> 3));
                PutI16(row + 2 * size_t(x), int16_t(v));
                break;
            }
            case 24:
                row[3 * size_t(x)] = BlueOf(c);
                row[3 * size_t(x) + 1] = GreenOf(c);
                row[3 * size_t(x) + 2] = RedOf(c);
                break;
            case 32:
                PutI32(row + 4 * size_t(x), int32_t(c | 0xFF000000u));
                break;
            }
        }
    }
    return out;
}

std::vector<uint8_t> EncodeBmpFile(const TPixelBuffer &pixels, TPixelFormat format,
                                   int32_t pelsPerMeter)
{
    std::vector<uint8_t> dibBytes = EncodePackedDib(pixels, format, pelsPerMeter);
    TDibInfo info = ParsePackedDib(dibBytes);
    std::vector<uint8_t> out;
    out.reserve(kFileHeaderSize + dibBytes.size());
    Put16(out, kBmpSignature);
    Put32(out, uint32_t(kFileHeaderSize + dibBytes.size()));
    Put32(out, 0);
    Put32(out, uint32_t(kFileHeaderSize + info.BitsOffset));
    out.insert(out.end(), dibBytes.begin(), dibBytes.end());
    return out;
}

} // namespace qel
