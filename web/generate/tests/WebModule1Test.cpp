/*
 * Tests the report generation module through whole CGI exchanges: each request builds a new
 * TWebApplication holding a TWebModule1 rooted in a temporary folder and passes it an environment
 * and body through RunCgi. The report engine is swapped through the factory for TFakeReport, whose
 * static mode decides whether a run writes a file, writes nothing or throws, and whose Files list
 * records each file written. SetUp creates the QelMeta work folder and resets that static state.
 * TearDown puts back the previous factory and deletes the folder. The tests cover the form page,
 * the redirects, the run's target by report type, and the error pages.
 */
#include "web/generate/WebModule1.h"

#include "platform/web/WebApplication.h"
#include "platform/web/tests/CgiAnswer.h"
#include "web/generate/SampleReport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

namespace qel
{

using testing::PostEnv;
using testing::RunCgi;
using testing::TCgiAnswer;

namespace
{

// Stands in for the engine: writes a small report file, or writes nothing, or raises.
class TFakeReport : public TSampleReport
{
public:
    // The statics are shared by every TFakeReport the factory makes, so a test sets them before
    // Send. Lock guards Files because one test sends 16 requests on threads at once.
    enum TMode { fmWrite, fmNothing, fmRaise };
    static inline TMode Mode = fmWrite;
    static inline AnsiString Message = "engine <failed> & stopped";
    static inline std::mutex Lock;
    static inline std::vector<AnsiString> Files;

    void Run(const AnsiString &, const AnsiString &qelFileName) override
    {
        if (Mode == fmRaise)
            throw Exception(Message);
        if (Mode == fmNothing)
            return;
        // The file is written before taking the lock, since only the list is shared and each run
        // has its own file name.
        std::ofstream(qelFileName, std::ios::binary) << "report bytes";
        std::lock_guard<std::mutex> hold(Lock);
        Files.push_back(qelFileName);
    }
};

class WebModule1Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's, giving each test its own folder.
        char tmpl[] = "/tmp/qel-qelweb-XXXXXX";
        FFolder = std::string(::mkdtemp(tmpl)) + "/";
        std::filesystem::create_directory(FFolder + "QelMeta");
        // The previous factory is kept so that TearDown can restore it.
        FPrevious = SetSampleReportFactory([] { return std::make_unique<TFakeReport>(); });
        TFakeReport::Mode = TFakeReport::fmWrite;
        TFakeReport::Message = "engine <failed> & stopped";
        TFakeReport::Files.clear();
    }
    void TearDown() override
    {
        SetSampleReportFactory(FPrevious);
        std::filesystem::remove_all(FFolder);
    }

    // A new application and module for each call, so requests share nothing but the TFakeReport
    // statics.
    TCgiAnswer Send(const TCgiEnvironment &env, const AnsiString &body = {})
    {
        TWebApplication app;
        app.CreateModule(std::make_unique<TWebModule1>(FFolder));
        return RunCgi(app, env, body);
    }
    TCgiAnswer Get(const AnsiString &path, const AnsiString &host = "127.0.0.1:8080")
    {
        return Send({{"REQUEST_METHOD", "GET"},
                     {"PATH_INFO", path},
                     {"SCRIPT_NAME", "/qelweb"},
                     {"HTTP_HOST", host}});
    }

    AnsiString FFolder;
    TSampleReportFactory FPrevious;
};

// Group 1 is the target program with "?qel=", group 2 the generated name (32 upper-case hex digits
// and .qel), and group 3 what follows, such as "&type=pdf".
const std::regex RunTarget(R"(\.\./(QelPack\.dll\?qel=|QelHtml\.exe\?qel=)([0-9A-F]{32}\.qel)(.*))");

} // namespace

