// Loading pictures by content: every bitmap kind decodes to the sample colours, and short,
// negative, inconsistent or unknown data is refused with EInvalidGraphic.
#include "platform/classes/Stream.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/DibCodec.h"
#include "platform/graphics/Icon.h"
#include "platform/graphics/JPEGImage.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Picture.h"
#include "platform/graphics/tests/SamplePictures.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace qel
{
namespace
{

using test::TBytes;

// One row of the BitmapKinds table: the name used as the test's suffix, the sample to build, and
// the pixel format the loader must report for it.
struct TBitmapCase {
    const char *Name;
    test::TSampleBitmap Kind;
    TPixelFormat Format;
};

class BitmapKinds : public ::testing::TestWithParam<TBitmapCase>
{
};

// Each sample is the 4 x 2 picture of kSampleColors. The loader must give that size, the table's
// format and, with alpha masked off, every colour; 1-bit samples only have to match black or
// white.
TEST_P(BitmapKinds, DecodesTheSampleColours)
{
    const auto &c = GetParam();
    TBytes bytes = test::SampleBmp(c.Kind);
    TMemoryStream stream(bytes);
    TBitmap bitmap;
    bitmap.LoadFromStream(stream);
    ASSERT_EQ(bitmap.Width(), 4);
    ASSERT_EQ(bitmap.Height(), 2);
    EXPECT_EQ(bitmap.PixelFormat(), c.Format);
    TPixelBuffer px = bitmap.Pixels();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            uint32_t want = test::kSampleColors[y][x];
            // A channel sum above 382 counts as white. For example, 0xFF00FF sums to 510 and
            // becomes 0xFFFFFF, while 0x00FF00 sums to 255 and becomes 0, the same rule IndexOf
            // used when it built the sample.
            if (c.Kind == test::sb1Bit) // black and white by brightness
                want =
                    ((want >> 16 & 0xFF) + (want >> 8 & 0xFF) + (want & 0xFF)) > 382 ? 0xFFFFFF : 0;
            // Only the low 24 bits are compared, so whatever alpha the decoder fills in does not
            // matter.
            EXPECT_EQ(px.At(x, y) & 0xFFFFFF, want) << c.Name << " at " << x << "," << y;
        }
}

// The last argument names each instance by its Name, so a failing kind shows up as, say,
// AllKinds/BitmapKinds.DecodesTheSampleColours/rle4.
INSTANTIATE_TEST_SUITE_P(AllKinds, BitmapKinds,
                         ::testing::Values(TBitmapCase{"1bit", test::sb1Bit, pf1bit},
                                           TBitmapCase{"4bit", test::sb4Bit, pf4bit},
                                           TBitmapCase{"8bit", test::sb8Bit, pf8bit},
                                           TBitmapCase{"555", test::sb16Bit555, pf15bit},
                                           TBitmapCase{"565", test::sb16Bit565, pf16bit},
                                           TBitmapCase{"24bit", test::sb24Bit, pf24bit},
                                           TBitmapCase{"32bit", test::sb32Bit, pf32bit},
                                           TBitmapCase{"topdown", test::sb24BitTopDown, pf24bit},
                                           TBitmapCase{"core8", test::sbCore8Bit, pf8bit},
                                           TBitmapCase{"core24", test::sbCore24Bit, pf24bit},
                                           TBitmapCase{"rle8", test::sbRle8, pf8bit},
                                           TBitmapCase{"rle4", test::sbRle4, pf4bit},
                                           TBitmapCase{"v5", test::sbV5Bitfields32, pf32bit}),
                         [](const auto &info) { return std::string(info.param.Name); });

// Damaged variants of good pictures: each must be refused, never read past its bytes.
struct TBadCase {
    const char *Name;
    // Make builds the damaged bytes afresh on each call, so no case shares or alters another
    // case's buffer.
    std::function<TBytes()> Make;
};

// Takes its argument by value and keeps at most keep bytes; a keep past the end leaves the bytes
// whole.
TBytes Cut(TBytes b, size_t keep)
{
    b.resize(std::min(keep, b.size()));
    return b;
}

// Writes v little-endian at offset at into a copy. The caller must keep at + 4 within the size.
TBytes With32(TBytes b, size_t at, uint32_t v)
{
    test::Patch32(b, at, v);
    return b;
}

// The 16-bit counterpart of With32, low byte first. The caller must keep at + 2 within the size.
TBytes With16(TBytes b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
    return b;
}

// Offsets follow the layout SampleBmp builds: a 14-byte file header, then the info header with its
// size at 14, width at 18, height at 22, planes at 26, bit count at 28, compression at 30, image
// size at 34 and colours used at 46. In the icon, the count is at 4 and the entry's size and
// offset are at 14 and 18.
const TBadCase kBadCases[] = {
    {"bitmap_wrong_header_size", [] { return With32(test::SampleBmp(test::sb24Bit), 14, 41); }},
    {"bitmap_truncated_bits",
     [] {
         TBytes b = test::SampleBmp(test::sb24Bit);
         // Removing only the last byte leaves every header intact, so only the pixel data falls
         // short.
         return Cut(b, b.size() - 1);
     }},
    {"bitmap_truncated_header", [] { return Cut(test::SampleBmp(test::sb24Bit), 30); }},
    {"bitmap_truncated_palette", [] { return Cut(test::SampleBmp(test::sb8Bit), 14 + 40 + 100); }},
    {"bitmap_negative_width",
     [] { return With32(test::SampleBmp(test::sb24Bit), 18, uint32_t(-4)); }},
    {"bitmap_zero_height", [] { return With32(test::SampleBmp(test::sb24Bit), 22, 0); }},
    {"bitmap_min_height", [] { return With32(test::SampleBmp(test::sb24Bit), 22, 0x80000000u); }},
    {"bitmap_huge",
     [] { return With32(With32(test::SampleBmp(test::sb24Bit), 18, 0x7FFFFFFF), 22, 0x7FFFFFFF); }},
    {"bitmap_bad_bit_count", [] { return With16(test::SampleBmp(test::sb24Bit), 28, 7); }},
    {"bitmap_bad_planes", [] { return With16(test::SampleBmp(test::sb24Bit), 26, 2); }},
    {"bitmap_rle8_with_24_bits", [] { return With32(test::SampleBmp(test::sb24Bit), 30, 1); }},
    {"bitmap_rle_top_down", [] { return With32(test::SampleBmp(test::sbRle8), 22, uint32_t(-2)); }},
    {"bitmap_too_many_colours", [] { return With32(test::SampleBmp(test::sb4Bit), 46, 17); }},
    {"bitmap_rle_size_past_end", [] { return With32(test::SampleBmp(test::sbRle8), 34, 100000); }},
    {"bitmap_rle_cut_run",
     [] {
         // The RLE8 data is two rows of ten bytes plus a two-byte end mark, 22 bytes in all.
         // Dropping 16 leaves 6: the single-pixel run, the absolute-run escape and two of its
         // three indices.
         TBytes b = test::SampleBmp(test::sbRle8);
         TBytes cut = Cut(b, b.size() - 16); // inside the first row's absolute run
         // Zeroing the image size at 34 removes the stated size, so the refusal has to come from
         // the cut run itself rather than from a size that disagrees with the data.
         test::Patch32(cut, 34, 0);
         return cut;
     }},
    {"bitmap_jpeg_compression", [] { return With32(test::SampleBmp(test::sb24Bit), 30, 4); }},
    {"bitmap_core_16_bits", [] { return With16(test::SampleBmp(test::sbCore24Bit), 24, 16); }},
    {"jpeg_truncated",
     [] {
         TBytes b = test::SampleJpeg();
         return Cut(b, b.size() / 2);
     }},
    {"jpeg_header_only", [] { return Cut(test::SampleJpeg(), 20); }},
    {"icon_entry_past_end", [] { return With32(test::SampleIcon(), 18, 100000); }},
    {"icon_no_entries", [] { return With16(test::SampleIcon(), 4, 0); }},
    {"icon_truncated_mask",
     [] {
         // The sample icon is 158 bytes: a 22-byte directory, then a 136-byte image made of a
         // 40-byte header, 16 palette entries of 4 bytes, 16 bytes of colour rows and 16 bytes of
         // mask.
         TBytes b = test::SampleIcon();
         TBytes cut = Cut(b, b.size() - 4);
         // The entry's size at 14 is set to the 132 bytes left after the directory, so directory
         // and file agree and only the last mask row is missing.
         test::Patch32(cut, 14, uint32_t(cut.size() - 22));
         return cut;
     }},
    {"emf_record_size_zero",
     [] {
         TBytes b = test::SampleEmf();
         // Bytes 4 and 5 give the first record's size, which is where the second record starts;
         // that record's size field lies 4 bytes in, after its type.
         uint32_t headerSize = b[4] | b[5] << 8;
         // A record claiming zero bytes must be refused rather than taken as an empty record.
         return With32(b, headerSize + 4, 0);
     }},
    {"emf_record_past_end",
     [] {
         TBytes b = test::SampleEmf();
         uint32_t headerSize = b[4] | b[5] << 8;
         // 0x7FFFFFF0 makes the second record run far past the end of the sample.
         return With32(b, headerSize + 4, 0x7FFFFFF0);
     }},
    {"emf_truncated",
     [] {
         TBytes b = test::SampleEmf();
         // The header's total byte count at 48 still states the full length, so the file is
         // shorter than it claims.
         return Cut(b, b.size() - 20);
     }},
    {"emf_no_eof",
     [] {
         TBytes b = test::SampleEmf();
         TBytes cut = Cut(b, b.size() - 20);
         // Rewriting that count to the cut length makes the header consistent, so what remains
         // wrong is that the records stop without the final 20 bytes the sample had.
         test::Patch32(cut, 48, uint32_t(cut.size()));
         return cut;
     }},
    {"wmf_wrong_checksum",
     [] {
         TBytes b = test::SampleWmf();
         // Byte 20 is the low byte of the placeable header's checksum. XOR with 0x55 changes it,
         // so it no longer matches the first ten words.
         b[20] ^= 0x55;
         return b;
     }},
    {"wmf_zero_units",
     [] {
         // Units per inch at 14 is set to zero, then the checksum is recomputed as the XOR of the
         // first ten 16-bit words, so only the zero units make the header invalid.
         TBytes b = With16(test::SampleWmf(), 14, 0);
         uint16_t sum = 0;
         for (int i = 0; i < 10; ++i)
             sum ^= uint16_t(b[2 * i] | b[2 * i + 1] << 8);
         return With16(b, 20, sum);
     }},
    {"wmf_truncated",
     [] {
         TBytes b = test::SampleWmf();
         return Cut(b, b.size() - 10);
     }},
    {"wmf_record_past_end", [] { return With32(test::SampleWmf(), 22 + 18, 0x10000); }},
    {"garbage", [] { return TBytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}; }},
    {"empty", [] { return TBytes{}; }},
    {"bm_only",
     [] {
         // Only the two signature bytes that open every sample bitmap's file header, with nothing
         // after them.
         return TBytes{'B', 'M'};
     }},
};

