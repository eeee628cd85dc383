// Every writer on the report files that made writers run away: what a writer makes and the memory
// it takes follow what the page holds, not the coordinates a file gives. A program of its own, as
// it keeps the address sanitizer's quarantine small (freed blocks would count in the peak).
#include "ReportFixtures.h"

#include "export/ExportExcel.h"
#include "export/ExportImages.h"
#include "export/ExportPDF.h"
#include "export/ExportRtf.h"
#include "export/ExportText.h"
#include "export/HtmlExport.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/tests/PeakMemory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
#define QEL_BOUNDS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_BOUNDS_ASAN 1
#endif
#endif
// A writer that runs away stops at a bound of the whole process, not the machine's memory: the
// sanitizer's limit, or the address space of a build without it.
#ifdef QEL_BOUNDS_ASAN
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=16:hard_rss_limit_mb=2048";
}
#else
#include <sys/resource.h>
namespace
{
const bool AddressSpaceBound = [] {
    const rlimit limit{rlim_t(4) << 30, rlim_t(4) << 30};
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}();
} // namespace
#endif

namespace qel
{
namespace
{

using testing::TScratchFolder;

constexpr int64_t MB = 1024 * 1024;

AnsiString Fixture(const char *name)
{
    return AnsiString(QEL_SOURCE_DIR) + "/export/tests/corpus/writers/" + name;
}

struct TWriterCase {
    const char *Name;
    const char *File;
    std::function<std::unique_ptr<TZqQelExportFilter>()> Make;
};

std::vector<TWriterCase> EveryWriter()
{
    auto rtf = [](TZqRTFOptimizationMode mode) {
        return [mode] {
            auto w = std::make_unique<TZqQelExportRTF>();
            w->OptimizationMode = mode;
            return std::unique_ptr<TZqQelExportFilter>(std::move(w));
        };
    };
    auto oneHtmlFile = [] {
        auto w = std::make_unique<TZqQelExportHTML>();
        w->SeparateFilePerPage = false;
        return std::unique_ptr<TZqQelExportFilter>(std::move(w));
    };
    return {
        {"text", "out.txt", [] { return std::make_unique<TZqQelExportText>(); }},
        {"text, actual spacing", "out.txt",
         [] {
             auto w = std::make_unique<TZqQelExportText>();
             w->LineSpacing = lsActual;
             return std::unique_ptr<TZqQelExportFilter>(std::move(w));
         }},
        {"RTF frames", "out.rtf", rtf(omPositionalAccuracy)},
        {"RTF lines", "out.rtf", rtf(omEaseOfEditing)},
        {"HTML", "out.htm", [] { return std::make_unique<TZqQelExportHTML>(); }},
        {"HTML, one file", "out.htm", oneHtmlFile},
        {"spreadsheet", "out.xls", [] { return std::make_unique<TZqQelExportExcel>(); }},
        {"PDF", "out.pdf", [] { return std::make_unique<TZqQelExportPDF>(); }},
        {"GIF", "out.gif", [] { return std::make_unique<TZqQelExportGIF>(); }},
        {"JPEG", "out.jpg", [] { return std::make_unique<TZqQelExportJPEG>(); }},
        {"BMP", "out.bmp", [] { return std::make_unique<TZqQelExportBMP>(); }},
        {"EMF", "out.emf", [] { return std::make_unique<TZqQelExportEMF>(); }},
        {"WMF", "out.wmf", [] { return std::make_unique<TZqQelExportWMF>(); }},
    };
}

int64_t FolderBytes(const TScratchFolder &dir)
{
    int64_t bytes = 0;
    for (const auto &e : std::filesystem::recursive_directory_iterator(dir.Path()))
        if (e.is_regular_file())
            bytes += int64_t(e.file_size());
    return bytes;
}

// What one export of a report by a writer into a folder did: whether it was cancelled, the
// errors it reported and how much it grew the peak resident size.
struct TExportRun {
    bool Cancelled = false;
    std::vector<AnsiString> Errors;
    int64_t Growth = 0;
};

TExportRun ExportMeasured(const TWriterCase &c, TStream &report, const TScratchFolder &dir)
{
    TExportRun run;
    std::unique_ptr<TZqQelExportFilter> w = c.Make();
    w->ShowSetupDialog = false;
    w->ShowProgress = false;
    w->OnError = [&](TQelExportFilter &, const AnsiString &m) { run.Errors.push_back(m); };
    report.SetPosition(0);
    test::TPeakMemory peak;
    w->ExportToFile(report, dir / c.File, 1);
    run.Growth = peak.Growth();
    run.Cancelled = w->Cancelled();
    return run;
}

TEST(WriterBounds, RunsAtTheEndsOfTheCoordinateRangeStayWithinTheirPage)
{
    // 2,154 one-letter justified lines alternating between y = -32768 and y = 32766 (64 KB):
    // once 471 MB of RTF and 270 MB of HTML.
    SetFakeFontsDefault(true);
    TMemoryStream report;
    report.LoadFromFile(Fixture("extreme-y-runs.qel"));
    for (const TWriterCase &c : EveryWriter()) {
        SCOPED_TRACE(c.Name);
        TScratchFolder dir;
        const TExportRun run = ExportMeasured(c, report, dir);
        EXPECT_FALSE(run.Cancelled);
        EXPECT_TRUE(run.Errors.empty()) << run.Errors.front();
        EXPECT_LT(FolderBytes(dir), 4 * MB) << FolderBytes(dir) / MB << " MB";
        EXPECT_LT(run.Growth, 100 * MB) << run.Growth / MB << " MB";
    }
}

// Figures whose records claim coordinates far beyond the page (32-bit arcs, 16-bit shapes at one
// pixel per inch): every writer draws what the page shows of them, at a cost the page bounds.
// Once a hatched chord took the PDF writer past 15 GB, another 1.3 GB; an arc's box overflowed
// int in the RTF writer (an empty file), another became a 1 GB bitmap. Every writer refuses one
// file's paper (0 x 0) with a clear error, and leaves nothing.
TEST(WriterBounds, FiguresBeyondThePageCostWhatThePageShows)
{
    SetFakeFontsDefault(true);
    for (const char *fixture :
         {"pdf-hatch-chord-unbounded.qel", "pdf-hatch-chord-small.qel", "pdf-hatch-rect-ppi1.qel",
          "rtf-arc-size-overflow.qel", "rtf-arc-whole-box-bitmap.qel"}) {
        TMemoryStream report;
        report.LoadFromFile(Fixture(fixture));
        for (const TWriterCase &c : EveryWriter()) {
            SCOPED_TRACE(std::string(fixture) + ", " + c.Name);
            TScratchFolder dir;
            std::unique_ptr<TZqQelExportFilter> w = c.Make();
            w->ShowSetupDialog = false;
            w->ShowProgress = false;
            std::vector<AnsiString> errors;
            w->OnError = [&](TQelExportFilter &, const AnsiString &m) { errors.push_back(m); };
            test::TPeakMemory peak;
            bool refused = false;
            try {
                w->ExportToFile(report, dir / c.File, 1);
            } catch (const Exception &) {
                refused = true;
            }
            const int64_t growth = peak.Growth();
            if (AnsiString(fixture) != "rtf-arc-size-overflow.qel") {
                EXPECT_FALSE(refused) << (errors.empty() ? AnsiString() : errors.front());
                EXPECT_FALSE(w->Cancelled());
                EXPECT_GT(FileSize(dir / c.File), 0);
            } else { // its paper (an unknown code, no custom size) is 0 x 0
                EXPECT_TRUE(refused);
                EXPECT_EQ(errors, std::vector<AnsiString>{PaperWithoutSizeMessage(0, 0)});
                EXPECT_FALSE(FileExists(dir / c.File));
            }
            EXPECT_LT(FolderBytes(dir), 4 * MB) << FolderBytes(dir) / MB << " MB";
            EXPECT_LT(growth, 100 * MB) << growth / MB << " MB";
        }
    }
}

// A bar code whose text runs its bars millions of pixels past the page (128 KB of text) is
// written by every writer as the page shows it: what it makes is what a code cut at the page's
// edge makes. Once the page images took 139 MB (and crashed under a bound of it) and the PDF,
// HTML and RTF writers refused the page.
TEST(WriterBounds, ABarCodeRunningPastThePageCostsWhatThePageShows)
{
    SetFakeFontsDefault(true);
    auto barCode = [](size_t characters) {
        return testing::MakeReport(1, [characters](TQelQelFile &doc, int) {
            TBrush black;
            black.SetColor(clBlack);
            doc.SelectBrush(black);
            doc.WriteBarCode3of9(10, 10, 0, 40, 1, 3, false, false, std::string(characters, 'A'));
        });
    };
    // 200 characters take 3,200 pixels: past the page's 816 already.
    auto longCode = barCode(128 * 1024), pageCode = barCode(200);
    for (const TWriterCase &c : EveryWriter()) {
        SCOPED_TRACE(c.Name);
        int64_t bytes[2] = {};
        int i = 0;
        for (TMemoryStream *report : {longCode.get(), pageCode.get()}) {
            TScratchFolder dir;
            std::unique_ptr<TZqQelExportFilter> w = c.Make();
            w->ShowSetupDialog = false;
            w->ShowProgress = false;
            std::vector<AnsiString> errors;
            w->OnError = [&](TQelExportFilter &, const AnsiString &m) { errors.push_back(m); };
            w->ExportToFile(*report, dir / c.File, 1);
            EXPECT_FALSE(w->Cancelled());
            EXPECT_TRUE(errors.empty()) << errors.front();
            bytes[i++] = FolderBytes(dir);
        }
        EXPECT_GT(bytes[1], 0);
        EXPECT_EQ(bytes[0], bytes[1]);
    }
}

// One RLE8 picture of exactly the picture bound's 2^25 pixels (8192 x 4096, 1.3 KB) drawn at its
// own size on a Letter page of 816 x 1056 pixels: the page images cost what the page shows of it
// (they took 262 MB, and a metafile page was 134 MB); the document writers hold one decoded copy
// of it (128 MB) while they write it, as before.
TEST(WriterBounds, APictureAtThePictureBoundCostsWhatThePageShows)
{
    SetFakeFontsDefault(true);
    TMemoryStream report;
    report.LoadFromFile(Fixture("picture-at-bound-8192x4096.qel"));
    for (const TWriterCase &c : EveryWriter()) {
        SCOPED_TRACE(c.Name);
        const AnsiString file = c.File;
        const bool pageImage = file == "out.gif" || file == "out.jpg" || file == "out.bmp" ||
                               file == "out.emf" || file == "out.wmf";
        TScratchFolder dir;
        const TExportRun run = ExportMeasured(c, report, dir);
        EXPECT_FALSE(run.Cancelled);
        EXPECT_TRUE(run.Errors.empty()) << run.Errors.front();
        EXPECT_GT(FolderBytes(dir), 0);
        EXPECT_LT(FolderBytes(dir), 4 * MB) << FolderBytes(dir) / MB << " MB";
        EXPECT_LT(run.Growth, (pageImage ? 100 : 300) * MB) << run.Growth / MB << " MB";
    }
}

// Pictures at the picture bound each drawn so that 100 x 100 pixels of it show, in the page
// corner: a page metafile saved as the viewer saves it holds what shows of each at its depth,
// never more than the picture's own 1.1 KB (two once took 268 MB, eight 1 GB; then 40 KB each).
TEST(WriterBounds, PageMetafilesGrowWithWhatThePicturesShow)
{
    SetFakeFontsDefault(true);
    const std::string picture = testing::BoundRle8Picture(false);
    // Its record (the record's and bitmap's headers, 256 colours and its own 2 bytes of pixel
    // data) and the state records about it.
    const int64_t mostEach = 80 + 40 + 256 * 4 + 2 + 128;
    for (const TWriterCase &c : EveryWriter()) {
        const AnsiString file = c.File;
        if (file != "out.emf" && file != "out.wmf")
            continue;
        int64_t sizes[2] = {};
        for (int pictures : {2, 8}) {
            SCOPED_TRACE(std::string(c.Name) + ", " + std::to_string(pictures) + " pictures");
            auto report = testing::MakeReport(1, [&](TQelQelFile &doc, int) {
                for (int i = 0; i < pictures; ++i)
                    doc.WriteDrawGraphic(816 - 100, 1056 - 100, picture);
            });
            TScratchFolder dir;
            std::unique_ptr<TZqQelExportFilter> w = c.Make();
            w->ShowSetupDialog = false;
            w->ShowProgress = false;
            test::TPeakMemory peak;
            w->ExportToFile(*report, dir / c.File, 1);
            const int64_t growth = peak.Growth();
            EXPECT_FALSE(w->Cancelled());
            sizes[pictures == 8] = FileSize(dir / c.File);
            EXPECT_LT(growth, 100 * MB) << growth / MB << " MB";
        }
        // Each picture is there, and holds no more than it came with.
        EXPECT_GT(sizes[1] - sizes[0], 6 * 256 * 4);
        EXPECT_LE(sizes[1] - sizes[0], 6 * mostEach);
    }
}

// Bitmap records of a picture at the picture bound (an RLE8 picture of 8192 x 4096 pixels
// without pixel data, 1.1 KB): three at their own size running past the page, one shrunk into
// 400 x 200 pixels, and 300 at their own size. Every page image costs what the page shows: the
// metafiles hold each picture no larger than it came, and no page image decodes one whole.
// They took up to 1 GB and wrote 1 GB metafiles; shrunk, 139 MB and 1.2 to 1.9 s. The document
// writers write what the page shows of each picture running past it: they took 139 to 650 MB
// and wrote 28 to 300 MB for the 300. (Shrunk, the PDF and HTML writers write the picture whole
// at its own pixels, decoding it whole.)
TEST(WriterBounds, BitmapRecordsOfLargePicturesCostWhatThePageShows)
{
    SetFakeFontsDefault(true);
    const std::string picture = testing::BoundRle8Picture(false);
    auto many = testing::MakeReport(1, [&](TQelQelFile &doc, int) {
        for (int i = 0; i < 300; ++i)
            doc.WriteDrawBitmap(-23 * i, -11 * i, picture);
    });
    struct TReport {
        const char *Name;
        TMemoryStream *Report;
        int64_t MostGrowth, MostMetafile;
        int64_t MostDocument; // 0: the document writers are not bounded
    };
    TMemoryStream ownSize, shrunk;
    ownSize.LoadFromFile(Fixture("pictures-own-size-x3.qel"));
    shrunk.LoadFromFile(Fixture("picture-bound-shrunk-1.qel"));
    const TReport reports[] = {
        {"three at their own size", &ownSize, 40 * MB, 64 * 1024, 1 * MB},
        {"one shrunk", &shrunk, 40 * MB, 64 * 1024, 0},
        {"300 at their own size", many.get(), 100 * MB, 300 * 1200 + 64 * 1024, 16 * MB},
    };
    for (const TReport &r : reports) {
        for (const TWriterCase &c : EveryWriter()) {
            const AnsiString file = c.File;
            const bool metafile = file == "out.emf" || file == "out.wmf";
            const bool pageImage = metafile || file == "out.gif" || file == "out.jpg" ||
                                   file == "out.bmp";
            const bool document = file == "out.pdf" || file == "out.rtf" || file == "out.htm";
            if (!pageImage && !(document && r.MostDocument > 0))
                continue;
            SCOPED_TRACE(std::string(r.Name) + ", " + c.Name);
            TScratchFolder dir;
            const TExportRun run = ExportMeasured(c, *r.Report, dir);
            EXPECT_FALSE(run.Cancelled);
            EXPECT_LT(run.Growth, r.MostGrowth) << run.Growth / MB << " MB";
            EXPECT_GT(FolderBytes(dir), 0);
            if (metafile) {
                EXPECT_LT(FileSize(dir / c.File), r.MostMetafile);
            }
            if (document) {
                EXPECT_LT(FolderBytes(dir), r.MostDocument) << FolderBytes(dir) / MB << " MB";
            }
        }
    }
}

// One justified line of 50,000 "W" at 1,000 points in a box 690 pixels wide: the page-image
// writers draw the characters the box can show, not every one squeezed into it (a GIF took 14 to
// 21 s). The metafile page images hold the characters drawn, two to six bytes each.
TEST(WriterBounds, AJustifiedLineFarWiderThanItsBoxDrawsWhatTheBoxShows)
{
    SetFakeFontsDefault(true);
    TMemoryStream report;
    report.LoadFromFile(Fixture("justified-wide-50k.qel"));
    for (const TWriterCase &c : EveryWriter()) {
        const AnsiString file = c.File;
        if (file != "out.emf" && file != "out.wmf")
            continue;
        SCOPED_TRACE(c.Name);
        TScratchFolder dir;
        std::unique_ptr<TZqQelExportFilter> w = c.Make();
        w->ShowSetupDialog = false;
        w->ShowProgress = false;
        report.SetPosition(0);
        w->ExportToFile(report, dir / c.File, 1);
        EXPECT_FALSE(w->Cancelled());
        EXPECT_LT(FileSize(dir / c.File), 16 * 1024);
    }
}

// Processor time the process has taken, in seconds.
double ProcessorSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Hatched figures of every hatch, as the RTF writer hatches them: rectangles, ellipses and
// polygons of up to 32,000 points, over the page and far past it, cost what the page shows
// (a 32,000-point zigzag once made 514 MB of RTF, 779 MB peak, in 18 to 33 s).
TEST(WriterBounds, HatchedFiguresInRtfCostWhatThePageShows)
{
    SetFakeFontsDefault(true);
    constexpr double Pi = 3.14159265358979323846;
    auto ring = [&](int n, double inner, double outer) { // about (408, 528)
        std::vector<TPoint> points;
        for (int i = 0; i < n; ++i) {
            const double r = i % 2 ? inner : outer, a = 2 * Pi * i / n;
            points.push_back(
                {int(std::lround(408 + r * std::cos(a))), int(std::lround(528 + r * std::sin(a)))});
        }
        return points;
    };
    std::vector<TPoint> zigzag;
    for (int i = 0; i < 32000; ++i)
        zigzag.push_back({-2000 + int(int64_t(5000) * i / 31999), i % 2 ? 2500 : -1500});
    struct TFigure {
        const char *Name;
        std::function<void(TQelQelFile &)> Draw;
    };
    const TFigure figures[] = {
        {"rectangle past the page",
         [](TQelQelFile &d) { d.WriteRectangle(-30000, -30000, 30000, 30000); }},
        {"ellipse over the page", [](TQelQelFile &d) { d.WriteEllipse(0, 0, 816, 1056); }},
        {"32,000-point circle", [&](TQelQelFile &d) { d.WritePolygon(0, ring(32000, 500, 500)); }},
        {"32,000-point star", [&](TQelQelFile &d) { d.WritePolygon(0, ring(32000, 100, 500)); }},
        {"32,000-point star in a dashed pen",
         [&](TQelQelFile &d) {
             TPen dashed;
             dashed.SetStyle(psDash);
             d.SelectPen(dashed);
             d.WritePolygon(0, ring(32000, 100, 500));
         }},
        {"32,000-point zigzag past the page", [&](TQelQelFile &d) { d.WritePolygon(0, zigzag); }},
    };
    for (const TBrushStyle style :
         {bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross})
        for (const TFigure &f : figures) {
            SCOPED_TRACE(std::string(f.Name) + ", hatch " + std::to_string(int(style)));
            auto report = testing::MakeReport(1, [&](TQelQelFile &doc, int) {
                TBrush brush;
                brush.SetStyle(style);
                brush.SetColor(clBlue);
                doc.SelectBrush(brush);
                f.Draw(doc);
            });
            TScratchFolder dir;
            TZqQelExportRTF w;
            w.ShowSetupDialog = false;
            w.ShowProgress = false;
            test::TPeakMemory peak;
            const double start = ProcessorSeconds();
            w.ExportToFile(*report, dir / "out.rtf", 1);
            const double seconds = ProcessorSeconds() - start;
            const int64_t growth = peak.Growth();
            EXPECT_FALSE(w.Cancelled());
            EXPECT_LT(FileSize(dir / "out.rtf"), 4 * MB) << FileSize(dir / "out.rtf") / MB << " MB";
            EXPECT_LT(growth, 100 * MB) << growth / MB << " MB";
            EXPECT_LT(seconds, 5.0); // far above the second it takes, for the sanitizers' build
        }
}

// A 32,000-point star outlined in a one-pixel pen, solid and dashed, as a page image: its pixels
// are set on the page, not gathered for the whole outline (once 1.2 GB peak and 12 to 17 s in
// the release build).
TEST(WriterBounds, AOnePixelOutlineOfA32000PointStarCostsWhatThePageShows)
{
    SetFakeFontsDefault(true);
    constexpr double Pi = 3.14159265358979323846;
    std::vector<TPoint> star;
    for (int i = 0; i < 32000; ++i) {
        const double r = i % 2 ? 100 : 500, a = 2 * Pi * i / 32000;
        star.push_back(
            {int(std::lround(408 + r * std::cos(a))), int(std::lround(528 + r * std::sin(a)))});
    }
    for (const TPenStyle style : {psSolid, psDash}) {
        SCOPED_TRACE(int(style));
        auto report = testing::MakeReport(1, [&](TQelQelFile &doc, int) {
            TPen pen;
            pen.SetStyle(style);
            doc.SelectPen(pen);
            doc.WritePolygon(0, star);
        });
        TScratchFolder dir;
        TZqQelExportGIF w;
        w.ShowSetupDialog = false;
        w.ShowProgress = false;
        test::TPeakMemory peak;
        w.ExportToFile(*report, dir / "out.gif", 1);
        const int64_t growth = peak.Growth();
        EXPECT_FALSE(w.Cancelled());
        EXPECT_GT(FileSize(dir / "out.gif"), 0);
        EXPECT_LT(growth, 100 * MB) << growth / MB << " MB";
    }
}

// 2,000 page-size cross-hatched rectangles at one place (20 KB), each drawn on its copy: one is
// written (once 138 MB of RTF, 234 MB peak).
TEST(WriterBounds, AlikeHatchedFiguresAtOnePlaceDrawTheirHatchOnceInRtf)
{
    SetFakeFontsDefault(true);
    TMemoryStream report;
    report.LoadFromFile(Fixture("rtf-hatch-rects-2000.qel"));
    for (const TZqRTFOptimizationMode mode : {omPositionalAccuracy, omEaseOfEditing}) {
        SCOPED_TRACE(int(mode));
        TScratchFolder dir;
        TZqQelExportRTF w;
        w.OptimizationMode = mode;
        w.ShowSetupDialog = false;
        w.ShowProgress = false;
        test::TPeakMemory peak;
        report.SetPosition(0);
        w.ExportToFile(report, dir / "out.rtf", 1);
        const int64_t growth = peak.Growth();
        EXPECT_FALSE(w.Cancelled());
        EXPECT_LT(FileSize(dir / "out.rtf"), 1 * MB) << FileSize(dir / "out.rtf") / MB << " MB";
        EXPECT_LT(growth, 100 * MB) << growth / MB << " MB";
    }
}

// Hatched figures over the page, each a little different: 2,000 rectangles (28 KB; once 67 MB of
// RTF, 144 MB peak, and 58 MB of HTML) and 600 ellipses larger than the page (6 KB): every
// writer makes what the page shows of them, the RTF and HTML writers a picture of the figures
// past a budget.
TEST(WriterBounds, ManyDifferentHatchedFiguresCostWhatThePageShows)
{
    SetFakeFontsDefault(true);
    for (const char *fixture : {"hatch-different-rects-2000.qel", "hatch-ellipses-600.qel"}) {
        TMemoryStream report;
        report.LoadFromFile(Fixture(fixture));
        for (const TWriterCase &c : EveryWriter()) {
            SCOPED_TRACE(std::string(fixture) + ", " + c.Name);
            TScratchFolder dir;
            const TExportRun run = ExportMeasured(c, report, dir);
            EXPECT_FALSE(run.Cancelled);
            EXPECT_TRUE(run.Errors.empty()) << run.Errors.front();
            EXPECT_LT(FolderBytes(dir), 8 * MB) << FolderBytes(dir) / MB << " MB";
            EXPECT_LT(run.Growth, 100 * MB) << run.Growth / MB << " MB";
        }
    }
}

// The same 2,000 rectangles as HTML: a figure the writer draws as a picture, drawn again where it
// was just written, is written once (once 2,000 page-size pictures, past a minute).
TEST(WriterBounds, AlikeHatchedFiguresAtOnePlaceAreOnePictureInHtml)
{
    SetFakeFontsDefault(true);
    TMemoryStream report;
    report.LoadFromFile(Fixture("rtf-hatch-rects-2000.qel"));
    TScratchFolder dir;
    TZqQelExportHTML w;
    w.ShowSetupDialog = false;
    w.ShowProgress = false;
    w.ExportToFile(report, dir / "out.htm", 1);
    EXPECT_FALSE(w.Cancelled());
    EXPECT_EQ(w.ImageFiles().size(), 1u);
}

} // namespace
} // namespace qel