TEST_F(WebModule1Test, FormPageIsExactlyAsGiven)
{
    const AnsiString expected =
        "<html><body><form action=\"run\" method=\"post\"> Choose report type:"
        "<input name=\"rptType\" type=\"radio\" checked value=\"qel\">Qel&nbsp;&nbsp;&nbsp;"
        "<input name=\"rptType\" type=\"radio\" value=\"html\">Html&nbsp;&nbsp;&nbsp;"
        "<input name=\"rptType\" type=\"radio\" value=\"rtf\">RTF&nbsp;&nbsp;&nbsp;"
        "<input name=\"rptType\" type=\"radio\" value=\"pdf\">PDF&nbsp;&nbsp;&nbsp;"
        "<input name=\"rptType\" type=\"radio\" value=\"txt\">Text&nbsp;&nbsp;&nbsp;"
        "<input name=\"rptType\" type=\"radio\" value=\"excel\">Excel&nbsp;&nbsp;&nbsp;"
        "<input name=\"rptType\" type=\"radio\" value=\"gif\">Gif&nbsp;&nbsp;&nbsp;"
        "<input name=\"rptType\" type=\"radio\" value=\"jpg\">Jpeg&nbsp;&nbsp;&nbsp;"
        "<input name=\"rptType\" type=\"radio\" value=\"bmp\">Bmp&nbsp;&nbsp;&nbsp;"
        "<input name=\"rptType\" type=\"radio\" value=\"emp\">Emp&nbsp;&nbsp;&nbsp;"
        "<input name=\"rptType\" type=\"radio\" value=\"wmp\">Wmf&nbsp;&nbsp;&nbsp;"
        "<br><input type=\"submit\" value=\"Run Qel Report\"></form></body></html>";
    TCgiAnswer a = Get("/form");
    EXPECT_EQ(a.Status, 200);
    EXPECT_EQ(a.Header("Content-Type"), "text/html");
    EXPECT_EQ(a.Body, expected);
    // The length pins the whole page, and find_first_of requires that it contains no CR or LF.
    EXPECT_EQ(a.Body.size(), 898u);
    EXPECT_EQ(a.Body.find_first_of("\r\n"), AnsiString::npos);
}

TEST_F(WebModule1Test, DefaultAndUnknownPathsRedirectToTheForm)
{
    // Each of these paths, a subpath of /form among them, answers 302 to the absolute form URL
    // built from HTTP_HOST and SCRIPT_NAME.
    for (const char *path : {"", "/", "/default", "/nothing", "/form/x"}) {
        TCgiAnswer a = Get(path);
        EXPECT_EQ(a.Status, 302) << path;
        EXPECT_EQ(a.Header("Location"), "http://127.0.0.1:8080/qelweb/form") << path;
        EXPECT_NE(a.Body.find("Document Moved"), AnsiString::npos);
    }
}

TEST_F(WebModule1Test, HostileHostHeadersAreNotEchoed)
{
    // Each value is malformed: empty, holding CR LF, a blank, a quote and markup, a user part, a
    // path, or a port above 65535. The Location then falls back to a relative path, and none of
    // the value reaches the head or the body. The bracketed IPv6 host with a port is accepted.
    for (const char *host : {"", "evil.com\r\nSet-Cookie: a=1", "a b", "x\"><script>",
                              "user@evil.com", "evil.com/path", "h:99999"}) {
        TCgiAnswer a = Get("/default", host);
        EXPECT_EQ(a.Status, 302) << host;
        EXPECT_EQ(a.Header("Location"), "/qelweb/form") << host;
        EXPECT_EQ(a.Head.find("Set-Cookie"), AnsiString::npos);
        EXPECT_EQ(a.Body.find("<script>"), AnsiString::npos);
    }
    EXPECT_EQ(Get("/default", "[::1]:8080").Header("Location"), "http://[::1]:8080/qelweb/form");
}

