#include "web/convert/MessagePage.h"

#include "platform/rtl/CodePage.h"
#include "platform/xml/XmlDom.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <exception>
#include <sstream>
#include <sys/resource.h>

namespace qel
{

namespace
{

const AnsiString Head =
    "<html><head><meta http-equiv=\"Content-Language\" content=\"zh-tw\"/>"
    "<meta http-equiv=\"Content-Style-Type\" content=\"text/css\" charset=\"utf-8\"/>"
    "<meta http-equiv=\"Expires\" content=\"0\"/><meta http-equiv=\"pragma\" "
    "content=\"no-cache\"/>";
const AnsiString ScriptStart =
    "<script><!--\r\n function DoLoad(){ window.setTimeout(\"DoBack()\",3000)}  function DoBack(){";

AnsiString Page(const AnsiString &scriptEnd, const char *size, const AnsiString &msgXml,
                const AnsiString &extra = {})
{
    return Head + ScriptStart + scriptEnd + "\r\n--></script></head>" +
           "<body onload=\"DoLoad()\" style=\"background-color:black;color:yellow;font-size:" +
           size + "\"><br/><HR style=\"background-color:white\"/><div align=\"center\">" + msgXml +
           "</div><HR style=\"background-color:white\"/>" + extra + "</body></html>";
}

// Makes a page where the XML library can't be loaded; answers 0 when it is the plain page, else
// says on standard error what went wrong and answers 1.
int PageMadeWithoutTheXmlLibrary()
{
    if (::dlopen("libxml2.so.2", RTLD_NOW | RTLD_NOLOAD) != nullptr) {
        std::fprintf(stderr, "libxml2 is loaded already\n");
        return 1;
    }
    const AnsiString msg = "QEL file: \"x.qel\" not exists";
    const AnsiString expected = MakePlainMessagePage(false, msg, "none");
    // The sanitizer's type check of an exception reads its memory through a pipe, which the
    // bound below would refuse: it meets the DOM's exception type here first.
    try {
        throw EXMLError("seen once");
    } catch (const EXMLError &) {
    }
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0)
        return 1;
    rlimit none = files;
    none.rlim_cur = 0;
    if (::setrlimit(RLIMIT_NOFILE, &none) != 0)
        return 1;
    AnsiString page;
    std::exception_ptr failure;
    try {
        page = MakeMessagePage(false, msg, "none");
    } catch (...) {
        failure = std::current_exception();
    }
    ::setrlimit(RLIMIT_NOFILE, &files);
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "raised: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "raised\n");
        }
        return 1;
    }
    if (page != expected) {
        std::fprintf(stderr, "page: %s\n", page.c_str());
        return 1;
    }
    return 0;
}

} // namespace

TEST(MessagePage, TreeAsGiven)
{
    EXPECT_EQ(MakeMessagePage(false, "Files clear proceed!", "none"),
              Page("}", "24pt", "Files clear proceed!"));
    EXPECT_EQ(MakeMessagePage(false, "msg", ""), Page(" history.go(-1)}\r", "32pt", "msg"));
}

TEST(MessagePage, ScriptEndsByAction)
{
    struct Case {
        const char *action, *end;
    } cases[] = {
        {"", " history.go(-1)}\r"},
        {"BACK", " history.go(-1)}"},
        {"back2", " history.go(-2)}"},
        {"Back12", " history.go(-12)}"},
        {"back);alert(1", " history.go(-1)}"},
        {"close", " window.close()} \r"},
        {"CLOSE", " window.close()} \r"},
        {"none", "}"},
        {"NONE", "}"},
        {"QelHtml.exe/help", " document.location.replace(\"QelHtml.exe/help\")}"},
        {"x\");alert(1);//-->", " document.location.replace(\"x\\x22);alert(1);//--\\x3e\")}"},
    };
    const AnsiString start =
        " function DoLoad(){ window.setTimeout(\"DoBack()\",3000)}  function DoBack(){";
    for (const auto &c : cases)
        EXPECT_EQ(MessagePageScript(c.action), start + c.end) << c.action;
}

