/*
 * Parses an icon directory into entry descriptions, picks one DIB entry and decodes it, and writes
 * single-entry 32-bit icons. ParseIconDirectory checks every entry's byte range before anything
 * reads it. DecodeIconEntry hands the image to the DIB reader with doubled height, then applies
 * the AND mask stored right after the colour bits. EncodeIcon writes the same layout: directory,
 * header, colour rows, then mask rows.
 */
#include "platform/graphics/IconCodec.h"

#include "platform/graphics/ByteReader.h"
#include "platform/graphics/DibCodec.h"

#include <algorithm>
#include <string>

namespace qel
{

namespace
{

constexpr const char *kKind = "icon";
constexpr uint64_t kDirectoryHeaderSize = 6;
constexpr uint64_t kDirectoryEntrySize = 16;
constexpr uint16_t kTypeIcon = 1;
constexpr uint16_t kTypeCursor = 2;
constexpr uint8_t kPngSignature[4] = {0x89, 'P', 'N', 'G'};
constexpr int32_t kMaxIconSide = 256;

// Little-endian, the byte order of every icon and DIB field.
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

} // namespace

TIconDirectory ParseIconDirectory(std::span<const uint8_t> file)
{
    TByteReader r(file, kKind);
    r.Need(0, kDirectoryHeaderSize, "directory header");
    TIconDirectory dir;
    if (r.U16At(0) != 0)
        RaiseInvalidGraphic(kKind, "reserved field of the directory is not 0");
    dir.Type = r.U16At(2);
    if (dir.Type != kTypeIcon && dir.Type != kTypeCursor)
        RaiseInvalidGraphic(kKind, "directory type " + std::to_string(dir.Type));
    uint16_t count = r.U16At(4);
    if (count == 0)
        RaiseInvalidGraphic(kKind, "the directory has no entries");
    // All entries are checked at once: 3 entries need bytes 6 to 53 before the loop reads any of
    // them.
    r.Need(kDirectoryHeaderSize, uint64_t(count) * kDirectoryEntrySize, "directory entries");
    for (uint16_t i = 0; i < count; ++i) {
        uint64_t at = kDirectoryHeaderSize + uint64_t(i) * kDirectoryEntrySize;
        TIconEntryInfo e;
        // A 0 byte stands for 256, a side the byte cannot hold.
        e.Width = file[at] ? file[at] : 256;
        e.Height = file[at + 1] ? file[at + 1] : 256;
        e.BitCount = r.U16At(at + 6);
        e.Size = r.U32At(at + 8);
        e.Offset = r.U32At(at + 12);
        r.Need(e.Offset, e.Size, ("image of entry " + std::to_string(i + 1)).c_str());
        if (e.Size < 4)
            RaiseInvalidGraphic(kKind, "image of entry " + std::to_string(i + 1) + " is empty");
        // The range check and the minimum size of 4 above keep these 4 bytes inside the file.
        e.Png = std::equal(std::begin(kPngSignature), std::end(kPngSignature),
                           file.begin() + std::ptrdiff_t(e.Offset));
        dir.Entries.push_back(e);
    }
    return dir;
}

size_t BestIconEntry(const TIconDirectory &dir)
{
    // The entry count marks that nothing is chosen yet; it remains only when every entry is PNG.
    size_t best = dir.Entries.size();
    for (size_t i = 0; i < dir.Entries.size(); ++i) {
        const auto &e = dir.Entries[i];
        if (e.Png)
            continue;
        if (best == dir.Entries.size()) {
            best = i;
            continue;
        }
        const auto &b = dir.Entries[best];
        uint64_t area = uint64_t(e.Width) * uint64_t(e.Height);
        uint64_t bestArea = uint64_t(b.Width) * uint64_t(b.Height);
        // The larger area wins, then more bits; a full tie keeps the earlier entry. Example: 48 x
        // 48 at 8 bits (2304) beats 32 x 32 at 32 bits (1024).
        if (area > bestArea || (area == bestArea && e.BitCount > b.BitCount))
            best = i;
    }
    if (best == dir.Entries.size())
        RaiseInvalidGraphic(kKind, "PNG-compressed icon entries are not supported");
    return best;
}

TPixelBuffer DecodeIconEntry(std::span<const uint8_t> file, const TIconEntryInfo &entry)
{
    if (entry.Png)
        RaiseInvalidGraphic(kKind, "PNG-compressed icon entries are not supported");
    TByteReader r(file, kKind);
    auto image = r.BytesAt(entry.Offset, entry.Size, "entry image");
    TDibOptions options;
    options.HeightIsDoubled = true;
    const TPackedDib packed = ReadPackedDib(image, options);
    const TBitmapInfo &info = packed.Info;
    const int32_t width = info.Width(), height = info.Height();
    if (info.bmiHeader.biCompression != BI_RGB)
        RaiseInvalidGraphic(kKind, "compressed icon images are not supported");
    const bool thirtyTwo = info.bmiHeader.biBitCount == 32;
    TPixelBuffer pixels = DecodePackedDib(image, packed, thirtyTwo);

    // A 32-bit image that uses its alpha channel ignores the mask; all other images take it.
    bool hasAlpha = false;
    // An all-zero alpha counts as no alpha channel: those pixels are made opaque and the mask
    // alone decides transparency.
    if (thirtyTwo)
        for (uint32_t p : pixels.Pixels)
            hasAlpha = hasAlpha || AlphaOf(p) != 0;
    if (!hasAlpha)
        for (uint32_t &p : pixels.Pixels)
            p |= 0xFF000000u;

    // Mask rows are padded to 32-bit words: width 20 takes 4 bytes a row, width 33 takes 8.
    const uint64_t maskStride = ((uint64_t(width) + 31) / 32) * 4;
    const uint64_t maskOffset = packed.BitsOffset + packed.BitsSize;
    TByteReader img(image, kKind);
    auto mask = img.BytesAt(maskOffset, maskStride * uint64_t(height), "AND mask");
    if (!hasAlpha) {
        for (int32_t row = 0; row < height; ++row) {
            const uint8_t *m = mask.data() + uint64_t(row) * maskStride;
            // Mask rows run bottom-up unless the header marks the image top-down.
            int32_t y = info.TopDown() ? row : height - 1 - row;
            for (int32_t x = 0; x < width; ++x)
                if ((m[x >> 3] >> (7 - (x & 7))) & 1)
                    pixels.At(x, y) &= 0x00FFFFFFu;
        }
    }
    return pixels;
}

std::vector<uint8_t> EncodeIcon(const TPixelBuffer &pixels)
{
    if (pixels.Empty() || pixels.Width > kMaxIconSide || pixels.Height > kMaxIconSide)
        throw EWriteError("icon: sides must be 1 to 256 pixels");
    const uint32_t w = uint32_t(pixels.Width), h = uint32_t(pixels.Height);
    const uint32_t maskStride = ((w + 31) / 32) * 4;
    // Header, 4 bytes a pixel and the padded mask: a 16 x 16 icon adds 1024 and 64 bytes to the
    // header.
    const uint32_t imageSize = BITMAPINFOHEADER_BYTES + w * h * 4 + maskStride * h;

    std::vector<uint8_t> out;
    Put16(out, 0);
    Put16(out, kTypeIcon);
    Put16(out, 1);
    out.push_back(uint8_t(w == 256 ? 0 : w));
    out.push_back(uint8_t(h == 256 ? 0 : h));
    out.push_back(0); // colour count
    out.push_back(0);
    Put16(out, 1);  // planes
    Put16(out, 32); // bits
    Put32(out, imageSize);
    // The image starts right after the 6-byte header and the one 16-byte entry, at 22.
    Put32(out, uint32_t(kDirectoryHeaderSize + kDirectoryEntrySize));

    Put32(out, BITMAPINFOHEADER_BYTES);
    Put32(out, w);
    // Doubled because this height counts the mask rows too.
    Put32(out, h * 2);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, BI_RGB);
    Put32(out, w * h * 4 + maskStride * h);
    // The last four header fields, resolution and colour counts, stay 0.
    for (int i = 0; i < 4; ++i)
        Put32(out, 0);
    for (uint32_t y = h; y-- > 0;)
        for (uint32_t x = 0; x < w; ++x)
            Put32(out, pixels.At(int32_t(x), int32_t(y)));
    for (uint32_t y = h; y-- > 0;) {
        std::vector<uint8_t> row(maskStride, 0);
        for (uint32_t x = 0; x < w; ++x)
            if (AlphaOf(pixels.At(int32_t(x), int32_t(y))) == 0)
                row[x >> 3] |= uint8_t(0x80 >> (x & 7));
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

} // namespace qel
