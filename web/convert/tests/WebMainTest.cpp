/*
 * Drives the conversion module through RunCgi as a request would, with a fresh work folder for
 * each test, and checks every output type, the names and redirects it answers with, its error and
 * help pages, how the qel field is read, and the cleaner the module starts. The fixture's cleaner
 * only records the folder and the names to keep and counts its starts, so tests can check what the
 * module asked to be cleaned. The last tests call the export routines directly, for an export that
 * did not finish, a writer reporting a failed allocation and a client that has gone.
 */
#include "web/convert/WebMain.h"

#include "export/ExportText.h"
#include "export/PaperGeometry.h"
#include "export/tests/ReportFixtures.h"
#include "platform/web/WebApplication.h"
#include "platform/web/tests/CgiAnswer.h"
#include "web/convert/ExportRoutines.h"
#include "web/convert/MessagePage.h"
#include "web/convert/tests/ServiceReports.h"
#include "web/util/ClientWatch.h"
#include "web/util/tests/RequestConnection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

namespace qel
{

namespace fs = std::filesystem;
using testing::RunCgi;
using testing::ServiceReport;
using testing::TCgiAnswer;

namespace
{

// The report's name in QelMeta: 32 hexadecimal digits and .qel, the same base length as the names
// most outputs get.
const AnsiString Report = "0123456789ABCDEF0123456789ABCDEF.qel";

// The words poppler reads from a PDF file (its page contents are deflated).
std::string PdfWords(const std::string &file)
{
    std::string words;
    // The file name is quoted in single quotes for the shell; when pdftotext is missing or fails
    // the answer is empty, so the test's check fails instead of the test crashing.
    if (FILE *p = ::popen(("pdftotext '" + file + "' - 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        // Reads until fread returns 0, at the end of the tool's output.
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;)
            words.append(buf, n);
        ::pclose(p);
    }
    return words;
}

class WebMainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/qel-qelhtml-XXXXXX";
        // mkdtemp replaces the six X with a unique name and makes the folder; the trailing slash
        // lets paths be joined by plain concatenation.
        FRoot = std::string(::mkdtemp(tmpl)) + "/";
        FMeta = FRoot + "QelMeta/";
        Send({{"REQUEST_METHOD", "GET"}, {"PATH_INFO", "/help"}}); // makes QelMeta
        // Every test starts with a three-page report in QelMeta, and with outside.qel in the root,
        // outside QelMeta, for the checks that the qel field can't reach it.
        testing::NumberedReport(3)->SaveToFile(FMeta + Report);
        std::ofstream(FRoot + "outside.qel") << "outside";
    }
    void TearDown() override { fs::remove_all(FRoot); }

    TCgiAnswer Send(const TCgiEnvironment &env)
    {
        TWebApplication app;
        // A new application and module for every request, as each request has its own process; the
        // cleaner callback records the folder and the names to keep instead of cleaning.
        app.CreateModule(std::make_unique<Twebmain>(
            FRoot, "QelHtml.exe", [this](const AnsiString &folder, std::vector<AnsiString> keep) {
                FCleanerFolder = folder;
                FCleanerKeep = std::move(keep);
                ++FCleanerStarts;
            }));
        return RunCgi(app, env);
    }
    TCgiAnswer Get(const AnsiString &query, const AnsiString &method = "GET")
    {
        // HTTP_QEL gets the query past its first four characters, the report name when the query
        // is only qel= and a name, since a HEAD request reads its fields from headers.
        return Send({{"REQUEST_METHOD", method},
                     {"SCRIPT_NAME", "/QelHtml.exe"},
                     {"QUERY_STRING", query},
                     {"HTTP_QEL", query.substr(4)}});
    }
    std::vector<AnsiString> MetaFiles() const
    {
        std::vector<AnsiString> names;
        for (const auto &e : fs::directory_iterator(FMeta))
            names.push_back(e.path().filename().string());
        // Sorted, so the folder's contents compare as one list whatever order the directory gives.
        std::sort(names.begin(), names.end());
        return names;
    }
    static AnsiString Msg(const AnsiString &page)
    {
        size_t at = page.find("<div align=\"center\">");
        // Takes the text between the first centered div and its closing tag; 20 is the length of
        // the opening tag.
        return page.substr(at + 20, page.find("</div>", at) - at - 20);
    }

