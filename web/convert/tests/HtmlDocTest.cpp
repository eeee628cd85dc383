/*
 * Checks the HTML document tree that message pages are built from: the head and empty body a new
 * document starts with, how child elements are counted and indexed past text nodes, lookup by id
 * before name, clearing and removing elements, and where scripts and meta elements land in the
 * head.
 */
#include "web/convert/HtmlDoc.h"

#include <gtest/gtest.h>

namespace qel
{

TEST(HtmlDoc, NewDocumentTree)
{
    THTMLDoc doc;
    // A new document already holds four meta elements in its head and an empty body, serialized
    // with no whitespace between tags.
    EXPECT_EQ(doc.GetHTML(),
              "<html><head><meta http-equiv=\"Content-Language\" content=\"zh-tw\"/>"
              "<meta http-equiv=\"Content-Style-Type\" content=\"text/css\" charset=\"utf-8\"/>"
              "<meta http-equiv=\"Expires\" content=\"0\"/>"
              "<meta http-equiv=\"pragma\" content=\"no-cache\"/></head><body/></html>");
    EXPECT_EQ(doc.Head()->ChildElementCount(), 4);
    EXPECT_EQ(doc.Body()->GetTagName(), "body");
}

TEST(HtmlDoc, ChildElementSkipsTextNodes)
{
    THTMLDoc doc;
    IHTMLElementPtr div = doc.CreateDiv("text first");
    div->AppendElement(doc.CreateBR());
    div->AppendElement(doc.CreateElement("span", "s"));
    // The leading text is a node but not an element, so only the br and the span count;
    // ChildElement numbers elements from 1 and answers null past the last one.
    EXPECT_EQ(div->ChildElementCount(), 2);
    EXPECT_EQ(div->ChildElement(1)->GetTagName(), "br");
    EXPECT_EQ(div->ChildElement(2)->GetTagName(), "span");
    EXPECT_EQ(div->ChildElement(3), nullptr);
    // An empty tag name makes no element, for a plain element and for an input alike.
    EXPECT_EQ(doc.CreateElement(""), nullptr);
    EXPECT_EQ(doc.CreateInput("", "n", "v"), nullptr);
}

TEST(HtmlDoc, FindElementByIdThenName)
{
    THTMLDoc doc;
    IHTMLElementPtr body = doc.Body();
    IHTMLElementPtr a = body->AppendElement(doc.CreateInput("text", "field", "1"));
    IHTMLElementPtr b = body->AppendElement(doc.CreateDiv("x"));
    b->SetAttribute("id", "field");
    // With both present, the element whose id matches wins over the input whose name matches; once
    // that id changes, the lookup falls back to the name.
    EXPECT_EQ(body->FindElement("field")->GetXML(), b->GetXML());
    b->SetAttribute("id", "other");
    EXPECT_EQ(body->FindElement("field")->GetXML(), a->GetXML());
    // A name holding quotes, brackets and slashes matches no element at all.
    EXPECT_EQ(body->FindElement("']|//*['"), nullptr);
    EXPECT_EQ(body->ParentElement()->GetTagName(), "html");
}

TEST(HtmlDoc, ClearAndRemove)
{
    THTMLDoc doc;
    IHTMLElementPtr body = doc.Body();
    IHTMLElementPtr div = body->AppendElement(doc.CreateDiv("x"));
    div->AddText("y");
    // Clear(false) drops the text and children but keeps the element in its parent; Clear(true)
    // also takes it out, after which its XML and attributes read empty.
    div->Clear(false);
    EXPECT_EQ(div->GetXML(), "<div/>");
    div->Clear(true);
    EXPECT_EQ(body->ChildElementCount(), 0);
    EXPECT_EQ(div->GetXML(), "");
    EXPECT_EQ(div->GetAttribute("x"), "");
    IHTMLElementPtr span = body->AppendElement(doc.CreateElement("span"));
    body->RemoveElement(span);
    EXPECT_EQ(body->GetXML(), "<body/>");
}

TEST(HtmlDoc, ScriptAndMeta)
{
    THTMLDoc doc;
    doc.AddScript("var a = 1;");
    doc.AddMeta("refresh")->SetAttribute("content", "1;URL=x");
    IHTMLElementPtr head = doc.Head();
    // AddMeta puts the new meta first in the head, ahead of the four fixed ones, while the script
    // goes last (sixth), wrapped in a comment with CRLF line ends.
    EXPECT_EQ(head->ChildElement(1)->GetAttribute("http-equiv"), "refresh");
    EXPECT_EQ(head->ChildElement(6)->GetXML(), "<script><!--\r\nvar a = 1;\r\n--></script>");
}

} // namespace qel
