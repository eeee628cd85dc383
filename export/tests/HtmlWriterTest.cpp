// The HTML writer through whole exports: golden output of the three layouts (one file with
// inline styles, one file per page with navigator, style sheet and script files, a caller's
// stream), file names, escaping, the declared encoding, and what a failed export leaves behind.
#include "HtmlFixtures.h"

#include "export/ExportMessages.h"
#include "export/HtmlText.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

namespace qel
{
namespace
{

using testing::ExpectGolden;
using testing::FolderContents;
using testing::HtmlSampleReport;
using testing::LatinTexts;
using testing::ReadWholeFile;
using testing::Snapshot;
using testing::TQuietHtml;
using testing::TScratchFolder;

// A scratch folder that also removes the folders the writer made in it.
struct TTree {
    TScratchFolder Dir;
    ~TTree() { std::filesystem::remove_all(Dir.Path()); }
    AnsiString operator/(const AnsiString &name) const { return Dir / name; }
};

size_t Count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(HtmlWriter, OfferedBySaveDialogs)
{
    TZqQelExportHTML w;
    EXPECT_EQ(AnsiToUtf8(w.DisplayName, 950), "HTML 文件 (*.htm)");
    EXPECT_EQ(w.FileExtension, "*.htm;*.html");
    EXPECT_EQ(w.Author, "Dunvex");
    EXPECT_EQ(w.DefaultFontAttrib().Name, "Arial");
    EXPECT_EQ(w.DefaultFontAttrib().Size, 10);
}

TEST(HtmlWriter, GoldenOneFileWithInlineStyles)
{
    TTree dir;
    auto report = HtmlSampleReport(LatinTexts());
    TQuietHtml w;
    w.SeparateFilePerPage = false;
    w.OutputStylesToCSSFile = false;
    w.Title = "Sales";
    w.ExportToFile(*report, dir / "report", 1);
    ASSERT_FALSE(w.Cancelled());
    EXPECT_TRUE(w.Errors.empty());
    EXPECT_EQ(w.GeneratedFiles(), std::vector<AnsiString>{dir / "report.htm"});
    auto files = FolderContents(dir.Dir.Path());
    ExpectGolden(Snapshot(files), "html_one_file_inline.txt");
    const std::string html = files["report.htm"];
    // The class first used on page 2 is defined in the head, which now follows the last page.
    EXPECT_NE(html.find(".S2 {font: italic 12pt 'Times New Roman'; text-decoration: underline; "
                        "color: #FF0000}"),
              std::string::npos);
    EXPECT_EQ(Count(html, "</HTML>"), 1u);
    EXPECT_EQ(Count(html, "<HR SIZE= 2"), 3u);
    // Page 3 starts Round(1056 + 2) * 2 pixels down: its label at 80 is at 2196.
    EXPECT_NE(html.find("top: 2196px; left: 40px"), std::string::npos);
}

TEST(HtmlWriter, GoldenFilePerPageWithNavigatorStyleSheetAndScript)
{
    TTree dir;
    auto report = HtmlSampleReport(LatinTexts());
    TQuietHtml w;
    w.ExportToFile(*report, dir / "report.htm", 1);
    ASSERT_FALSE(w.Cancelled());
    EXPECT_TRUE(w.Errors.empty());
    EXPECT_EQ(w.GeneratedFiles(),
              (std::vector<AnsiString>{dir / "report.htm", dir / "report0002.htm",
                                       dir / "report0003.htm"}));
    auto files = FolderContents(dir.Dir.Path());
    ExpectGolden(Snapshot(files), "html_file_per_page.txt");
    EXPECT_EQ(w.ImageFiles(),
              (std::vector<AnsiString>{dir / "report_I0001.jpg", dir / "report_I0002.jpg"}));
    // Page 1: first and previous disabled, next and last lead to the second and third file.
    const std::string page1 = files["report.htm"];
    EXPECT_NE(page1.find("<A disabled TITLE=\""), std::string::npos);
    EXPECT_NE(page1.find("<A HREF=\"report0002.htm\" TITLE="), std::string::npos);
    EXPECT_NE(page1.find("<A HREF=\"report0003.htm\" TITLE="), std::string::npos);
    EXPECT_NE(page1.find("<LINK rel=\"stylesheet\" href=\"report.css\" type=\"text/css\">"),
              std::string::npos);
    EXPECT_NE(page1.find("<SCRIPT LANGUAGE=\"JavaScript\" src=\"report.js\">"), std::string::npos);
    EXPECT_NE(page1.find("onLoad=\"initNavigator()\""), std::string::npos);
    const std::string page3 = files["report0003.htm"];
    EXPECT_NE(page3.find("<A HREF=\"report.htm\" TITLE=\""), std::string::npos);
    EXPECT_NE(page3.find("<A HREF=\"report0002.htm\" TITLE=\""), std::string::npos);
    EXPECT_EQ(Count(page3, "<A disabled"), 2u);
    // The style sheet holds the classes of every page.
    EXPECT_NE(files["report.css"].find("Times New Roman"), std::string::npos);
}

TEST(HtmlWriter, GoldenStreamWithSideFilesInTheCallersFolder)
{
    TTree dir;
    auto report = HtmlSampleReport(LatinTexts());
    TQuietHtml w;
    w.SideFileFolder = dir.Dir.Path();
    TMemoryStream out;
    w.ExportToStream(*report, out, 1);
    ASSERT_FALSE(w.Cancelled());
    EXPECT_TRUE(w.Errors.empty());
    EXPECT_TRUE(w.GeneratedFiles().empty()); // Dummy.htm itself is never written
    auto files = FolderContents(dir.Dir.Path());
    files["(stream)"] = std::string(out.Bytes().begin(), out.Bytes().end());
    ExpectGolden(Snapshot(files), "html_stream.txt");
    // One document whatever SeparateFilePerPage says; no navigator, no script.
    EXPECT_EQ(Count(files["(stream)"], "</HTML>"), 1u);
    EXPECT_EQ(files["(stream)"].find("<SCRIPT"), std::string::npos);
    EXPECT_TRUE(files.count("Dummy.css"));
    EXPECT_TRUE(files.count("Dummy_I0001.jpg"));
}

TEST(HtmlWriter, StreamNamesGiveWayToSideFilesAlreadyThere)
{
    TTree dir;
    std::ofstream(dir / "Dummy_I0001.jpg") << "someone else's";
    auto report = HtmlSampleReport(LatinTexts());
    TQuietHtml w;
    w.SideFileFolder = dir.Dir.Path();
    TMemoryStream out;
    w.ExportToStream(*report, out, 1);
    EXPECT_EQ(ReadWholeFile(dir / "Dummy_I0001.jpg"), "someone else's");
    EXPECT_EQ(w.ImageFiles().front(), dir / "Dummy1_I0001.jpg");
    EXPECT_TRUE(FileExists(dir / "Dummy1.css"));
}

// Without a folder for side files, stream output writes no file anywhere: styles go inline,
// pictures are left out, and the writer says so once.
TEST(HtmlWriter, StreamWithoutAFolderWritesNoSideFiles)
{
    TTree dir;
    auto report = HtmlSampleReport(LatinTexts());
    TQuietHtml w;
    TMemoryStream out;
    w.ExportToStream(*report, out, 1);
    EXPECT_FALSE(w.Cancelled());
    ASSERT_EQ(w.Errors.size(), 1u);
    EXPECT_NE(w.Errors[0].find("Pictures are left out"), std::string::npos);
    EXPECT_TRUE(w.ImageFiles().empty());
    const std::string html(out.Bytes().begin(), out.Bytes().end());
    EXPECT_EQ(html.find("<IMG"), std::string::npos);
    EXPECT_EQ(html.find("<LINK"), std::string::npos);
    EXPECT_NE(html.find(".S2 {font: italic 12pt 'Times New Roman'"), std::string::npos);
    EXPECT_FALSE(FileExists(ProgramFolder() + "Dummy.css"));
    EXPECT_FALSE(FileExists(ProgramFolder() + "Dummy_I0001.jpg"));
}

TEST(HtmlWriter, ReportTextsAndSettingsCannotAddMarkup)
{
    TTree dir;
    const AnsiString evil = "<script>alert(\"x\")</script> & 'q'";
    auto report = HtmlSampleReport({evil, "a\"><img src=x onerror=alert(1)>", "\x01\x01\x01<b>"});
    TQuietHtml w;
    w.SeparateFilePerPage = false;
    w.OutputStylesToCSSFile = false;
    w.Title = "</TITLE><script>alert(1)</script>";
    w.Subject = "\"><script>";
    w.Keywords = "a&b";
    w.Author = "<i>";
    w.ExportToFile(*report, dir / "evil.htm", 1);
    ASSERT_FALSE(w.Cancelled());
    const std::string html = ReadWholeFile(dir / "evil.htm");
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_EQ(html.find("<b>"), std::string::npos);
    EXPECT_NE(html.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt;&nbsp;&amp;&nbsp;'q'"),
              std::string::npos);
    EXPECT_NE(html.find("<TITLE>&lt;/TITLE&gt;&lt;script&gt;alert(1)&lt;/script&gt;</TITLE>"),
              std::string::npos);
    EXPECT_NE(html.find("CONTENT=\"&quot;&gt;&lt;script&gt;\""), std::string::npos);
    EXPECT_NE(html.find("CONTENT=\"a&amp;b\""), std::string::npos);
    EXPECT_NE(html.find(">&lt;b&gt;</DIV>"), std::string::npos); // the marker is dropped
}

TEST(HtmlWriter, TheHeadDeclaresTheEncodingBeforeAnythingElse)
{
    TTree dir;
    auto big5 = [](const char *utf8) { return Utf8ToAnsi(utf8, 950, cmStrict); };
    auto report = HtmlSampleReport({big5("銷售報表"), big5("客戶"), "12"});
    TQuietHtml w;
    w.SeparateFilePerPage = false;
    w.ExportToFile(*report, dir / "big5.htm", 1);
    const std::string html = ReadWholeFile(dir / "big5.htm");
    const size_t meta =
        html.find("<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=big5\">");
    ASSERT_NE(meta, std::string::npos);
    EXPECT_LT(meta, html.find("<TITLE>"));
    EXPECT_NE(html.find("CHARSET=\"csbig5\""), std::string::npos);
    EXPECT_NE(html.find(big5("銷售報表")), std::string::npos);
    EXPECT_NO_THROW(AnsiToUtf8(html, 950, cmStrict));
}

TEST(HtmlWriter, NamesFromTheOutputNameStayInTheOutputFolder)
{
    TTree dir;
    auto report = HtmlSampleReport(LatinTexts());
    TQuietHtml w;
    // On this system "\" is part of a name, but a browser takes it for a separator.
    w.ExportToFile(*report, dir / "a\\..\\..\\b.htm", 1);
    ASSERT_FALSE(w.Cancelled());
    EXPECT_EQ(w.CSSPath(), dir / "a\\..\\..\\b.css");
    EXPECT_EQ(ExtractFilePath(w.ImageFiles().front()), dir.Dir.Path());
    const std::string html = ReadWholeFile(dir / "a\\..\\..\\b.htm");
    EXPECT_NE(html.find("href=\"a%5C..%5C..%5Cb.css\""), std::string::npos);
    EXPECT_NE(html.find("src=\"a%5C..%5C..%5Cb.js\""), std::string::npos);
    EXPECT_NE(html.find("SRC=\"a%5C..%5C..%5Cb_I0001.jpg\""), std::string::npos);
    EXPECT_NE(html.find("HREF=\"a%5C..%5C..%5Cb0002.htm\""), std::string::npos);
}

TEST(HtmlWriter, PositionedTextNeverWraps)
{
    // Every text DIV keeps to one line, whatever font the browser finds wider than the report's:
    // through the DIV rule of the style sheet or of the inline block, or in each DIV's own style.
    TTree dir;
    auto report = HtmlSampleReport(LatinTexts());
    TQuietHtml w;
    w.ExportToFile(*report, dir / "sheet.htm", 1);
    EXPECT_NE(ReadWholeFile(dir / "sheet.css")
                  .find("DIV {position:absolute; font: 10pt 'Arial'; color: #000000; text-align: "
                        "left; white-space: nowrap}"),
              std::string::npos);
    TQuietHtml inlineBlock;
    inlineBlock.OutputStylesToCSSFile = false;
    inlineBlock.ExportToFile(*report, dir / "block.htm", 1);
    EXPECT_NE(ReadWholeFile(dir / "block.htm")
                  .find("DIV {position:absolute; font:10pt 'Arial'; color: #000000; white-space: "
                        "nowrap}"),
              std::string::npos);
}

TEST(HtmlWriter, PageFilesTakeAListedExtensionOnly)
{
    TTree dir;
    auto report = HtmlSampleReport(LatinTexts());
    struct TCase {
        const char *Output; // the main file's name, as the name event leaves it
        const char *Page2;
    };
    const TCase cases[] = {
        {"r.htm", "r0002.htm"},
        {"r.html", "r0002.html"}, // the writer's second extension
        {"r.dat", "r0002.htm"},   // not the writer's: the first listed one
        {"r.HTM", "r0002.htm"},   // letter case counts
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Output);
        TQuietHtml w;
        w.OnMakeReportFileName = [&](TQelExportFilter &, AnsiString &name, int page) {
            if (page == 1)
                name = dir / c.Output;
        };
        w.ExportToFile(*report, dir / "report.htm", 1);
        ASSERT_FALSE(w.Cancelled());
        ASSERT_EQ(w.GeneratedFiles().size(), 3u);
        EXPECT_EQ(w.GeneratedFiles()[1], dir / c.Page2);
        EXPECT_TRUE(FileExists(dir / c.Page2));
        std::filesystem::remove(std::string(dir / c.Page2));
    }
}

TEST(HtmlWriter, FolderNamesWithBig5CharactersStayWhole)
{
    // The trail byte of 許 is 0x5C, "\": only a "\" that is a character of its own separates
    // folders.
    TTree dir;
    const AnsiString folder = Utf8ToAnsi("圖片 許", 950, cmStrict);
    ASSERT_EQ(folder.back(), '\\');
    auto report = HtmlSampleReport(LatinTexts());
    TQuietHtml w;
    w.ImageFolder = folder + "\\sub";
    w.ExportToFile(*report, dir / "r.htm", 1);
    ASSERT_FALSE(w.Cancelled());
    EXPECT_EQ(w.ImageFileFolder(), dir / folder + "/sub/");
    EXPECT_TRUE(FileExists(dir / folder + "/sub/r_I0001.jpg"));
    EXPECT_EQ(w.ImageURLFolder(), HtmlUrlPath(folder) + "/sub/");
}

TEST(HtmlWriter, AFixedStyleSheetNameIsUsedAgainByTheNextStreamExport)
{
    // A style sheet or script named by the settings is the same file for every export: it is
    // written again, not a reason to look for another output name.
    TTree dir;
    auto report = HtmlSampleReport(LatinTexts());
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        TQuietHtml w;
        w.SideFileFolder = dir.Dir.Path();
        w.SeparateFilePerPage = false;
        w.CSSFileName = "site.css";
        TMemoryStream out;
        w.ExportToStream(*report, out, 1);
        EXPECT_FALSE(w.Cancelled());
        EXPECT_TRUE(w.Errors.empty()) << w.Errors.front();
        EXPECT_EQ(w.CSSPath(), dir / "site.css");
        EXPECT_EQ(w.ImageFiles().front(),
                  dir / (run == 0 ? "Dummy_I0001.jpg" : "Dummy1_I0001.jpg"));
    }
}

