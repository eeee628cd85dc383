// TQelBitmap: .bmp bytes checked against their own sizes and painted with StretchDIBits.
#include "report/format/QelBitmap.h"

#include "platform/classes/BinaryIO.h"
#include "platform/classes/Stream.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/MathUtil.h"

#include <algorithm>

namespace qel
{

namespace
{

constexpr uint32_t CentimicronsPerInch = 254; // pixels per metre x 254 / 10000 = per inch
constexpr uint32_t MetreTenthsOfMicron = 10000;
constexpr uint32_t BitFieldMaskBytes = 12;
constexpr size_t SystemColorsTaken = 8; // from each end of the system palette

// Colours in the colour table of a bit count (0: no table).
uint32_t ColorCount(uint32_t bitCount)
{
    switch (bitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    default:
        return 0;
    }
}

// Restores a device context's state when it goes out of scope.
class TSavedDC
{
public:
    explicit TSavedDC(TDeviceContext &dc) : FDc(dc), FLevel(dc.SaveDC()) {}
    ~TSavedDC() { FDc.RestoreDC(FLevel); }
    TSavedDC(const TSavedDC &) = delete;
    TSavedDC &operator=(const TSavedDC &) = delete;

private:
    TDeviceContext &FDc;
    int FLevel;
};

} // namespace

TQelBitmap::TQelBitmap() : FPixelsPerInch(ScreenPixelsPerInch()) {}

TQelBitmap::~TQelBitmap() = default;

void TQelBitmap::SetPixelsPerInch(int ppi)
{
    if (ppi > 0)
        FPixelsPerInch = ppi;
}

void TQelBitmap::Clear()
{
    FImage.clear();
    FImage.shrink_to_fit();
    FBlock.clear();
    FInfo = TBitmapInfo();
    FHeaderKind = hkNone;
    FMonochrome = false;
    FWidth = FHeight = 0;
    FXPelsPerMeter = FYPelsPerMeter = 0;
    FPaletteSize = FBitsOffset = FImageSize = 0;
    FColorsUsed = 0;
    FPalette.reset();
    FPaletteBuilt = false;
}

void TQelBitmap::LoadFromStream(TStream &stream)
{
    Clear();
    const int64_t left = stream.Remaining();
    if (left < int64_t(BITMAPFILEHEADER_BYTES))
        return;
    uint8_t fileHeader[BITMAPFILEHEADER_BYTES];
    stream.ReadBuffer(fileHeader, sizeof fileHeader);
    if (GetU16(fileHeader) != BITMAP_FILE_TYPE)
        return;
    // The pixel data is taken right behind the colour table; the file header's bits offset is
    // not consulted.
    FImage.resize(size_t(left - int64_t(BITMAPFILEHEADER_BYTES)));
    if (!FImage.empty())
        stream.ReadBuffer(FImage.data(), int64_t(FImage.size()));
    if (!Parse())
        Clear();
}

bool TQelBitmap::Parse()
{
    if (FImage.size() < 4)
        return false;
    switch (GetU32(FImage.data())) {
    case BITMAPCOREHEADER_BYTES:
        return ParseCore();
    case BITMAPINFOHEADER_BYTES:
        return ParseInfo();
    default:
        return false;
    }
}

bool TQelBitmap::ParseCore()
{
    const uint8_t *p = FImage.data();
    if (FImage.size() < BITMAPCOREHEADER_BYTES)
        return false;
    const uint32_t width = GetU16(p + 4), height = GetU16(p + 6);
    const uint16_t planes = GetU16(p + 8), bitCount = GetU16(p + 10);
    if (width == 0 || height == 0 || planes != 1)
        return false;

    FHeaderKind = hkCore;
    FMonochrome = bitCount == 1;
    FPaletteSize = 3 * uint64_t(ColorCount(bitCount));
    FBitsOffset = BITMAPCOREHEADER_BYTES + FPaletteSize;
    FWidth = int32_t(width);
    FHeight = int32_t(height);
    FImageSize = (uint64_t(width) * bitCount + 31) / 32 * 4 * height;
    if (FBitsOffset > FImage.size() || FImageSize > FImage.size() - FBitsOffset)
        return false;
    return TakeBlock(p, BITMAPCOREHEADER_BYTES);
}

bool TQelBitmap::ParseInfo()
{
    if (FImage.size() < BITMAPINFOHEADER_BYTES)
        return false;
    uint8_t header[BITMAPINFOHEADER_BYTES];
    std::copy_n(FImage.data(), BITMAPINFOHEADER_BYTES, header);
    const int32_t width = GetI32(header + 4), height = GetI32(header + 8);
    const uint16_t planes = GetU16(header + 12), bitCount = GetU16(header + 14);
    const uint32_t compression = GetU32(header + 16), sizeImage = GetU32(header + 20);
    uint32_t colorsUsed = GetU32(header + 32);
    if (width <= 0 || height == 0 || height == INT32_MIN || planes != 1)
        return false;
    if (colorsUsed == 0) {
        colorsUsed = ColorCount(bitCount);
        PutI32(header + 32, int32_t(colorsUsed));
    }

    FHeaderKind = hkInfo;
    FMonochrome = bitCount == 1;
    FColorsUsed = colorsUsed;
    FPaletteSize = 4 * uint64_t(colorsUsed);
    if ((bitCount == 16 || bitCount == 32) && compression == BI_BITFIELDS)
        FPaletteSize += BitFieldMaskBytes;
    FBitsOffset = BITMAPINFOHEADER_BYTES + FPaletteSize;
    FWidth = width;
    FHeight = height < 0 ? -height : height;
    FXPelsPerMeter = GetI32(header + 24);
    FYPelsPerMeter = GetI32(header + 28);
    if (FBitsOffset > FImage.size())
        return false;
    FImageSize = FImage.size() - FBitsOffset;
    if (sizeImage != 0 && sizeImage < FImageSize)
        FImageSize = sizeImage;
    return TakeBlock(header, BITMAPINFOHEADER_BYTES);
}

// Makes the block of header and colour table and checks it, and the pixel data, as GDI reads
// them.
bool TQelBitmap::TakeBlock(const uint8_t *header, uint64_t headerBytes)
{
    FBlock.assign(header, header + headerBytes);
    FBlock.insert(FBlock.end(), FImage.begin() + ptrdiff_t(headerBytes),
                  FImage.begin() + ptrdiff_t(FBitsOffset));
    try {
        FInfo = ParseBitmapInfo(FBlock.data(), FBlock.size());
    } catch (const Exception &) {
        return false;
    }
    if (FInfo.Width() != FWidth || FInfo.Height() != FHeight)
        return false;
    const uint32_t compression = FInfo.bmiHeader.biCompression;
    if (compression == BI_RGB || compression == BI_BITFIELDS) {
        // Uncompressed rows are read as the header's size says, whatever the image size field
        // holds; they must all be there.
        const int64_t needed = FInfo.ImageBytes();
        if (needed <= 0 || uint64_t(needed) > FImage.size() - FBitsOffset)
            return false;
        FImageSize = uint64_t(needed);
    } else if (FImageSize == 0) {
        return false;
    }
    return true;
}

void TQelBitmap::BuildPalette(const TDeviceContext &dc)
{
    FPaletteBuilt = true;
    std::vector<TPaletteEntry> entries;
    const std::vector<TRgbQuad> &table = FInfo.bmiColors;
    uint32_t n = FHeaderKind == hkInfo ? FColorsUsed : ColorCount(FInfo.bmiHeader.biBitCount);
    if (FHeaderKind == hkInfo && n < 3)
        return;
    if (n == 0)
        return;
    if (FHeaderKind == hkInfo && n == 16 && dc.GetDeviceCaps(SIZEPALETTE) > 15) {
        // The device's static colours: the first and last entries of its system palette.
        HPALETTE system = AsPalette(GetStockObject(DEFAULT_PALETTE));
        const std::vector<TPaletteEntry> &stock = system->Entries();
        size_t take = std::min(SystemColorsTaken, stock.size() / 2);
        entries.assign(stock.begin(), stock.begin() + ptrdiff_t(take));
        entries.insert(entries.end(), stock.end() - ptrdiff_t(take), stock.end());
    } else {
        n = std::min<uint32_t>(n, uint32_t(table.size()));
        for (uint32_t i = 0; i < n; ++i)
            entries.push_back(
                TPaletteEntry{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0});
    }
    if (!entries.empty())
        FPalette = CreatePalette(std::move(entries));
}

void TQelBitmap::StretchDraw(TDeviceContext &dc, const TRect &rect)
{
    if (Empty())
        return;
    TSavedDC saved(dc);
    if (!FPaletteBuilt)
        BuildPalette(dc);
    if (!FMonochrome)
        dc.SetStretchBltMode(COLORONCOLOR);
    HPALETTE previous;
    if (FPalette) {
        previous = dc.SelectPalette(FPalette, true);
        dc.RealizePalette();
    }
    dc.StretchDIBits(rect.Left, rect.Top, rect.Right - rect.Left + 1, rect.Bottom - rect.Top + 1, 0,
                     0, FWidth, FHeight, FImage.data() + FBitsOffset, size_t(FImageSize), FInfo,
                     DIB_RGB_COLORS, SRCCOPY);
    if (FPalette)
        dc.SelectPalette(previous, true);
}

int TQelBitmap::SourcePixelsPerInch(int32_t pelsPerMeter) const
{
    if (FHeaderKind == hkInfo && pelsPerMeter > 0) {
        int ppi = MulDiv(pelsPerMeter, CentimicronsPerInch, MetreTenthsOfMicron);
        if (ppi > 0)
            return ppi;
    }
    return FPixelsPerInch;
}

int TQelBitmap::DeviceWidth(const TDeviceContext &dc) const
{
    if (Empty())
        return 0;
    return MulDiv(FWidth, dc.GetDeviceCaps(LOGPIXELSX), SourcePixelsPerInch(FXPelsPerMeter));
}

int TQelBitmap::DeviceHeight(const TDeviceContext &dc) const
{
    if (Empty())
        return 0;
    return MulDiv(FHeight, dc.GetDeviceCaps(LOGPIXELSY), SourcePixelsPerInch(FYPelsPerMeter));
}

void TQelBitmap::Draw(TDeviceContext &dc, int x, int y)
{
    const int w = DeviceWidth(dc), h = DeviceHeight(dc);
    if (w <= 0 || h <= 0)
        return;
    StretchDraw(dc, TRect{x, y, x + w - 1, y + h - 1});
}

} // namespace qel
