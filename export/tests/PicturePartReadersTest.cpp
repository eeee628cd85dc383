// Bitmap pictures the PDF, RTF and HTML writers cut to the page, opened by the real readers:
// poppler renders the PDF, LibreOffice lays out the RTF (rendered by poppler), Chromium shows the
// HTML. Every depth and compression, and every placement: at its own size on the page and past
// its corner, larger and smaller past its edges (at odd scales too), mirrored, and beside the
// page; through bitmap records and picture records, and a picture of another resolution than the
// screen's.
// What each reader shows of the page is what it shows of the same pictures written whole: the
// same records moved onto a paper that holds every picture, where the writers write each whole.
#include "Chromium.h"
#include "Readers.h"
#include "ReportFixtures.h"

#include "export/ExportPDF.h"
#include "export/ExportRtf.h"
#include "export/HtmlExport.h"
#include "export/PaperGeometry.h"
#include "platform/gdi/tests/PatternDibs.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace qel
{
namespace
{

using testing::MakeReport;
using testing::TPagePixels;
using testing::TScratchFolder;

constexpr int PageWidth = 816, PageHeight = 1056; // Letter at 96 pixels an inch
constexpr int PictureWidth = 400, PictureHeight = 300;

// Where a picture is drawn: at its own size at the box's corner, or stretched over the box.
struct TPlacement {
    const char *Name;
    TRect Box;
    bool OwnSize;
};

// On a page, no two overlap where the page shows them.
const TPlacement Placements[] = {
    {"own size past the top left", {-200, -150, 200, 150}, true},
    {"enlarged three times past the top right", {616, -300, 1816, 600}, false},
    {"shrunk past the bottom left", {-100, 900, 183, 1111}, false},
    {"enlarged 1.7 times past the bottom right", {560, 700, 1240, 1210}, false},
    {"own size on the page", {200, 250, 600, 550}, true},
    {"shrunk past the foot", {250, 950, 551, 1177}, false},
    // Right to left and bottom to top: the box's corners swapped both ways.
    {"mirrored past the left edge", {350, 880, -50, 600}, false},
    {"beside the page", {900, 100, 1300, 400}, true},
};

// The reference: every record moved by Shift both ways onto a paper holding them all.
constexpr int Shift = 320;
constexpr double ReferenceWidthInches = 2176 / 96.0, ReferenceHeightInches = 1568 / 96.0;

// One picture's .bmp file, drawn at every placement through bitmap or picture records.
struct TPicturePage {
    std::string Name;
    std::string Bmp;
    bool PictureRecords;
};

std::vector<TPicturePage> PicturePages()
{
    std::vector<TPicturePage> pages;
    // Blocks of 7 x 5 pixels in 15 colours, with bands of colour 0 (which RLE leaves to the
    // decoder): a reader that smooths a picture it draws blends only the blocks' edges, and a
    // part drawn a pixel away or at another scale moves them.
    const std::vector<test::TPatternDib> dibs =
        test::PatternDibs(PictureWidth, PictureHeight, [](int x, int y) {
            return x % 50 >= 44 || y % 40 >= 36 ? 0u : unsigned((x / 7 + y / 5 * 3) % 15 + 1);
        });
    for (const test::TPatternDib &dib : dibs)
        pages.push_back({dib.Name, dib.BmpFile(), false});
    for (const test::TPatternDib &dib : dibs)
        if (dib.Name == "RLE4" || dib.Name == "24 bits")
            pages.push_back({dib.Name + " through picture records", dib.BmpFile(), true});
    // At 72 pixels an inch its natural size on the page is a third larger than its own.
    test::TPatternDib dib = dibs[4];
    dib.Info.bmiHeader.biXPelsPerMeter = dib.Info.bmiHeader.biYPelsPerMeter = 2835;
    pages.push_back({dib.Name + " at 72 pixels an inch", dib.BmpFile(), false});
    return pages;
}

// A report of one page of p's pictures, moved by shift onto a paper that holds them all when
// shift is not 0.
std::unique_ptr<TMemoryStream> PicturesReport(const TPicturePage &p, int shift)
{
    return MakeReport(
        1,
        [&](TQelQelFile &doc, int) {
            for (const TPlacement &placement : Placements) {
                const TRect box{placement.Box.Left + shift, placement.Box.Top + shift,
                                placement.Box.Right + shift, placement.Box.Bottom + shift};
                if (placement.OwnSize && p.PictureRecords)
                    doc.WriteDrawGraphic(box.Left, box.Top, p.Bmp);
                else if (placement.OwnSize)
                    doc.WriteDrawBitmap(box.Left, box.Top, p.Bmp);
                else if (p.PictureRecords)
                    doc.WriteStretchGraphic(box, p.Bmp);
                else
                    doc.WriteStretchBitmap(box, p.Bmp);
            }
        },
        [&](TQelQelFile &doc) {
            if (shift == 0)
                return;
            doc.PrinterSetup().SetPaperSize(PaperUserDefined);
            doc.PrinterSetup().SetPaperWidth(ReferenceWidthInches);
            doc.PrinterSetup().SetPaperLength(ReferenceHeightInches);
        });
}

// Pixels of a (from ax, ay) further than tolerance, in a channel, from every colour the 3 x 3
// pixels around the same place of b (from bx, by) span: a reader resamples a picture it draws at
// another size at phases of its own, and smooths across the edge of what it draws, so its colours
// move between neighbours, never further. The first of them in where.
int Strays(const TPagePixels &a, int ax, int ay, const TPagePixels &b, int bx, int by,
           std::string &where)
{
    constexpr int Tolerance = 24;
    int strays = 0;
    for (int y = 0; y < PageHeight; ++y)
        for (int x = 0; x < PageWidth; ++x) {
            const uint32_t p = a.At(x + ax, y + ay);
            bool near = true;
            for (int channel : {0, 8, 16}) {
                const int v = int(p >> channel & 255);
                int low = 255, high = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int u = int(b.At(std::clamp(x + bx + dx, 0, b.Width - 1),
                                               std::clamp(y + by + dy, 0, b.Height - 1)) >>
                                              channel &
                                          255);
                        low = std::min(low, u);
                        high = std::max(high, u);
                    }
                near = near && v >= low - Tolerance && v <= high + Tolerance;
            }
            if (!near && strays++ == 0)
                where = std::to_string(x) + ", " + std::to_string(y);
        }
    return strays;
}

// Pixels a page may have further than that from the other's: the few along the page's edges and
// the blocks' edges that a reader blends at another phase for a part than for the whole picture
// (up to a thousand here); a part taken from the wrong pixels, or placed two pixels or more away,
// strays along every block's edge, tens of thousands of them.
constexpr int MostStrays = 1500;

struct TWriterRun {
    const char *Name;
    std::function<std::unique_ptr<TZqQelExportFilter>()> Make;
    const char *File;
};

void Export(const TWriterRun &w, TStream &report, const AnsiString &file)
{
    std::unique_ptr<TZqQelExportFilter> writer = w.Make();
    writer->ShowSetupDialog = false;
    writer->ShowProgress = false;
    std::vector<AnsiString> errors;
    writer->OnError = [&](TQelExportFilter &, const AnsiString &m) { errors.push_back(m); };
    report.SetPosition(0);
    writer->ExportToFile(report, file, 1);
    ASSERT_FALSE(writer->Cancelled());
    ASSERT_TRUE(errors.empty()) << errors.front();
}

TEST(PicturePartsInReaders, EachReaderShowsWhatItShowedOfTheWholePictures)
{
    if (!testing::HaveCommand("pdftoppm") || !testing::HaveCommand("libreoffice") ||
        !FileExists(testing::ChromiumPath))
        GTEST_SKIP() << "poppler, LibreOffice or Chromium is not installed (scripts/deps.txt)";
    const std::vector<TPicturePage> pages = PicturePages();
    TScratchFolder dir;
    const TWriterRun writers[] = {
        {"PDF", [] { return std::make_unique<TZqQelExportPDF>(); }, "pdf"},
        {"RTF", [] { return std::make_unique<TZqQelExportRTF>(); }, "rtf"},
        {"HTML",
         [] {
             auto w = std::make_unique<TZqQelExportHTML>();
             w->ShowNavigator = false;
             return std::unique_ptr<TZqQelExportFilter>(std::move(w));
         },
         "htm"},
    };
    for (const TWriterRun &w : writers) {
        SCOPED_TRACE(w.Name);
        const std::string kind = w.File;
        // A file each, cut and whole: a reader lays out each page as the first of its file.
        std::string files;
        for (size_t k = 0; k < pages.size(); ++k)
            for (const char *name : {"cut", "whole"}) {
                const std::string file = name + std::to_string(k) + "." + kind;
                Export(w, *PicturesReport(pages[k], name == std::string("cut") ? 0 : Shift),
                       dir / file);
                files += " " + file;
            }
        if (kind == "rtf") {
            ASSERT_TRUE(testing::LibreOfficeConvert(dir, "pdf", files));
        }
        for (size_t k = 0; k < pages.size(); ++k) {
            SCOPED_TRACE(pages[k].Name);
            // Chromium on a busy machine now and then shows a band of a page unpainted: a page
            // that differs is shown again, both files, a few times at most (the files stay as
            // written, so a fault of the writer shows every time).
            int strays = 0, missing = 0;
            std::string where, whereBack;
            for (int attempt = 0; attempt < (kind == "htm" ? 3 : 1); ++attempt) {
                TPagePixels shown, reference;
                for (const char *name : {"cut", "whole"}) {
                    const bool isCut = name == std::string("cut");
                    const std::string file = dir / (name + std::to_string(k));
                    TPagePixels &pixels = isCut ? shown : reference;
                    if (kind == "htm") {
                        const testing::TChromiumRun shot = testing::RunChromium(
                            dir.Path(), "shot",
                            std::string("--hide-scrollbars --window-size=") +
                                (isCut ? "816,1056" : "1136,1376") +
                                " --virtual-time-budget=5000 --screenshot=" + file +
                                ".png file://" + file + ".htm");
                        ASSERT_EQ(shot.Status, 0) << shot.Err;
                        pixels = testing::PngPixels(file + ".png");
                    } else {
                        pixels = testing::RenderPdfPage(dir, file + ".pdf");
                    }
                }
                ASSERT_GE(shown.Width, PageWidth);
                ASSERT_GE(shown.Height, PageHeight);
                ASSERT_GE(reference.Width, PageWidth + Shift);
                ASSERT_GE(reference.Height, PageHeight + Shift);
                strays = Strays(shown, 0, 0, reference, Shift, Shift, where);
                missing = Strays(reference, Shift, Shift, shown, 0, 0, whereBack);
                if (strays <= MostStrays && missing <= MostStrays)
                    break;
                std::printf("(%s, %s: %d and %d pixels apart from (%s), shown again)\n", w.Name,
                            pages[k].Name.c_str(), strays, missing, where.c_str());
            }
            EXPECT_LE(strays, MostStrays) << "first at (" << where << ")";
            EXPECT_LE(missing, MostStrays) << "first at (" << whereBack << ")";
        }
    }
}

} // namespace
} // namespace qel
