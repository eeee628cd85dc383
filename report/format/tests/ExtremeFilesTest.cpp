// Report files that are valid but extreme: geometry at the ends of its ranges played onto every
// kind of device and into a filter without any signed overflow (the sanitizers stop the test at
// the first), and pictures and long texts at their limits played within bounded memory.
#include "report/format/tests/DocumentFixtures.h"

#include "platform/classes/BinaryIO.h"
#include "platform/gdi/PixelBuffer.h"
#include "platform/gdi/RasterDC.h"
#include "platform/gdi/RecordingDC.h"
#include "platform/graphics/MetafileCanvas.h"
#include "platform/graphics/PixelFormat.h"
#include "platform/rtl/tests/PeakMemory.h"
#include "report/format/QelFile.h"
#include "report/format/QelUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace qel;
using namespace qel::test;

namespace
{

constexpr int64_t MB = 1024 * 1024;

TBytes Rec(int16_t code)
{
    TBytes b;
    b.I16(code);
    return b;
}
TBytes Str(TBytes b, const std::string &s)
{
    return b.I32(static_cast<int32_t>(s.size())).Raw(s);
}
TBytes Stream(TBytes b, const std::string &s)
{
    return b.I32(static_cast<int32_t>(s.size())).Raw(s);
}

std::unique_ptr<TQelQelFile> Load(const TBytes &file)
{
    TMemoryStream stream(file.Data());
    auto doc = std::make_unique<TQelQelFile>();
    doc->LoadFromStream(stream);
    return doc;
}

std::unique_ptr<TQelQelFile> LoadFile(const std::string &path)
{
    TMemoryStream stream;
    stream.LoadFromFile(path);
    auto doc = std::make_unique<TQelQelFile>();
    doc->LoadFromStream(stream);
    return doc;
}

std::vector<std::string> PlayOnFilter(TQelQelFile &doc)
{
    TRecordingDeviceContext dc;
    TLoggingFilter filter;
    doc.UseExportFilter = true;
    doc.ExportFilter = &filter;
    doc.PlayPage(dc, 1);
    doc.UseExportFilter = false;
    doc.ExportFilter = nullptr;
    return filter.Log;
}

// Plays page 1 onto a recording device context, raster pages at screen and printer resolution,
// a metafile and a logging filter.
void PlayEverywhere(TQelQelFile &doc)
{
    TDeviceCaps caps;
    caps.LogPixelsX = caps.LogPixelsY = 96;
    caps.HorzRes = 816;
    caps.VertRes = 1056;
    TRecordingDeviceContext recording(caps);
    doc.PlayPage(recording, 1);
    TRasterDeviceContext screen(64, 64);
    doc.PlayPage(screen, 1);
    TRasterDeviceContext printer(64, 64, 600, 600, DT_RASPRINTER);
    doc.PlayPage(printer, 1);
    TMetafileDC metafile(caps, 200, 200);
    doc.PlayPage(metafile, 1);
    metafile.Finish();
    PlayOnFilter(doc);
}

// Every record with its coordinates at the ends of their range.
TBytes ExtremeRecords()
{
    const std::string bmp = SmallBmp(2, 2, 0x336699);
    constexpr int16_t lo = INT16_MIN, hi = INT16_MAX;
    TBytes r = Rec(rcSelectObject).I16(0).Append(Rec(rcSelectObject).I16(1));
    r.Append(Rec(rcSelectObject).I16(2));
    r.Append(Str(Rec(rcTextOut).I16(hi).I16(lo), "far"));
    r.Append(Rec(rcMoveTo).I16(lo).I16(lo)).Append(Rec(rcLineTo).I16(hi).I16(hi));
    r.Append(Str(Rec(rcTextOutCount).I16(hi).I16(hi), "ab"));
    r.Append(Str(Rec(rcExtTextOut).I16(lo).I16(hi).U16(6).I16(lo).I16(lo).I16(hi).I16(hi), "cd"));
    r.Append(Str(Rec(rcTextRect).I16(hi).I16(hi).I16(lo).I16(lo).I16(hi).I16(lo), "t"));
    r.Append(Rec(rcFillRect).I16(lo).I16(lo).I16(hi).I16(hi));
    r.Append(Rec(rcFillRect).I16(hi).I16(hi).I16(lo).I16(lo));
    r.Append(Rec(rcRectangle).I16(lo).I16(lo).I16(hi).I16(hi));
    r.Append(Rec(rcRoundRect).I16(lo).I16(lo).I16(hi).I16(hi).I16(hi).I16(lo));
    r.Append(Rec(rcEllipse).I16(hi).I16(lo).I16(lo).I16(hi));
    r.Append(Stream(Rec(rcDrawGraphic).I16(hi).I16(hi).I16(0), bmp));
    r.Append(Stream(Rec(rcStretchGraphic).I16(lo).I16(lo).I16(hi).I16(hi).I16(0), bmp));
    r.Append(Rec(rcShadeRect).I16(lo).I16(lo).I16(hi).I16(hi).I16(3));
    r.Append(Str(Rec(rcJustifiedText).I16(lo).I16(lo).I16(hi).I16(hi).I16(hi).I16(lo), "a b c")
                 .U8(0)
                 .I16(lo)
                 .I16(lo)
                 .I16(hi)
                 .I16(hi));
    r.Append(Rec(rcTextAlign).U16(TA_CENTER));
    r.Append(Str(Rec(rcJustifiedText).I16(lo).I16(lo).I16(hi).I16(hi).I16(hi).I16(hi), "abc")
                 .U8(1)
                 .I16(lo)
                 .I16(lo)
                 .I16(hi)
                 .I16(hi));
    r.Append(Rec(rcTextAlign).U16(TA_RIGHT));
    r.Append(Str(Rec(rcJustifiedText).I16(lo).I16(lo).I16(hi).I16(hi).I16(lo).I16(hi), "abc")
                 .U8(1)
                 .I16(lo)
                 .I16(lo)
                 .I16(hi)
                 .I16(hi));
    r.Append(Rec(rcTextAlign).U16(0));
    r.Append(Stream(Rec(rcDrawBitmap).I16(hi).I16(hi), bmp));
    r.Append(Stream(Rec(rcStretchBitmap).I16(lo).I16(lo).I16(hi).I16(hi), bmp));
    r.Append(Stream(Rec(rcRichText).I32(0).I16(lo).I16(lo).I16(hi).I16(hi).U8(1).I32(0).I32(-1),
                    "{\\rtf1 x}"));
    r.Append(Rec(rcCheckMark).I16(lo).I16(lo).I16(hi).I16(hi).I16(1).I32(0).I16(hi));
    r.Append(Rec(rcCheckMark).I16(hi).I16(hi).I16(lo).I16(lo).I16(2).I32(0).I16(lo));
    for (int16_t kind : {1, 2, 3})
        r.Append(Rec(rcArc)
                     .I16(kind)
                     .I32(INT32_MIN)
                     .I32(INT32_MAX)
                     .I32(INT32_MIN)
                     .I32(INT32_MAX)
                     .I32(INT32_MAX)
                     .I32(INT32_MIN)
                     .I32(0)
                     .I32(INT32_MAX));
    for (int16_t kind : {0, 1})
        r.Append(Rec(rcPolygon)
                     .I16(kind)
                     .I16(3)
                     .I32(INT32_MIN)
                     .I32(INT32_MIN)
                     .I32(INT32_MAX)
                     .I32(0)
                     .I32(0)
                     .I32(INT32_MAX));
    r.Append(Str(Rec(rcBarCode3of9).I16(hi).I16(hi).I16(hi).I16(hi).I16(hi).I16(hi).U8(0).U8(0),
                 "AB12"));
    r.Append(Str(Rec(rcBarCode2of5).I16(lo).I16(lo).I16(lo).I16(lo).I16(lo).I16(lo).U8(1).U8(1),
                 "1234"));
    return r;
}

// A 1-KB RLE8 bitmap of 8192 x 8192 pixels: a few runs, then the end of the picture (the rest
// keeps colour 0).
std::string HugeRle8Bitmap()
{
    constexpr int32_t side = 8192;
    TBytes rle;
    for (int i = 0; i < 8; ++i)
        rle.U8(255).U8(uint8_t(i % 2));
    rle.U8(0).U8(1); // end of bitmap
    TBytes b;
    const int32_t bits = 14 + 40 + 256 * 4;
    b.Raw("BM").I32(bits + int32_t(rle.Size())).I32(0).I32(bits);
    b.I32(40).I32(side).I32(side).I16(1).I16(8).I32(BI_RLE8).I32(int32_t(rle.Size()));
    b.I32(3780).I32(3780).I32(256).I32(0);
    for (int i = 0; i < 256; ++i)
        b.U8(uint8_t(i)).U8(uint8_t(255 - i)).U8(uint8_t(i / 2)).U8(0);
    b.Append(rle);
    return std::string(b.Data().begin(), b.Data().end());
}

// Files of tests/extreme: pictures at the pixel limit, kept out of the fuzz corpora (each takes
// seconds under a fuzzer's instrumentation, past its time limit).
std::string ReadExtremeFile(const std::string &name)
{
    std::ifstream in(std::string(QEL_SOURCE_DIR) + "/report/format/tests/extreme/" + name,
                     std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A Letter page at 96 pixels per inch, as a preview draws it.
struct TPreviewPage {
    TRasterDeviceContext DC{816, 1056};
};

// Pictures up to the largest bitmap, as a program that raises its picture bound that far reads
// them; the library's own bound is back afterwards.
struct TLargestPictures {
    TLargestPictures() { SetPicturePixelLimit(kMaxPicturePixels); }
    ~TLargestPictures() { SetPicturePixelLimit(kDefaultPicturePixelLimit); }
};

} // namespace

TEST(ExtremeFiles, PictureFrameBeyondTheRangeSaturates)
{
    // A metafile frame of about 4.1e9 hundredths of a millimetre is past the picture bound: the
    // picture is left out.
    const std::string path =
        std::string(QEL_SOURCE_DIR) + "/report/format/tests/corpus/play/picture-rect-overflow.qel";
    EXPECT_TRUE(PlayOnFilter(*LoadFile(path)).empty());
    PlayEverywhere(*LoadFile(path));
    // The same metafile with a frame at the bound, 2^25 pixels wide and one high, drawn at x
    // 32767 in a report of 1 pixel per inch: the picture's right edge is held at the end of
    // the range.
    std::ifstream in(path, std::ios::binary);
    const std::string file(std::istreambuf_iterator<char>(in), {});
    const size_t at = file.find(" EMF") - 40;
    std::string emf =
        file.substr(at, GetU32(reinterpret_cast<const uint8_t *>(file.data()) + at - 4));
    TBytes frame;
    frame.I32(0).I32(0).I32(887794347).I32(26); // hundredths of a millimetre
    emf.replace(24, 16, std::string(frame.Data().begin(), frame.Data().end()));
    auto doc =
        Load(OnePageFile(4.0f, Stream(Rec(rcDrawGraphic).I16(32767).I16(32767).I16(0), emf), 1));
    const std::vector<std::string> log = PlayOnFilter(*doc);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log.back(), "StretchDraw(3145632,3145632,2147483647,3145728,33554432,1)");
    PlayEverywhere(*doc);
}

TEST(ExtremeFiles, GeometryAtTheEndsOfItsRangesNeverWraps)
{
    for (int16_t ppi : {1, 7, 96, 32767}) {
        SCOPED_TRACE(ppi);
        auto doc = Load(OnePageFile(4.0f, ExtremeRecords(), ppi));
        PlayEverywhere(*doc);
        doc->ZoomX = doc->ZoomY = 32767;
        PlayEverywhere(*doc);
    }
    // Scaled coordinates beyond the range are held at its ends, not wrapped or made -1.
    auto doc = Load(OnePageFile(
        4.0f,
        Rec(rcArc).I16(1).I32(INT32_MAX).I32(INT32_MIN).I32(0).I32(0).I32(0).I32(0).I32(0).I32(0),
        1));
    EXPECT_EQ(PlayOnFilter(*doc),
              (std::vector<std::string>{"ArcShape(1,2147483647,0,-2147483648,0,0,0,0,0)"}));
}

// A 1-KB bitmap of 8192 x 8192 pixels (past the library's picture bound, within the largest a
// program may allow) drawn into 400 x 400: one copy of its pixels is 256 MB, and five were
// taken before. One record a test: the sanitizer's quarantine keeps freed memory
// resident for a while.
void PlayHugeBitmap(int16_t code)
{
    const std::string bmp = HugeRle8Bitmap();
    ASSERT_LT(bmp.size(), 2048u);
    TBytes record = code == rcStretchGraphic
                        ? Stream(Rec(rcStretchGraphic).I16(0).I16(0).I16(400).I16(400).I16(0), bmp)
                        : Stream(Rec(rcStretchBitmap).I16(0).I16(0).I16(400).I16(400), bmp);
    auto doc = Load(OnePageFile(4.0f, record));
    TLargestPictures largest;
    TPreviewPage page;
    TPeakMemory peak;
    doc->PlayPage(page.DC, 1);
    EXPECT_LT(peak.Growth(), 400 * MB) << peak.Growth() / MB << " MB";
    EXPECT_EQ(page.DC.GetPixel(10, 10), RGB(0, 255, 0));       // colour 0 of the table
    EXPECT_EQ(page.DC.GetPixel(500, 500), RGB(255, 255, 255)); // outside the picture
}

TEST(ExtremeFiles, BitmapPictureAtThePixelLimitPlaysInOneDecodedCopy)
{
    PlayHugeBitmap(rcStretchGraphic);
}

TEST(ExtremeFiles, ReportBitmapAtThePixelLimitPlaysInOneDecodedCopy)
{
    PlayHugeBitmap(rcStretchBitmap);
}

TEST(ExtremeFiles, JpegAtThePixelLimitIsDecodedAsLargeAsItIsDrawn)
{
    const std::string jpeg = ReadExtremeFile("jpeg-progressive-8192.jpg");
    ASSERT_FALSE(jpeg.empty());
    auto doc = Load(OnePageFile(
        4.0f, Stream(Rec(rcStretchGraphic).I16(0).I16(0).I16(400).I16(400).I16(0), jpeg)));
    TLargestPictures largest;
    TPreviewPage page;
    TPeakMemory peak;
    doc->PlayPage(page.DC, 1);
    // The decoder's own coefficients of a progressive picture are most of what it costs; the
    // pixels are decoded at an eighth of the size.
    EXPECT_LT(peak.Growth(), 300 * MB);
    EXPECT_NE(page.DC.GetPixel(10, 10), RGB(255, 255, 255));
}

TEST(ExtremeFiles, LongTextCostsAFewBytesPerTextByte)
{
    constexpr size_t length = 16 * MB;
    std::string text(length, 'x');
    for (size_t i = 7; i < length; i += 8)
        text[i] = ' ';
    TBytes records = Rec(rcSelectObject).I16(0);
    records.Append(Str(Rec(rcTextOut).I16(10).I16(10), text));
    auto doc = Load(OnePageFile(4.0f, records));
    std::string().swap(text);
    TPreviewPage page;
    TPeakMemory peak;
    doc->PlayPage(page.DC, 1);
    // The record's text is read once (1 byte a text byte); its layout is done piece by piece.
    EXPECT_LT(peak.Growth(), int64_t(4 * length)) << peak.Growth() / MB << " MB";
}

// Writes the extreme seeds of the fuzz corpora (run by hand with --gtest_also_run_disabled_tests).
TEST(ExtremeFiles, DISABLED_WriteExtremeSeeds)
{
    const std::string tests = std::string(QEL_SOURCE_DIR) + "/report/format/tests/";
    auto write = [&](const std::string &name, const TBytes &bytes) {
        TMemoryStream s(bytes.Data());
        s.SaveToFile(tests + name);
    };
    for (int16_t ppi : {1, 7})
        write("corpus/play/extreme-geometry-ppi" + std::to_string(ppi),
              OnePageFile(4.0f, ExtremeRecords(), ppi));
    const std::string bmp = HugeRle8Bitmap();
    TBytes pictures = Stream(Rec(rcStretchGraphic).I16(0).I16(0).I16(400).I16(400).I16(0), bmp);
    pictures.Append(Stream(Rec(rcStretchBitmap).I16(0).I16(0).I16(400).I16(400), bmp));
    pictures.Append(Stream(Rec(rcDrawGraphic).I16(0).I16(0).I16(0),
                           ReadExtremeFile("jpeg-progressive-8192.jpg")));
    write("extreme/pictures-at-the-pixel-limit", OnePageFile(4.0f, pictures));
    TBytes text = Rec(rcSelectObject).I16(0);
    text.Append(Str(Rec(rcTextOut).I16(10).I16(10), std::string(65536, 'x')));
    text.Append(Str(Rec(rcTextOutCount).I16(-32768).I16(32767), std::string(65536, ' ')));
    write("corpus/play/long-text", OnePageFile(4.0f, text));
    TBytes raw;
    raw.Raw(bmp);
    write("extreme/bmp-rle8-8192.bmp", raw);
}
