/*
 * Tests that TWebRequest reads a CGI request from an environment map and an input stream. It
 * covers the method, paths, host and query, and a body of exactly CONTENT_LENGTH bytes. It also
 * covers form fields parsed from the query and from url-encoded bodies, header lookup by name, and
 * bad lengths rejected with an EWebRequestError that carries an HTTP status.
 */
#include "platform/web/WebRequest.h"

#include <gtest/gtest.h>

#include <sstream>

namespace qel
{

namespace
{

// Builds the environment from name/value pairs, so each test lists only the variables it needs.
TCgiEnvironment Env(std::initializer_list<std::pair<const AnsiString, AnsiString>> vars)
{
    return TCgiEnvironment(vars);
}

} // namespace

TEST(WebRequest, ReadsTheCgiVariables)
{
    // The stream holds 27 bytes but CONTENT_LENGTH is 19, the length of "rptType=pdf&other=1", so
    // "TRAILING" must stay unread.
    std::istringstream in("rptType=pdf&other=1TRAILING");
    TWebRequest r(Env({{"REQUEST_METHOD", "POST"},
                       {"PATH_INFO", "/run"},
                       {"SCRIPT_NAME", "/web/qelweb"},
                       {"HTTP_HOST", "127.0.0.1:8080"},
                       {"QUERY_STRING", "q=1"},
                       {"CONTENT_TYPE", "application/x-www-form-urlencoded; charset=UTF-8"},
                       {"CONTENT_LENGTH", "19"},
                       {"HTTP_USER_AGENT", "curl"}}),
                  in);
    EXPECT_EQ(r.MethodType(), mtPost);
    EXPECT_EQ(r.PathInfo(), "/run");
    EXPECT_EQ(r.ScriptName(), "/web/qelweb");
    EXPECT_EQ(r.Host(), "127.0.0.1:8080");
    EXPECT_EQ(r.Query(), "q=1");
    EXPECT_EQ(r.Content(), "rptType=pdf&other=1"); // only the stated length is read
    EXPECT_EQ(r.ContentFields().Value("rptType"), "pdf");
    EXPECT_EQ(r.QueryFields().Value("q"), "1");
    // Header names are matched without regard to case and map onto the CGI variables, as
    // "User-Agent" onto HTTP_USER_AGENT; an unknown name reads empty.
    EXPECT_EQ(r.GetFieldByName("User-Agent"), "curl");
    EXPECT_EQ(r.GetFieldByName("content-type"), "application/x-www-form-urlencoded; charset=UTF-8");
    EXPECT_EQ(r.GetFieldByName("missing"), "");
}

TEST(WebRequest, MethodTypes)
{
    struct Case {
        const char *method;
        TMethodType type;
    } cases[] = {{"GET", mtGet}, {"POST", mtPost}, {"HEAD", mtHead},
                 {"PUT", mtPut}, {"DELETE", mtAny}, {"", mtAny}};
    for (const auto &c : cases) {
        std::istringstream in;
        TWebRequest r(Env({{"REQUEST_METHOD", c.method}}), in);
        EXPECT_EQ(r.MethodType(), c.type) << c.method;
    }
}

TEST(WebRequest, OtherBodiesHaveNoFields)
{
    std::istringstream in("a=1");
    TWebRequest r(Env({{"REQUEST_METHOD", "POST"}, {"CONTENT_TYPE", "text/plain"},
                       {"CONTENT_LENGTH", "3"}}),
                  in);
    EXPECT_EQ(r.Content(), "a=1");
    // The url-encoded body in the first test is split into fields, but a text/plain body is kept
    // whole and yields none.
    EXPECT_EQ(r.ContentFields().Count(), 0u);
}

TEST(WebRequest, MalformedRequestsRaiseClearErrors)
{
    struct Case {
        const char *length;
        const char *body;
        int status;
    } cases[] = {
        {"abc", "", 400},      {"-1", "", 400},      {"1 0", "", 400}, {"10", "short", 400},
        {"2000000", "", 413}, {"99999999999999999999999", "", 413},
    };
    for (const auto &c : cases) {
        std::istringstream in(c.body);
        try {
            TWebRequest r(Env({{"REQUEST_METHOD", "POST"}, {"CONTENT_LENGTH", c.length}}), in);
            // Reached only if the constructor accepts the request.
            ADD_FAILURE() << c.length;
        } catch (const EWebRequestError &e) {
            EXPECT_EQ(e.StatusCode(), c.status) << c.length;
            EXPECT_FALSE(e.Message().empty());
        }
    }
}

TEST(WebRequest, CapIsConfigurable)
{
    std::istringstream in("0123456789");
    // The third argument is the cap and is inclusive: a 10-byte body fails with cap 9 and passes
    // with cap 10.
    EXPECT_THROW(TWebRequest(Env({{"CONTENT_LENGTH", "10"}}), in, 9), EWebRequestError);
    std::istringstream in2("0123456789");
    EXPECT_EQ(TWebRequest(Env({{"CONTENT_LENGTH", "10"}}), in2, 10).Content(), "0123456789");
}

} // namespace qel
