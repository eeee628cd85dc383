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

// Restores a device context's state when it goes out of scope, without raising: only recording
// the restore can fail (memory gone), and a recording that lost it refuses to finish.
class TSavedDC
{
public:
    explicit TSavedDC(TDeviceContext &dc) : FDc(dc), FLevel(dc.SaveDC()) {}
    ~TSavedDC()
    {
        try {
            FDc.RestoreDC(FLevel);
        } catch (...) {
        }
    }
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
    FDib = TPackedDib();
    FHeaderKind = hkNone;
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
    FImage.resize(size_t(left - int64_t(BITMAPFILEHEADER_BYTES)));
    if (!FImage.empty())
        stream.ReadBuffer(FImage.data(), int64_t(FImage.size()));
    // Only core and plain info headers are taken. The pixel data is taken right behind the
    // colour table; the file header's bits offset is not consulted.
    const uint32_t headerSize = FImage.size() >= 4 ? GetU32(FImage.data()) : 0;
    if (headerSize != BITMAPCOREHEADER_BYTES && headerSize != BITMAPINFOHEADER_BYTES)
        return Clear();
    try {
        FDib = ParsePackedDib(FImage);
    } catch (const EReadError &) {
        return Clear();
    }
    FHeaderKind = headerSize == BITMAPCOREHEADER_BYTES ? hkCore : hkInfo;
}

void TQelBitmap::BuildPalette(const TDeviceContext &dc)
{
    FPaletteBuilt = true;
    std::vector<TPaletteEntry> entries;
    const TBitmapInfo &info = FDib.Info;
    const std::vector<TRgbQuad> &table = info.bmiColors;
    uint32_t n = info.bmiHeader.biClrUsed;
    if (n == 0 || FHeaderKind == hkCore)
        n = ColorCount(info.bmiHeader.biBitCount);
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
    if (!Monochrome())
        dc.SetStretchBltMode(COLORONCOLOR);
    HPALETTE previous;
    if (FPalette) {
        previous = dc.SelectPalette(FPalette, true);
        dc.RealizePalette();
    }
    dc.StretchDIBits(rect.Left, rect.Top, ClampToInt32(int64_t(rect.Right) - rect.Left + 1),
                     ClampToInt32(int64_t(rect.Bottom) - rect.Top + 1), 0, 0, Width(), Height(),
                     FImage.data() + FDib.BitsOffset, size_t(FDib.BitsSize), FDib.Info,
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
    return MulDiv(Width(), dc.GetDeviceCaps(LOGPIXELSX),
                  SourcePixelsPerInch(FDib.Info.bmiHeader.biXPelsPerMeter));
}

int TQelBitmap::DeviceHeight(const TDeviceContext &dc) const
{
    if (Empty())
        return 0;
    return MulDiv(Height(), dc.GetDeviceCaps(LOGPIXELSY),
                  SourcePixelsPerInch(FDib.Info.bmiHeader.biYPelsPerMeter));
}

void TQelBitmap::Draw(TDeviceContext &dc, int x, int y)
{
    const int w = DeviceWidth(dc), h = DeviceHeight(dc);
    if (w <= 0 || h <= 0)
        return;
    StretchDraw(dc, TRect{x, y, SatAdd(x, w - 1), SatAdd(y, h - 1)});
}

} // namespace qel
