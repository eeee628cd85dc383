#include "export/PicturePixels.h"

#include "export/ExportBitmaps.h"
#include "platform/graphics/JPEGImage.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/rtl/Files.h"

#include <algorithm>

namespace qel
{

const TBitmap *BitmapAsDrawn(TGraphic &graphic, int width, int height)
{
    if (graphic.Width() != width || graphic.Height() != height || width <= 0 || height <= 0)
        return nullptr;
    const TBitmap *pixels = dynamic_cast<TBitmap *>(&graphic);
    if (auto *jpeg = dynamic_cast<TJPEGImage *>(&graphic))
        pixels = &jpeg->Bitmap(); // drawn at its own size, it decodes at full size anyway
    if (!pixels || pixels->Transparent() || pixels->Width() != width ||
        pixels->Height() != height)
        return nullptr;
    return pixels;
}

void StretchPictureToBitmap(TGraphic &graphic, TBitmap &bitmap)
{
    if (const TBitmap *pixels = BitmapAsDrawn(graphic, bitmap.Width(), bitmap.Height()))
        bitmap.SharePixelsOf(*pixels);
    else
        StretchGraphicToBitmap(graphic, bitmap);
}

namespace
{

std::vector<uint8_t> JpegBytes(const TBitmap &bitmap, int quality)
{
    TJpegWriteOptions options;
    options.Quality = std::clamp(quality, 1, 100);
    return EncodeJpeg(bitmap.Rows(), options);
}

} // namespace

std::unique_ptr<TMemoryStream> JpegStreamOfBitmap(const TBitmap &bitmap, int quality)
{
    return std::make_unique<TMemoryStream>(JpegBytes(bitmap, quality));
}

void SaveBitmapFile(const TBitmap &bitmap, TZqExportImageFormat format, int quality,
                    const AnsiString &baseName, AnsiString &fileName)
{
    if (format == ifBMP) {
        fileName = baseName + ".bmp";
        bitmap.SaveToFile(fileName);
        return;
    }
    fileName = baseName + ".jpg";
    const std::vector<uint8_t> bytes = JpegBytes(bitmap, format == ifJPG ? quality : 90);
    TFileStream file(fileName, fmCreate);
    try {
        file.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    } catch (...) {
        DeleteFile(fileName); // no cut-short file is left as if saved
        throw;
    }
}

} // namespace qel