    // The cleaner's last folder and kept names, and how many times it was started, across the
    // requests of one test.
    AnsiString FRoot, FMeta, FCleanerFolder;
    std::vector<AnsiString> FCleanerKeep;
    int FCleanerStarts = 0;
};

} // namespace

TEST_F(WebMainTest, TextConversionRedirectsToAShortNameAndDeletesTheReport)
{
    // The type is matched without regard to case, so TXT gives a text file.
    TCgiAnswer a = Get("qel=" + Report + "&type=TXT");
    ASSERT_EQ(a.Status, 302) << a.Body;
    AnsiString location = a.Header("Location");
    // Text output gets a short name: WBX and eight hexadecimal digits.
    EXPECT_TRUE(std::regex_match(location, std::regex("/QelMeta/WBX[0-9A-F]{8}\\.txt")))
        << location;
    // Converting the report deletes it.
    EXPECT_FALSE(fs::exists(FMeta + Report));
    AnsiString out = FRoot + location;
    ASSERT_TRUE(fs::is_regular_file(out));
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("page 3"), std::string::npos);
    // The cleaner starts once, on QelMeta without a trailing slash, keeping only the report just
    // converted.
    EXPECT_EQ(FCleanerStarts, 1);
    EXPECT_EQ(FCleanerFolder, FRoot + "QelMeta");
    EXPECT_EQ(FCleanerKeep, std::vector<AnsiString>{Report});
}

