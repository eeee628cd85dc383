/*
 * Implements the element handles and the page document over the XML DOM. THTMLDoc owns the DOM
 * document and builds html with a head (the HTMLDocMetas meta elements, in table order) and a
 * body. Its element handles (THTMLElement) each hold a pointer to that document and one node, and
 * Wrap hands out new handles with the same pointer. The methods that append, remove, clear or set
 * attributes first check the wrapped node, so an empty handle does nothing or returns null.
 */
#include "web/convert/HtmlDoc.h"

namespace qel
{

// The loop reads FirstChild again on each pass because removing a child changes the sibling chain.
// A node that has no parent stays where it is even when removeSelf is set.
void RemoveChildNodes(TXMLNode node, bool removeSelf)
{
    if (!node)
        return;
    while (TXMLNode child = node.FirstChild())
        node.RemoveChild(child);
    if (removeSelf)
        if (TXMLNode parent = node.ParentNode())
            parent.RemoveChild(node);
}

//----- THTMLElement

IHTMLElementPtr THTMLElement::Wrap(TXMLNode node) const
{
    return std::make_shared<THTMLElement>(FDoc, node);
}

IHTMLElementPtr THTMLElement::FindElement(const AnsiString &id)
{
    if (!FElement)
        return nullptr;
    // The path starts with "//", so it searches the whole document and not only below this
    // element. An id match wins over a name match, and the id is passed as the $v value rather
    // than pasted into the expression.
    TXMLNode found = FElement.SelectSingleNode("//*[@id=$v]", id);
    if (!found)
        found = FElement.SelectSingleNode("//*[@name=$v]", id);
    return found ? Wrap(found) : nullptr;
}

AnsiString THTMLElement::GetXML()
{
    return FElement.Xml();
}

AnsiString THTMLElement::GetAttribute(const AnsiString &name)
{
    return FElement.GetAttribute(name);
}

AnsiString THTMLElement::GetTagName()
{
    return FElement.NodeName();
}

int THTMLElement::ChildElementCount()
{
    int n = 0;
    // Only element children are counted; text and comment nodes are skipped.
    for (TXMLNode c = FElement.FirstChild(); c; c = c.NextSibling())
        n += c.NodeType() == ntElement;
    return n;
}

IHTMLElementPtr THTMLElement::ChildElement(int n)
{
    // Counting starts at 1. With the children text, div, text, span and n=2, div brings n to 1 and
    // span brings it to 0, so span is returned. An n of 0 or less never reaches 0, so the result
    // is null.
    for (TXMLNode c = FElement.FirstChild(); c; c = c.NextSibling())
        if (c.NodeType() == ntElement && --n == 0)
            return Wrap(c);
    return nullptr;
}

IHTMLElementPtr THTMLElement::ParentElement()
{
    TXMLNode parent = FElement.ParentNode();
    return parent ? Wrap(parent) : nullptr;
}

void THTMLElement::SetAttribute(const AnsiString &name, const AnsiString &value)
{
    if (FElement)
        FElement.SetAttribute(name, value);
}

void THTMLElement::Clear(bool removeSelf)
{
    RemoveChildNodes(FElement, removeSelf);
    // After removing itself the handle is emptied, so later calls on it do nothing.
    if (removeSelf)
        FElement = TXMLNode();
}

IHTMLElementPtr THTMLElement::AppendChildNode(TXMLNode node)
{
    return AppendDOMElement(node);
}

IHTMLElementPtr THTMLElement::AppendDOMElement(TXMLNode node)
{
    if (!FElement)
        return nullptr;
    return Wrap(FElement.AppendChild(node));
}

// The child handle is returned as given, so calls can chain on it; a null child comes back as
// null.
IHTMLElementPtr THTMLElement::AppendElement(IHTMLElementPtr child)
{
    if (FElement && child)
        FElement.AppendChild(child->DOMElement());
    return child;
}

TXMLNode THTMLElement::AppendNode(TXMLNode node)
{
    return FElement ? FElement.AppendChild(node) : TXMLNode();
}

void THTMLElement::RemoveNode(TXMLNode node)
{
    if (FElement)
        FElement.RemoveChild(node);
}

void THTMLElement::RemoveElement(IHTMLElementPtr child)
{
    if (FElement && child)
        FElement.RemoveChild(child->DOMElement());
}

TXMLNode THTMLElement::AddText(const AnsiString &text)
{
    if (!FElement)
        return {};
    // The text node comes from the shared document, so it can be appended to this element.
    return FElement.AppendChild(FDoc->CreateTextNode(text));
}

//----- THTMLDoc

THTMLDoc::THTMLDoc()
{
    TXMLNode html = FDoc.CreateElement("html");
    FDoc.SetDocumentElement(html);
    TXMLNode head = html.AppendChild(FDoc.CreateElement("head"));
    html.AppendChild(FDoc.CreateElement("body"));
    // The metas go into head in table order, and body was already added after head.
    for (const THTMLMeta &m : HTMLDocMetas) {
        TXMLNode meta = head.AppendChild(FDoc.CreateElement("meta"));
        meta.SetAttribute("http-equiv", m.HttpEquiv);
        meta.SetAttribute("content", m.Content);
        // Only entries with a non-null Charset get the attribute.
        if (m.Charset)
            meta.SetAttribute("charset", m.Charset);
    }
}

IHTMLElementPtr THTMLDoc::CreateElement(const AnsiString &tag, const AnsiString &text)
{
    // An empty tag gives null. An empty text adds no text node.
    if (tag.empty())
        return nullptr;
    TXMLNode e = FDoc.CreateElement(tag);
    if (!text.empty())
        e.AppendChild(FDoc.CreateTextNode(text));
    return std::make_shared<THTMLElement>(&FDoc, e);
}

IHTMLElementPtr THTMLDoc::CreateInput(const AnsiString &type, const AnsiString &name,
                                      const AnsiString &value, const AnsiString &text)
{
    if (type.empty())
        return nullptr;
    // The text becomes a child text node of the input; the value goes into its attribute.
    IHTMLElementPtr input = CreateElement("input", text);
    input->SetAttribute("type", type);
    if (!name.empty())
        input->SetAttribute("name", name);
    if (!value.empty())
        input->SetAttribute("value", value);
    return input;
}

IHTMLElementPtr THTMLDoc::Body()
{
    // The body is looked up as a direct child of html; if it has been removed, the handle wraps an
    // empty node.
    return std::make_shared<THTMLElement>(&FDoc, FDoc.DocumentElement().SelectSingleNode("body"));
}

IHTMLElementPtr THTMLDoc::Head()
{
    TXMLNode html = FDoc.DocumentElement();
    TXMLNode head = html.SelectSingleNode("head");
    // A missing head is put back in front of body, keeping the head-then-body order that the
    // constructor made.
    if (!head)
        head = html.InsertBefore(FDoc.CreateElement("head"), html.SelectSingleNode("body"));
    return std::make_shared<THTMLElement>(&FDoc, head);
}

TXMLNode THTMLDoc::AddScript(const AnsiString &text)
{
    IHTMLElementPtr head = Head();
    TXMLNode script = head->DOMElement().AppendChild(FDoc.CreateElement("script"));
    // The script is wrapped in a comment with CRLF on both sides, which MakePlainMessagePage
    // writes out as "<script><!--\r\n...\r\n--></script>".
    return script.AppendChild(FDoc.CreateComment("\r\n" + text + "\r\n"));
}

IHTMLElementPtr THTMLDoc::AddMeta(const AnsiString &httpEquiv)
{
    TXMLNode head = Head()->DOMElement();
    TXMLNode meta = FDoc.CreateElement("meta");
    meta.SetAttribute("http-equiv", httpEquiv);
    TXMLNode first;
    // The new meta goes before the first element child of head, so a refresh meta ends up ahead of
    // the fixed metas, which is the order the plain page writes.
    for (TXMLNode c = head.FirstChild(); c && !first; c = c.NextSibling())
        if (c.NodeType() == ntElement)
            first = c;
    head.InsertBefore(meta, first);
    return std::make_shared<THTMLElement>(&FDoc, meta);
}

AnsiString THTMLDoc::GetHTML() const
{
    // Only the html element is serialized.
    return FDoc.DocumentElement().Xml();
}

} // namespace qel