TEST(MessagePage, FontSizeByCharacters)
{
    SetAnsiCodePage(950);
    EXPECT_NE(MakeMessagePage(false, "123456789", "none").find("font-size:32pt"), AnsiString::npos);
    EXPECT_NE(MakeMessagePage(false, "1234567890", "none").find("font-size:24pt"),
              AnsiString::npos);
    AnsiString big5;
    for (int i = 0; i < 10; ++i)
        big5 += "\xA4\xA4"; // 10 double-byte characters, 20 bytes
    AnsiString page = MakeMessagePage(false, big5, "none");
    EXPECT_NE(page.find("font-size:24pt"), AnsiString::npos);
    EXPECT_NE(page.find("中中中"), AnsiString::npos); // written as UTF-8
    EXPECT_STREQ(MessageFontSize(29), "24pt");
    EXPECT_STREQ(MessageFontSize(30), "12pt");
    EXPECT_STREQ(MessageFontSize(59), "12pt");
    EXPECT_STREQ(MessageFontSize(60), "9pt");
}

TEST(MessagePage, MarkupInTheMessageIsText)
{
    AnsiString page = MakeMessagePage(false, "<script>alert('x')</script> & \"q\"", "none");
    EXPECT_EQ(page.find("<script>alert"), AnsiString::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert('x')&lt;/script&gt; &amp; \"q\""), AnsiString::npos);
}

TEST(MessagePage, CloseButton)
{
    AnsiString page = MakeMessagePage(false, "bye", "Close");
    EXPECT_NE(page.find("<div align=\"center\"><input type=\"button\" value=\"關閉\" "
                        "onclick=\"window.close()\" style=\"{border:1 outset;filter:progid:"
                        "DXImageTransform.Microsoft.Gradient(GradientType=1, StartColorStr=gray, "
                        "EndColorStr=white)}\"/></div></body>"),
              AnsiString::npos);
}

TEST(MessagePage, RefreshPage)
{
    EXPECT_EQ(MakeMessagePage(true, "ignored", "a\"b.html"),
              "<html><head><meta http-equiv=\"refresh\" content=\"1;URL=a&quot;b.html\"/>" +
                  Head.substr(12) + "</head><body/></html>");
}

// Without the XML library (a request past its memory bound can't load it) the page is written
// directly, byte for byte the page the DOM serializes.
TEST(MessagePage, ThePlainPageIsTheDomPage)
{
    SetAnsiCodePage(950);
    for (const char *msg :
         {"", "Files clear proceed!", "<b>&amp;\"q'</b>", "a\r\nb\tc\x01", "\xA4\xA4\xA4\xE5 > 1"})
        for (const char *action :
             {"", "none", "BACK2", "close", "CLOSE", "a\"b<c>&d\r\n\te.html", "\xA4\xA4.html"})
            for (bool refresh : {false, true}) {
                SCOPED_TRACE(std::string(msg) + " | " + action + " | " + (refresh ? "1" : "0"));
                EXPECT_EQ(MakePlainMessagePage(refresh, msg, action),
                          MakeMessagePage(refresh, msg, action));
            }
}

// A page made where the XML library can't be loaded (here: no file descriptor left to open
// it; a request past its memory bound has no room to map it) is still the page. In a fresh
// process of this program (re-run from its start, whatever tests ran before here): one where
// the library was loaded already would make the page through it.
TEST(MessagePage, WithoutTheXmlLibraryThePageIsStillMade)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(PageMadeWithoutTheXmlLibrary()), ::testing::ExitedWithCode(0), "");
}

TEST(MessagePage, GetRequestFieldByMethod)
{
    auto make = [](const char *method) {
        std::istringstream in("qel=post.qel");
        return TWebRequest({{"REQUEST_METHOD", method},
                            {"QUERY_STRING", "qel=get.qel"},
                            {"HTTP_QEL", "head.qel"},
                            {"CONTENT_TYPE", "application/x-www-form-urlencoded"},
                            {"CONTENT_LENGTH", "12"}},
                           in);
    };
    auto get = make("GET"), post = make("POST"), head = make("HEAD"), put = make("PUT");
    EXPECT_EQ(GetRequestField(&get, "qel"), "get.qel");
    EXPECT_EQ(GetRequestField(&post, "qel"), "post.qel");
    EXPECT_EQ(GetRequestField(&head, "qel"), "head.qel");
    EXPECT_EQ(GetRequestField(&put, "qel"), "");
    EXPECT_EQ(GetRequestField(nullptr, "qel"), "");
}

} // namespace qel