TEST_F(WebMainTest, EveryTypeConverts)
{
    struct Case {
        // Each case pairs a type with the name pattern of its redirect and the bytes its file must
        // start with.
        const char *type, *pattern, *magic;
    } cases[] = {
        {"excel", "/QelMeta/WBX[0-9A-F]{8}\\.xls", "\x09\x08"},
        {"gif", "/QelMeta/[0-9A-F]{32}\\.gif", "GIF8"},
        {"jpg", "/QelMeta/[0-9A-F]{32}\\.jpg", "\xFF\xD8\xFF"},
        {"bmp", "/QelMeta/[0-9A-F]{32}\\.bmp", "BM"},
        {"emp", "/QelMeta/[0-9A-F]{32}\\.emf", "\x01\x00\x00\x00"},
        {"wmp", "/QelMeta/[0-9A-F]{32}\\.wmf", "\xD7\xCD\xC6\x9A"},
        {"rtf", "/QelMeta/[0-9A-F]{32}\\.rtf", "{\\rtf1"},
        {"PDF", "/QelMeta/[0-9A-F]{32}\\.pdf", "%PDF-1.3"},
        {"html", "/QelMeta/[0-9A-F]{32}\\.html", "<"},
        {"", "/QelMeta/[0-9A-F]{32}\\.html", "<"},
        {nullptr, "/QelMeta/[0-9A-F]{32}\\.html", "<"}, // no type field at all
    };
    // The report is saved again for each case, because each conversion deletes it; an empty type
    // and no type field both give HTML.
    for (const auto &c : cases) {
        ServiceReport()->SaveToFile(FMeta + Report);
        TCgiAnswer a = Get("qel=" + Report + (c.type ? "&type=" + AnsiString(c.type) : ""));
        SCOPED_TRACE(c.type ? c.type : "no type");
        ASSERT_EQ(a.Status, 302) << a.Body;
        AnsiString location = a.Header("Location");
        EXPECT_TRUE(std::regex_match(location, std::regex(c.pattern))) << location;
        std::ifstream in(FRoot + location, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        // Only the first bytes are compared, as many as the case's magic holds.
        EXPECT_EQ(bytes.substr(0, std::strlen(c.magic)), c.magic);
        EXPECT_FALSE(fs::exists(FMeta + Report));
    }
}

TEST_F(WebMainTest, PdfHoldsEveryPage)
{
    // The default report has three pages, so the page tree must count 3 and the last page's text
    // must be readable.
    TCgiAnswer a = Get("qel=" + Report + "&type=pdf");
    ASSERT_EQ(a.Status, 302) << a.Body;
    std::ifstream in(FRoot + a.Header("Location"), std::ios::binary);
    std::string pdf((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(pdf.find("/Count 3"), std::string::npos);
    EXPECT_NE(PdfWords(FRoot + a.Header("Location")).find("page 3"), std::string::npos);
    // The end marker within the last 8 bytes shows the file was written to its end.
    EXPECT_NE(pdf.find("%%EOF", pdf.size() - 8), std::string::npos);
}

TEST_F(WebMainTest, HtmlIsOneFilePerPageBesideItsStyleSheet)
{
    ServiceReport()->SaveToFile(FMeta + Report);
    TCgiAnswer a = Get("qel=" + Report + "&type=html");
    ASSERT_EQ(a.Status, 302) << a.Body;
    AnsiString location = a.Header("Location");
    // The 32-digit base name shared by the export: the first page is base.html, later pages
    // base0002.html and on, and the style sheet base.css.
    AnsiString base = location.substr(9, 32); // after "/QelMeta/"
    std::vector<AnsiString> files = MetaFiles();
    for (const AnsiString &name :
         {base + ".html", base + "0002.html", base + "0003.html", base + ".css"})
        EXPECT_NE(std::find(files.begin(), files.end(), name), files.end()) << name;
    for (const AnsiString &name : files) // pictures too: every file is this export's
        EXPECT_EQ(name.substr(0, 32), base) << name;
    std::ifstream in(FRoot + location, std::ios::binary);
    std::string page((std::istreambuf_iterator<char>(in)), {});
    // Spaces in report text are written as &nbsp;.
    EXPECT_NE(page.find("Price&nbsp;list"), std::string::npos);
    EXPECT_NE(page.find(base + "0002.html"), std::string::npos); // the navigator's link
    EXPECT_EQ(page.find("Fish&nbsp;6"), std::string::npos);      // page 2 is a file of its own
}

TEST_F(WebMainTest, HtmlExcelStreamsOneDocument)
{
    ServiceReport()->SaveToFile(FMeta + Report);
    // This type is streamed back in the answer's body with status 200, so there is no redirect.
    TCgiAnswer a = Get("qel=" + Report + "&type=HTMLExcel");
    EXPECT_EQ(a.Status, 200);
    EXPECT_EQ(a.Header("Location"), "");
    EXPECT_EQ(a.Header("Content-Type"), "application/vnd.ms-excel");
    for (const char *text : {"Price&nbsp;list", "Fish&nbsp;1", "Fish&nbsp;6", "Fish&nbsp;15",
                             "page&nbsp;3&nbsp;of&nbsp;3"})
        EXPECT_NE(a.Body.find(text), AnsiString::npos) << text;
    auto count = [&](const char *tag) {
        size_t n = 0;
        // Counts each occurrence, searching again one past each hit.
        for (size_t at = a.Body.find(tag); at != AnsiString::npos; at = a.Body.find(tag, at + 1))
            ++n;
        return n;
    };
    // All three pages come back as one HTML document.
    EXPECT_EQ(count("<HTML"), 1u);
    EXPECT_EQ(count("</HTML>"), 1u);
    EXPECT_EQ(a.Body.find(".css\""), AnsiString::npos); // styles inline, no side file
    EXPECT_TRUE(MetaFiles().empty());                   // nothing written, the report gone
}

TEST_F(WebMainTest, OutputKinds)
{
    struct Case {
        const char *type, *ext;
        bool shortName;
    } cases[] = {
        {"txt", ".txt", true},    {"excel", ".xls", true}, {"gif", ".gif", false},
        {"jpg", ".jpg", false},   {"bmp", ".bmp", false},  {"emp", ".emf", false},
        {"wmp", ".wmf", false},   {"pdf", ".pdf", false},  {"PDF", ".pdf", false},
        {"rtf", ".rtf", false},   {"", ".html", false},    {"html", ".html", false},
        {"emf", ".html", false},  {"wmf", ".html", false}, {"Qel", ".html", false},
        {"htmlexcel", "", false},
    };
    // Types outside the known list (emf, wmf, Qel) fall back to HTML; only txt and excel take
    // short names, and htmlexcel has no extension because nothing is saved for it.
    for (const auto &c : cases) {
        const TOutputKind &kind = OutputKindFor(c.type);
        EXPECT_STREQ(kind.Extension, c.ext) << c.type;
        EXPECT_EQ(kind.ShortName, c.shortName) << c.type;
    }
}

TEST_F(WebMainTest, AFailedConversionLeavesNothingAndKeepsTheReport)
{
    // A file that is no report and a report cut short end on the error page for every writer.
    const AnsiString damaged = "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF.qel";
    const AnsiString cut = "CCCCCCCCCCCCCCCCCCCCCCCCCCCCCCCC.qel";
    std::ofstream(FMeta + damaged) << "not a report <b>";
    auto whole = ServiceReport();
    // The cut report keeps two thirds of the whole report's bytes, so it fails partway through
    // loading.
    std::ofstream(FMeta + cut, std::ios::binary)
        .write(reinterpret_cast<const char *>(whole->Bytes().data()),
               std::streamsize(whole->Bytes().size() * 2 / 3));
    for (const AnsiString &report : {damaged, cut})
        for (const char *type : {"txt", "excel", "gif", "emp", "rtf", "pdf", "html", "htmlexcel"}) {
            TCgiAnswer a = Get("qel=" + report + "&type=" + type);
            EXPECT_EQ(a.Status, 200) << type;
            EXPECT_EQ(a.Header("Location"), "") << type;
            EXPECT_EQ(a.Header("Content-Type"), MessagePageContentType) << type;
            EXPECT_EQ(Msg(a.Body).substr(0, 14), "Error Occures:") << report << " " << type;
            // After each failed attempt QelMeta still holds exactly the three reports, in sorted
            // order, and no output file.
            EXPECT_EQ(MetaFiles(), (std::vector<AnsiString>{Report, cut, damaged})) << type;
        }
}

TEST_F(WebMainTest, MissingQelPointsToHelp)
{
    // Without a qel field the error page's action is the help path under the script folder, which
    // the page's script goes to after its delay.
    TCgiAnswer a = Get("type=pdf");
    EXPECT_EQ(a.Status, 200);
    EXPECT_EQ(a.Header("Content-Type"), MessagePageContentType);
    EXPECT_EQ(a.Body, MakeMessagePage(false, "Error Parameters,refer to", "/QelHtml.exe/help"));
}

TEST_F(WebMainTest, QelNamesAFileOfQelMetaAndNothingElse)
{
    // A link to a file outside QelMeta and a folder named like a report must both count as
    // missing.
    fs::create_symlink(FRoot + "outside.qel", FMeta + "link.qel");
    fs::create_directory(FMeta + "dir.qel");
    struct Case {
        const char *query;
        AnsiString shown;
    } cases[] = {
        {"qel=missing.qel", FMeta + "missing.qel"},
        {"qel=../outside.qel", "../outside.qel"},
        {"qel=%2Ftmp%2Fx.qel", "/tmp/x.qel"},
        {"qel=..", ".."},
        {"qel=.", "."},
        {"qel=c:x.qel", "c:x.qel"},
        {"qel=..%5Coutside.qel", "..\\outside.qel"},
        {"qel=a%00b", AnsiString("a\0b", 3)},
        {"qel=link.qel", FMeta + "link.qel"},
        {"qel=dir.qel", FMeta + "dir.qel"},
    };
    // Each query names something that is no regular file of QelMeta, and each gets the not-exists
    // page without a redirect.
    for (const auto &c : cases) {
        TCgiAnswer a = Get(AnsiString(c.query) + "&type=txt");
        EXPECT_EQ(a.Status, 200) << c.query;
        EXPECT_EQ(a.Header("Location"), "") << c.query;
        EXPECT_NE(a.Body.find("QEL file: \""), AnsiString::npos) << c.query;
        EXPECT_NE(a.Body.find("\" not exists"), AnsiString::npos) << c.query;
    }
    // Nothing was followed or removed: the outside file, the link and the folder are still there.
    EXPECT_TRUE(fs::exists(FRoot + "outside.qel"));
    EXPECT_TRUE(fs::is_symlink(FMeta + "link.qel"));
    EXPECT_TRUE(fs::is_directory(FMeta + "dir.qel"));
    TCgiAnswer a = Get("qel=missing.qel");
    EXPECT_EQ(Msg(a.Body), "QEL file: \"missing.qel\" not exists"); // no server folder shown
}

TEST_F(WebMainTest, NamesAreEscapedInThePage)
{
    // The decoded name goes into the page as text, with its markup escaped.
    TCgiAnswer a = Get("qel=%3Cscript%3Ealert(1)%3C%2Fscript%3E&type=txt");
    EXPECT_EQ(a.Body.find("<script>alert"), AnsiString::npos);
    EXPECT_NE(a.Body.find("&lt;script&gt;alert(1)&lt;"), AnsiString::npos);
}

TEST_F(WebMainTest, HeadConvertsNothingAndDeletesNothing)
{
    // The report's name reaches the module through HTTP_QEL; HEAD answers an empty 200, converts
    // nothing, keeps the report and starts no cleaner.
    TCgiAnswer a = Get("qel=" + Report, "HEAD");
    EXPECT_EQ(a.Status, 200);
    EXPECT_EQ(a.Body, "");
    EXPECT_EQ(a.Header("Location"), "");
    EXPECT_EQ(MetaFiles(), std::vector<AnsiString>{Report});
    EXPECT_EQ(FCleanerStarts, 0);
}

TEST_F(WebMainTest, HelpAndClear)
{
    TCgiAnswer help = Send({{"REQUEST_METHOD", "GET"}, {"PATH_INFO", "/help"}});
    EXPECT_EQ(help.Body,
              MakeMessagePage(
                  false, "Usage: http://Host/ScriptName/QelHtml.exe?qel=qelFileName.qel", "none"));
    // The help page starts no cleaner.
    EXPECT_EQ(FCleanerStarts, 0);
    TCgiAnswer clear = Send({{"REQUEST_METHOD", "GET"}, {"PATH_INFO", "/clear"}});
    EXPECT_EQ(clear.Body, MakeMessagePage(false, "Files clear proceed!", "none"));
    // Clear starts the cleaner once with no names to keep.
    EXPECT_EQ(FCleanerStarts, 1);
    EXPECT_TRUE(FCleanerKeep.empty());
}

TEST_F(WebMainTest, WorkFolderIsMadeWhenMissing)
{
    // Any request makes QelMeta again when it is missing.
    fs::remove_all(FMeta);
    Send({{"REQUEST_METHOD", "GET"}, {"PATH_INFO", "/help"}});
    EXPECT_TRUE(fs::is_directory(FMeta));
}

TEST_F(WebMainTest, LinksHoldTheScriptFolderWithAndWithoutPathInfo)
{
    // The script folder is the script name up to its last "/" (or "\\"), so a redirect and a
    // refresh land on the same file whatever path info the request had.
    struct Case {
        const char *script, *pathInfo, *folder;
    } cases[] = {
        {"/QelHtml.exe", "", "/"},
        {"/QelHtml.exe", "/default", "/"},
        {"/QelHtml.exe", "/anything/else", "/"},
        {"/cgi/bin/QelHtml.exe", "/default", "/cgi/bin/"},
        {"\\web\\QelHtml.exe", "", "\\web\\"},
        {"QelHtml.exe", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.script) + " " + c.pathInfo);
        ServiceReport()->SaveToFile(FMeta + Report);
        TCgiEnvironment env = {{"REQUEST_METHOD", "GET"},
                               {"SCRIPT_NAME", c.script},
                               {"PATH_INFO", c.pathInfo},
                               {"QUERY_STRING", "qel=" + Report + "&type=pdf"}};
        TCgiAnswer a = Send(env);
        ASSERT_EQ(a.Status, 302) << a.Body;
        const AnsiString location = a.Header("Location"), folder = c.folder;
        EXPECT_EQ(location.substr(0, folder.size()), folder) << location;
        EXPECT_TRUE(std::regex_match(location.substr(folder.size()),
                                     std::regex("QelMeta/[0-9A-F]{32}\\.pdf")))
            << location;
        // Without the qel field, the help link on the error page holds the same script folder as
        // the redirect.
        env["QUERY_STRING"] = "type=pdf";
        EXPECT_EQ(Send(env).Body, MakeMessagePage(false, "Error Parameters,refer to",
                                                  AnsiString(c.folder) + "QelHtml.exe/help"));
    }
}

TEST(WebMainNames, BareFileNames)
{
    // Any name without separators, a drive colon or control characters is bare, even "..." or a
    // name with a space; empty, "." and ".." are not.
    for (const char *ok : {"a.qel", "0123456789ABCDEF0123456789ABCDEF.qel", "...", "a b.qel"})
        EXPECT_TRUE(IsBareFileName(ok)) << ok;
    for (const char *bad : {"", ".", "..", "a/b", "a\\b", "c:", "a\tb", "a\nb", "a\x7f"})
        EXPECT_FALSE(IsBareFileName(bad)) << bad;
}

TEST(WebExportRoutines, AnExportThatDidNotFinishRaises)
{
    // An HTML conversion whose style sheet can't take its name (a folder in the way), and a
    // writer that stops short without a word: both raise, and no file is left.
    char tmpl[] = "/tmp/qel-routines-XXXXXX";
    const AnsiString dir = std::string(::mkdtemp(tmpl)) + "/";
    testing::NumberedReport(2)->SaveToFile(dir + "in.qel");
    // A folder named out.css stands where the style sheet would be written.
    fs::create_directory((dir + "out.css").c_str());
    EXPECT_THROW(ExportHTMLFile(dir + "in.qel", dir + "out.htm", 1, false, false), Exception);
    // A writer that returns without writing anything or reporting an error.
    struct TStopsShort : TZqQelExportText {
        void ExportToFile(TStream &, const AnsiString &, int) override {}
    } stops;
    EXPECT_THROW(RunExportFilter(stops, dir + "in.qel", dir + "out.txt", 1, false, false),
                 EExportFailed);
    std::vector<std::string> left;
    for (const auto &e : fs::directory_iterator(dir.c_str()))
        left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    // Only the input and the folder in the way are left: neither export leaves an output file
    // behind.
    EXPECT_EQ(left, (std::vector<std::string>{"in.qel", "out.css"}));
    fs::remove_all(dir.c_str());
}

// A writer that catches a failed allocation and reports it (the RTF and HTML writers do, for a
// picture): the export fails at the memory bound, not with the library's bare text.
TEST(WebExportRoutines, AWriterReportingAFailedAllocationFailsForMemory)
{
    char tmpl[] = "/tmp/qel-routines-XXXXXX";
    const AnsiString dir = std::string(::mkdtemp(tmpl)) + "/";
    testing::NumberedReport(2)->SaveToFile(dir + "in.qel");
    struct TReportsFailedAllocation : TZqQelExportText {
        void ExportToFile(TStream &, const AnsiString &, int) override
        {
            try {
                throw std::bad_alloc();
            } catch (const std::exception &e) {
                // The writer reports the allocation's text as an error and cancels;
                // RunExportFilter turns that report into bad_alloc.
                DoError(e.what());
                CancelDoc();
            }
        }
    } writer;
    EXPECT_THROW(RunExportFilter(writer, dir + "in.qel", dir + "out.txt", 1, false, false),
                 std::bad_alloc);
    fs::remove_all(dir.c_str());
}

// A conversion whose client has gone stops while it loads the report, before the report is even
// looked at: one the export would refuse once loaded (a page beyond any paper) fails with the
// client gone, not with the refusal, and leaves nothing. For a file export (the report read from
// its file) and for the streamed spreadsheet (the report loaded from memory).
TEST(WebExportRoutines, AConversionWhoseClientHasGoneStopsWhileTheReportLoads)
{
    auto report = testing::MakeReport(
        1, [](TQelQelFile &doc, int) { doc.WriteTextOut(10, 10, "text"); },
        [](TQelQelFile &doc) {
            // A user-defined paper width of 1e12 makes a page the export would refuse once the
            // report is loaded.
            doc.PrinterSetup().SetPaperSize(PaperUserDefined);
            doc.PrinterSetup().SetPaperWidth(1e12);
        });
    char tmpl[] = "/tmp/qel-routines-XXXXXX";
    const AnsiString dir = std::string(::mkdtemp(tmpl)) + "/";
    report->SaveToFile(dir + "in.qel");
    {
        testing::TRequestConnection c;
        ASSERT_TRUE(c.Open(AF_INET));
        // The client side of the connection is reset, so the client has gone before the export
        // starts.
        c.ResetClient();

        // WatchClient answers true here, with the request's connection open to watch.
        ASSERT_TRUE(WatchClient());
        EXPECT_THROW(ExportTextFile(dir + "in.qel", dir + "out.txt", 1, false, false), EClientGone);
        std::vector<std::string> left;
        for (const auto &e : fs::directory_iterator(dir.c_str()))
            left.push_back(e.path().filename().string());
        // Only the input is left: the text file was never made.
        EXPECT_EQ(left, std::vector<std::string>{"in.qel"});

        ASSERT_TRUE(WatchClient()); // asks the kernel again at the first check
        TMemoryStream output;
        EXPECT_THROW(ExportHTMLStream(*report, output), EClientGone);
        // Nothing was written to the output stream.
        EXPECT_EQ(output.Size(), 0);
    }
    EXPECT_FALSE(WatchClient()); // no connection named: nothing watched in the tests after
    fs::remove_all(dir.c_str());
}

} // namespace qel
