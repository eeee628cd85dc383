/*
 * Holds a JPEG picture as compressed bytes, a full-size bitmap and a smaller bitmap for drawing,
 * each made from the others when first needed. Bitmap decodes the bytes when no bitmap exists.
 * Compress and Data encode the bitmap when no bytes exist. Each option setter decodes first, then
 * drops the bytes, so the next encoding uses the new option.
 */
#include "platform/graphics/JPEGImage.h"

#include "platform/classes/Stream.h"

#include <algorithm>
#include <cstdlib>

namespace qel
{

TJPEGImage::TJPEGImage() = default;
TJPEGImage::~TJPEGImage() = default;

int TJPEGImage::Width() const
{
    // Before any decode, the size is the header's, read at load.
    return FBitmap ? FBitmap->Width() : FInfo.Width;
}
int TJPEGImage::Height() const
{
    return FBitmap ? FBitmap->Height() : FInfo.Height;
}

void TJPEGImage::SetCompressionQuality(int quality)
{
    quality = std::clamp(quality, 1, 100);
    if (quality == FOptions.Quality)
        return;
    // Decoded first: the bytes are dropped next, and with no bitmap the picture would be lost.
    Bitmap();
    FOptions.Quality = quality;
    FData.clear();
}

void TJPEGImage::SetProgressiveEncoding(bool on)
{
    if (on == FOptions.Progressive)
        return;
    Bitmap();
    FOptions.Progressive = on;
    FData.clear();
}

void TJPEGImage::SetGrayscale(bool on)
{
    if (on == FOptions.Grayscale)
        return;
    Bitmap();
    FOptions.Grayscale = on;
    FData.clear();
}

void TJPEGImage::Assign(const TGraphic &source)
{
    auto bitmap = std::make_unique<TBitmap>();
    if (auto *pixels = dynamic_cast<const TBitmap *>(&source))
        bitmap->AssignShared(*pixels); // read in place when encoded
    else
        bitmap->Assign(source);
    FBitmap = std::move(bitmap);
    // The scaled bitmap, bytes and header belonged to the old picture.
    FScaled.reset();
    FData.clear();
    FInfo = TJpegInfo{};
    Changed();
}

TBitmap &TJPEGImage::Bitmap()
{
    if (!FBitmap) {
        auto bitmap = std::make_unique<TBitmap>();
        if (!FData.empty())
            bitmap->SetPixels(DecodeJpeg(FData));
        // Once the full bitmap exists, Draw uses it, so the scaled one is dropped.
        FScaled.reset();
        FBitmap = std::move(bitmap);
    }
    return *FBitmap;
}

void TJPEGImage::Compress()
{
    if (!FData.empty() || !FBitmap || FBitmap->Empty())
        return;
    FData = EncodeJpeg(FBitmap->Rows(), FOptions);
}

const std::vector<uint8_t> &TJPEGImage::Data()
{
    Compress();
    return FData;
}

void TJPEGImage::Draw(TCanvas &canvas, const TRect &rect)
{
    if (Empty())
        return;
    if (!FBitmap && canvas.Handle()) {
        // Decoded only as large as the rectangle is on the device.
        const TRect device = canvas.Handle()->LPtoDP(rect);
        // The largest of 2, 4 and 8 whose decoded size still covers the target: 4000 x 3000 drawn
        // into 600 x 450 gets 4 (1000 x 750), since 8 gives only 500 x 375.
        const int scale = JpegScaleFor(FInfo.Width, FInfo.Height,
                                       std::llabs(int64_t(device.Right) - device.Left),
                                       std::llabs(int64_t(device.Bottom) - device.Top));
        if (scale > 1) {
            if (!FScaled || FScale != scale) {
                FScaled.reset();
                auto scaled = std::make_unique<TBitmap>();
                scaled->SetPixels(DecodeJpeg(FData, nullptr, scale));
                FScaled = std::move(scaled);
                FScale = scale;
            }
            FScaled->Draw(canvas, rect);
            return;
        }
    }
    Bitmap().Draw(canvas, rect);
}

void TJPEGImage::LoadFromStream(TStream &stream)
{
    std::vector<uint8_t> bytes = ReadRest(stream);
    // The whole picture is read through once here, so that damage is found while loading; a
    // large one at an eighth of its size, its pixels left for the drawing to decode.
    TJpegInfo info = ReadJpegInfo(bytes);
    // The limit is 4,194,304 pixels: 2048 x 2048 is kept, 2049 x 2048 is not.
    const bool keep = int64_t(info.Width) * info.Height <= kJpegKeptPixels;
    TPixelBuffer pixels = DecodeJpeg(bytes, &info, keep ? 1 : 8);
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->SetPixels(std::move(pixels));
    FData = std::move(bytes);
    FInfo = info;
    FBitmap = keep ? std::move(bitmap) : nullptr;
    FScaled = keep ? nullptr : std::move(bitmap); // kept for drawing at an eighth or less
    FScale = 8;
    Changed();
}

void TJPEGImage::SaveToStream(TStream &stream) const
{
    if (Empty())
        return;
    std::vector<uint8_t> encoded;
    const std::vector<uint8_t> *data = &FData;
    if (FData.empty()) {
        // The method is const, so this encoding is written out but not kept.
        encoded = EncodeJpeg(FBitmap->Rows(), FOptions);
        data = &encoded;
    }
    stream.WriteBuffer(data->data(), int64_t(data->size()));
}

} // namespace qel
