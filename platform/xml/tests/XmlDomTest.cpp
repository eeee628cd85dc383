/*
 * Tests the XML DOM: building a tree and serializing it with escaping, keeping adjacent text nodes
 * apart, moving and removing nodes, XPath with a bound value, refusing bad names, null handles and
 * cross-document moves, and writing UTF-8 text unescaped.
 */
#include "platform/xml/XmlDom.h"

#include <gtest/gtest.h>

namespace qel
{

TEST(XmlDom, BuildsAndSerializes)
{
    TXMLDocument doc;
    TXMLNode html = doc.CreateElement("html");
    doc.SetDocumentElement(html);
    TXMLNode body = html.AppendChild(doc.CreateElement("body"));
    // head is inserted before body, so it comes first in the output although it was created later.
    TXMLNode head = html.InsertBefore(doc.CreateElement("head"), body);
    body.SetAttribute("style", "a\"<&>");
    body.AppendChild(doc.CreateTextNode("<b>x & y</b>"));
    head.AppendChild(doc.CreateComment(" c "));
    // Quote, <, & and > are escaped in the attribute, and the text node's markup is escaped rather
    // than parsed.
    EXPECT_EQ(html.Xml(), "<html><head><!-- c --></head><body style=\"a&quot;&lt;&amp;&gt;\">"
                          "&lt;b&gt;x &amp; y&lt;/b&gt;</body></html>");
    EXPECT_EQ(doc.DocumentElement(), html);
    EXPECT_EQ(body.ParentNode(), html);
    EXPECT_TRUE(html.ParentNode().IsNull());
    EXPECT_EQ(body.GetAttribute("style"), "a\"<&>");
    EXPECT_TRUE(body.HasAttribute("style"));
    EXPECT_FALSE(body.HasAttribute("id"));
    EXPECT_EQ(body.GetAttribute("id"), "");
}

TEST(XmlDom, AdjacentTextNodesStaySeparate)
{
    TXMLDocument doc;
    TXMLNode e = doc.CreateElement("div");
    e.AppendChild(doc.CreateTextNode("a"));
    e.AppendChild(doc.CreateTextNode("b"));
    // Two text nodes appended in turn stay two children rather than one merged "ab".
    EXPECT_EQ(e.ChildNodes().size(), 2u);
}

TEST(XmlDom, RemoveAndMove)
{
    TXMLDocument doc;
    TXMLNode root = doc.CreateElement("r");
    doc.SetDocumentElement(root);
    TXMLNode a = root.AppendChild(doc.CreateElement("a"));
    TXMLNode b = root.AppendChild(doc.CreateElement("b"));
    // b already has root as parent, so it is unlinked from root and moved under a.
    a.AppendChild(b); // moves
    EXPECT_EQ(root.Xml(), "<r><a><b/></a></r>");
    TXMLNode removed = root.RemoveChild(a);
    // Removing a takes b with it, since b lies inside a.
    EXPECT_EQ(root.Xml(), "<r/>");
    EXPECT_TRUE(removed.ParentNode().IsNull());
    EXPECT_THROW(root.RemoveChild(b), EXMLError); // not a child of root
    EXPECT_THROW(b.AppendChild(a), EXMLError);    // a holds b
    root.AppendChild(a);                          // back in
    EXPECT_EQ(root.Xml(), "<r><a><b/></a></r>");
    // This element is never attached, so the document's destructor frees it together with its text
    // child.
    doc.CreateElement("never-attached").AppendChild(doc.CreateTextNode("freed with doc"));
}

TEST(XmlDom, XPathWithBoundValues)
{
    TXMLDocument doc;
    TXMLNode root = doc.CreateElement("r");
    doc.SetDocumentElement(root);
    TXMLNode x = root.AppendChild(doc.CreateElement("x"));
    x.SetAttribute("id", "it's \"quoted\"");
    TXMLNode y = root.AppendChild(doc.CreateElement("y"));
    y.SetAttribute("name", "n");
    // The value holds both quote kinds, which no XPath string literal can hold, yet it matches
    // through $v.
    EXPECT_EQ(root.SelectSingleNode("//*[@id=$v]", "it's \"quoted\""), x);
    // Although the search starts at y, // searches from the document root, and y itself matches.
    EXPECT_EQ(y.SelectSingleNode("//*[@name=$v]", "n"), y);
    // A value that would make the test true if spliced into the expression is only compared as a
    // string and matches nothing.
    EXPECT_TRUE(root.SelectSingleNode("//*[@id=$v]", "' or '1'='1").IsNull());
    EXPECT_EQ(root.SelectNodes("*").size(), 2u);
    EXPECT_THROW(root.SelectNodes("//*["), EXMLError);
}

TEST(XmlDom, RefusesBadNamesAndNullNodes)
{
    TXMLDocument doc;
    EXPECT_THROW(doc.CreateElement(""), EXMLError);
    EXPECT_THROW(doc.CreateElement("a b"), EXMLError);
    EXPECT_THROW(doc.CreateElement("<x>"), EXMLError);
    TXMLNode e = doc.CreateElement("e");
    EXPECT_THROW(e.SetAttribute("on load", "x"), EXMLError);
    TXMLNode null;
    EXPECT_EQ(null.GetAttribute("x"), "");
    EXPECT_EQ(null.Xml(), "");
    EXPECT_THROW(null.AppendChild(e), EXMLError);
    TXMLDocument other;
    // e belongs to doc, so an element of other refuses it.
    EXPECT_THROW(other.CreateElement("o").AppendChild(e), EXMLError);
}

} // namespace qel

namespace qel
{

TEST(XmlDom, SerializesUtf8AsItIs)
{
    TXMLDocument doc;
    TXMLNode e = doc.CreateElement("input");
    // Non-ASCII text stays raw UTF-8 in the output rather than becoming character references.
    e.SetAttribute("value", "關閉");
    e.AppendChild(doc.CreateTextNode("中文"));
    EXPECT_EQ(e.Xml(), "<input value=\"關閉\">中文</input>");
}

} // namespace qel