class DamagedPictures : public ::testing::TestWithParam<TBadCase>
{
};

TEST_P(DamagedPictures, AreRefusedWithEInvalidGraphic)
{
    // Every case goes through LoadPicture, which chooses its decoder from the content alone.
    TBytes bytes = GetParam().Make();
    // Only EInvalidGraphic passes; any other exception type, or no exception, fails the case.
    EXPECT_THROW(LoadPicture(bytes), EInvalidGraphic) << GetParam().Name;
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedPictures, ::testing::ValuesIn(kBadCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// Each good sample must be detected as its kind and load with its size. The metafiles report the
// 60 x 40 of the device context that drew them.
TEST(PictureLoad, GoodPicturesLoadAsTheirKind)
{
    struct {
        TBytes Bytes;
        TPictureKind Kind;
        int Width, Height;
    } cases[] = {
        {test::SampleBmp(test::sb8Bit), pkBitmap, 4, 2},
        {test::SampleJpeg(), pkJPEG, 16, 8},
        {test::SampleIcon(), pkIcon, 4, 4},
        {test::SampleEmf(), pkEnhancedMetafile, 60, 40},
        {test::SampleWmf(), pkWindowsMetafile, 60, 40},
    };
    for (auto &c : cases) {
        // Detection is checked on its own, so a wrong kind is reported even if the loader would
        // have coped.
        EXPECT_EQ(DetectPictureKind(c.Bytes), c.Kind);
        std::unique_ptr<TGraphic> g = LoadPicture(c.Bytes);
        // ASSERT ends the test on a null result before Width dereferences it.
        ASSERT_TRUE(g);
        EXPECT_EQ(g->Width(), c.Width) << int(c.Kind);
        EXPECT_EQ(g->Height(), c.Height) << int(c.Kind);
    }
}

// The sample pictures made to claim width x height pixels (at 96 pixels per inch for the
// metafiles), the rest of their bytes as they are.
TBytes BitmapClaiming(int32_t width, int32_t height)
{
    // Patches the width at 18 and the height at 22 of the 8-bit sample; the palette and the 8
    // bytes of pixel rows stay as built.
    return With32(With32(test::SampleBmp(test::sb8Bit), 18, uint32_t(width)), 22, uint32_t(height));
}

TBytes JpegClaiming(uint16_t width, uint16_t height)
{
    TBytes b = test::SampleJpeg();
    // Scans for the first SOF0 or SOF2 marker; at + 9 < size keeps every byte written, up to at +
    // 8, inside the buffer. After the marker come the two-byte segment length and the precision
    // byte, so the height sits big-endian at +5 and the width at +7.
    for (size_t at = 2; at + 9 < b.size(); ++at)
        if (b[at] == 0xFF && (b[at + 1] == 0xC0 || b[at + 1] == 0xC2)) {
            b[at + 5] = uint8_t(height >> 8), b[at + 6] = uint8_t(height);
            b[at + 7] = uint8_t(width >> 8), b[at + 8] = uint8_t(width);
            break;
        }
    return b;
}

// The frame in hundredths of a millimetre that is `pixels` at 96 pixels per inch.
uint32_t Hundredths(int pixels)
{
    // There are 2540 hundredths of a millimetre per inch, and + 48 is half of 96, so the result is
    // rounded. For example, 8192 pixels is 20807680 / 96, about 216746.67, which rounds to 216747.
    return uint32_t((int64_t(pixels) * 2540 + 48) / 96);
}

TBytes EmfClaiming(int width, int height)
{
    TBytes b = test::SampleEmf();
    // The frame's left and top at 24 and 28 are zeroed, so the right and bottom at 32 and 36 alone
    // give the size.
    for (size_t at : {24u, 28u})
        test::Patch32(b, at, 0);
    test::Patch32(b, 32, Hundredths(width));
    return With32(b, 36, Hundredths(height));
}

TBytes WmfClaiming(int16_t width, int16_t height)
{
    // In the placeable header, the bounding box's left and top at 6 and 8 are zeroed, its right
    // and bottom are set to the claimed size, and 96 units per inch is set at 14, so one unit is
    // one pixel.
    TBytes b =
        With16(With16(With16(With16(With16(test::SampleWmf(), 6, 0), 8, 0), 10, uint16_t(width)),
                      12, uint16_t(height)),
               14, 96);
    // The checksum at 20 is recomputed over the first ten words after patching; without that the
    // file would be refused for its checksum before its size was checked.
    uint16_t sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= uint16_t(b[size_t(2 * i)] | b[size_t(2 * i + 1)] << 8);
    return With16(b, 20, sum);
}

// Every kind of picture is held to the one picture bound before anything is decoded or drawn:
// a picture at the bound loads, one a row larger is refused with its size in the message.
TEST(PictureLoad, EveryKindIsHeldToThePictureBound)
{
    struct {
        const char *Name;
        TBytes AtTheBound, Beyond;
        const char *Message;
    } cases[] = {
        {"bitmap", BitmapClaiming(8192, 4096), BitmapClaiming(8192, 4097),
         "Bitmap: picture of 8192 x 4097 pixels is refused: more than 33554432 pixels"},
        {"jpeg", JpegClaiming(8192, 4096), JpegClaiming(8192, 4097),
         "JPEG: picture of 8192 x 4097 pixels is refused: more than 33554432 pixels"},
        {"emf", EmfClaiming(8192, 4096), EmfClaiming(8192, 4097),
         "metafile: picture of 8192 x 4097 pixels is refused: more than 33554432 pixels"},
        {"wmf", WmfClaiming(8192, 4096), WmfClaiming(8192, 4097),
         "metafile: picture of 8192 x 4097 pixels is refused: more than 33554432 pixels"},
    };
    // 8192 x 4096 is exactly 33554432 pixels, the bound. With 4097 rows the picture is 8192 pixels
    // over, and each loader must refuse it with a message naming the claimed size.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            LoadPicture(c.Beyond);
            ADD_FAILURE() << "accepted";
        } catch (const EInvalidGraphic &e) {
            // The message is compared whole, so changing the wording in any loader fails here.
            EXPECT_EQ(e.Message(), c.Message);
        }
        // At the bound a header is taken (the sample's few bytes of pixels then fall short).
        if (std::string(c.Name) == "emf" || std::string(c.Name) == "wmf") {
            // The metafiles take their size from the header alone, so they load fully and report
            // the claimed 8192 x 4096.
            std::unique_ptr<TGraphic> g = LoadPicture(c.AtTheBound);
            EXPECT_EQ(g->Width(), 8192);
            EXPECT_EQ(g->Height(), 4096);
        } else {
            // Bitmap and JPEG at the bound carry only the sample's few pixels. A throw is allowed
            // if it is not the bound's refusal, and loading without a throw passes too.
            try {
                LoadPicture(c.AtTheBound);
            } catch (const EInvalidGraphic &e) {
                EXPECT_EQ(e.Message().find("is refused"), std::string::npos) << e.Message();
            }
        }
    }
}

