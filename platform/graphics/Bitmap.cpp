/*
 * Implements a bitmap picture whose pixels are held either as a loaded .bmp file kept undecoded
 * (FFileDib) or as a 32-bit colour GDI bitmap (FBitmap). Decode turns the first form into the
 * second, and the methods that read or write rows call it before touching FBitmap. Bitmaps can
 * hold the same FBitmap through a common FShareMark, and Unshare copies the pixels before ScanLine
 * or Canvas hands out writable rows. Canvas makes the memory device context on first use, and each
 * later replacement of FBitmap is selected into it again so the canvas keeps drawing on the
 * current pixels. Drawing goes through DrawPixels32, which uses one SRCCOPY call or, for
 * transparency, a mask and picture pair.
 */
#include "platform/graphics/Bitmap.h"

#include "platform/classes/Stream.h"
#include "platform/gdi/DibPart.h"
#include "platform/graphics/DibCodec.h"

#include <algorithm>
#include <cstring>

namespace qel
{

namespace
{

// The weights sum to 1000 and the +500 rounds to the nearest integer. For example, pure white
// gives (255000+500)/1000 = 255, and pure red gives (76245+500)/1000 = 76, which SetMonochrome
// then turns black.
uint8_t Luminance(uint32_t c)
{
    return uint8_t((299 * RedOf(c) + 587 * GreenOf(c) + 114 * BlueOf(c) + 500) / 1000);
}

// A 16-bit file whose green mask is 0x07E0 is 5-6-5 and maps to pf16bit; any other 16-bit mask
// maps to pf15bit. Bit counts not listed here fall to pf32bit.
TPixelFormat FormatOfBits(const TBitmapInfo &info)
{
    switch (info.bmiHeader.biBitCount) {
    case 1:
        return pf1bit;
    case 4:
        return pf4bit;
    case 8:
        return pf8bit;
    case 16:
        return info.Masks[1] == 0x07E0 ? pf16bit : pf15bit;
    case 24:
        return pf24bit;
    default:
        return pf32bit;
    }
}

TBitmapInfo TopDown32(int width, int height)
{
    TBitmapInfo info;
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows run top to bottom, matching the packed top-down buffers
    // that DrawPixels32 passes with this header.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

} // namespace

std::vector<uint8_t> ReadRest(TStream &stream, uint64_t limit)
{
    int64_t n = stream.Remaining();
    // A negative remaining count is read as nothing left. The size is checked against limit before
    // the vector is allocated, so an oversized stream throws without anything being read.
    if (n < 0)
        n = 0;
    if (uint64_t(n) > limit)
        throw EReadError("picture of " + std::to_string(n) + " bytes is too large");
    std::vector<uint8_t> bytes(static_cast<size_t>(n));
    if (n > 0)
        stream.ReadBuffer(bytes.data(), n);
    return bytes;
}

namespace
{

// Draws width x height top-down 32-bit pixels into rect; pixels for which isClear holds are
// left alone (mask with SRCAND, picture with SRCPAINT). Without any such pixel the pixels are
// drawn as they lie, with no copy.
template <class IsClear>
void DrawPixels32(TDeviceContext &dc, const TRect &rect, const uint32_t *pixels, int width,
                  int height, bool transparent, IsClear isClear)
{
    if (width <= 0 || height <= 0)
        return;
    TBitmapInfo info = TopDown32(width, height);
    const int w = rect.Width(), h = rect.Height();
    const size_t count = size_t(width) * size_t(height);
    const size_t bytes = count * 4;
    // The scan stops at the first clear pixel. When transparency is off or no pixel is clear, one
    // SRCCOPY draws the caller's buffer directly.
    bool anyClear = false;
    if (transparent)
        for (size_t i = 0; i < count && !anyClear; ++i)
            anyClear = isClear(pixels[i]);
    if (!anyClear) {
        dc.StretchDIBits(rect.Left, rect.Top, w, h, 0, 0, width, height,
                         reinterpret_cast<const uint8_t *>(pixels), bytes, info, DIB_RGB_COLORS,
                         SRCCOPY);
        return;
    }
    // Mask: white where clear, black where drawn (AND keeps the background under clear pixels);
    // picture: black where clear (OR adds nothing there).
    std::vector<uint32_t> layer(count);
    for (size_t i = 0; i < count; ++i)
        layer[i] = isClear(pixels[i]) ? 0xFFFFFFFFu : 0xFF000000u;
    dc.StretchDIBits(rect.Left, rect.Top, w, h, 0, 0, width, height,
                     reinterpret_cast<const uint8_t *>(layer.data()), bytes, info, DIB_RGB_COLORS,
                     SRCAND);
    // OR-ing 0xFF000000 fills the fourth byte of the drawn pixels, so the picture layer carries a
    // constant fourth byte whatever the source held there.
    for (size_t i = 0; i < count; ++i)
        layer[i] = isClear(pixels[i]) ? 0xFF000000u : (pixels[i] | 0xFF000000u);
    dc.StretchDIBits(rect.Left, rect.Top, w, h, 0, 0, width, height,
                     reinterpret_cast<const uint8_t *>(layer.data()), bytes, info, DIB_RGB_COLORS,
                     SRCPAINT);
}

} // namespace

void DrawPixelBuffer(TDeviceContext &dc, const TRect &rect, const TPixelBuffer &pixels,
                     bool transparent)
{
    if (pixels.Empty())
        return;
    DrawPixels32(dc, rect, pixels.Pixels.data(), pixels.Width, pixels.Height, transparent,
                 [](uint32_t p) { return AlphaOf(p) < 128; });
}

// Dib() skips the file header, so the span starts at the DIB that Packed was parsed from.
struct TBitmap::TFileDib {
    std::vector<uint8_t> File; // the whole .bmp file
    TPackedDib Packed;         // the DIB behind its file header, parsed
    std::span<const uint8_t> Dib() const
    {
        return std::span<const uint8_t>(File).subspan(BITMAPFILEHEADER_BYTES);
    }
};

TBitmap::TBitmap() = default;

TBitmap::TBitmap(int width, int height)
{
    SetSize(width, height);
}

TBitmap::~TBitmap()
{
    // The canvas is reset before the device context because the canvas was given the context's raw
    // pointer in Canvas().
    FCanvas.reset();
    FDC.reset();
}

void TBitmap::Allocate(int width, int height)
{
    // Negative sizes clamp to 0. The product is taken in 64 bits, so it cannot overflow before it
    // is compared with kMaxPicturePixels.
    width = std::max(0, width);
    height = std::max(0, height);
    if (uint64_t(width) * uint64_t(height) > kMaxPicturePixels)
        throw EOutOfResources("bitmap of " + std::to_string(width) + " x " +
                              std::to_string(height) + " pixels is too large");
    // A zero dimension gives a null bitmap, and FWidth and FHeight then become 0.
    HBITMAP bitmap = width > 0 && height > 0 ? CreateColorBitmap(width, height) : nullptr;
    if (FBitmap && bitmap) {
        // Only the overlap is copied, row by row with each bitmap's own stride. For example, going
        // from 10x5 to 20x3 copies 3 rows of 10 pixels.
        int rows = std::min(height, FHeight), cols = std::min(width, FWidth);
        for (int y = 0; y < rows; ++y)
            std::memcpy(bitmap->Bits() + size_t(y) * size_t(bitmap->Stride()),
                        FBitmap->Bits() + size_t(y) * size_t(FBitmap->Stride()), size_t(cols) * 4);
    }
    FBitmap = bitmap;
    // The new bitmap belongs to this object alone, so any sharing ends here.
    FShareMark.reset();
    FWidth = bitmap ? width : 0;
    FHeight = bitmap ? height : 0;
    if (FDC)
        FDC->SelectBitmap(FBitmap);
}

void TBitmap::SetSize(int width, int height)
{
    if (width == FWidth && height == FHeight)
        return;
    // Allocate copies only from FBitmap. Without this Decode, a loaded file's pixels would not be
    // carried over, and FFileDib would still be pending.
    Decode(); // the pixels that still fit are kept
    Allocate(width, height);
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format)
{
    // pf1bit goes through SetMonochrome so that the pixels are thresholded as well.
    if (format == pf1bit) {
        SetMonochrome(true);
        return;
    }
    FPixelFormat = format;
}

void TBitmap::SetMonochrome(bool on)
{
    // Switching off changes only pf1bit; any other format stays as it is.
    if (!on) {
        if (FPixelFormat == pf1bit)
            FPixelFormat = pf24bit;
        return;
    }
    FPixelFormat = pf1bit;
    // The first ScanLine call decodes and unshares, so the thresholding never writes into pixels
    // another bitmap holds.
    for (int y = 0; y < FHeight; ++y) {
        uint32_t *row = ScanLine(y);
        for (int x = 0; x < FWidth; ++x)
            row[x] = Luminance(row[x]) >= 128 ? 0xFFFFFFFFu : 0xFF000000u;
    }
    Changed();
}

void TBitmap::Unshare()
{
    if (!FShareMark)
        return;
    // A use count above 1 means another bitmap still holds the mark. When this is the last holder,
    // dropping the mark is enough and nothing is copied.
    if (FShareMark.use_count() > 1 && FBitmap) {
        HBITMAP own = CreateColorBitmap(FWidth, FHeight);
        for (int y = 0; y < FHeight; ++y)
            std::memcpy(own->Bits() + size_t(y) * size_t(own->Stride()),
                        FBitmap->Bits() + size_t(y) * size_t(FBitmap->Stride()), size_t(FWidth) * 4);
        FBitmap = own;
        if (FDC)
            FDC->SelectBitmap(FBitmap);
    }
    FShareMark.reset();
}

void TBitmap::SharePixelsOf(const TBitmap &source)
{
    if (&source == this)
        return;
    source.Decode();
    // With no pending file, an equal FBitmap means the pixels are already held, or both bitmaps
    // are empty.
    if (!FFileDib && source.FBitmap == FBitmap)
        return;
    if (source.Empty() || FDC) {
        // A canvas of this bitmap may be held: it must keep drawing on pixels of its own.
        SetPixels(source.Empty() ? TPixelBuffer() : source.Pixels());
        return;
    }
    // The mark is made lazily on the source (a mutable member), and both bitmaps then hold the
    // same mark.
    if (!source.FShareMark)
        source.FShareMark = std::make_shared<const char>('\0');
    // FDC is null on this path, so no reselection is needed.
    FBitmap = source.FBitmap;
    FFileDib.reset();
    FShareMark = source.FShareMark;
    FWidth = source.FWidth;
    FHeight = source.FHeight;
    Changed();
}

void TBitmap::AssignShared(const TBitmap &source)
{
    if (&source == this)
        return;
    SharePixelsOf(source);
    FPixelFormat = source.FPixelFormat;
    FPelsPerMeterX = source.FPelsPerMeterX;
    FPelsPerMeterY = source.FPelsPerMeterY;
    SetTransparent(source.Transparent());
}

TPixelRows TBitmap::Rows() const
{
    if (Empty())
        return {};
    Decode();
    // The stride is given in bytes, and dividing it by 4 gives the row pitch in pixels.
    return TPixelRows{reinterpret_cast<const uint32_t *>(FBitmap->Bits()), FWidth, FHeight,
                      size_t(FBitmap->Stride()) / 4};
}

TCanvas &TBitmap::Canvas()
{
    Decode();
    // Unshare runs after Decode so the canvas is tied to pixels of this bitmap's own.
    Unshare();
    if (!FCanvas) {
        // The context and canvas are made once; Allocate, Unshare, SetPixels and Decode reselect
        // later bitmaps into it.
        FDC = CreateCompatibleDC(nullptr);
        FDC->SelectBitmap(FBitmap);
        FCanvas = std::make_unique<TCanvas>();
        FCanvas->SetHandle(FDC.get());
    }
    return *FCanvas;
}

uint32_t *TBitmap::ScanLine(int y)
{
    // The range check uses FHeight, which a loaded file has already set, so it runs before
    // decoding.
    if (y < 0 || y >= FHeight || (!FBitmap && !FFileDib))
        throw EListError("scan line " + std::to_string(y) + " out of range");
    Decode();
    Unshare();
    return reinterpret_cast<uint32_t *>(FBitmap->Bits() + size_t(y) * size_t(FBitmap->Stride()));
}

TPixelBuffer TBitmap::Pixels() const
{
    Decode();
    TPixelBuffer out(FWidth, FHeight);
    for (int y = 0; y < FHeight; ++y)
        std::memcpy(&out.At(0, y), FBitmap->Bits() + size_t(y) * size_t(FBitmap->Stride()),
                    size_t(FWidth) * 4);
    // Forcing the fourth byte to 0xFF makes the buffer opaque for alpha-based tests such as
    // DrawPixelBuffer's.
    for (uint32_t &p : out.Pixels)
        p |= 0xFF000000u;
    return out;
}

void TBitmap::SetPixels(TPixelBuffer &&pixels)
{
    // The size is checked before anything is moved, so on a throw the caller's buffer and this
    // bitmap are untouched.
    if (uint64_t(std::max(0, pixels.Width)) * uint64_t(std::max(0, pixels.Height)) >
        kMaxPicturePixels)
        throw EOutOfResources("bitmap of " + std::to_string(pixels.Width) + " x " +
                              std::to_string(pixels.Height) + " pixels is too large");
    if (pixels.Empty()) {
        // An empty buffer goes to the const overload, where Allocate(0, 0) leaves a null,
        // zero-sized bitmap.
        SetPixels(static_cast<const TPixelBuffer &>(pixels));
        return;
    }
    FBitmap = CreateColorBitmap(std::move(pixels));
    FFileDib.reset();
    FShareMark.reset();
    FWidth = FBitmap->Width();
    FHeight = FBitmap->Height();
    if (FDC)
        FDC->SelectBitmap(FBitmap);
    Changed();
}

void TBitmap::SetPixels(const TPixelBuffer &pixels)
{
    // The old state is kept so that a throwing Allocate (too many pixels) restores it. FBitmap is
    // nulled first so that Allocate copies no old pixels.
    HBITMAP old = FBitmap;
    std::shared_ptr<const TFileDib> oldFile = std::move(FFileDib);
    FBitmap = nullptr; // nothing to keep
    FFileDib.reset();
    int oldW = FWidth, oldH = FHeight;
    FWidth = FHeight = 0;
    try {
        Allocate(pixels.Width, pixels.Height);
    } catch (...) {
        FBitmap = old;
        FFileDib = std::move(oldFile);
        FWidth = oldW;
        FHeight = oldH;
        throw;
    }
    // Allocate has already cleared the share mark, so ScanLine does not copy here.
    for (int y = 0; y < FHeight; ++y) {
        uint32_t *row = ScanLine(y);
        for (int x = 0; x < FWidth; ++x)
            row[x] = pixels.At(x, y) | 0xFF000000u;
    }
    Changed();
}

TPixelBuffer TBitmap::PickPixels(std::span<const int> columns, std::span<const int> rows) const
{
    // For a pending file only the requested pixels are decoded, and the file stays pending.
    if (FFileDib) {
        const TPackedDib &packed = FFileDib->Packed;
        const std::span<const uint8_t> bits = packed.Bits(FFileDib->Dib());
        const TDibPart part = PickDibPixels(packed.Info, bits.data(), bits.size(), columns, rows);
        return DecodeDib(part.Info, part.Bits.data(), part.Bits.size());
    }
    TPixelBuffer out(int(columns.size()), int(rows.size()));
    if (out.Empty())
        return out;
    const TPixelRows own = Rows();
    for (size_t j = 0; j < rows.size(); ++j) {
        const uint32_t *row = own.Row(rows[j]);
        for (size_t i = 0; i < columns.size(); ++i)
            out.At(int(i), int(j)) = row[columns[i]] | 0xFF000000u;
    }
    return out;
}

TColorRef TBitmap::TransparentColor() const
{
    if (Empty())
        return 0;
    Decode();
    // The rows are top-down, so the first pixel of the last row is the bottom-left one.
    uint32_t c = reinterpret_cast<const uint32_t *>(
        FBitmap->Bits() + size_t(FHeight - 1) * size_t(FBitmap->Stride()))[0];
    return RGB(RedOf(c), GreenOf(c), BlueOf(c));
}

void TBitmap::Assign(const TGraphic &source)
{
    if (auto *bitmap = dynamic_cast<const TBitmap *>(&source)) {
        if (bitmap == this)
            return;
        SetPixels(bitmap->Pixels());
        FPixelFormat = bitmap->FPixelFormat;
        FPelsPerMeterX = bitmap->FPelsPerMeterX;
        FPelsPerMeterY = bitmap->FPelsPerMeterY;
        SetTransparent(bitmap->Transparent());
        return;
    }
    // Any other picture is drawn stretched onto a new bitmap of its own size. An empty one skips
    // Canvas and yields an empty bitmap.
    TBitmap copy(source.Width(), source.Height());
    if (!copy.Empty())
        copy.Canvas().StretchDraw(TRect{0, 0, copy.Width(), copy.Height()},
                                  const_cast<TGraphic &>(source));
    SetPixels(copy.Pixels());
}

void TBitmap::Draw(TCanvas &canvas, const TRect &rect)
{
    if (Empty() || !canvas.Handle())
        return;
    // This path is taken only when the bitmap is not transparent, because the transparent path
    // needs the decoded key pixel.
    if (FFileDib && !Transparent()) {
        // Drawn from the file's pixel data, which the device decodes as far as it shows it; plain
        // 32-bit rows are decoded first, as the device would take their fourth byte as it stands.
        const TPackedDib &packed = FFileDib->Packed;
        const TBitmapInfoHeader &h = packed.Info.bmiHeader;
        if (h.biBitCount != 32 || h.biCompression != BI_RGB) {
            const std::span<const uint8_t> bits = packed.Bits(FFileDib->Dib());
            canvas.Handle()->StretchDIBits(rect.Left, rect.Top, rect.Width(), rect.Height(), 0, 0,
                                           FWidth, FHeight, bits.data(), bits.size(), packed.Info,
                                           DIB_RGB_COLORS, SRCCOPY);
            return;
        }
    }
    Decode();
    // Drawn from the bitmap's own pixels: rows are packed (stride 4 x width), top-down.
    const auto *bits = reinterpret_cast<const uint32_t *>(FBitmap->Bits());
    // The key is the RGB of the bottom-left pixel, the same colour TransparentColor reports.
    const uint32_t key = bits[size_t(FHeight - 1) * size_t(FWidth)] & 0xFFFFFF;
    DrawPixels32(*canvas.Handle(), rect, bits, FWidth, FHeight, Transparent(),
                 [key](uint32_t p) { return (p & 0xFFFFFF) == key; });
}

void TBitmap::LoadFromStream(TStream &stream)
{
    // The file is parsed and checked in a separate object, and the bitmap's fields change only
    // after both steps succeed. A throw therefore leaves the bitmap as it was.
    auto file = std::make_shared<TFileDib>();
    file->File = ReadRest(stream);
    file->Packed = ParseBmpFile(file->File).Info;
    // Every code is read now, so damaged pixel data is refused here as a whole decode refuses it.
    DecodePackedDibPart(file->Dib(), file->Packed, TRect{});
    const TBitmapInfo &info = file->Packed.Info;
    // FBitmap is nulled because FFileDib now holds the pixels, as Decode and PickPixels expect.
    FBitmap = nullptr;
    FFileDib = std::move(file);
    FShareMark.reset();
    FWidth = info.Width();
    FHeight = info.Height();
    FPixelFormat = FormatOfBits(info);
    FPelsPerMeterX = info.bmiHeader.biXPelsPerMeter;
    FPelsPerMeterY = info.bmiHeader.biYPelsPerMeter;
    if (FDC)
        Decode(); // a canvas already made draws on the new pixels
    Changed();
}

void TBitmap::Decode() const
{
    if (!FFileDib)
        return;
    // Decode is const but replaces the mutable FBitmap and FFileDib. The file is dropped once
    // decoded, so decoding happens at most once per load.
    FBitmap = CreateColorBitmap(DecodePackedDib(FFileDib->Dib(), FFileDib->Packed));
    FFileDib.reset();
    if (FDC)
        FDC->SelectBitmap(FBitmap);
}

void TBitmap::SaveToStream(TStream &stream) const
{
    if (Empty())
        return;
    // When no horizontal resolution is stated, a default is written. The vertical resolution is
    // not passed to WriteBmpFile.
    int32_t ppm = FPelsPerMeterX > 0 ? FPelsPerMeterX : 3780;
    WriteBmpFile(stream, Rows(), FPixelFormat, ppm);
}

} // namespace qel
