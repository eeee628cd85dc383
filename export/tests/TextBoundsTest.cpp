// The plain-text writer on reports that are valid but extreme: paper beyond any printer is
// refused with a clear message, and the memory of an export follows the text it writes.
#include "ReportFixtures.h"

#include "export/ExportMessages.h"
#include "export/ExportText.h"
#include "export/PaperGeometry.h"
#include "platform/gdi/PixelBuffer.h"
#include "platform/gdi/RecordingDC.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringTable.h"
#include "platform/rtl/tests/PeakMemory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace qel
{
namespace
{

using testing::MakeFont;
using testing::MakeReport;
using testing::TScratchFolder;

constexpr int64_t MB = 1024 * 1024;

// A one-page report on custom paper of the given size (inches) with one text.
std::unique_ptr<TMemoryStream> CustomPaperReport(double width, double length)
{
    return MakeReport(
        1,
        [](TQelQelFile &doc, int) {
            doc.SelectFont(MakeFont("Arial", 12));
            doc.WriteTextOut(10, 10, "text");
        },
        [&](TQelQelFile &doc) {
            doc.PrinterSetup().SetPaperSize(PaperUserDefined);
            doc.PrinterSetup().SetPaperWidth(width);
            doc.PrinterSetup().SetPaperLength(length);
        });
}

struct TExport {
    TZqQelExportText Writer;
    std::vector<AnsiString> Errors;
    AnsiString Text;
    TExport()
    {
        Writer.ShowSetupDialog = false;
        Writer.ShowProgress = false;
        Writer.OnError = [this](TQelExportFilter &, const AnsiString &m) { Errors.push_back(m); };
    }
    bool Failed = false; // the failure went on to the caller after the clean-up
    void Run(TStream &report, const AnsiString &file)
    {
        try {
            Writer.ExportToFile(report, file, 1);
        } catch (const Exception &) {
            Failed = true;
        }
        if (!Writer.GeneratedFiles().empty() && FileExists(Writer.GeneratedFiles().front())) {
            std::ifstream in(Writer.GeneratedFiles().front(), std::ios::binary);
            std::stringstream s;
            s << in.rdbuf();
            Text = s.str();
        }
    }
};

TEST(TextBounds, PaperBeyondAnyPrinterIsRefusedWithAClearMessage)
{
    // 2^31 - 1 tenths of a millimetre, and a trillion inches.
    for (double inches : {2147483647.0 / 254.0, 1e12}) {
        SCOPED_TRACE(inches);
        TScratchFolder dir;
        auto report = CustomPaperReport(inches, 11);
        TExport run;
        run.Run(*report, dir / "big.txt");
        EXPECT_TRUE(run.Writer.Cancelled());
        EXPECT_TRUE(run.Failed);
        EXPECT_EQ(run.Errors, std::vector<AnsiString>{LoadStr(sZqPaperTooLarge)});
        EXPECT_EQ(dir.FileCount(), 0);
        // The report itself loads and plays.
        TQelQelFile doc;
        report->SetPosition(0);
        doc.LoadFromStream(*report);
        TRecordingDeviceContext dc;
        doc.PlayPage(dc, 1);
        EXPECT_FALSE(dc.Log().empty());
    }
    // The largest paper a printer takes is still written.
    TScratchFolder dir;
    auto report = CustomPaperReport(MaxPaperSideInches, MaxPaperSideInches);
    TExport run;
    run.Run(*report, dir / "largest.txt");
    EXPECT_TRUE(run.Errors.empty());
    EXPECT_NE(run.Text.find("text"), AnsiString::npos);
}

TEST(TextBounds, NoLibraryMessageReachesTheUser)
{
    EXPECT_FALSE(LoadStr(sZqPaperTooLarge).empty());
    EXPECT_FALSE(LoadStr(sZqExportTooLarge).empty());
}

TEST(TextBounds, GapsBetweenJustifiedLinesAreNotBuilt)
{
    // 20,000 one-pixel justified lines alternating between the top and the bottom of a page
    // 100 inches long: each gap would be 9,500 line breaks held until the page ends.
    constexpr int lines = 20000;
    auto report = MakeReport(
        1,
        [](TQelQelFile &doc, int) {
            doc.SelectFont(MakeFont("Arial", 12));
            for (int i = 0; i < lines; ++i) {
                const int y = i % 2 ? 9500 : 0;
                doc.WriteJustifiedText(Rect(10, y, 11, y + 1), 10, y, i % 2 ? "b" : "t", false,
                                       Rect(10, y, 11, y + 1));
            }
        },
        [](TQelQelFile &doc) {
            doc.PrinterSetup().SetPaperSize(PaperUserDefined);
            doc.PrinterSetup().SetPaperWidth(8.5);
            doc.PrinterSetup().SetPaperLength(100);
        });
    TScratchFolder dir;
    TExport run;
    run.Writer.LineSpacing = lsNoBlank;
    test::TPeakMemory peak;
    run.Run(*report, dir / "gaps.txt");
    EXPECT_LT(peak.Growth(), 64 * MB) << peak.Growth() / MB << " MB";
    EXPECT_TRUE(run.Errors.empty());
    // Two rows of text, the dash line and the form feed line.
    std::istringstream text(run.Text);
    std::vector<std::string> got;
    for (std::string line; std::getline(text, line);)
        got.push_back(line);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].substr(0, 3), "  t");
    EXPECT_EQ(got[1].substr(0, 3), "  b");
}

