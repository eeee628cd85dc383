/*
 * Drives TWebApplication::Run in process through string streams and checks the whole CGI answer:
 * status, header lines and body. SampleModule gives one action per case (a default, a redirect, a
 * throwing handler, an unsafe header and a streamed body), and each test builds a fresh
 * application around it. RunOnce splits the output at the first blank line, so tests search the
 * head and the body separately.
 */
#include "platform/web/WebApplication.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qel
{

namespace
{

struct TAnswer {
    int status = 0;
    AnsiString head, body;
};

TAnswer RunOnce(TWebApplication &app, TCgiEnvironment env, const AnsiString &body = {})
{
    std::istringstream in(body);
    std::ostringstream out;
    TAnswer a;
    a.status = app.Run(env, in, out);
    AnsiString text = out.str();
    size_t split = text.find("\r\n\r\n");
    // Every answer, including the framework's own, must hold the blank line that ends the headers.
    EXPECT_NE(split, AnsiString::npos);
    a.head = text.substr(0, split + 2);
    a.body = text.substr(split + 4);
    return a;
}

std::unique_ptr<TWebModule> SampleModule()
{
    auto m = std::make_unique<TWebModule>();
    // The handlers leave handled as it starts, true, so each one counts as having answered.
    m->AddAction("default", "/default", true, [](TWebRequest &, TWebResponse &r, bool &) {
        r.Content = "default";
    });
    m->AddAction("go", "/go", false, [](TWebRequest &q, TWebResponse &r, bool &) {
        // The query value arrives decoded, so "%3C" is '<' here.
        r.SendRedirect("../there?x=" + q.QueryFields().Value("x"));
    });
    m->AddAction("fail", "/fail", false, [](TWebRequest &, TWebResponse &, bool &) {
        throw Exception("<b>broken</b>");
    });
    m->AddAction("bad", "/bad", false, [](TWebRequest &, TWebResponse &r, bool &) {
        // The CR LF in Location makes CheckHeader raise at write time.
        r.SendRedirect("x\r\nSet-Cookie: a=1");
    });
    m->AddAction("stream", "/stream", false, [](TWebRequest &, TWebResponse &r, bool &) {
        auto s = std::make_unique<TMemoryStream>();
        s->WriteBuffer("streamed", 8);
        // The response reads from the current position, so without this rewind the body would be
        // empty.
        s->SetPosition(0);
        r.ContentType = "application/vnd.ms-excel";
        r.SetContentStream(std::move(s));
    });
    return m;
}

} // namespace

TEST(WebApplication, DispatchesByPathInfoWithDefault)
{
    TWebApplication app;
    app.CreateModule(SampleModule());
    // "", "/" and "/nothing" match no path and fall to the default; "/DEFAULT" matches through
    // SameText. Content-Length 7 is the length of "default".
    for (const char *path : {"", "/", "/default", "/DEFAULT", "/nothing"}) {
        TAnswer a = RunOnce(app, {{"REQUEST_METHOD", "GET"}, {"PATH_INFO", path}});
        EXPECT_EQ(a.status, 200) << path;
        EXPECT_EQ(a.body, "default") << path;
        EXPECT_NE(a.head.find("Status: 200 OK\r\n"), AnsiString::npos);
        EXPECT_NE(a.head.find("Content-Type: text/html\r\n"), AnsiString::npos);
        EXPECT_NE(a.head.find("Content-Length: 7\r\n"), AnsiString::npos);
    }
}

TEST(WebApplication, StandardRedirect)
{
    TWebApplication app;
    app.CreateModule(SampleModule());
    TAnswer a = RunOnce(app, {{"REQUEST_METHOD", "GET"}, {"PATH_INFO", "/go"},
                              {"QUERY_STRING", "x=%3Cq%3E"}});
    EXPECT_EQ(a.status, 302);
    EXPECT_NE(a.head.find("Status: 302 Moved Temporarily\r\n"), AnsiString::npos);
    // Location carries the decoded value raw, while the href below is escaped.
    EXPECT_NE(a.head.find("Location: ../there?x=<q>\r\n"), AnsiString::npos);
    EXPECT_NE(a.body.find("Document Moved"), AnsiString::npos);
    EXPECT_NE(a.body.find("HREF=\"../there?x=&lt;q&gt;\""), AnsiString::npos);
}

TEST(WebApplication, FrameworkAnswersFailuresWithEscapedPage)
{
    TWebApplication app;
    app.CreateModule(SampleModule());
    TAnswer a = RunOnce(app, {{"REQUEST_METHOD", "GET"}, {"PATH_INFO", "/fail"}});
    EXPECT_EQ(a.status, 500);
    EXPECT_NE(a.head.find("Status: 500 Internal Server Error"), AnsiString::npos);
    EXPECT_NE(a.body.find("&lt;b&gt;broken&lt;/b&gt;"), AnsiString::npos);
    // The raw tag must not appear anywhere in the page.
    EXPECT_EQ(a.body.find("<b>"), AnsiString::npos);
}

TEST(WebApplication, HeaderInjectionIsNeverWritten)
{
    TWebApplication app;
    app.CreateModule(SampleModule());
    TAnswer a = RunOnce(app, {{"REQUEST_METHOD", "GET"}, {"PATH_INFO", "/bad"}});
    EXPECT_EQ(a.status, 500);
    // The whole header block is refused, not only the bad line; the 500 page that replaces it has
    // no Location.
    EXPECT_EQ(a.head.find("Set-Cookie"), AnsiString::npos);
    EXPECT_EQ(a.head.find("Location"), AnsiString::npos);
}

TEST(WebApplication, ContentStreamAndHead)
{
    TWebApplication app;
    app.CreateModule(SampleModule());
    TAnswer a = RunOnce(app, {{"REQUEST_METHOD", "GET"}, {"PATH_INFO", "/stream"}});
    EXPECT_EQ(a.body, "streamed");
    EXPECT_NE(a.head.find("Content-Type: application/vnd.ms-excel\r\n"), AnsiString::npos);
    TAnswer h = RunOnce(app, {{"REQUEST_METHOD", "HEAD"}, {"PATH_INFO", "/stream"}});
    EXPECT_EQ(h.body, "");
    // HEAD keeps the Content-Length of the body it leaves out.
    EXPECT_NE(h.head.find("Content-Length: 8\r\n"), AnsiString::npos);
}

TEST(WebApplication, MalformedRequestIsAClearAnswer)
{
    TWebApplication app;
    app.CreateModule(SampleModule());
    // 50 bytes declared but 3 sent: the request cannot be built, so the answer is a plain-text
    // 400.
    TAnswer a = RunOnce(app, {{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "50"}}, "abc");
    EXPECT_EQ(a.status, 400);
    EXPECT_NE(a.head.find("Content-Type: text/plain"), AnsiString::npos);
    EXPECT_NE(a.body.find("shorter"), AnsiString::npos);
    app.MaxContentLength = 2;
    // A declared length of 3 is above the cap of 2, so 413 comes before any byte is read.
    a = RunOnce(app, {{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "3"}}, "abc");
    EXPECT_EQ(a.status, 413);
}

TEST(WebApplication, NoModuleOrNoDefaultIs404)
{
    TWebApplication app;
    // No module at all gives the same 404 as a path no action answers.
    TAnswer a = RunOnce(app, {{"REQUEST_METHOD", "GET"}, {"PATH_INFO", "/x"}});
    EXPECT_EQ(a.status, 404);
}

TEST(WebApplication, OnAnswerComesOnceBeforeEveryKindOfAnswer)
{
    // The hook sees nothing of the answer written yet, whichever answer it is.
    TWebApplication app;
    app.CreateModule(SampleModule());
    std::ostringstream out;
    int calls = 0;
    app.OnAnswer = [&] {
        // Checks that nothing of the answer has been written at the moment the hook runs.
        EXPECT_TRUE(out.str().empty());
        ++calls;
    };
    const TCgiEnvironment requests[] = {
        {{"REQUEST_METHOD", "GET"}},                                        // an action's answer
        {{"REQUEST_METHOD", "GET"}, {"PATH_INFO", "/go"}},                  // a redirect
        {{"REQUEST_METHOD", "GET"}, {"PATH_INFO", "/fail"}},                // the 500 page
        {{"REQUEST_METHOD", "GET"}, {"PATH_INFO", "/bad"}},                 // an unsafe header
        {{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", "x"}},              // an unread request
    };
    for (const auto &env : requests) {
        // Reset per request, so each Run must call the hook exactly once.
        calls = 0;
        out.str("");
        std::istringstream in;
        app.Run(env, in, out);
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(out.str().empty());
    }
}

} // namespace qel
