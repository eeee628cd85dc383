// TJPEGImage: the class library's JPEG picture, over libjpeg-turbo.
//
// A JPEG image holds compressed data, a decoded bitmap, or both. LoadFromStream keeps the bytes
// and reads them through (EInvalidGraphic on damage, the picture left as it was); a small
// picture keeps its pixels from that reading, a large one (over kJpegKeptPixels) is read at an
// eighth of its size and decoded again on first need. Draw decodes a large picture only as
// large as the rectangle it fills on the device (JPEG's scaled decoding), Bitmap at full size.
// Assign takes a bitmap's pixels, shared with the bitmap until either changes them (see
// TBitmap::SharePixelsOf: assign, then save, before drawing on the bitmap's canvas again);
// SaveToStream writes the loaded bytes, or compresses the pixels row by row in place with
// CompressionQuality, ProgressiveEncoding and Grayscale (defaults 90, off, off). Changing an
// option drops data made with the old options.
#pragma once

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/JpegCodec.h"

#include <memory>
#include <vector>

namespace qel
{

// Pictures up to this many pixels keep the pixels decoded while loading.
inline constexpr int64_t kJpegKeptPixels = int64_t(1) << 22;

class TJPEGImage : public TGraphic
{
public:
    TJPEGImage();
    ~TJPEGImage() override;

    int Width() const override;
    int Height() const override;
    bool Empty() const override { return FData.empty() && !FBitmap; }

    int CompressionQuality() const { return FOptions.Quality; }
    void SetCompressionQuality(int quality); // 1..100
    bool ProgressiveEncoding() const { return FOptions.Progressive; }
    void SetProgressiveEncoding(bool on);
    bool Grayscale() const { return FOptions.Grayscale; }
    void SetGrayscale(bool on);
    TPixelFormat PixelFormat() const { return FPixelFormat; } // kept for callers; 24-bit data
    void SetPixelFormat(TPixelFormat format) { FPixelFormat = format; }
    const TJpegInfo &Info() const { return FInfo; } // header of loaded data

    void Assign(const TGraphic &source); // a bitmap's pixels, or any picture drawn on white
    TBitmap &Bitmap();                   // the decoded pixels
    void Compress();                     // encodes the pixels now (nothing when data exists)
    const std::vector<uint8_t> &Data();  // the compressed bytes (compressing when needed)

    void Draw(TCanvas &canvas, const TRect &rect) override;
    void LoadFromStream(TStream &stream) override;
    void SaveToStream(TStream &stream) const override;

private:
    std::vector<uint8_t> FData;
    std::unique_ptr<TBitmap> FBitmap;
    std::unique_ptr<TBitmap> FScaled; // the last picture decoded smaller for Draw
    int FScale = 1;                   // its scale
    TJpegInfo FInfo;
    TJpegWriteOptions FOptions;
    TPixelFormat FPixelFormat = pf24bit;
};

} // namespace qel
