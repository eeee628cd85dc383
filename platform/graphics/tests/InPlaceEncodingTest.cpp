// Pictures encoded from their rows in place and bitmaps sharing pixels: the same bytes as from
// a copy of the pixels, and a shared picture stays as it was when either side changes.
#include "platform/classes/Stream.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DibCodec.h"
#include "platform/graphics/GifEncoder.h"
#include "platform/graphics/JPEGImage.h"
#include "platform/graphics/JpegCodec.h"

#include <gtest/gtest.h>

namespace qel
{
namespace
{

// 23 x 17 pixels of many colours.
TPixelBuffer Sample()
{
    TPixelBuffer px(23, 17);
    for (int y = 0; y < px.Height; ++y)
        for (int x = 0; x < px.Width; ++x)
            px.At(x, y) = MakeArgb(uint8_t(x * 11), uint8_t(y * 15), uint8_t((x * y) * 3));
    return px;
}

// The same pixels in rows of 29 pixels, the 6 beyond the picture holding noise.
struct TPaddedRows {
    std::vector<uint32_t> Store;
    TPixelRows Rows;
    explicit TPaddedRows(const TPixelBuffer &px)
    {
        const size_t stride = size_t(px.Width) + 6;
        Store.assign(stride * size_t(px.Height), 0x12345678u);
        for (int y = 0; y < px.Height; ++y)
            for (int x = 0; x < px.Width; ++x)
                Store[size_t(y) * stride + size_t(x)] = px.At(x, y);
        Rows = TPixelRows{Store.data(), px.Width, px.Height, stride};
    }
};

std::vector<uint8_t> Bytes(TMemoryStream &s)
{
    return std::vector<uint8_t>(s.Memory(), s.Memory() + s.Size());
}

TEST(InPlaceEncoding, RowsGiveTheBytesOfTheWholeBuffer)
{
    const TPixelBuffer px = Sample();
    const TPaddedRows padded(px);
    for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
        SCOPED_TRACE(int(format));
        const std::vector<uint8_t> whole = EncodeBmpFile(px, format, 2835);
        EXPECT_EQ(EncodeBmpFile(padded.Rows, format, 2835), whole);
        TMemoryStream written;
        WriteBmpFile(written, padded.Rows, format, 2835);
        EXPECT_EQ(Bytes(written), whole);
        // The file reads back as a bitmap of its size.
        written.SetPosition(0);
        TBitmap back;
        back.LoadFromStream(written);
        EXPECT_EQ(back.Width(), px.Width);
        EXPECT_EQ(back.Height(), px.Height);
    }
    for (TGifPalette palette : {gpOptimized, gpWeb, gpMonochrome})
        EXPECT_EQ(EncodeGif(padded.Rows, palette), EncodeGif(px, palette)) << int(palette);
    const TJpegWriteOptions options{75, true, false, 96};
    EXPECT_EQ(EncodeJpeg(padded.Rows, options), EncodeJpeg(px, options));
}

TEST(InPlaceEncoding, SharedPixelsAreCopiedBeforeEitherSideChangesThem)
{
    TBitmap source;
    source.SetPixels(Sample());
    source.Canvas(); // a bitmap with a drawing surface shares as well
    TBitmap shared;
    shared.SetPixelFormat(pf8bit);
    shared.SharePixelsOf(source);
    EXPECT_EQ(shared.Rows().Top, source.Rows().Top) << "no copy";
    EXPECT_EQ(shared.PixelFormat(), pf8bit);
    const uint32_t before = shared.Rows().Row(3)[4];

    // Drawn on through its canvas, the source takes a copy of its own first.
    source.Canvas().Brush().SetColor(clBlack);
    source.Canvas().FillRect(Rect(0, 0, 23, 17));
    EXPECT_EQ(shared.Rows().Row(3)[4], before);
    EXPECT_EQ(source.Rows().Row(3)[4] & 0xFFFFFF, 0u);

    // A bitmap that shares copies before its own change, and leaves the source alone.
    TBitmap other;
    other.SharePixelsOf(shared);
    other.ScanLine(3)[4] = 0xFF00FF00u;
    EXPECT_EQ(shared.Rows().Row(3)[4], before);
    EXPECT_NE(other.Rows().Top, shared.Rows().Top);
}

TEST(InPlaceEncoding, JpegOfABitmapIsThePictureAsAssigned)
{
    TBitmap bitmap;
    bitmap.SetPixels(Sample());
    TJPEGImage jpeg;
    jpeg.SetCompressionQuality(80);
    jpeg.Assign(bitmap);
    EXPECT_EQ(jpeg.Bitmap().Rows().Top, bitmap.Rows().Top) << "the pixels are not copied";
    const std::vector<uint8_t> expected = EncodeJpeg(Sample(), TJpegWriteOptions{80});
    // Changed after the Assign, the bitmap no longer reaches the picture.
    bitmap.ScanLine(0)[0] = 0xFF000000u;
    TMemoryStream saved;
    jpeg.SaveToStream(saved);
    EXPECT_EQ(Bytes(saved), expected);
}

} // namespace
} // namespace qel