TEST(HtmlWriter, ImageFolderAndStyleSheetNamesFromSettings)
{
    TTree dir;
    auto report = HtmlSampleReport(LatinTexts());
    TQuietHtml w;
    w.ImageFolder = " pics\\shots ";
    w.CSSFileName = "style/site.css";
    w.JavaScriptFileName = "nav.js";
    w.ExportToFile(*report, dir / "r.htm", 1);
    ASSERT_FALSE(w.Cancelled());
    EXPECT_EQ(w.ImageFileFolder(), dir / "pics/shots/");
    EXPECT_EQ(w.ImageURLFolder(), "pics/shots/");
    EXPECT_TRUE(FileExists(dir / "pics/shots/r_I0001.jpg"));
    EXPECT_TRUE(FileExists(dir / "style/site.css"));
    EXPECT_TRUE(FileExists(dir / "nav.js"));
    const std::string html = ReadWholeFile(dir / "r.htm");
    EXPECT_NE(html.find("SRC=\"pics/shots/r_I0001.jpg\""), std::string::npos);
    EXPECT_NE(html.find("href=\"style/site.css\""), std::string::npos);
}

TEST(HtmlWriter, OnePageWithDefaultsHasNoNavigatorButKeepsLinkStyles)
{
    TTree dir;
    TQuietHtml w;
    w.SetPages("2");
    auto report = HtmlSampleReport(LatinTexts());
    w.ExportToFile(*report, dir / "one.htm", 1);
    ASSERT_FALSE(w.Cancelled());
    EXPECT_EQ(w.GeneratedFiles().size(), 1u);
    const std::string html = ReadWholeFile(dir / "one.htm");
    EXPECT_EQ(html.find("ZqNavigator"), std::string::npos);
    EXPECT_EQ(html.find("<SCRIPT"), std::string::npos);
    EXPECT_EQ(html.find("onLoad"), std::string::npos);
    EXPECT_FALSE(FileExists(dir / "one.js"));
    EXPECT_EQ(ReadWholeFile(dir / "one.css").rfind("A:link {font: 18pt 'Webdings';", 0), 0u);
}