TEST(PictureLoad, AFailedLoadLeavesThePictureAsItWas)
{
    TBitmap bitmap;
    TMemoryStream good(test::SampleBmp(test::sb24Bit));
    bitmap.LoadFromStream(good);
    TBytes bad = test::SampleBmp(test::sb24Bit);
    // Dropping three bytes cuts the pixel data short.
    bad.resize(bad.size() - 3);
    TMemoryStream damaged(bad);
    // After the throw, the width and the red top-left pixel from the first load must still be
    // there, so the bitmap may only change once decoding has succeeded.
    EXPECT_THROW(bitmap.LoadFromStream(damaged), EInvalidGraphic);
    EXPECT_EQ(bitmap.Width(), 4);
    EXPECT_EQ(bitmap.Pixels().At(0, 0) & 0xFFFFFF, 0xFF0000u);
}

// A picture whose file cannot be written whole (here: the process's file size limit) raises
// and leaves no cut-short file under the name, saved as a graphic or through a picture.
TEST(PictureLoad, AFailedSaveLeavesNoFile)
{
    // Even at 1 bit per pixel, 200 x 200 needs 200 rows of 28 bytes, 5600 bytes, so both saves
    // exceed the 4096-byte limit set below.
    TBitmap bitmap(200, 200);
    TPicture picture;
    TMemoryStream bmp(test::SampleBmp(test::sb24Bit));
    picture.LoadFromStream(bmp);
    picture.Bitmap().SetSize(200, 200);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // With SIGXFSZ ignored, a write past the file size limit fails with an error instead of ending
    // the process.
    auto *previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    AnsiString a = CreateTempFile("QelTest"), b = CreateTempFile("QelTest");
    EXPECT_THROW(bitmap.SaveToFile(a), EWriteError);
    EXPECT_THROW(picture.SaveToFile(b), EWriteError);
    // The old limit and signal handler are restored before the file checks, so EXPECT failures
    // below still leave the process as it was.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(FileExists(a));
    EXPECT_FALSE(FileExists(b));
    // Removes the files should a save have left them behind.
    DeleteFile(a);
    DeleteFile(b);
}

