/*
 * Wraps the platform's DIB reader so its EReadError becomes EInvalidGraphic, and checks that the
 * pixel bytes a parsed DIB names lie inside the data before decoding them. Writing goes through
 * TDibEncoder, which builds the info header and palette up front and then encodes one row at a
 * time; EncodePackedDib and EncodeBmpFile append those rows to a vector bottom row first, and
 * WriteBmpFile streams them through one reused row buffer.
 */
#include "platform/graphics/DibCodec.h"

#include "platform/classes/BinaryIO.h"
#include "platform/classes/Stream.h"
#include "platform/graphics/ByteReader.h"
#include "platform/graphics/ColorQuantizer.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>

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
    // Only EReadError is converted, its message kept; other exceptions pass through.
    try {
        return step();
    } catch (const EReadError &e) {
        throw EInvalidGraphic(e.Message());
    }
}

uint8_t Luminance(uint32_t c)
{
    // Integer weights summing to 1000 with +500 for rounding: pure white gives (255000 + 500) /
    // 1000 = 255.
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
    // BytesAt raises EInvalidGraphic ("pixel data") if the bits offset and size reach past dib,
    // before DecodeDib sees them.
    auto bits = r.BytesAt(packed.BitsOffset, packed.BitsSize, "pixel data");
    return AsGraphic([&] { return DecodeDib(packed.Info, bits.data(), bits.size(), useAlpha); });
}

TPixelBuffer DecodePackedDibPart(std::span<const uint8_t> dib, const TPackedDib &packed,
                                 const TRect &part)
{
    TByteReader r(dib, kKind);
    auto bits = r.BytesAt(packed.BitsOffset, packed.BitsSize, "pixel data");
    return AsGraphic([&] { return DecodeDibPart(packed.Info, bits.data(), bits.size(), part); });
}

TBmpFile ParseBmpFile(std::span<const uint8_t> file)
{
    TByteReader r(file, kKind);
    // The file header and the first 4 bytes after it must be present.
    r.Need(0, BITMAPFILEHEADER_BYTES + 4, "file header");
    if (r.U16At(0) != BITMAP_FILE_TYPE)
        RaiseInvalidGraphic(kKind, "no \"BM\" signature");
    const uint32_t offBits = r.U32At(10);
    TBmpFile result;
    result.Dib = file.subspan(BITMAPFILEHEADER_BYTES);
    // The file's bits offset counts from the file start and ReadPackedDib's from the DIB, so 54
    // becomes 40; an offset not past the file header passes 0.
    result.Info = ReadPackedDib(
        result.Dib, {}, offBits > BITMAPFILEHEADER_BYTES ? offBits - BITMAPFILEHEADER_BYTES : 0);
    return result;
}

namespace
{

// The info header (with masks and palette) of a picture encoded in a format, and its rows, one
// at a time, bottom row first as the file stores them.
class TDibEncoder
{
public:
    TDibEncoder(const TPixelRows &pixels, TPixelFormat format, int32_t pelsPerMeter)
        : FPixels(pixels), FFormat(format), FBitCount(BitsOfPixelFormat(format))
    {
        if (pixels.Empty())
            RaiseInvalidGraphic(kKind, "cannot write an empty bitmap");
        // Only palette depths fill FPalette; for 16 bits and deeper it stays empty, so bmiColors
        // stays empty too.
        if (FBitCount == 1)
            FPalette = {0x000000, 0xFFFFFF};
        else if (FBitCount == 4)
            FPalette = VgaPalette();
        else if (FBitCount == 8)
            FPalette = QuantizePalette(pixels, 256);
        TBitmapInfo info;
        TBitmapInfoHeader &h = info.bmiHeader;
        h.biWidth = pixels.Width;
        h.biHeight = pixels.Height; // bottom-up
        h.biBitCount = uint16_t(FBitCount);
        h.biCompression = format == pf16bit ? BI_BITFIELDS : BI_RGB;
        h.biXPelsPerMeter = h.biYPelsPerMeter = pelsPerMeter;
        info.Masks = {kMask565Red, kMask565Green, kMask565Blue, 0};
        for (uint32_t c : FPalette)
            info.bmiColors.push_back(TRgbQuad{BlueOf(c), GreenOf(c), RedOf(c), 0});
        FRowBytes = uint64_t(info.RowBytes());
        FImageBytes = uint64_t(info.ImageBytes());
        h.biSizeImage = uint32_t(FImageBytes);
        FHeader = BitmapInfoBytes(info);
    }

    const std::vector<uint8_t> &Header() const { return FHeader; }
    uint64_t RowBytes() const { return FRowBytes; }
    uint64_t ImageBytes() const { return FImageBytes; }

