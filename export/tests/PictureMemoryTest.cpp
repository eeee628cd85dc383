// Pictures far larger than they are drawn, written by the HTML and RTF writers: each costs
// about the picture decoded once and the output's own pixels, read in place by the encoders,
// and nothing of one picture is kept while the next is written. One export a test: the
// sanitizer's quarantine keeps freed memory resident a while.
#include "HtmlFixtures.h"

#include "export/ExportRtf.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/JPEGImage.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/tests/PeakMemory.h"

#include <gtest/gtest.h>

#include <fstream>

namespace qel
{
namespace
{

using testing::MakeReport;
using testing::TScratchFolder;

constexpr int64_t MB = 1024 * 1024;
constexpr int kSide = 2048; // one decoded copy is 16 MB
constexpr int64_t kCopy = int64_t(kSide) * kSide * 4;

void PutU16(std::string &s, uint16_t v)
{
    s += char(v & 0xFF);
    s += char(v >> 8);
}
void PutU32(std::string &s, uint32_t v)
{
    PutU16(s, uint16_t(v & 0xFFFF));
    PutU16(s, uint16_t(v >> 16));
}

// A few hundred bytes of RLE8 bitmap of kSide x kSide pixels: runs of colours 1 and 2 at the
// top, then the end of the picture (the rest colour 0).
std::string BigRle8Bitmap()
{
    std::string rle;
    for (int i = 0; i < 8; ++i) {
        rle += char(255);
        rle += char(1 + i % 2);
    }
    rle += char(0);
    rle += char(1);
    const uint32_t bits = 14 + 40 + 256 * 4;
    std::string b = "BM";
    PutU32(b, bits + uint32_t(rle.size()));
    PutU32(b, 0);
    PutU32(b, bits);
    for (uint32_t v : {40u, uint32_t(kSide), uint32_t(kSide)})
        PutU32(b, v);
    PutU16(b, 1);
    PutU16(b, 8);
    for (uint32_t v : {uint32_t(BI_RLE8), uint32_t(rle.size()), 3780u, 3780u, 256u, 0u})
        PutU32(b, v);
    for (int i = 0; i < 256; ++i)
        PutU32(b, i == 0 ? 0x00FF00u : i == 1 ? 0x0000FFu : 0xFF0000u); // green, blue, red
    return b + rle;
}

// A progressive JPEG of kSide x kSide pixels, every row the same (made without a picture in
// memory).
std::string BigJpeg()
{
    std::vector<uint32_t> row(kSide);
    for (int x = 0; x < kSide; ++x)
        row[size_t(x)] = x < kSide / 2 ? 0xFFFF0000u : 0xFF0000FFu;
    TJpegWriteOptions options;
    options.Progressive = true;
    const std::vector<uint8_t> bytes = EncodeJpeg(TPixelRows{row.data(), kSide, kSide, 0}, options);
    return std::string(bytes.begin(), bytes.end());
}

// One page with every kind of such picture, each drawn twice: a picture record and a report
// bitmap stretched into 400 x 400, and the JPEG at its own size.
std::unique_ptr<TMemoryStream> PictureReport()
{
    const std::string bmp = BigRle8Bitmap(), jpeg = BigJpeg();
    return MakeReport(1, [&](TQelQelFile &doc, int) {
        for (int i = 0; i < 2; ++i) {
            doc.WriteStretchGraphic(Rect(0, 0, 400, 400), bmp);
            doc.WriteStretchBitmap(Rect(0, 0, 400, 400), bmp);
            doc.WriteDrawGraphic(0, 0, jpeg);
        }
    });
}

// The peak of each export: without copies it is one decoded picture and one bitmap of the
// output's size at a time (the JPEG decoder's own coefficients besides); every copy more
// would add 16 MB, every picture kept another 16 MB. Under the address sanitizer freed memory
// stays resident in its quarantine (up to 256 MB) for a while.
#if defined(__SANITIZE_ADDRESS__)
constexpr int64_t kQuarantine = 160 * MB;
#else
constexpr int64_t kQuarantine = 0;
#endif
constexpr int64_t kBound = 3 * kCopy + 32 * MB + kQuarantine;

TEST(PictureMemory, HtmlWritesEachPictureFromOneDecodedCopy)
{
    auto report = PictureReport();
    TScratchFolder dir;
    testing::TQuietHtml writer;
    writer.SeparateFilePerPage = false;
    test::TPeakMemory peak;
    writer.ExportToFile(*report, dir / "pictures.htm", 1);
    EXPECT_LT(peak.Growth(), kBound) << peak.Growth() / MB << " MB";
    EXPECT_TRUE(writer.Errors.empty());
    ASSERT_EQ(writer.ImageFiles().size(), 6u);
    // The pictures are saved at their own size, the JPEG's as it was decoded.
    TJPEGImage saved;
    saved.LoadFromFile(writer.ImageFiles()[2]);
    EXPECT_EQ(saved.Width(), kSide);
    EXPECT_EQ(saved.Height(), kSide);
}

TEST(PictureMemory, RtfWritesEachPictureFromOneDecodedCopy)
{
    auto report = PictureReport();
    TScratchFolder dir;
    TZqQelExportRTF writer;
    writer.ShowSetupDialog = false;
    writer.ShowProgress = false;
    std::vector<AnsiString> errors;
    writer.OnError = [&](TQelExportFilter &, const AnsiString &m) { errors.push_back(m); };
    test::TPeakMemory peak;
    writer.ExportToFile(*report, dir / "pictures.rtf", 1);
    EXPECT_LT(peak.Growth(), kBound) << peak.Growth() / MB << " MB";
    EXPECT_TRUE(errors.empty());
    std::ifstream in(dir / "pictures.rtf", std::ios::binary);
    const std::string rtf((std::istreambuf_iterator<char>(in)), {});
    size_t pictures = 0;
    for (size_t at = rtf.find("{\\pict\\jpegblip"); at != std::string::npos;
         at = rtf.find("{\\pict\\jpegblip", at + 1))
        ++pictures;
    EXPECT_EQ(pictures, 6u);
}

} // namespace
} // namespace qel