TEST_F(WebModule1Test, RunRedirectsByReportType)
{
    // An absent or empty value, or exactly "qel", goes to the packager. Any other value, "Qel"
    // included, goes to the converter with the type appended as it was received, percent-encoding
    // and all.
    struct Case {
        const char *body;
        const char *prefix;
        const char *rest;
    } cases[] = {
        {"rptType=qel", "../QelPack.dll?qel=", ""},
        {"", "../QelPack.dll?qel=", ""},
        {"other=1", "../QelPack.dll?qel=", ""},
        {"rptType=", "../QelPack.dll?qel=", ""},
        {"rptType=Qel", "../QelHtml.exe?qel=", "&type=Qel"},
        {"rptType=html", "../QelHtml.exe?qel=", "&type=html"},
        {"rptType=rtf", "../QelHtml.exe?qel=", "&type=rtf"},
        {"rptType=pdf", "../QelHtml.exe?qel=", "&type=pdf"},
        {"rptType=txt", "../QelHtml.exe?qel=", "&type=txt"},
        {"rptType=excel", "../QelHtml.exe?qel=", "&type=excel"},
        {"rptType=gif", "../QelHtml.exe?qel=", "&type=gif"},
        {"rptType=jpg", "../QelHtml.exe?qel=", "&type=jpg"},
        {"rptType=bmp", "../QelHtml.exe?qel=", "&type=bmp"},
        {"rptType=emp", "../QelHtml.exe?qel=", "&type=emp"},
        {"rptType=wmp", "../QelHtml.exe?qel=", "&type=wmp"},
        {"rptType=a%26b+c%0D%0A", "../QelHtml.exe?qel=", "&type=a%26b+c%0D%0A"},
    };
    for (const auto &c : cases) {
        TCgiAnswer a = Send(PostEnv("/run", c.body), c.body);
        ASSERT_EQ(a.Status, 302) << c.body;
        std::smatch m;
        AnsiString location = a.Header("Location");
        ASSERT_TRUE(std::regex_match(location, m, RunTarget)) << location;
        // substr(3) drops "../", because the group begins after it.
        EXPECT_EQ(m[1].str(), AnsiString(c.prefix).substr(3)) << c.body;
        EXPECT_EQ(m[3].str(), c.rest) << c.body;
        // The name in the redirect must be a file the run wrote in QelMeta.
        EXPECT_TRUE(std::filesystem::is_regular_file(FFolder + "QelMeta/" + m[2].str()));
    }
}

TEST_F(WebModule1Test, GetToRunGoesToThePackager)
{
    // rptType in the query string is not read: a GET to /run always goes to the packager.
    TCgiAnswer a = Send({{"REQUEST_METHOD", "GET"}, {"PATH_INFO", "/run"},
                         {"QUERY_STRING", "rptType=pdf"}});
    EXPECT_EQ(a.Status, 302);
    EXPECT_EQ(a.Header("Location").substr(0, 19), "../QelPack.dll?qel=");
}

TEST_F(WebModule1Test, MissingWorkFolderIsNamedWithoutTheServerPath)
{
    // Without QelMeta the answer is 200, names only the folder's base name and runs nothing; a
    // plain file of that name counts as missing too.
    std::filesystem::remove(FFolder + "QelMeta");
    TCgiAnswer a = Send(PostEnv("/run", "rptType=pdf"), "rptType=pdf");
    EXPECT_EQ(a.Status, 200);
    EXPECT_EQ(a.Body, "Please make dir:QelMeta"); // no server folder shown
    EXPECT_TRUE(TFakeReport::Files.empty());
    std::ofstream(FFolder + "QelMeta") << "a file, not a folder";
    EXPECT_EQ(Send(PostEnv("/run", ""), "").Body.substr(0, 16), "Please make dir:");
}

TEST_F(WebModule1Test, ReadOnlyWorkFolderCountsAsPresent)
{
    // A read-only folder still counts as present, so the engine runs; with fmNothing the answer is
    // the run error, not "Please make dir".
    std::filesystem::permissions(FFolder + "QelMeta", std::filesystem::perms::owner_read |
                                                         std::filesystem::perms::owner_exec);
    TFakeReport::Mode = TFakeReport::fmNothing;
    TCgiAnswer a = Send(PostEnv("/run", ""), "");
    EXPECT_EQ(a.Body.substr(0, 14), "Error occured\r");
    std::filesystem::permissions(FFolder + "QelMeta", std::filesystem::perms::owner_all);
}

TEST_F(WebModule1Test, EngineErrorsAreEscaped)
{
    TFakeReport::Mode = TFakeReport::fmRaise;
    TCgiAnswer a = Send(PostEnv("/run", "rptType=pdf"), "rptType=pdf");
    EXPECT_EQ(a.Status, 200);
    // The message follows "Error occured\r", is HTML-escaped, and comes with no redirect.
    EXPECT_EQ(a.Body, "Error occured\rengine &lt;failed&gt; &amp; stopped");
    EXPECT_EQ(a.Header("Location"), "");
}

TEST_F(WebModule1Test, RunWithoutAFileIsAnError)
{
    TFakeReport::Mode = TFakeReport::fmNothing;
    TCgiAnswer a = Send(PostEnv("/run", "rptType=pdf"), "rptType=pdf");
    EXPECT_EQ(a.Status, 200);
    EXPECT_EQ(a.Body, "Error occured\rThe report run wrote no report file.");
}