    // Row y of the picture (top row 0) into out, RowBytes() bytes.
    void EncodeRow(int32_t y, uint8_t *out)
    {
        // Zero-filled first because 1- and 4-bit pixels are ORed in and padding bytes must stay
        // zero.
        std::fill(out, out + FRowBytes, uint8_t(0));
        const uint32_t *src = FPixels.Row(y);
        for (int32_t x = 0; x < FPixels.Width; ++x) {
            const uint32_t c = src[x];
            switch (FBitCount) {
            case 1:
                // Leftmost pixel in the high bit: x = 9 sets bit 6 of byte 1.
                out[x >> 3] |= uint8_t((Luminance(c) >= 128 ? 1 : 0) << (7 - (x & 7)));
                break;
            case 4:
                // Even x goes in the high nibble, odd x in the low one.
                out[x >> 1] |= uint8_t(FNearest(c) << ((x & 1) ? 0 : 4));
                break;
            case 8:
                out[x] = FNearest(c);
                break;
            case 16: {
                // pf16bit packs 5-6-5 (pure red gives 0xF800), other 16-bit formats 5-5-5 (pure
                // red gives 0x7C00).
                uint16_t v = FFormat == pf16bit
                                 ? uint16_t(((RedOf(c) >> 3) << 11) | ((GreenOf(c) >> 2) << 5) |
                                            (BlueOf(c) >> 3))
                                 : uint16_t(((RedOf(c) >> 3) << 10) | ((GreenOf(c) >> 3) << 5) |
                                            (BlueOf(c) >> 3));
                PutI16(out + 2 * size_t(x), int16_t(v));
                break;
            }
            case 24:
                out[3 * size_t(x)] = BlueOf(c);
                out[3 * size_t(x) + 1] = GreenOf(c);
                out[3 * size_t(x) + 2] = RedOf(c);
                break;
            case 32:
                // Alpha is set to 0xFF whatever the source holds.
                PutI32(out + 4 * size_t(x), int32_t(c | 0xFF000000u));
                break;
            }
        }
    }

private:
    const TPixelRows &FPixels;
    TPixelFormat FFormat;
    int FBitCount;
    std::vector<uint32_t> FPalette;
    // Declared after FPalette and holding a reference to it, so it sees the palette filled in the
    // constructor body.
    TNearestColors FNearest{FPalette};
    uint64_t FRowBytes = 0, FImageBytes = 0;
    std::vector<uint8_t> FHeader;
};

std::vector<uint8_t> FileHeader(const TDibEncoder &encoder)
{
    const uint64_t dibBytes = encoder.Header().size() + encoder.ImageBytes();
    std::vector<uint8_t> out(BITMAPFILEHEADER_BYTES);
    PutI16(out.data(), int16_t(BITMAP_FILE_TYPE));
    // File size is the file header plus the DIB: a 56-byte info header and 64 image bytes give 134
    // here and a bits offset of 70; bytes 6 to 9 stay zero from the vector.
    PutI32(out.data() + 2, int32_t(BITMAPFILEHEADER_BYTES + dibBytes));
    PutI32(out.data() + 10, int32_t(BITMAPFILEHEADER_BYTES + encoder.Header().size()));
    return out;
}

} // namespace

namespace
{

// The encoder's rows appended to out, bottom row first as a bottom-up DIB stores them.
void AppendRows(TDibEncoder &encoder, int32_t height, std::vector<uint8_t> &out)
{
    const size_t rowStart = out.size();
    // Space for all rows is added once; row y goes to slot height-1-y, so with height 3 the top
    // row lands last, at 2*RowBytes.
    out.resize(out.size() + encoder.ImageBytes(), 0);
    for (int32_t y = 0; y < height; ++y)
        encoder.EncodeRow(y, out.data() + rowStart + uint64_t(height - 1 - y) * encoder.RowBytes());
}

} // namespace

std::vector<uint8_t> EncodePackedDib(const TPixelRows &pixels, TPixelFormat format,
                                     int32_t pelsPerMeter)
{
    TDibEncoder encoder(pixels, format, pelsPerMeter);
    // No file header: the packed DIB starts with the info header.
    std::vector<uint8_t> out = encoder.Header();
    AppendRows(encoder, pixels.Height, out);
    return out;
}

std::vector<uint8_t> EncodePackedDib(const TPixelBuffer &pixels, TPixelFormat format,
                                     int32_t pelsPerMeter)
{
    return EncodePackedDib(RowsOf(pixels), format, pelsPerMeter);
}

std::vector<uint8_t> EncodeBmpFile(const TPixelRows &pixels, TPixelFormat format,
                                   int32_t pelsPerMeter)
{
    TDibEncoder encoder(pixels, format, pelsPerMeter);
    // The file header is built from the same encoder, so its sizes match the header and rows that
    // follow.
    std::vector<uint8_t> out = FileHeader(encoder);
    out.insert(out.end(), encoder.Header().begin(), encoder.Header().end());
    AppendRows(encoder, pixels.Height, out);
    return out;
}

std::vector<uint8_t> EncodeBmpFile(const TPixelBuffer &pixels, TPixelFormat format,
                                   int32_t pelsPerMeter)
{
    return EncodeBmpFile(RowsOf(pixels), format, pelsPerMeter);
}

void WriteBmpFile(TStream &stream, const TPixelRows &pixels, TPixelFormat format,
                  int32_t pelsPerMeter)
{
    TDibEncoder encoder(pixels, format, pelsPerMeter);
    const std::vector<uint8_t> file = FileHeader(encoder);
    stream.WriteBuffer(file.data(), int64_t(file.size()));
    stream.WriteBuffer(encoder.Header().data(), int64_t(encoder.Header().size()));
    // One row buffer is reused; EncodeRow clears it each time.
    std::vector<uint8_t> row(encoder.RowBytes());
    // Bottom row first, the order of a bottom-up file.
    for (int32_t y = pixels.Height - 1; y >= 0; --y) {
        encoder.EncodeRow(y, row.data());
        stream.WriteBuffer(row.data(), int64_t(row.size()));
    }
}

} // namespace qel