TEST(HtmlWriter, WithoutStyleClassesEveryDivCarriesItsStyle)
{
    TTree dir;
    TQuietHtml w;
    w.OptimizeForIE = false;
    w.SeparateFilePerPage = false;
    auto report = HtmlSampleReport(LatinTexts());
    w.ExportToFile(*report, dir / "plain.htm", 1);
    ASSERT_FALSE(w.Cancelled());
    EXPECT_FALSE(FileExists(dir / "plain.css"));
    const std::string html = ReadWholeFile(dir / "plain.htm");
    EXPECT_EQ(html.find("CLASS="), std::string::npos);
    EXPECT_EQ(html.find("<LINK"), std::string::npos);
    EXPECT_NE(html.find("<DIV STYLE=\"position:absolute; top: 80px; left: 40px; width: "),
              std::string::npos);
    EXPECT_NE(html.find("; text-align: left; white-space: nowrap; font: 10pt 'Arial'; color: "
                        "#000000\">Customer</DIV>"),
              std::string::npos);
    EXPECT_NE(html.find("BODY {background: #FFFFFF no-repeat center fixed}SPAN {position: "
                        "absolute; visibility: hidden}\r\n-->"),
              std::string::npos);
}

TEST(HtmlWriter, APageFileThatCannotBeMadeCancelsAndLeavesEarlierFilesAlone)
{
    TTree dir;
    std::ofstream(dir / "report0003.htm") << "written by someone else";
    ASSERT_TRUE(ForceDirectories(dir / "report0002.htm")); // in the way of page 2's file
    auto report = HtmlSampleReport(LatinTexts());
    TQuietHtml w;
    w.ExportToFile(*report, dir / "report.htm", 1); // refused as the page's file is made
    EXPECT_TRUE(w.Cancelled());
    ASSERT_EQ(w.Errors.size(), 1u);
    EXPECT_NE(w.Errors[0].find("\"" + dir / "report0002.htm" + "\". It is not a regular file"),
              AnsiString::npos)
        << w.Errors[0];
    EXPECT_FALSE(FileExists(dir / "report.htm"));
    EXPECT_FALSE(FileExists(dir / "report_I0001.jpg")); // the pictures go with the export
    EXPECT_EQ(ReadWholeFile(dir / "report0003.htm"), "written by someone else");
    EXPECT_FALSE(FileExists(dir / "report.css"));
}

