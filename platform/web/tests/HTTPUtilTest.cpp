/*
 * Tests the HTTPUtil helpers: decoding that keeps malformed escapes, query encoding and its round
 * trip, HTML escaping, form-field parsing and lookup, and host headers that are accepted or
 * refused.
 */
#include "platform/web/HTTPUtil.h"

#include <gtest/gtest.h>

namespace qel
{

TEST(HTTPUtil, DecodeKeepsMalformedEscapes)
{
    struct Case {
        const char *in, *out;
    } cases[] = {
        {"a+b", "a b"},  {"%41%62", "Ab"}, {"%zz", "%zz"}, {"%4", "%4"},
        {"%", "%"},      {"100%", "100%"}, {"%e4%b8", "\xe4\xb8"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HTTPDecode(c.in), AnsiString(c.out)) << c.in;
    // An explicit length, since the expected text holds a NUL.
    EXPECT_EQ(HTTPDecode("%00x"), AnsiString("\0x", 2));
}

TEST(HTTPUtil, EncodeQueryValue)
{
    EXPECT_EQ(HTTPEncode("pdf"), "pdf");
    EXPECT_EQ(HTTPEncode("a b&c=d/\"<"), "a+b%26c%3Dd%2F%22%3C");
    EXPECT_EQ(HTTPEncode("\r\n"), "%0D%0A");
    // '+' encodes to "%2B" and '%' to "%25", so decoding gives the input back.
    EXPECT_EQ(HTTPDecode(HTTPEncode("x y+z%")), "x y+z%");
}

TEST(HTTPUtil, HtmlEncodeEscapesMarkup)
{
    EXPECT_EQ(HTMLEncode("<a href=\"x\">'&'</a>"),
              "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
}

TEST(HTTPUtil, FormFields)
{
    TWebFields f = ParseFormFields("rptType=pdf&&x&A=1&a=2&empty=&sp=a+b%21");
    // Six non-empty pieces; the empty piece between "&&" is skipped.
    EXPECT_EQ(f.Count(), 6u);
    EXPECT_EQ(f.Value("rptType"), "pdf");
    EXPECT_EQ(f.Value("RPTTYPE"), "pdf");
    EXPECT_TRUE(f.Has("x"));
    EXPECT_EQ(f.Value("x"), "");
    EXPECT_EQ(f.Value("a"), "1"); // first of a name wins
    EXPECT_TRUE(f.Has("empty"));
    EXPECT_EQ(f.Value("sp"), "a b!");
    EXPECT_FALSE(f.Has("missing"));
    EXPECT_EQ(ParseFormFields("").Count(), 0u);
    EXPECT_EQ(ParseFormFields("&&&").Count(), 0u);
}

TEST(HTTPUtil, ValidHosts)
{
    for (const char *h : {"localhost", "127.0.0.1", "127.0.0.1:8080", "example.com",
                          "a-b.example.com.", "[::1]", "[::1]:80", "web_1:65535"})
        EXPECT_TRUE(IsValidHost(h)) << h;
}

TEST(HTTPUtil, HostileHosts)
{
    for (const char *h : {"", "evil.com\r\nSet-Cookie: x=1", "a b", "a\tb", "user@host",
                          "host/path", "host:", "host:99999", "host:8o", "..", "a..b",
                          "<script>", "host\"", "[::1", "[zz]", "[::1]x", "host:80:80",
                          "%0d%0a"})
        EXPECT_FALSE(IsValidHost(h)) << h;
    // An explicit length, so the NUL is inside the checked view and does not end the text.
    EXPECT_FALSE(IsValidHost(ByteView("host\0x", 6)));
}

} // namespace qel
