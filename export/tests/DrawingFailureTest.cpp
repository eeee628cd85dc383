// Writers whose drawing or measuring fails in cairo: the export fails with an error and leaves no
// file, or writes what it writes without a failure; a blank page or a text laid out with widths
// of 0 is never reported as done. Each export runs in a child process, under an address-space
// bound or with one allocation of the drawing libraries failing. A program of its own, as it
// replaces the allocation functions (the real fonts, no fake font here).
#include "ReportFixtures.h"

#include "export/ExportImages.h"
#include "export/ExportText.h"
#include "platform/gdi/FontConfig.h"
#include "platform/gdi/tests/DrawingAllocations.h"
#include "platform/graphics/GifEncoder.h"
#include "platform/rtl/Files.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QEL_DRAWING_FAILURE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_DRAWING_FAILURE_ASAN 1
#endif
#endif

namespace qel
{
namespace
{

using testing::MakeFont;
using testing::MakeReport;
using testing::TScratchFolder;

using TMakeWriter = std::function<std::unique_ptr<TZqQelExportFilter>()>;

struct TType {
    const char *Name;
    const char *File;
    TMakeWriter Make;
    size_t LeastFailingBlock; // the smallest drawing block that fails (DrawingAllocations.h)
};

const TType GifType{"GIF", "out.gif", [] { return std::make_unique<TZqQelExportGIF>(); },
                    testing::kLeastDrawingBlock};
// The text writer only measures: any of cairo's blocks may fail.
const TType TextType{"text", "out.txt", [] { return std::make_unique<TZqQelExportText>(); }, 0};

AnsiString ReadFile(const AnsiString &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// How an export in a child process ended.
struct TOutcome {
    char How = 0;            // 'W' written, 'E' failed with an error, 'S' failed silently
    int64_t Allocations = 0; // the drawing libraries' allocations on the way
    bool Failed = false;     // the armed allocation failed
};

// The export of `report` to dir/file in a child process: under an address-space bound of
// `extraBytes` over what the process holds (0: none), or with the drawing allocation of index
// `failing` failing (-1: none).
TOutcome ExportInChild(const TType &type, TMemoryStream &report, const TScratchFolder &dir,
                       int64_t extraBytes, int64_t failing)
{
    int ends[2];
    if (::pipe(ends) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        TOutcome out;
        out.How = 'S';
        {
            report.SetPosition(0);
            std::unique_ptr<TZqQelExportFilter> writer = type.Make();
            writer->ShowSetupDialog = false;
            writer->ShowProgress = false;
            bool reported = false;
            writer->OnError = [&](TQelExportFilter &, const AnsiString &) { reported = true; };
            if (extraBytes > 0) {
                std::ifstream statm("/proc/self/statm");
                int64_t pages = 0;
                statm >> pages;
                const rlim_t bound = rlim_t(pages * ::sysconf(_SC_PAGESIZE) + extraBytes);
                const rlimit limit{bound, bound};
                ::setrlimit(RLIMIT_AS, &limit);
            }
            if (failing >= 0 || extraBytes == 0)
                testing::ArmDrawingAllocationFailure(failing, type.LeastFailingBlock);
            try {
                writer->ExportToFile(report, dir / type.File, 1);
                out.How = writer->Cancelled() ? (reported ? 'E' : 'S') : 'W';
            } catch (const std::exception &) {
                out.How = reported ? 'E' : 'S';
            }
            out.Allocations = testing::DrawingAllocationCount();
            out.Failed = testing::DrawingAllocationFailed();
        }
        (void)!::write(ends[1], &out, sizeof out);
        ::_exit(0);
    }
    ::close(ends[1]);
    TOutcome out;
    (void)!::read(ends[0], &out, sizeof out);
    ::close(ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the child ended by signal " << WTERMSIG(status);
    return out;
}

// A page of text in two faces, a hatched box, a filled ellipse and a line. Its outlines are a
// pixel wide: cairo 1.16's stroker of wider pens frees what it never allocated when one of its
// blocks can't be had.
std::unique_ptr<TMemoryStream> PageReport()
{
    return MakeReport(1, [](TQelQelFile &doc, int) {
        doc.SelectFont(MakeFont("Arial", 14));
        doc.WriteTextOut(40, 30, "Quarterly totals by region");
        doc.SelectFont(MakeFont("Times New Roman", 11));
        doc.WriteTextOut(40, 70, "North 1,204.50   South 988.00   West 2,010.75");
        TBrush brush;
        brush.SetColor(TColor(0xFF8000));
        brush.SetStyle(bsDiagCross);
        doc.SelectBrush(brush);
        TPen pen;
        pen.SetColor(clBlack);
        doc.SelectPen(pen);
        doc.WriteRectangle(40, 110, 240, 190);
        doc.WriteMoveTo(40, 220);
        doc.WriteLineTo(700, 230);
        pen.SetStyle(psClear);
        doc.SelectPen(pen);
        doc.WriteEllipse(300, 110, 420, 190);
    });
}

// Each allocation of the drawing libraries in the export of one page fails in turn (at most
// about 300 of them, evenly spread): the export fails with an error and no file, or writes the
// bytes it writes without a failure.
TEST(DrawingFailure, AnAllocationFailingInCairoFailsTheExport)
{
    // fontconfig's configurations are made here once, so that the children match fonts without
    // reading font files.
    SmallFontConfig();
    SystemFontConfig();
    const std::unique_ptr<TMemoryStream> report = PageReport();
    for (const TType &type : {GifType, TextType}) {
        SCOPED_TRACE(type.Name);
        TScratchFolder wholeDir;
        const TOutcome whole = ExportInChild(type, *report, wholeDir, 0, -1);
        ASSERT_EQ(whole.How, 'W');
        const AnsiString bytes = ReadFile(wholeDir / type.File);
        ASSERT_FALSE(bytes.empty());
        ASSERT_GT(whole.Allocations, 0) << "the drawing libraries are not shared libraries here";
        const int64_t stride = std::max<int64_t>(1, whole.Allocations / 300);
        int failed = 0;
        for (int64_t i = 0; i < whole.Allocations; i += stride) {
            SCOPED_TRACE("allocation " + std::to_string(i) + " of " +
                         std::to_string(whole.Allocations));
            TScratchFolder dir;
            const TOutcome one = ExportInChild(type, *report, dir, 0, i);
            ASSERT_TRUE(one.Failed);
            if (one.How == 'W') {
                EXPECT_TRUE(ReadFile(dir / type.File) == bytes) << "other bytes, reported done";
            } else {
                ++failed;
                EXPECT_EQ(one.How, 'E'); // with a message
                EXPECT_EQ(dir.FileCount(), 0);
            }
        }
        EXPECT_GT(failed, 0);
    }
}

// Each of giflib's allocations while a page is encoded fails in turn: the encoder writes the
// page's bytes or raises want of memory, which a web program answers with its memory bound's
// message, never giflib's words as a failed write.
TEST(DrawingFailure, AnAllocationFailingInGiflibIsWantOfMemory)
{
    TPixelBuffer page(64, 48, 0xFFFFFFFFu);
    for (int y = 0; y < page.Height; ++y)
        for (int x = 0; x < page.Width; x += 1 + y % 5)
            page.At(x, y) = 0xFF000000u | uint32_t(x * 4 << 8 | y * 5);
    const std::vector<uint8_t> whole = EncodeGif(page);
    ASSERT_TRUE(testing::ArmDrawingAllocationFailure(-1, 0, testing::clGif))
        << "giflib is not a shared library here";
    ASSERT_EQ(EncodeGif(page), whole);
    const int64_t allocations = testing::DrawingAllocationCount();
    ASSERT_GT(allocations, 0);
    for (int64_t i = 0; i < allocations; ++i) {
        SCOPED_TRACE("allocation " + std::to_string(i) + " of " + std::to_string(allocations));
        testing::ArmDrawingAllocationFailure(i, 0, testing::clGif);
        try {
            const std::vector<uint8_t> bytes = EncodeGif(page);
            EXPECT_TRUE(bytes == whole) << "other bytes, reported done";
        } catch (const std::bad_alloc &) {
        } catch (const std::exception &e) {
            ADD_FAILURE() << "raised as another failure: " << e.what();
        }
        EXPECT_TRUE(testing::DrawingAllocationFailed());
    }
    testing::ArmDrawingAllocationFailure(-1, SIZE_MAX);
}

// The non-white pixels of a GIF file, decoded by giflib.
[[maybe_unused]] int64_t InkOfGif(const AnsiString &name)
{
    int error = 0;
    GifFileType *gif = DGifOpenFileName(name.c_str(), &error);
    if (gif == nullptr)
        return -1;
    int64_t ink = -1;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1) {
        const SavedImage &image = gif->SavedImages[0];
        const ColorMapObject *map =
            image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        ink = 0;
        for (int64_t i = 0; i < int64_t(image.ImageDesc.Width) * image.ImageDesc.Height; ++i) {
            const GifColorType c = map->Colors[image.RasterBits[i]];
            ink += c.Red != 255 || c.Green != 255 || c.Blue != 255;
        }
    }
    DGifCloseFile(gif, &error);
    return ink;
}

// One justified line of 50,000 "W" at 1,000 points as a GIF, under address-space bounds around
// the least it needs: the export fails with an error and no file, or writes the page it writes
// without a bound, ink and all.
TEST(DrawingFailure, AWideLineUnderAMemoryBoundIsDrawnOrFails)
{
#ifdef QEL_DRAWING_FAILURE_ASAN
    GTEST_SKIP() << "the address sanitizer's heap lies in address space reserved at its start";
#else
    // fontconfig's configurations are made here, unbounded: made under a bound, they may find
    // no room to read fontconfig's caches and write what they found (no face) in their place.
    SmallFontConfig();
    SystemFontConfig();
    TMemoryStream report;
    report.LoadFromFile(AnsiString(QEL_SOURCE_DIR) +
                        "/export/tests/corpus/writers/justified-wide-50k.qel");
    TScratchFolder wholeDir;
    ASSERT_EQ(ExportInChild(GifType, report, wholeDir, 0, -1).How, 'W');
    const AnsiString page = ReadFile(wholeDir / GifType.File);
    ASSERT_GT(InkOfGif(wholeDir / GifType.File), 10000);
    // The least bound that writes the page, to 0.1 MB.
    constexpr int64_t step = 100 * 1024;
    int64_t fails = 0, writes = 256 * 1024 * 1024;
    ASSERT_EQ(ExportInChild(GifType, report, wholeDir, writes, -1).How, 'W');
    while (writes - fails > step) {
        const int64_t mid = (fails + writes) / 2;
        TScratchFolder dir;
        (ExportInChild(GifType, report, dir, mid, -1).How == 'W' ? writes : fails) = mid;
    }
    int written = 0, failed = 0;
    for (int64_t bound = writes - 40 * step; bound <= writes + 20 * step; bound += step) {
        if (bound <= 0)
            continue;
        SCOPED_TRACE("within " + std::to_string(bound / 1024) + " KB");
        TScratchFolder dir;
        const TOutcome one = ExportInChild(GifType, report, dir, bound, -1);
        if (one.How == 'W') {
            ++written;
            EXPECT_GT(InkOfGif(dir / GifType.File), 10000);
            EXPECT_TRUE(ReadFile(dir / GifType.File) == page) << "another page, reported done";
        } else {
            ++failed;
            EXPECT_EQ(one.How, 'E'); // with a message
            EXPECT_EQ(dir.FileCount(), 0);
        }
    }
    EXPECT_GT(written, 0);
    EXPECT_GT(failed, 0);
#endif
}

} // namespace
} // namespace qel