TEST(HtmlWriter, AStyleSheetThatCannotBeWrittenFailsTheExport)
{
    // Pages without their style sheet show next to nothing: no page is left.
    TTree dir;
    ASSERT_TRUE(ForceDirectories(dir / "report.css"));
    auto report = HtmlSampleReport(LatinTexts());
    TQuietHtml w;
    EXPECT_THROW(w.ExportToFile(*report, dir / "report.htm", 1), EStreamError);
    EXPECT_TRUE(w.Cancelled());
    ASSERT_EQ(w.Errors.size(), 1u);
    EXPECT_NE(w.Errors[0].find("\"" + dir / "report.css" + "\""), AnsiString::npos) << w.Errors[0];
    EXPECT_EQ(FolderContents(dir.Dir.Path()).size(), 0u);
}

TEST(HtmlWriter, AttachmentsNameEveryFileOfTheExport)
{
    TTree dir;
    auto report = HtmlSampleReport(LatinTexts());
    TQuietHtml w;
    w.EMailAfterGenerate = true;
    std::vector<AnsiString> attachments;
    w.OnEMail = [&](TQelExportFilter &, TZqEMailInfo &info, bool &) {
        attachments = info.Attachments;
    };
    w.ExportToFile(*report, dir / "mail.htm", 1);
    EXPECT_EQ(attachments,
              (std::vector<AnsiString>{dir / "mail.htm", dir / "mail0002.htm", dir / "mail0003.htm",
                                       dir / "mail_I0001.jpg", dir / "mail_I0002.jpg",
                                       dir / "mail.css", dir / "mail.js"}));
}

