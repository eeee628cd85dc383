/*
 * Builds small picture files byte by byte in a Bytes vector, writing every multi-byte field
 * little-endian. Each bitmap builder starts from a file header with zeroed size and offset,
 * appends an info or core header, then a palette or masks, then the pixel rows, and finally calls
 * Finish to fill in the zeroed fields. The metafile builders write their size fields as zero in
 * the same way and patch them with PutU32 once the records are in place. JPEG and icon data come
 * from the platform encoders, and Rgb reads a drawn pixel back as 0x00RRGGBB for comparison.
 */
#include "report/format/tests/DrawFixtures.h"

#include "platform/graphics/IconCodec.h"
#include "platform/graphics/JpegCodec.h"

namespace qel::test
{

namespace
{

void Add16(Bytes &b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}

void Add32(Bytes &b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

// File header with the size and bits offset filled in by Finish.
Bytes FileHeader()
{
    // 'BM', then the file size, a reserved field and the bits offset, 14 bytes in all; Finish
    // overwrites the size and the offset.
    Bytes b{'B', 'M'};
    Add32(b, 0);
    Add32(b, 0);
    Add32(b, 0);
    return b;
}

void Finish(Bytes &b, size_t bitsOffset)
{
    // Offset 2 holds the whole file size and offset 10 the start of the pixel rows, so this must
    // run after the last byte is appended.
    PutU32(b, 2, uint32_t(b.size()));
    PutU32(b, 10, uint32_t(bitsOffset));
}

// Writes the 40-byte info header. A negative height is written as its two's complement, which
// marks a top-down bitmap.
void InfoHeader(Bytes &b, int width, int height, int bitCount, uint32_t compression,
                uint32_t sizeImage, int32_t ppm, uint32_t colorsUsed)
{
    Add32(b, 40);
    Add32(b, uint32_t(width));
    Add32(b, uint32_t(height));
    Add16(b, 1);
    Add16(b, uint16_t(bitCount));
    Add32(b, compression);
    Add32(b, sizeImage);
    Add32(b, uint32_t(ppm));
    Add32(b, uint32_t(ppm));
    // A colours-used value of zero leaves the palette length to the bit count; the last field,
    // colours important, is always zero.
    Add32(b, colorsUsed);
    Add32(b, 0);
}

// Each row is padded to a multiple of four bytes. For example, width 8 at 24 bits is 192 bits,
// giving (192 + 31) / 32 * 4 = 24 bytes, and width 16 at 1 bit gives 4 bytes.
size_t RowBytes(int width, int bitCount)
{
    return size_t((width * bitCount + 31) / 32 * 4);
}

} // namespace

// b must already hold bytes at at and at + 1, because this overwrites and never grows the vector.
void PutU16(Bytes &b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
}

void PutU32(Bytes &b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

uint32_t SplitPixel(int width, int x, int y)
{
    // The top row in picture coordinates is green, whether the file stores its rows bottom-up or
    // top-down.
    if (y == 0)
        return 0x00FF00;
    return x < width / 2 ? 0xFF0000 : 0x0000FF;
}

Bytes Bmp24(int width, int height, const TPixelFunc &pixel, int32_t ppm, bool topDown)
{
    Bytes b = FileHeader();
    // The image size is the padded row size times the height, for example 24 * 4 = 96 bytes for 8
    // by 4.
    InfoHeader(b, width, topDown ? -height : height, 24, 0, uint32_t(RowBytes(width, 24) * height),
               ppm, 0);
    size_t bits = b.size();
    for (int r = 0; r < height; ++r) {
        // Bottom-up files store the last picture row first, so y runs from height - 1 down to 0
        // unless topDown is set.
        int y = topDown ? r : height - 1 - r;
        size_t start = b.size();
        for (int x = 0; x < width; ++x) {
            uint32_t c = pixel(x, y);
            // Colours are stored blue, green, red, which is the low byte of 0x00RRGGBB first.
            b.push_back(uint8_t(c));
            b.push_back(uint8_t(c >> 8));
            b.push_back(uint8_t(c >> 16));
        }
        // Zero-fills the row up to its four-byte boundary.
        b.resize(start + RowBytes(width, 24), 0);
    }
    Finish(b, bits);
    return b;
}

Bytes Bmp32BitFields(int width, int height, const TPixelFunc &pixel)
{
    Bytes b = FileHeader();
    // Compression 3 means the three masks that follow pick out red, green and blue; rows of
    // four-byte pixels need no padding.
    InfoHeader(b, width, height, 32, 3, uint32_t(width * height * 4), 0, 0);
    Add32(b, 0x00FF0000);
    Add32(b, 0x0000FF00);
    Add32(b, 0x000000FF);
    size_t bits = b.size();
    for (int r = 0; r < height; ++r)
        for (int x = 0; x < width; ++x)
            Add32(b, pixel(x, height - 1 - r));
    Finish(b, bits);
    return b;
}

Bytes BmpIndexed(int width, int height, int bitCount, const std::vector<uint32_t> &palette,
                 const std::function<int(int x, int y)> &index, bool core)
{
    Bytes b = FileHeader();
    if (core) {
        Add32(b, 12);
        Add16(b, uint16_t(width));
        Add16(b, uint16_t(height));
        Add16(b, 1);
        Add16(b, uint16_t(bitCount));
    } else {
        InfoHeader(b, width, height, bitCount, 0, 0, 0, uint32_t(palette.size()));
    }
    // A core header carries no colour count, so it is given all 1 << bitCount entries (256 at 8
    // bits), and any entries beyond the given palette are black. An info header gets only
    // palette.size() entries, matching its colours-used field.
    size_t entries = size_t(1) << bitCount;
    for (size_t i = 0; i < (core ? entries : palette.size()); ++i) {
        uint32_t c = i < palette.size() ? palette[i] : 0;
        b.push_back(uint8_t(c));
        b.push_back(uint8_t(c >> 8));
        b.push_back(uint8_t(c >> 16));
        // Core palette entries are three bytes, and info palette entries four.
        if (!core)
            b.push_back(0);
    }
    size_t bits = b.size();
    for (int r = 0; r < height; ++r) {
        int y = height - 1 - r;
        Bytes row(RowBytes(width, bitCount), 0);
        for (int x = 0; x < width; ++x) {
            unsigned v = unsigned(index(x, y));
            size_t bit = size_t(x) * size_t(bitCount);
            // Packs pixels from the high bits down; at 4 bits, x = 0 is shifted by 4 into the high
            // nibble and x = 1 by 0 into the low one. Indices must fit in bitCount bits, or they
            // spill into the neighbouring pixels.
            row[bit / 8] |= uint8_t(v << (8 - bitCount - int(bit % 8)));
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    Finish(b, bits);
    return b;
}

Bytes BmpCore24(int width, int height, const TPixelFunc &pixel)
{
    Bytes b = FileHeader();
    Add32(b, 12);
    Add16(b, uint16_t(width));
    Add16(b, uint16_t(height));
    Add16(b, 1);
    Add16(b, 24);
    size_t bits = b.size();
    for (int r = 0; r < height; ++r) {
        size_t start = b.size();
        for (int x = 0; x < width; ++x) {
            uint32_t c = pixel(x, height - 1 - r);
            b.push_back(uint8_t(c));
            b.push_back(uint8_t(c >> 8));
            b.push_back(uint8_t(c >> 16));
        }
        b.resize(start + RowBytes(width, 24), 0);
    }
    Finish(b, bits);
    return b;
}

Bytes BmpRle8(int width, int height, const std::vector<uint32_t> &palette,
              const std::function<int(int y)> &rowIndex)
{
    Bytes b = FileHeader();
    // The info header starts at 14, so header + 20 below is its image-size field, which is patched
    // once the encoded length is known.
    size_t header = b.size();
    InfoHeader(b, width, height, 8, 1, 0, 0, uint32_t(palette.size()));
    for (uint32_t c : palette)
        Add32(b, c);
    size_t bits = b.size();
    for (int r = 0; r < height; ++r) {
        // One encoded run per row, a count and an index, so the width must be at most 255.
        b.push_back(uint8_t(width));
        b.push_back(uint8_t(rowIndex(height - 1 - r)));
        b.push_back(0); // end of line
        b.push_back(0);
    }
    b.push_back(0); // end of bitmap
    b.push_back(1);
    // For 8 by 4 this is 4 rows of 4 bytes plus the 2-byte end marker, 18 bytes.
    PutU32(b, header + 20, uint32_t(b.size() - bits));
    Finish(b, bits);
    return b;
}

Bytes Jpeg(int width, int height, const TPixelFunc &pixel)
{
    TPixelBuffer px(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            px.At(x, y) = 0xFF000000u | pixel(x, y);
    TJpegWriteOptions options;
    options.Quality = 95;
    return EncodeJpeg(px, options);
}

Bytes PlaceableWmf(int width, int height, bool goodChecksum)
{
    Bytes b;
    Add32(b, 0x9AC6CDD7); // key
    Add16(b, 0);          // handle
    Add16(b, 0);          // bounding box
    Add16(b, 0);
    Add16(b, uint16_t(width));
    Add16(b, uint16_t(height));
    Add16(b, 96); // units per inch
    Add32(b, 0);  // reserved
    uint16_t sum = 0;
    // The checksum is the XOR of the ten 16-bit words ahead of it; the bad variant flips its
    // lowest bit.
    for (size_t i = 0; i < 20; i += 2)
        sum ^= uint16_t(b[i] | (b[i + 1] << 8));
    Add16(b, goodChecksum ? sum : uint16_t(sum ^ 1));
    // Metafile header, a rectangle and the end record; sizes in 16-bit words.
    size_t header = b.size();
    Add16(b, 1);     // in memory
    Add16(b, 9);     // header words
    Add16(b, 0x300); // version
    Add32(b, 0);     // total words, below
    Add16(b, 0);     // objects
    // A rectangle record is 7 words: a 2-word size, a 1-word function and four coordinates.
    Add32(b, 7);     // largest record
    Add16(b, 0);
    Add32(b, 7); // META_RECTANGLE: size, function, bottom, right, top, left
    Add16(b, 0x041B);
    Add16(b, uint16_t(height));
    Add16(b, uint16_t(width));
    Add16(b, 0);
    Add16(b, 0);
    Add32(b, 3); // META_EOF
    Add16(b, 0);
    // Total words is at offset 6 of the metafile header, counted from the header onward: (18 + 14
    // + 6) / 2 = 19.
    PutU32(b, header + 6, uint32_t((b.size() - header) / 2));
    return b;
}

Bytes Emf(int width, int height)
{
    Bytes b;
    Add32(b, 1);   // EMR_HEADER
    Add32(b, 108); // record size
    Add32(b, 0);   // bounds, inclusive device units
    Add32(b, 0);
    Add32(b, uint32_t(width - 1));
    Add32(b, uint32_t(height - 1));
    Add32(b, 0); // frame, 0.01 mm at 96 dpi
    Add32(b, 0);
    // For width 40, 40 * 2540 / 96 truncates to 1058.
    Add32(b, uint32_t(width * 2540 / 96));
    Add32(b, uint32_t(height * 2540 / 96));
    Add32(b, 0x464D4520); // " EMF"
    Add32(b, 0x10000);    // version
    Add32(b, 0);          // total bytes, below
    Add32(b, 3);          // records
    Add16(b, 1);          // handles
    Add16(b, 0);
    Add32(b, 0); // description
    Add32(b, 0);
    Add32(b, 0);    // palette entries
    Add32(b, 1024); // reference device pixels
    Add32(b, 768);
    Add32(b, 271); // and millimetres (96 dpi)
    Add32(b, 203);
    Add32(b, 0); // pixel format
    Add32(b, 0);
    Add32(b, 0); // OpenGL
    Add32(b, 271000);
    Add32(b, 203000);
    Add32(b, 43); // EMR_RECTANGLE
    Add32(b, 24);
    Add32(b, 0);
    Add32(b, 0);
    Add32(b, uint32_t(width));
    Add32(b, uint32_t(height));
    Add32(b, 14); // EMR_EOF
    Add32(b, 20);
    Add32(b, 0);
    // EOF record: no palette entries, palette offset 16, and its own size 20 repeated last.
    Add32(b, 16);
    Add32(b, 20);
    // Offset 48 of the header is the total byte count: 108 + 24 + 20 = 152.
    PutU32(b, 48, uint32_t(b.size()));
    return b;
}

Bytes Icon(int width, int height, const TPixelFunc &pixel)
{
    TPixelBuffer px(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            px.At(x, y) = 0xFF000000u | pixel(x, y);
    return EncodeIcon(px);
}

Bytes WithDatabaseHeader(const Bytes &picture, int32_t sizeAdjust)
{
    Bytes b;
    Add16(b, 1);
    Add16(b, 0x100);
    // The size counts only the picture bytes, so a nonzero sizeAdjust makes the field disagree
    // with the data that follows.
    Add32(b, uint32_t(int32_t(picture.size()) + sizeAdjust));
    b.insert(b.end(), picture.begin(), picture.end());
    return b;
}

uint32_t Rgb(TRasterDeviceContext &dc, int x, int y)
{
    TColorRef c = dc.GetPixel(x, y);
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

} // namespace qel::test