TEST(TextBounds, ActualSpacingLeavesOutGapsBelowThePage)
{
    // Letter paper: 1056 pixels, 81 rows of 13. Texts far below the bottom follow the page's
    // last line one row after another.
    auto report = MakeReport(1, [](TQelQelFile &doc, int) {
        doc.SelectFont(MakeFont("Arial", 12));
        doc.WriteTextOut(0, 130, "in");
        doc.WriteTextOut(0, 30000, "below");
        doc.WriteTextOut(0, 32000, "further");
    });
    TScratchFolder dir;
    TExport run;
    run.Writer.LineSpacing = lsActual;
    run.Writer.PageEndLines = false;
    run.Writer.PageBreaks = false;
    run.Run(*report, dir / "actual.txt");
    std::istringstream text(run.Text);
    std::vector<std::string> got;
    for (std::string line; std::getline(text, line);)
        got.push_back(line);
    ASSERT_EQ(got.size(), 83u);
    EXPECT_EQ(got[9].substr(0, 2), "in");
    EXPECT_EQ(got[81].substr(0, 5), "below");
    EXPECT_EQ(got[82].substr(0, 7), "further");
}

TEST(TextBounds, PicturesAreNotDecodedForAWriterThatDropsThem)
{
    // Three pictures of 8192 x 8192 pixels in 2.8 KB: each would be 256 MB decoded, in a
    // program that lets its readers take pictures that large.
    SetPicturePixelLimit(kMaxPicturePixels);
    TMemoryStream report;
    report.LoadFromFile(AnsiString(QEL_SOURCE_DIR) +
                        "/report/format/tests/extreme/pictures-at-the-pixel-limit");
    TScratchFolder dir;
    TExport run;
    test::TPeakMemory peak;
    run.Run(report, dir / "pictures.txt");
    EXPECT_LT(peak.Growth(), 64 * MB) << peak.Growth() / MB << " MB";
    EXPECT_TRUE(run.Errors.empty());
    EXPECT_FALSE(run.Failed);
    EXPECT_EQ(dir.FileCount(), 1);
    SetPicturePixelLimit(kDefaultPicturePixelLimit);
}

// Writes the extreme seeds of fuzz_text_export (run by hand with --gtest_also_run_disabled_tests).
TEST(TextBounds, DISABLED_WriteExtremeSeeds)
{
    const AnsiString dir = AnsiString(QEL_SOURCE_DIR) + "/export/tests/corpus/text/";
    CustomPaperReport(2147483647.0 / 254.0, 11)->SaveToFile(dir + "paper-beyond-printers");
    CustomPaperReport(MaxPaperSideInches, MaxPaperSideInches)->SaveToFile(dir + "largest-paper");
    MakeReport(1, [](TQelQelFile &doc, int) {
        doc.SelectFont(MakeFont("Arial", 12));
        for (int i = 0; i < 200; ++i) {
            const int y = i % 2 ? 32000 : -32000;
            doc.WriteJustifiedText(Rect(10, y, 11, y + 1), 10, y, "j", false,
                                   Rect(10, y, 11, y + 1));
        }
    })->SaveToFile(dir + "justified-gaps");
}

} // namespace
} // namespace qel