TEST(HtmlWriter, EveryExportNumbersItsPicturesAndClassesAfresh)
{
    TTree dir;
    auto report = HtmlSampleReport(LatinTexts());
    TQuietHtml w;
    w.SeparateFilePerPage = false;
    w.ExportToFile(*report, dir / "first.htm", 1);
    w.ExportToFile(*report, dir / "second.htm", 1);
    EXPECT_EQ(w.ImageFiles().front(), dir / "second_I0001.jpg");
    EXPECT_EQ(ReadWholeFile(dir / "first.css"), ReadWholeFile(dir / "second.css"));
}

// A word, then hatched rectangles over the page, each a little different, then a box and a word
// over them: each rectangle is a picture of what the page's image shows of it (its hatch, not a
// solid fill), until their pictures pass a budget of pixels; the rest are one picture of what
// the page's image shows where they lie, in their place between the words and the box.
TEST(HtmlWriter, HatchedFiguresPastABudgetOfPixelsAreOnePictureOfWhatThePageShows)
{
    SetFakeFontsDefault(true);
    auto first = testing::MakeReport(
        1, [](TQelQelFile &doc, int) { testing::WriteManyHatchedRectangles(doc, 1); });
    auto run = testing::MakeReport(
        1, [](TQelQelFile &doc, int) { testing::WriteManyHatchedRectangles(doc, 200); });
    auto page = testing::MakeReport(
        1, [](TQelQelFile &doc, int) { testing::WriteHatchedRunPage(doc, 200); });
    TTree dir;
    TQuietHtml w;
    w.SetExportImageFormat(ifBMP);
    w.ExportToFile(*page, dir / "run.htm", 1);
    ASSERT_FALSE(w.Cancelled());
    const std::string html = ReadWholeFile(dir / "run.htm");
    const std::vector<AnsiString> &files = w.ImageFiles();
    ASSERT_GE(files.size(), 2u);
    EXPECT_LE(files.size(), 3u);
    // The pictures in order, where the page has them: the run's after the rectangles' own.
    const std::regex picture(
        R"(top: (\d+)px; left: (\d+)px; width: (\d+)px; height: (\d+)px;\"><IMG SRC=\"([^\"]+)\")");
    std::vector<std::smatch> places;
    for (auto it = std::sregex_iterator(html.begin(), html.end(), picture);
         it != std::sregex_iterator(); ++it)
        places.push_back(*it);
    ASSERT_EQ(places.size(), files.size());
    EXPECT_LT(html.find(">Before</DIV>"), size_t(places.front().position()));
    EXPECT_GT(html.find("background-color: #FFFF00"), size_t(places.back().position()));
    EXPECT_GT(html.find(">After</DIV>"), html.find("background-color: #FFFF00"));
    // The first rectangle's picture, and the run's: the page's image there, pixel for pixel.
    for (const auto &[at, shows] :
         {std::pair{size_t(0), first.get()}, std::pair{places.size() - 1, run.get()}}) {
        SCOPED_TRACE(at);
        const std::vector<uint32_t> want = testing::PageImage(*shows);
        const int left = std::stoi(places[at][2]), top = std::stoi(places[at][1]);
        TBitmap bitmap;
        bitmap.LoadFromFile(dir / places[at][5].str());
        ASSERT_EQ(bitmap.Width(), std::stoi(places[at][3]));
        ASSERT_EQ(bitmap.Height(), std::stoi(places[at][4]));
        int differ = 0;
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x)
                differ += (bitmap.ScanLine(y)[x] & 0xFFFFFF) !=
                          want[size_t(top + y) * testing::PageImageWidth + size_t(left + x)];
        EXPECT_EQ(differ, 0);
    }
}

