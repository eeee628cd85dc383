/*
 * Builds the test pictures as byte vectors. Bitmaps are assembled by hand from a 14-byte file
 * header, an info or core header, a palette and rows packed from kSampleColors; Row and IndexOf
 * share the palette, so stored indices point at the right colours. The icon wraps a 4-bit DIB with
 * a mask, the JPEG comes from EncodeJpeg, the EMF is drawn on a metafile device context, and the
 * WMF is converted from that EMF. Put16 and Put32 append little-endian, while Patch32 overwrites
 * bytes in place.
 */
#include "platform/graphics/tests/SamplePictures.h"

#include "platform/graphics/JpegCodec.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/MetafileConvert.h"

#include <map>

namespace qel::test
{

// Each channel is 0x00 or 0xFF and the eight colours are distinct, so the palette kinds find every
// colour by exact match.
const uint32_t kSampleColors[2][4] = {{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF},
                                      {0x000000, 0xFF00FF, 0x00FFFF, 0xFFFF00}};

void Put16(TBytes &b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

// Appends v low byte first, the order in which the BMP and icon fields here are stored.
void Put32(TBytes &b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// Unlike Put32 this does not grow the vector, so at + 4 must not exceed its size.
void Patch32(TBytes &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = uint8_t(v >> (8 * i));
}

namespace
{

// The palette of the palette kinds: the eight sample colours (1 bit: black and white only).
std::vector<uint32_t> PaletteFor(int bits)
{
    if (bits == 1)
        return {0x000000, 0xFFFFFF};
    std::vector<uint32_t> p;
    for (auto &row : kSampleColors)
        for (uint32_t c : row)
            p.push_back(c);
    // Padding to 2^bits entries fills the rest with black: 16 entries for 4 bits, 256 for 8.
    // IndexOf still finds black at index 4, its place in the sample, before the padding.
    p.resize(size_t(1) << bits, 0);
    return p;
}

// Returns the first matching index. A colour with no match, which with PaletteFor happens only in
// the two-entry 1-bit palette, falls back to brightness: a channel sum over 382 gives index 1,
// white.
uint32_t IndexOf(const std::vector<uint32_t> &palette, uint32_t c)
{
    for (size_t i = 0; i < palette.size(); ++i)
        if (palette[i] == c)
            return uint32_t(i);
    // 1 bit: white for light colours
    return ((c >> 16 & 0xFF) + (c >> 8 & 0xFF) + (c & 0xFF)) > 382 ? 1 : 0;
}

// Returns sample row y as stored in a bitmap: packed indices at up to 8 bits, a 16-bit word built
// from the masks, or B, G, R plus a zero byte at 32 bits. The row is then padded to a multiple of
// 4 bytes.
TBytes Row(int bits, int y, const std::vector<uint32_t> &palette, uint32_t rMask = 0,
           uint32_t gMask = 0, uint32_t bMask = 0)
{
    TBytes row;
    uint32_t acc = 0;
    int accBits = 0;
    for (int x = 0; x < 4; ++x) {
        uint32_t c = kSampleColors[y][x];
        uint8_t r = uint8_t(c >> 16), g = uint8_t(c >> 8), b = uint8_t(c);
        if (bits <= 8) {
            // Earlier pixels shift toward the high bits, so the first pixel ends up in the top
            // bits of its byte; at 4 bits, one byte holds two pixels.
            acc = (acc << bits) | IndexOf(palette, c);
            accBits += bits;
            if (accBits == 8) {
                row.push_back(uint8_t(acc));
                acc = 0;
                accBits = 0;
            }
        } else if (bits == 16) {
            // Finds the mask's lowest set bit, then scales v to the field's width with rounding.
            // For mask 0x7C00 the shift is 10 and max is 31, so 255 gives (7905 + 127) / 255 = 31
            // and 0 gives 0; the mask must be non-zero.
            auto field = [](uint8_t v, uint32_t mask) {
                int shift = 0;
                while (!((mask >> shift) & 1))
                    ++shift;
                uint32_t max = mask >> shift;
                return ((uint32_t(v) * max + 127) / 255) << shift;
            };
            Put16(row, uint16_t(field(r, rMask) | field(g, gMask) | field(b, bMask)));
        } else {
            row.push_back(b);
            row.push_back(g);
            row.push_back(r);
            if (bits == 32)
                row.push_back(0);
        }
    }
    // At 1 bit the four pixels fill only 4 bits, so they are shifted to the top of the byte before
    // it is written.
    if (accBits)
        row.push_back(uint8_t(acc << (8 - accBits)));
    // For example, 1 bit gives 1 byte, padded to 4; 4 bits give 2 bytes, padded to 4; 24 bits give
    // 12 bytes, already a whole number of words.
    while (row.size() % 4)
        row.push_back(0);
    return row;
}

// Fields in order: signature, total file size, a reserved zero, and the pixel data's offset from
// the start of the file.
TBytes FileHeader(size_t total, size_t offBits)
{
    TBytes b;
    Put16(b, 0x4D42);
    Put32(b, uint32_t(total));
    Put32(b, 0);
    Put32(b, uint32_t(offBits));
    return b;
}

// Builds a whole .bmp: a 4 x 2 header of headerSize bytes, with the height negative when top-down,
// then the masks, palette and given pixels. The image size field is pixels.size() and the
// colours-used field is the palette's length.
TBytes InfoBmp(int bits, uint32_t compression, bool topDown, const TBytes &pixels,
               const std::vector<uint32_t> &palette, const std::vector<uint32_t> &masks,
               uint32_t headerSize = 40)
{
    TBytes dib;
    Put32(dib, headerSize);
    Put32(dib, 4);
    Put32(dib, uint32_t(topDown ? -2 : 2));
    Put16(dib, 1);
    Put16(dib, uint16_t(bits));
    Put32(dib, compression);
    Put32(dib, uint32_t(pixels.size()));
    Put32(dib, 2835);
    Put32(dib, 2835);
    Put32(dib, uint32_t(palette.size()));
    Put32(dib, 0);
    // Headers larger than 40 bytes, the 124-byte one here, hold four masks inside the header and
    // are zero-filled up to headerSize; with a 40-byte header any masks follow it.
    if (headerSize > 40) {
        for (size_t i = 0; i < 4; ++i)
            Put32(dib, i < masks.size() ? masks[i] : 0);
        while (dib.size() < headerSize)
            dib.push_back(0);
    } else {
        for (uint32_t m : masks)
            Put32(dib, m);
    }
    // Each entry is written as a 32-bit 0x00RRGGBB, so in the file its bytes read B, G, R, 0.
    for (uint32_t c : palette)
        Put32(dib, c);
    // The offset counts the file header plus everything before the pixels; for the 24-bit sample
    // that is 14 + 40 = 54.
    size_t offBits = 14 + dib.size();
    dib.insert(dib.end(), pixels.begin(), pixels.end());
    TBytes file = FileHeader(14 + dib.size(), offBits);
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

TBytes Rows(int bits, bool topDown, const std::vector<uint32_t> &palette, uint32_t r = 0,
            uint32_t g = 0, uint32_t b = 0)
{
    TBytes px;
    for (int i = 0; i < 2; ++i) {
        // Rows are stored bottom row first unless topDown, so by default sample row 1 comes first.
        TBytes row = Row(bits, topDown ? i : 1 - i, palette, r, g, b);
        px.insert(px.end(), row.begin(), row.end());
    }
    return px;
}

} // namespace

TBytes SampleBmp(TSampleBitmap kind)
{
    switch (kind) {
    case sb1Bit:
    case sb4Bit:
    case sb8Bit: {
        int bits = kind == sb1Bit ? 1 : kind == sb4Bit ? 4 : 8;
        auto palette = PaletteFor(bits);
        return InfoBmp(bits, 0, false, Rows(bits, false, palette), palette, {});
    }
    case sb16Bit555:
        // The 555 kind has compression 0 and no masks. The 565 kind needs compression 3 and its
        // three masks after the header.
        return InfoBmp(16, 0, false, Rows(16, false, {}, 0x7C00, 0x03E0, 0x001F), {}, {});
    case sb16Bit565:
        return InfoBmp(16, 3, false, Rows(16, false, {}, 0xF800, 0x07E0, 0x001F), {},
                       {0xF800, 0x07E0, 0x001F});
    case sb24Bit:
        return InfoBmp(24, 0, false, Rows(24, false, {}), {}, {});
    case sb32Bit:
        return InfoBmp(32, 0, false, Rows(32, false, {}), {}, {});
    case sb24BitTopDown:
        return InfoBmp(24, 0, true, Rows(24, true, {}), {}, {});
    case sbV5Bitfields32: {
        TBytes px = Rows(32, false, {});
        return InfoBmp(32, 3, false, px, {}, {0xFF0000, 0xFF00, 0xFF, 0}, 124);
    }
    case sbCore8Bit:
    case sbCore24Bit: {
        int bits = kind == sbCore8Bit ? 8 : 24;
        auto palette = bits == 8 ? PaletteFor(8) : std::vector<uint32_t>{};
        // The core header is 12 bytes, with 16-bit width and height and no compression, size or
        // colour-count fields. Its palette entries are three bytes each, B, G, R.
        TBytes dib;
        Put32(dib, 12);
        Put16(dib, 4);
        Put16(dib, 2);
        Put16(dib, 1);
        Put16(dib, uint16_t(bits));
        for (uint32_t c : palette) {
            dib.push_back(uint8_t(c));
            dib.push_back(uint8_t(c >> 8));
            dib.push_back(uint8_t(c >> 16));
        }
        size_t offBits = 14 + dib.size();
        TBytes px = Rows(bits, false, palette);
        dib.insert(dib.end(), px.begin(), px.end());
        TBytes file = FileHeader(14 + dib.size(), offBits);
        file.insert(file.end(), dib.begin(), dib.end());
        return file;
    }
    case sbRle8:
    case sbRle4: {
        const bool four = kind == sbRle4;
        auto palette = PaletteFor(four ? 4 : 8);
        TBytes px;
        // Every row is encoded the same way, so RLE8 rows take ten bytes and RLE4 rows eight.
        for (int row = 1; row >= 0; --row) { // bottom row first
            uint32_t idx[4];
            for (int x = 0; x < 4; ++x)
                idx[x] = IndexOf(palette, kSampleColors[row][x]);
            if (four) {
                // a run of 1 pixel, then an absolute run of 3
                px.push_back(1);
                px.push_back(uint8_t(idx[0] << 4));
                px.push_back(0);
                px.push_back(3);
                px.push_back(uint8_t(idx[1] << 4 | idx[2]));
                px.push_back(uint8_t(idx[3] << 4)); // two bytes: already a whole word
            } else {
                px.push_back(1);
                px.push_back(uint8_t(idx[0]));
                px.push_back(0);
                px.push_back(3); // absolute run of 3
                px.push_back(uint8_t(idx[1]));
                px.push_back(uint8_t(idx[2]));
                px.push_back(uint8_t(idx[3]));
                px.push_back(0); // pad
            }
            px.push_back(0);
            px.push_back(0); // end of line
        }
        px.push_back(0);
        px.push_back(1); // end of bitmap
        // Compression 1 marks RLE8 and 2 marks RLE4; the image size field is the encoded length.
        return InfoBmp(four ? 4 : 8, four ? 2 : 1, false, px, palette, {});
    }
    }
    // Reached only for a value outside the enum, giving an empty buffer.
    return {};
}

TBytes SampleIcon()
{
    auto palette = PaletteFor(4);
    TBytes img;
    Put32(img, 40);
    Put32(img, 4);
    // Height 8 is twice the 4 visible rows because the colour rows and mask rows are counted
    // together.
    Put32(img, 8); // XOR and AND rows
    Put16(img, 1);
    Put16(img, 4);
    Put32(img, 0);
    Put32(img, 0);
    for (int i = 0; i < 4; ++i)
        Put32(img, 0);
    for (uint32_t c : palette)
        Put32(img, c);
    for (int y = 3; y >= 0; --y) { // colour rows, bottom first: row y uses sample row y % 2
        TBytes row = Row(4, y % 2, palette);
        img.insert(img.end(), row.begin(), row.end());
    }
    // Each mask row is 1 bit per pixel: 4 bits padded to four bytes. A set bit marks a transparent
    // pixel.
    for (int y = 0; y < 4; ++y) { // AND mask: left column transparent
        img.push_back(0x80);
        img.push_back(0);
        img.push_back(0);
        img.push_back(0);
    }
    // The directory is reserved 0, type 1, count 1, then one 16-byte entry: width 4, height 4, 16
    // colours, reserved, planes 1, bit count 4, image size, and offset 22, which is the 6-byte
    // header plus the entry.
    TBytes file;
    Put16(file, 0);
    Put16(file, 1);
    Put16(file, 1);
    file.push_back(4);
    file.push_back(4);
    file.push_back(16);
    file.push_back(0);
    Put16(file, 1);
    Put16(file, 4);
    Put32(file, uint32_t(img.size()));
    Put32(file, 22);
    file.insert(file.end(), img.begin(), img.end());
    return file;
}

TBytes SampleJpeg()
{
    TPixelBuffer px(16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            px.At(x, y) = x < 8 ? 0xFFFF0000u : 0xFF0000FFu;
    TJpegWriteOptions options;
    options.Quality = 95;
    return EncodeJpeg(px, options);
}

TBytes SampleEmf()
{
    TDeviceCaps caps;
    caps.LogPixelsX = caps.LogPixelsY = 96;
    // The context is 60 x 40 at 96 pixels per inch, the size GoodPicturesLoadAsTheirKind expects
    // back.
    TMetafileDC dc(caps, 60, 40);
    dc.SetFakeFonts(true); // fixed metrics: the same bytes on every machine
    dc.FillRect(TRect{0, 0, 60, 40}, CreateSolidBrush(RGB(255, 255, 255)));
    dc.SelectBrush(CreateSolidBrush(RGB(255, 0, 0)));
    dc.SelectPen(CreatePen(PS_SOLID, 1, RGB(0, 0, 255)));
    dc.Rectangle(5, 5, 25, 20);
    dc.MoveToEx(30, 5);
    dc.LineTo(55, 35);
    dc.SelectBrush(CreateSolidBrush(RGB(0, 128, 0)));
    dc.Ellipse(30, 20, 50, 38);
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(4, 24, "Ab");
    return dc.Finish().Bytes;
}

TBytes SampleWmf()
{
    return EmfToPlaceableWmf(ParseEmf(SampleEmf()));
}

} // namespace qel::test