TEST_F(WebModule1Test, WithoutTheEngineRunAnswersAClearError)
{
    // An empty factory makes the run answer an error naming the report engine and leaves QelMeta
    // empty.
    SetSampleReportFactory({});
    TCgiAnswer a = Send(PostEnv("/run", "rptType=pdf"), "rptType=pdf");
    EXPECT_EQ(a.Status, 200);
    EXPECT_EQ(a.Body.substr(0, 14), "Error occured\r");
    EXPECT_NE(a.Body.find("report engine"), AnsiString::npos);
    EXPECT_TRUE(std::filesystem::is_empty(FFolder + "QelMeta"));
}

TEST_F(WebModule1Test, ParallelRunsNeverShareAFile)
{
    std::vector<std::thread> threads;
    std::mutex lock;
    std::set<AnsiString> locations;
    // Sixteen distinct Locations show each concurrent run got its own generated name; Files counts
    // sixteen writes.
    for (int i = 0; i < 16; ++i)
        threads.emplace_back([&] {
            TCgiAnswer a = Send(PostEnv("/run", "rptType=pdf"), "rptType=pdf");
            std::lock_guard<std::mutex> hold(lock);
            locations.insert(a.Header("Location"));
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(locations.size(), 16u);
    EXPECT_EQ(TFakeReport::Files.size(), 16u);
}

TEST_F(WebModule1Test, HeadToRunRunsNothingAndWritesNothing)
{
    TCgiEnvironment env = PostEnv("/run", "rptType=pdf");
    env["REQUEST_METHOD"] = "HEAD";
    TCgiAnswer a = Send(env, "rptType=pdf");
    EXPECT_EQ(a.Status, 200);
    EXPECT_EQ(a.Header("Location"), "");
    EXPECT_EQ(a.Body, "");
    EXPECT_TRUE(TFakeReport::Files.empty());
    EXPECT_TRUE(std::filesystem::is_empty(FFolder + "QelMeta"));
}

TEST_F(WebModule1Test, AReportTypeLongerThanAnyTypeNameIsUnknownAndRunsNothing)
{
    // 32 characters is still accepted (302, one file). 33 characters or 900 KiB is refused as
    // unknown, with head and body under 200 bytes, so the value is not echoed whole. The first
    // file is removed, so QelMeta must be empty at the end.
    const AnsiString longest(32, 'x'), over(33, 'x'), huge(900 * 1024, 'y');
    TCgiAnswer a = Send(PostEnv("/run", "rptType=" + longest), "rptType=" + longest);
    EXPECT_EQ(a.Status, 302); // still a type name the converter may know
    EXPECT_EQ(TFakeReport::Files.size(), 1u);
    std::filesystem::remove(TFakeReport::Files[0]);
    for (const AnsiString &type : {over, huge}) {
        TCgiAnswer b = Send(PostEnv("/run", "rptType=" + type), "rptType=" + type);
        EXPECT_EQ(b.Status, 200);
        EXPECT_EQ(b.Header("Location"), "");
        EXPECT_EQ(b.Body.substr(0, 14), "Error occured\r");
        EXPECT_NE(b.Body.find("unknown"), AnsiString::npos) << b.Body;
        EXPECT_LT(b.Body.size(), 200u);
        EXPECT_LT(b.Head.size(), 200u);
    }
    EXPECT_EQ(TFakeReport::Files.size(), 1u);
    EXPECT_TRUE(std::filesystem::is_empty(FFolder + "QelMeta"));
}

TEST_F(WebModule1Test, ErrorPagesDeclareTheirCharacterSet)
{
    // The engine's messages are text of the ANSI code page (Big5): the page carries them as
    // UTF-8 and says so, as the converter's message pages do.
    TFakeReport::Mode = TFakeReport::fmRaise;
    TFakeReport::Message = "\xA4\xA4\xA4\xE5 <x>"; // "中文" in Big5
    TCgiAnswer a = Send(PostEnv("/run", "rptType=pdf"), "rptType=pdf");
    EXPECT_EQ(a.Header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(a.Body, "Error occured\r\xE4\xB8\xAD\xE6\x96\x87 &lt;x&gt;");
    // The missing-folder page declares UTF-8 too.
    std::filesystem::remove(FFolder + "QelMeta");
    TCgiAnswer b = Send(PostEnv("/run", ""), "");
    EXPECT_EQ(b.Header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(b.Body.substr(0, 16), "Please make dir:");
}

} // namespace qel
