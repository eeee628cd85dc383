// The PDF writer's memory: the pending area of a page's pictures (memory up to a limit, the rest
// in an unnamed temporary file) and the peak of exporting a page of many large pictures, which
// follows one picture, not the page.
#include "ReportFixtures.h"

#include "export/ExportPDF.h"
#include "export/ExportPDFSpool.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/tests/PeakMemory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

// Freed blocks wait in the address sanitizer's quarantine (256 MB by default) before they are
// reused, so every picture of a page would count in the peak; this program keeps it small.
#if defined(__SANITIZE_ADDRESS__)
#define QEL_PDF_MEMORY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_PDF_MEMORY_ASAN 1
#endif
#endif
#ifdef QEL_PDF_MEMORY_ASAN
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=16";
}
#endif

namespace qel
{
namespace
{

using testing::MakeReport;
using testing::TScratchFolder;

constexpr int64_t MB = 1024 * 1024;

std::string ReadAll(const AnsiString &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string Bytes(TMemoryStream &stream)
{
    return std::string(stream.Bytes().begin(), stream.Bytes().end());
}

// TMPDIR pointed at a folder for the duration of a test.
class TTempDir
{
public:
    explicit TTempDir(const AnsiString &path)
    {
        if (const char *old = std::getenv("TMPDIR"))
            FOld = old, FHadOld = true;
        setenv("TMPDIR", path.c_str(), 1);
    }
    ~TTempDir()
    {
        if (FHadOld)
            setenv("TMPDIR", FOld.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    std::string FOld;
    bool FHadOld = false;
};

TEST(PdfSpool, KeepsTheOrderAcrossMemoryAndItsUnnamedFile)
{
    TScratchFolder dir;
    TTempDir temp(dir.Path());
    TZqPdfSpool spool(10);
    std::string all;
    for (const char *piece : {"abc", "defghij"}) {
        spool.Append(piece);
        all += piece;
    }
    EXPECT_FALSE(spool.UsesFile()); // ten bytes fit
    // Past the limit, a piece larger than the limit and pieces after it.
    for (const std::string &piece :
         {std::string("k"), std::string(25, 'L'), std::string("mn"), std::string(10, 'o')}) {
        spool.Append(piece);
        all += piece;
    }
    EXPECT_TRUE(spool.UsesFile());
    EXPECT_EQ(dir.FileCount(), 0); // the file has no name in the temp folder
    EXPECT_EQ(spool.Size(), int64_t(all.size()));
    TMemoryStream out;
    spool.CopyTo(out);
    EXPECT_EQ(Bytes(out), all);

    // The next page starts empty and reuses the file.
    spool.Clear();
    EXPECT_EQ(spool.Size(), 0);
    const std::string next = "page two" + std::string(20, 'p');
    spool.Append(next);
    TMemoryStream again;
    spool.CopyTo(again);
    EXPECT_EQ(Bytes(again), next);
}

TEST(PdfSpool, AFolderThatCantTakeTheFileIsAClearError)
{
    TScratchFolder dir;
    TTempDir temp(dir / "missing");
    TZqPdfSpool spool(4);
    spool.Append(ByteView("abc"));
    try {
        spool.Append(ByteView("defg"));
        FAIL() << "no error";
    } catch (const EWriteError &e) {
        EXPECT_EQ(std::string(e.what()).rfind("The PDF export can't make its temporary file in \"" +
                                                  (dir / "missing") + "\".",
                                              0),
                  0u)
            << e.what();
    }
}

// An RLE8 bitmap of side x side pixels in a few bytes: one run, then the end of the picture
// (the rest keeps colour 0 of the table).
std::string Rle8Bitmap(int32_t side)
{
    std::string b;
    auto put = [&b](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b += char((v >> (8 * i)) & 0xFF);
    };
    const std::string rle("\xFF\x01\x00\x01", 4);
    const uint32_t offset = 14 + 40 + 2 * 4;
    b += "BM";
    put(offset + uint32_t(rle.size()), 4);
    put(0, 4);
    put(offset, 4);
    put(40, 4);
    put(uint32_t(side), 4);
    put(uint32_t(side), 4);
    put(1, 2);
    put(8, 2);
    put(BI_RLE8, 4);
    put(uint32_t(rle.size()), 4);
    put(3780, 4); // 96 pixels per inch
    put(3780, 4);
    put(2, 4);
    put(0, 4);
    put(0x00336699, 4);
    put(0x00FFCC00, 4);
    return b + rle;
}

// One page of count pictures of side x side pixels, alternately picture records and report
// bitmaps, each drawn into 40 x 40 pixels.
std::unique_ptr<TMemoryStream> PicturesPage(int count, int side)
{
    const std::string bmp = Rle8Bitmap(side);
    return MakeReport(1, [&](TQelQelFile &doc, int) {
        for (int i = 0; i < count; ++i) {
            const TRect rect = Rect(10 + 45 * (i % 10), 10 + 45 * (i / 10), 50 + 45 * (i % 10),
                                    50 + 45 * (i / 10));
            if (i % 2)
                doc.WriteStretchBitmap(rect, bmp);
            else
                doc.WriteStretchGraphic(rect, bmp);
        }
    });
}

// Exported to PDF, such a page must peak under bound whatever count is: the page's pictures
// are not held together, plain or deflated.
void ExportPicturesPage(int count, int64_t bound, bool compress = false, int side = 1024)
{
    auto report = PicturesPage(count, side);
    TScratchFolder dir;
    TZqQelExportPDF writer;
    writer.ShowSetupDialog = false;
    writer.ShowProgress = false;
    writer.UseCompression = compress;
    test::TPeakMemory peak;
    writer.ExportToFile(*report, dir / "pictures.pdf", 1);
    const int64_t growth = peak.Growth();
    EXPECT_LT(growth, bound) << growth / MB << " MB";
    ASSERT_FALSE(writer.Cancelled());

    // Plain, every picture is stored raw, three bytes a pixel, beside a few kilobytes of
    // structure; deflated, the pictures of one colour shrink near deflate's best ratio.
    const std::string pdf = ReadAll(dir / "pictures.pdf");
    const int64_t pixels = int64_t(count) * side * side * 3;
    if (compress) {
        EXPECT_LT(int64_t(pdf.size()), 8192 + pixels / 512);
    } else {
        EXPECT_GT(int64_t(pdf.size()), pixels);
        EXPECT_LT(int64_t(pdf.size()), pixels + 8192 + count * 256);
    }
    int images = 0;
    for (size_t at = pdf.find("/Subtype/Image/"); at != std::string::npos;
         at = pdf.find("/Subtype/Image/", at + 1))
        ++images;
    EXPECT_EQ(images, count);
    EXPECT_EQ(std::system(("qpdf --check '" + (dir / "pictures.pdf") + "' >/dev/null").c_str()), 0);
}

// 8 and 24 pictures of 3 MB each (72 MB of image data on the page) under the same bound: one
// decoded picture, the pending area's memory and what the sanitizer keeps.
TEST(PdfMemory, APageOfEightLargePicturesPeaksAsOnePicture)
{
    ExportPicturesPage(8, 64 * MB);
}

TEST(PdfMemory, APageOfTwentyFourLargePicturesPeaksAsOnePicture)
{
    ExportPicturesPage(24, 64 * MB);
}

// Deflated, a picture's samples are compressed as its rows are converted, one picture at a time.
TEST(PdfMemory, APageOfTwentyFourLargeDeflatedPicturesPeaksAsOnePicture)
{
    ExportPicturesPage(24, 64 * MB, true);
}

// A picture of 4096 x 4096 pixels (64 MB decoded) deflated: its samples (48 MB) are never held
// whole, nor room for their compressed form (48 MB more); the decoded picture is the peak.
TEST(PdfMemory, ADeflatedPicturePeaksAsItsDecodedPixels)
{
    ExportPicturesPage(1, 64 * MB + 16 * MB, true, 4096);
}

TEST(PdfMemory, ATempFolderThatCantBeUsedFailsTheExportAndLeavesNoFile)
{
    // Two pictures of 12 MB pass the pending area's memory.
    auto report = PicturesPage(2, 2048);
    TScratchFolder dir;
    TTempDir temp(dir / "missing");
    TZqQelExportPDF writer;
    writer.ShowSetupDialog = false;
    writer.ShowProgress = false;
    writer.UseCompression = false; // raw pictures, too large for the pending area's memory
    AnsiString reported;
    writer.OnError = [&reported](TQelExportFilter &, const AnsiString &message) {
        reported = message;
    };
    EXPECT_THROW(writer.ExportToFile(*report, dir / "pictures.pdf", 1), EWriteError);
    EXPECT_TRUE(writer.Cancelled());
    EXPECT_FALSE(FileExists(dir / "pictures.pdf"));
    EXPECT_NE(reported.find("temporary file"), AnsiString::npos) << reported;
}

} // namespace
} // namespace qel