TEST(HtmlWriter, AFailingExportLeavesEveryFileOfTheExportBeforeAlone)
{
    // A good export, then one that fails before it writes anything (a range without pages, a
    // damaged report, an output that can't be made): the first export's files all stay.
    TTree dir;
    auto report = HtmlSampleReport(LatinTexts());
    TMemoryStream damaged;
    damaged.WriteBuffer("QEL but not a report", 20);
    struct TCase {
        const char *Name;
        std::function<void(TQuietHtml &w)> Fail;
    } cases[] = {
        {"empty range",
         [&](TQuietHtml &w) {
             w.SetPages("9");
             w.ExportToFile(*report, dir / "second.htm", 1);
         }},
        {"damaged report",
         [&](TQuietHtml &w) {
             try {
                 w.ExportToFile(damaged, dir / "second.htm", 1);
             } catch (const Exception &) {
             }
         }},
        {"output that can't be made",
         [&](TQuietHtml &w) { w.ExportToFile(*report, dir / "no/such/folder/second.htm", 1); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TQuietHtml w;
        w.ExportToFile(*report, dir / "first.htm", 1);
        ASSERT_FALSE(w.Cancelled());
        auto names = [&] {
            std::vector<std::string> list;
            for (const auto &[name, text] : FolderContents(dir.Dir.Path()))
                list.push_back(name);
            return list;
        };
        const std::vector<std::string> before = names();
        ASSERT_EQ(before, (std::vector<std::string>{"first.css", "first.htm", "first.js",
                                                    "first0002.htm", "first0003.htm",
                                                    "first_I0001.jpg", "first_I0002.jpg"}));
        c.Fail(w);
        EXPECT_TRUE(w.Cancelled());
        EXPECT_EQ(names(), before);
    }
}

} // namespace
} // namespace qel

namespace qel
{
namespace
{

TEST(HtmlWriter, BackgroundPictureIsSavedOnceAndNamedInTheBodyRule)
{
    testing::TScratchFolder dir;
    auto report = testing::HtmlSampleReport(testing::LatinTexts());
    testing::TQuietHtml w;
    TPicture picture;
    picture.SetGraphic(std::make_unique<TBitmap>(8, 8));
    w.SetBackgroundImage(picture);
    w.BackgroundColor = clSilver;
    w.BackgroundImageDisplayType = dtTile;
    w.ExportToFile(*report, dir / "bg.htm", 1);
    ASSERT_FALSE(w.Cancelled());
    EXPECT_TRUE(FileExists(dir / "bgBgImage.jpg"));
    EXPECT_EQ(w.ImageFiles().size(), 2u); // the background is not one of the pictures
    EXPECT_NE(testing::ReadWholeFile(dir / "bg.css")
                  .find("BODY {background: url(bgBgImage.jpg) #C0C0C0 repeat center fixed}"),
              std::string::npos);
}

} // namespace
} // namespace qel