TEST(PictureLoad, BitsOffsetOfTheFileHeaderIsHonouredWhenInRange)
{
    // A gap of 8 bytes between the header and the pixels, stated by the file header.
    TBytes b = test::SampleBmp(test::sb24Bit);
    // Only bytes 10 and 11 of the offset are read; the 24-bit sample's offset of 54 (14 + 40) fits
    // in them.
    uint32_t off = b[10] | b[11] << 8;
    b.insert(b.begin() + off, 8, 0xEE);
    test::Patch32(b, 10, off + 8);
    TBmpFile f = ParseBmpFile(b);
    // (0,0) is the top-left sample colour, red, and it comes out right only if the decoder skipped
    // the eight 0xEE bytes.
    EXPECT_EQ(DecodePackedDib(f.Dib, f.Info).At(0, 0) & 0xFFFFFF, 0xFF0000u);
    // Pointing into the header: ignored, pixels taken right behind the colour table.
    TBytes c = test::SampleBmp(test::sb24Bit);
    // 20 lies inside the 54 bytes of headers.
    test::Patch32(c, 10, 20);
    TBmpFile g = ParseBmpFile(c);
    // (3,1) is the bottom-right sample colour, yellow.
    EXPECT_EQ(DecodePackedDib(g.Dib, g.Info).At(3, 1) & 0xFFFFFF, 0xFFFF00u);
}

