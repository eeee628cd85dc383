/*
 * Tests how ReadObjectTags picks the OBJECT tags that carry a class GUID out of page markup, and
 * how ResolveUrl resolves a parameter value against its page's URL. Tags come back in page order.
 * Each tag's Param looks a name up without regard to case. Entity references in values are
 * decoded.
 */
#include "viewer/host/ObjectTags.h"

#include <gtest/gtest.h>

using namespace qel;

TEST(ObjectTags, ReadsObjectsWithClassAndParams)
{
    const char *page = R"(<html><body>
<p>text <b>bold</b> 1 < 2</p>
<!-- <object classid="clsid:00000000-0000-0000-0000-000000000001"></object> -->
<OBJECT ID="QelViewerX1" WIDTH=640 HEIGHT="480"
 CLASSID="CLSID:20456721-26be-11D5-97A8-0050BADA21BA">
 <PARAM NAME="SRC" VALUE="reports/a.qez?x=1&amp;y=2">
 <param name=Other value='&#20013;&#x6587;'>
 <param value="v" name="src">
</OBJECT>
<object data="x.swf"><param name="SRC" value="ignored"></object>
<object classid="clsid:{00000000-0000-0000-0000-0000000000AA}"><param name="SRC" value="b.qel">
</body></html>)";
    auto tags = ReadObjectTags(page);
    // The object inside the comment and the one with only a data attribute are skipped, so two
    // remain.
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(GuidToString(tags[0].ClassID), "{20456721-26BE-11D5-97A8-0050BADA21BA}");
    EXPECT_EQ(tags[0].Id, "QelViewerX1");
    EXPECT_EQ(tags[0].Width, 640);
    EXPECT_EQ(tags[0].Height, 480);
    // The duplicate src param is kept in Params, and Param returns the first one.
    ASSERT_EQ(tags[0].Params.size(), 3u);
    ASSERT_NE(tags[0].Param("src"), nullptr);
    EXPECT_EQ(*tags[0].Param("src"), "reports/a.qez?x=1&y=2"); // the first of that name
    EXPECT_EQ(*tags[0].Param("OTHER"), "中文");
    EXPECT_EQ(tags[0].Param("missing"), nullptr);
    EXPECT_EQ(*tags[1].Param("SRC"), "b.qel"); // no end tag: up to the page's end
}

TEST(ObjectTags, ObjectWithoutSrcAndBrokenMarkup)
{
    auto tags = ReadObjectTags(
        "<object classid=\"clsid:20456721-26BE-11D5-97A8-0050BADA21BA\"></object>"
        "<object classid=\"clsid:not-a-guid\"><param name=SRC value=x></object>"
        "<object classid=\"clsid:20456721-26BE-11D5-97A8-0050BADA21BA\"><param name=\"SRC\" value=\"&#0;&#99999999;&amp\"");
    // The object whose classid is not a GUID is dropped, so tags[1] is the third object, whose
    // value is unterminated and runs to the end of the input.
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].Param("SRC"), nullptr);
    // &#0; becomes the replacement character, while the out-of-range reference and the &amp
    // without a semicolon stay as written.
    EXPECT_EQ(*tags[1].Param("SRC"), "\xEF\xBF\xBD&#99999999;&amp");
    EXPECT_TRUE(ReadObjectTags("<<<>><object").empty());
}

TEST(ObjectTags, ResolvesUrlsAgainstThePage)
{
    // The cases cover a relative file, root-relative and scheme-relative references, and an
    // absolute reference. They also cover a bare host and a query-only reference. The page's own
    // query and fragment never carry over.
    struct Case {
        const char *page, *ref, *url;
    } cases[] = {
        {"http://h:8080/a/b/page.html?q#f", "r.qez", "http://h:8080/a/b/r.qez"},
        {"http://h:8080/a/b/page.html", "/QelPack.dll?qel=X.qel", "http://h:8080/QelPack.dll?qel=X.qel"},
        {"http://h/a/page.html", "http://other/x.qel", "http://other/x.qel"},
        {"http://h/a/page.html", "//cdn/x.qel", "http://cdn/x.qel"},
        {"file:///tmp/t/page.html", "sub/x.QEZ", "file:///tmp/t/sub/x.QEZ"},
        {"file:///tmp/t/page.html", "file:///etc/x.qel", "file:///etc/x.qel"},
        {"http://h", "x.qel", "http://h/x.qel"},
        {"http://h/a/", "?x=1", "http://h/a/?x=1"},
    };
    for (const auto &k : cases)
        EXPECT_EQ(ResolveUrl(k.page, k.ref), k.url) << k.page << " " << k.ref;
}
