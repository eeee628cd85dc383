#include "platform/graphics/DibCodec.h"

#include "platform/classes/BinaryIO.h"
#include "platform/graphics/ByteReader.h"
#include "platform/graphics/ColorQuantizer.h"
#include "platform/rtl/Exceptions.h"

#include <string>

namespace qel
{

namespace
{

constexpr const char *kKind = "bitmap";
constexpr uint32_t kMask565Red = 0xF800, kMask565Green = 0x07E0, kMask565Blue = 0x001F;

// Runs a reading step of the platform's DIB reader, its refusals raised as EInvalidGraphic.
template <class F> auto AsGraphic(F step)
{
    try {
        return step();
    } catch (const EReadError &e) {
        throw EInvalidGraphic(e.Message());
    }
}

uint8_t Luminance(uint32_t c)
{
    return uint8_t((299 * RedOf(c) + 587 * GreenOf(c) + 114 * BlueOf(c) + 500) / 1000);
}

} // namespace

TPackedDib ReadPackedDib(std::span<const uint8_t> dib, const TDibOptions &options,
                         uint64_t bitsOffset)
{
    return AsGraphic([&] { return ParsePackedDib(dib, options, bitsOffset); });
}

TPixelBuffer DecodePackedDib(std::span<const uint8_t> dib, const TPackedDib &packed, bool useAlpha)
{
    TByteReader r(dib, kKind);
    auto bits = r.BytesAt(packed.BitsOffset, packed.BitsSize, "pixel data");
    return AsGraphic([&] { return DecodeDib(packed.Info, bits.data(), bits.size(), useAlpha); });
}

TBmpFile ParseBmpFile(std::span<const uint8_t> file)
{
    TByteReader r(file, kKind);
    r.Need(0, BITMAPFILEHEADER_BYTES + 4, "file header");
    if (r.U16At(0) != BITMAP_FILE_TYPE)
        RaiseInvalidGraphic(kKind, "no \"BM\" signature");
    const uint32_t offBits = r.U32At(10);
    TBmpFile result;
    result.Dib = file.subspan(BITMAPFILEHEADER_BYTES);
    result.Info = ReadPackedDib(
        result.Dib, {}, offBits > BITMAPFILEHEADER_BYTES ? offBits - BITMAPFILEHEADER_BYTES : 0);
    return result;
}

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
    TBitmapInfo info;
    TBitmapInfoHeader &h = info.bmiHeader;
    h.biWidth = pixels.Width;
    h.biHeight = pixels.Height; // bottom-up
    h.biBitCount = uint16_t(bitCount);
    h.biCompression = bitfields ? BI_BITFIELDS : BI_RGB;
    h.biXPelsPerMeter = h.biYPelsPerMeter = pelsPerMeter;
    info.Masks = {kMask565Red, kMask565Green, kMask565Blue, 0};
    for (uint32_t c : palette)
        info.bmiColors.push_back(TRgbQuad{BlueOf(c), GreenOf(c), RedOf(c), 0});
    const uint64_t stride = uint64_t(info.RowBytes());
    const uint64_t imageSize = uint64_t(info.ImageBytes());
    h.biSizeImage = uint32_t(imageSize);

    std::vector<uint8_t> out = BitmapInfoBytes(info);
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
    const uint64_t bitsOffset = ParsePackedDib(dibBytes).BitsOffset;
    std::vector<uint8_t> out(BITMAPFILEHEADER_BYTES);
    PutI16(out.data(), int16_t(BITMAP_FILE_TYPE));
    PutI32(out.data() + 2, int32_t(BITMAPFILEHEADER_BYTES + dibBytes.size()));
    PutI32(out.data() + 10, int32_t(BITMAPFILEHEADER_BYTES + bitsOffset));
    out.insert(out.end(), dibBytes.begin(), dibBytes.end());
    return out;
}

} // namespace qel
