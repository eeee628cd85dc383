// The plain-text writer: golden output of a three-page report, Traditional Chinese through
// CP950, one file per page, line spacing and the placing of runs on the character grid.
#include "ReportFixtures.h"

#include "export/ExportText.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace qel
{
namespace
{

using testing::MakeFont;
using testing::MakeReport;
using testing::TScratchFolder;

// The texts of the sales fixture, in the ANSI code page.
struct TSalesTexts {
    AnsiString Title, Name, Amount, Item1, Item2, Note1, Note2;
};

TSalesTexts EnglishTexts()
{
    return {"Sales Report",     "Name", "Amount", "Apples", "Pears", "Figures are net of tax and",
            "rounded to cents."};
}

TSalesTexts ChineseTexts()
{
    auto big5 = [](const char *utf8) { return Utf8ToAnsi(utf8, 950, cmStrict); };
    return {big5("銷售報表"), big5("名稱"),        big5("金額"),          big5("蘋果"),
            big5("水梨"),     big5("金額不含稅,"), big5("四捨五入到分。")};
}

// Three pages: a centred title, a header and item rows with right-aligned amounts, rules and
// a box; a justified note on page 2; page 3 holds only a rule and a shade.
std::unique_ptr<TMemoryStream> SalesReport(const TSalesTexts &t)
{
    return MakeReport(3, [&](TQelQelFile &doc, int page) {
        if (page == 1)
            doc.SelectFont(MakeFont("Arial", 12));
        if (page == 3) {
            doc.WriteMoveTo(20, 40);
            doc.WriteLineTo(780, 40);
            doc.WriteShadeRect(Rect(20, 60, 200, 100), 3);
            return;
        }
        doc.WriteTextAlign(TA_CENTER | TA_TOP);
        doc.WriteTextOut(408, 20, t.Title);
        doc.WriteTextAlign(TA_LEFT | TA_TOP);
        doc.WriteTextOut(20, 60, t.Name);
        doc.WriteTextAlign(TA_RIGHT | TA_TOP);
        doc.WriteTextOut(300, 60, t.Amount);
        doc.WriteMoveTo(20, 78);
        doc.WriteLineTo(300, 78);
        doc.WriteRectangle(10, 10, 800, 200);
        doc.WriteTextAlign(TA_LEFT | TA_TOP);
        doc.WriteTextOut(20, 80, page == 1 ? t.Item1 : t.Item2);
        doc.WriteTextAlign(TA_RIGHT | TA_TOP);
        doc.WriteTextOut(300, 80, page == 1 ? "12.50" : "7.25");
        if (page == 2) {
            doc.WriteTextAlign(TA_LEFT | TA_TOP);
            doc.WriteJustifiedText(Rect(20, 120, 300, 136), 20, 120, t.Note1, false,
                                   Rect(20, 120, 300, 152));
            doc.WriteJustifiedText(Rect(20, 136, 300, 152), 20, 136, t.Note2, true,
                                   Rect(20, 120, 300, 152));
        }
    });
}

AnsiString ReadFile(const AnsiString &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

AnsiString Golden(const char *name)
{
    return ReadFile(AnsiString(QEL_SOURCE_DIR) + "/export/tests/golden/" + name);
}

AnsiString ExportToText(TZqQelExportText &w, TStream &report, const AnsiString &file)
{
    w.ShowSetupDialog = false;
    w.ShowProgress = false;
    w.ExportToFile(report, file, 1);
    EXPECT_FALSE(w.Cancelled());
    return w.GeneratedFiles().empty() ? AnsiString() : ReadFile(w.GeneratedFiles().front());
}

TEST(TextWriter, OfferedBySaveDialogs)
{
    auto writer = std::make_unique<TZqQelExportText>();
    const std::vector<TQelExportFilter *> *list = ActiveExportFilters();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(std::count(list->begin(), list->end(), writer.get()), 1);
    EXPECT_EQ(AnsiToUtf8(writer->DisplayName, 950), "文字文件 (*.txt)");
    EXPECT_EQ(writer->FileExtension, "*.txt");
    writer.reset();
    EXPECT_EQ(ActiveExportFilters(), nullptr);
}

TEST(TextWriter, GoldenThreePages)
{
    TScratchFolder dir;
    auto report = SalesReport(EnglishTexts());
    TZqQelExportText w;
    AnsiString text = ExportToText(w, *report, dir / "sales");
    EXPECT_EQ(w.GeneratedFiles(), std::vector<AnsiString>{dir / "sales.txt"});
    if (const char *out = std::getenv("QEL_WRITE_GOLDEN"))
        std::ofstream(AnsiString(out) + "/text_three_pages.txt", std::ios::binary) << text;
    EXPECT_EQ(text, Golden("text_three_pages.txt"));
    EXPECT_EQ(w.CellWidth(), 6); // "W" of the fake Courier New, 10 points
    EXPECT_EQ(w.CellHeight(), 13);
}

TEST(TextWriter, TraditionalChineseThroughCp950)
{
    TScratchFolder dir;
    auto report = SalesReport(ChineseTexts());
    TZqQelExportText w;
    AnsiString bytes = ExportToText(w, *report, dir / "sales.txt");
    // Every double-byte character arrives whole: the file reads back strictly as CP950.
    std::string utf8;
    ASSERT_NO_THROW(utf8 = AnsiToUtf8(bytes, 950, cmStrict));
    if (const char *out = std::getenv("QEL_WRITE_GOLDEN"))
        std::ofstream(AnsiString(out) + "/text_three_pages_cp950.txt", std::ios::binary) << utf8;
    EXPECT_EQ(utf8, Golden("text_three_pages_cp950.txt"));
    EXPECT_NE(utf8.find("銷售報表"), std::string::npos);
}

TEST(TextWriter, SeparateFilePerPage)
{
    TScratchFolder dir;
    auto report = SalesReport(EnglishTexts());
    TZqQelExportText one;
    AnsiString whole = ExportToText(one, *report, dir / "whole.txt");

    TZqQelExportText w;
    w.SeparateFilePerPage = true;
    ExportToText(w, *report, dir / "report.txt");
    const std::vector<AnsiString> names{dir / "report.txt", dir / "report0002.txt",
                                        dir / "report0003.txt"};
    EXPECT_EQ(w.GeneratedFiles(), names);
    AnsiString joined;
    for (const AnsiString &name : names) {
        AnsiString page = ReadFile(name);
        EXPECT_EQ(std::count(page.begin(), page.end(), '\f'), 1) << name;
        joined += page;
    }
    EXPECT_EQ(joined, whole);
}

TEST(TextWriter, PageFilesTakeAListedExtensionOnly)
{
    TScratchFolder dir;
    auto report = SalesReport(EnglishTexts());
    struct TCase {
        const char *Output; // the main file's name, as the name event leaves it
        std::vector<const char *> Pages;
    };
    const TCase cases[] = {
        {"r.txt", {"r0002.txt", "r0003.txt"}},
        {"r.dat", {"r0002.txt", "r0003.txt"}}, // not the writer's: the first listed one
        {"r.TXT", {"r0002.txt", "r0003.txt"}}, // letter case counts
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Output);
        TZqQelExportText w;
        w.SeparateFilePerPage = true;
        w.OnMakeReportFileName = [&](TQelExportFilter &, AnsiString &name, int page) {
            if (page == 1)
                name = dir / c.Output;
        };
        ExportToText(w, *report, dir / "report.txt");
        std::vector<AnsiString> expected{dir / c.Output};
        for (const char *page : c.Pages)
            expected.push_back(dir / page);
        EXPECT_EQ(w.GeneratedFiles(), expected);
        for (const AnsiString &name : expected) {
            EXPECT_TRUE(FileExists(name)) << name;
            DeleteFile(name);
        }
    }
}

TEST(TextWriter, StreamOutputKeepsEveryPageInTheStream)
{
    TScratchFolder dir;
    auto report = SalesReport(EnglishTexts());
    TZqQelExportText one;
    AnsiString whole = ExportToText(one, *report, dir / "whole.txt");
    TZqQelExportText w;
    w.SeparateFilePerPage = true; // no file names for a caller's stream: one stream it is
    w.ShowSetupDialog = false;
    w.ShowProgress = false;
    TMemoryStream out;
    w.ExportToStream(*report, out, 1);
    EXPECT_FALSE(w.Cancelled());
    EXPECT_TRUE(w.GeneratedFiles().empty());
    EXPECT_EQ(AnsiString(out.Bytes().begin(), out.Bytes().end()), whole);
}

TEST(TextWriter, RunsInReverseOrderGiveTheSamePage)
{
    // 400 rows drawn top to bottom and bottom to top (pens between them flush the runs in
    // pieces) lay out into the same text.
    auto draw = [](bool reverse) {
        return MakeReport(1, [reverse](TQelQelFile &doc, int) {
            doc.SelectFont(MakeFont("Courier New", 10));
            doc.WriteTextAlign(TA_LEFT | TA_TOP);
            for (int i = 0; i < 400; ++i) {
                const int row = reverse ? 399 - i : i;
                doc.WriteTextOut(20 + (row % 3) * 150, 10 + row * 16, "row " + std::to_string(row));
                if (i % 50 == 49) {
                    doc.WriteMoveTo(0, 0);
                }
            }
        });
    };
    AnsiString texts[2];
    for (int reverse = 0; reverse < 2; ++reverse) {
        auto report = draw(reverse != 0);
        TZqQelExportText w;
        w.ShowSetupDialog = false;
        w.ShowProgress = false;
        TMemoryStream out;
        w.ExportToStream(*report, out, 1);
        ASSERT_FALSE(w.Cancelled());
        texts[reverse] = AnsiString(out.Bytes().begin(), out.Bytes().end());
    }
    EXPECT_NE(texts[0].find("row 399"), AnsiString::npos);
    EXPECT_LT(texts[0].find("row 0"), texts[0].find("row 399"));
    EXPECT_EQ(texts[0], texts[1]);
}

TEST(TextWriter, APageFileThatCannotBeWrittenCancelsTheExport)
{
    TScratchFolder dir;
    auto report = SalesReport(EnglishTexts());
    ASSERT_TRUE(ForceDirectories(dir / "report0002.txt")); // in the way of page 2's file
    TZqQelExportText w;
    w.SeparateFilePerPage = true;
    w.ShowSetupDialog = false;
    w.ShowProgress = false;
    std::vector<std::string> errors;
    w.OnError = [&](TQelExportFilter &, const AnsiString &m) { errors.push_back(m); };
    EXPECT_THROW(w.ExportToFile(*report, dir / "report.txt", 1), EFCreateError);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(w.Cancelled());
    EXPECT_FALSE(FileExists(dir / "report.txt")); // the first page's file is gone too
    EXPECT_TRUE(DirectoryExists(dir / "report0002.txt"));
    EXPECT_FALSE(FileExists(dir / "report0003.txt"));
    ::rmdir((dir / "report0002.txt").c_str());
}

// Two pages, of which the second fails while it is played: a select record of an object that
// the table lacks.
std::unique_ptr<TMemoryStream> ReportFailingOnPage2()
{
    auto report = MakeReport(2, [](TQelQelFile &doc, int page) {
        if (page == 1)
            doc.SelectFont(MakeFont("Arial", 12));
        doc.WriteTextOut(10, 10, "page " + std::to_string(page));
        if (page == 2)
            doc.WriteTextAlign(0x4242); // made a select record of object 0x4242 below
    });
    const std::vector<uint8_t> &bytes = report->Bytes();
    const uint8_t marker[] = {0x14, 0x00, 0x42, 0x42};
    auto at = std::search(bytes.begin(), bytes.end(), std::begin(marker), std::end(marker));
    EXPECT_NE(at, bytes.end());
    if (at != bytes.end())
        report->Memory()[at - bytes.begin()] = 4; // rcSelectObject
    return report;
}

// A page that fails while it is played, before its file is written, must not cost a file of
// that name that was there before: the export never wrote it.
TEST(TextWriter, AFailedPageLeavesAnEarlierFileOfItsNameAlone)
{
    TScratchFolder dir;
    auto report = ReportFailingOnPage2();
    {
        std::ofstream old(dir / "report0002.txt", std::ios::binary);
        old << "written by someone else";
    }
    TZqQelExportText w;
    w.SeparateFilePerPage = true;
    w.ShowSetupDialog = false;
    w.ShowProgress = false;
    std::vector<std::string> errors;
    w.OnError = [&](TQelExportFilter &, const AnsiString &m) { errors.push_back(m); };
    EXPECT_ANY_THROW(w.ExportToFile(*report, dir / "report.txt", 1));
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(w.Cancelled());
    EXPECT_FALSE(FileExists(dir / "report.txt"));
    EXPECT_EQ(ReadFile(dir / "report0002.txt"), "written by someone else");
}

// An error handler that raises in its turn (a host that wants the failure as an exception)
// gets it, and the half-written output is still removed.
TEST(TextWriter, AnErrorHandlerThatRaisesStillLeavesNoHalfWrittenFile)
{
    TScratchFolder dir;
    auto report = ReportFailingOnPage2();
    TZqQelExportText w;
    w.ShowSetupDialog = false;
    w.ShowProgress = false;
    w.OnError = [](TQelExportFilter &, const AnsiString &m) { throw Exception(m); };
    EXPECT_THROW(w.ExportToFile(*report, dir / "report.txt", 1), Exception);
    EXPECT_TRUE(w.Cancelled());
    EXPECT_FALSE(FileExists(dir / "report.txt"));
    EXPECT_EQ(w.DC, nullptr);

    // The writer is whole again: a sound report exports after the failed one.
    w.OnError = nullptr;
    ExportToText(w, *SalesReport(EnglishTexts()), dir / "again.txt");
    EXPECT_TRUE(FileExists(dir / "again.txt"));
}

// A writer driven by hand onto a stream, on a page 120 by 260 pixels: 20 cells by 20 rows.
struct TGridFixture : ::testing::Test {
    TZqQelExportText W;
    TMemoryStream Out;
    void SetUp() override
    {
        TZqDocumentInfo info;
        info.PageWidth = 120;
        info.PageHeight = 260;
        W.ShowProgress = false;
        W.StartManualExport(Out, info, 5);
        W.BeginDoc();
        TFont font;
        font.SetHeight(-12); // 6 pixels a character: one cell
        W.SetFont(font);
    }
    std::vector<std::string> Page(const std::function<void()> &draw)
    {
        W.BeginPage();
        draw();
        W.EndPage();
        return W.Lines();
    }
    std::string Blank() const { return std::string(20, ' '); }
    std::string Dashes() const { return std::string(20, '-'); }
};

TEST_F(TGridFixture, RowsColumnsAndSpacing)
{
    // Y 100 and 104 both round to row 8: one line. "CD" starts two cells after "AB".
    auto lines = Page([&] {
        W.TextOut(0, 100, "AB");
        W.TextOut(12, 104, "CD");
        W.TextOut(0, 200, "next");
    });
    EXPECT_EQ(lines,
              (std::vector<std::string>{Blank(), "ABCD" + Blank().substr(4), Blank(),
                                        "next" + Blank().substr(4), Blank(), Dashes(), "\f"}));
    // A page without text after pages with text.
    lines = Page([] {});
    EXPECT_EQ(lines, (std::vector<std::string>{Blank(), Dashes(), "\f"}));
    // Pictures, lines and shapes change nothing.
    lines = Page([&] {
        W.LineTo(50, 50);
        W.Rectangle(0, 0, 100, 100);
        W.ShadeRect(Rect(0, 0, 10, 10), 2);
    });
    EXPECT_EQ(lines, (std::vector<std::string>{Blank(), Dashes(), "\f"}));
}

TEST_F(TGridFixture, ActualSpacingAndOverlaps)
{
    W.LineSpacing = lsActual;
    W.PageEndLines = false;
    W.PageBreaks = false;
    auto lines = Page([&] {
        W.TextOut(0, 260, "down"); // row 20 of 20
        W.TextOut(0, 3, "top");    // row 0: goes on line 1
        W.TextOut(6, 130, "0123"); // row 10
        W.TextOut(12, 130, "xy");  // would overwrite "12": moves right past "0123"
        W.SetTextAlign(TA_RIGHT | TA_TOP);
        W.TextOut(18, 195, "longer"); // ends at column 3: starts before the line
    });
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines[0], "top" + Blank().substr(3));
    EXPECT_EQ(lines[9], " 0123 xy" + Blank().substr(8));
    EXPECT_EQ(lines[14], "longer" + Blank());
    EXPECT_EQ(lines[19], "down" + Blank().substr(4));
}

TEST_F(TGridFixture, RunsNeverOverwriteEachOther)
{
    // A run that would land on characters of another run on its line moves right past them,
    // with a blank between; runs that only touch stay as they are.
    W.PageEndLines = false;
    W.PageBreaks = false;
    W.LineSpacing = lsNoBlank;
    const AnsiString wide = Utf8ToAnsi("報表報表", 950, cmStrict); // 8 bytes, 8 columns
    auto lines = Page([&] {
        W.TextOut(0, 13, wide);
        W.TextOut(6, 13, "x");  // on the trail byte of the first character
        W.TextOut(24, 13, "y"); // on the lead byte of the third
        W.TextOut(60, 26, "right");                  // arrives first, at column 10
        W.TextOut(0, 26, "a long left text");        // reaches column 16
        W.TextOut(0, 39, "ABCDEFGHIJKLMNOPQRSTUVW"); // past the line's end
        W.TextOut(30, 39, "z");
        W.TextOut(0, 52, "AB");
        W.TextOut(12, 52, "CD"); // touches "AB": stays
    });
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], wide + " x y" + Blank().substr(12));
    EXPECT_NO_THROW(AnsiToUtf8(lines[0], 950, cmStrict));
    EXPECT_EQ(lines[1], "a long left text right");
    EXPECT_EQ(lines[2], "ABCDEFGHIJKLMNOPQRSTUVW z");
    EXPECT_EQ(lines[3], "ABCD" + Blank().substr(4));
}

TEST_F(TGridFixture, CentredAndRightAlignedRuns)
{
    W.PageEndLines = false;
    W.PageBreaks = false;
    W.LineSpacing = lsNoBlank;
    auto lines = Page([&] {
        W.SetTextAlign(TA_CENTER | TA_TOP);
        W.TextOut(60, 13, "mid"); // centre column 10, one and a half characters left
        W.SetTextAlign(TA_RIGHT | TA_TOP);
        W.TextOut(120, 26, "end");
    });
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(9, ' ') + "mid" + std::string(8, ' '));
    EXPECT_EQ(lines[1], std::string(17, ' ') + "end");
}

} // namespace
} // namespace qel