TEST(PictureLoad, IconMaskMakesPixelsTransparent)
{
    TMemoryStream s(test::SampleIcon());
    TIcon icon;
    icon.LoadFromStream(s);
    const TPixelBuffer &px = icon.Pixels();
    for (int y = 0; y < 4; ++y) {
        // Mask byte 0x80 sets only the leftmost pixel's bit in each row, so column 0 gets alpha 0
        // and column 1, whose bit is clear, gets alpha 255.
        EXPECT_EQ(AlphaOf(px.At(0, y)), 0);
        EXPECT_EQ(AlphaOf(px.At(1, y)), 255);
    }
    // The colour rows repeat the sample by y % 2, so icon row 0 shows sample row 0 and icon row 1
    // shows sample row 1.
    EXPECT_EQ(px.At(1, 0) & 0xFFFFFF, test::kSampleColors[0][1]);
    EXPECT_EQ(px.At(2, 1) & 0xFFFFFF, test::kSampleColors[1][2]);
}

TEST(PictureLoad, BitmapSavesAndReloadsInEachFormat)
{
    TMemoryStream in(test::SampleBmp(test::sb24Bit));
    TBitmap source;
    source.LoadFromStream(in);
    for (TPixelFormat f : {pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
        TBitmap b;
        // Each format starts from a fresh copy of the source, so one conversion never feeds the
        // next.
        b.Assign(source);
        b.SetPixelFormat(f);
        TMemoryStream out;
        b.SaveToStream(out);
        // The stream is rewound so the reload starts at the first byte written.
        out.SetPosition(0);
        TBitmap back;
        back.LoadFromStream(out);
        EXPECT_EQ(back.PixelFormat(), f);
        // The whole pixel vectors are compared, so in each format every pixel must come back
        // exactly as in the 24-bit source.
        EXPECT_EQ(back.Pixels().Pixels, source.Pixels().Pixels) << int(f);
    }
}

TEST(PictureLoad, JpegRoundTripKeepsColoursAndOptions)
{
    TMemoryStream s(test::SampleJpeg());
    TJPEGImage jpeg;
    jpeg.LoadFromStream(s);
    ASSERT_EQ(jpeg.Width(), 16);
    TPixelBuffer px = jpeg.Bitmap().Pixels();
    // Lossy coding shifts colours, so the checks use thresholds: (2,2) lies in the red left half
    // and (13,5) in the blue right half.
    EXPECT_GT(RedOf(px.At(2, 2)), 200);
    EXPECT_LT(BlueOf(px.At(2, 2)), 60);
    EXPECT_GT(BlueOf(px.At(13, 5)), 200);

    TJPEGImage out;
    out.Assign(jpeg.Bitmap());
    out.SetCompressionQuality(50);
    out.SetProgressiveEncoding(true);
    TMemoryStream saved;
    out.SaveToStream(saved);
    // The option is read back from the written bytes, so progressive encoding must show in the
    // stream, not only in the object.
    TJpegInfo info = ReadJpegInfo(saved.Bytes());
    EXPECT_TRUE(info.Progressive);
    EXPECT_EQ(info.Width, 16);
    // FF D8 is the JPEG start-of-image marker, which must open the output.
    EXPECT_EQ(saved.Bytes()[0], 0xFF);
    EXPECT_EQ(saved.Bytes()[1], 0xD8);
}

} // namespace
} // namespace qel
