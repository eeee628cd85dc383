// The HTML element layer of the message pages: IHTMLElement (a shared, reference-counted
// handle to one element) and THTMLDoc (a page document with head and body), over the DOM of
// platform/xml.
//
// THTMLDoc owns its DOM document; elements handed out stay valid while the THTMLDoc lives. An
// element handle may be empty (nothing wrapped): it then answers empty values and does nothing.
// Text given here is UTF-8; the serialized page is UTF-8 and says so in its head.
#pragma once

#include "platform/xml/XmlDom.h"

#include <memory>

namespace qel
{

class IHTMLElement;
using IHTMLElementPtr = std::shared_ptr<IHTMLElement>;

class IHTMLElement
{
public:
    virtual ~IHTMLElement() = default;
    // The first element of the document whose id equals Id, else whose name equals it.
    virtual IHTMLElementPtr FindElement(const AnsiString &id) = 0;
    virtual AnsiString GetXML() = 0;
    virtual AnsiString GetAttribute(const AnsiString &name) = 0; // empty when absent
    virtual AnsiString GetTagName() = 0;
    virtual TXMLNode DOMElement() = 0;
    virtual int ChildElementCount() = 0;
    virtual IHTMLElementPtr ChildElement(int n) = 0; // counting from 1; null past the end
    virtual IHTMLElementPtr ParentElement() = 0;
    virtual void SetAttribute(const AnsiString &name, const AnsiString &value) = 0;
    virtual void Clear(bool removeSelf) = 0;
    virtual IHTMLElementPtr AppendChildNode(TXMLNode node) = 0; // as AppendDOMElement
    virtual IHTMLElementPtr AppendDOMElement(TXMLNode node) = 0;
    virtual IHTMLElementPtr AppendElement(IHTMLElementPtr child) = 0;
    virtual TXMLNode AppendNode(TXMLNode node) = 0;
    virtual void RemoveNode(TXMLNode node) = 0;
    virtual void RemoveElement(IHTMLElementPtr child) = 0;
    virtual TXMLNode AddText(const AnsiString &text) = 0;
};

class THTMLElement : public IHTMLElement
{
public:
    THTMLElement(TXMLDocument *doc, TXMLNode element) : FDoc(doc), FElement(element) {}

    IHTMLElementPtr FindElement(const AnsiString &id) override;
    AnsiString GetXML() override;
    AnsiString GetAttribute(const AnsiString &name) override;
    AnsiString GetTagName() override;
    TXMLNode DOMElement() override { return FElement; }
    int ChildElementCount() override;
    IHTMLElementPtr ChildElement(int n) override;
    IHTMLElementPtr ParentElement() override;
    void SetAttribute(const AnsiString &name, const AnsiString &value) override;
    void Clear(bool removeSelf) override;
    IHTMLElementPtr AppendChildNode(TXMLNode node) override;
    IHTMLElementPtr AppendDOMElement(TXMLNode node) override;
    IHTMLElementPtr AppendElement(IHTMLElementPtr child) override;
    TXMLNode AppendNode(TXMLNode node) override;
    void RemoveNode(TXMLNode node) override;
    void RemoveElement(IHTMLElementPtr child) override;
    TXMLNode AddText(const AnsiString &text) override;

private:
    IHTMLElementPtr Wrap(TXMLNode node) const;
    TXMLDocument *FDoc;
    TXMLNode FElement;
};

// The meta elements every page's head holds, in order (charset: null when none).
struct THTMLMeta {
    const char *HttpEquiv, *Content, *Charset;
};
inline constexpr THTMLMeta HTMLDocMetas[] = {
    {"Content-Language", "zh-tw", nullptr},
    {"Content-Style-Type", "text/css", "utf-8"},
    {"Expires", "0", nullptr},
    {"pragma", "no-cache", nullptr},
};

class THTMLDoc
{
public:
    THTMLDoc(); // html > head (the page's meta elements) + body

    IHTMLElementPtr CreateElement(const AnsiString &tag, const AnsiString &text = {});
    IHTMLElementPtr CreateDiv(const AnsiString &text) { return CreateElement("div", text); }
    IHTMLElementPtr CreateBR() { return CreateElement("br"); }
    IHTMLElementPtr CreateInput(const AnsiString &type, const AnsiString &name,
                                const AnsiString &value, const AnsiString &text = {});
    IHTMLElementPtr Body();
    IHTMLElementPtr Head(); // made before body when missing
    TXMLNode AddScript(const AnsiString &text);
    IHTMLElementPtr AddMeta(const AnsiString &httpEquiv);
    AnsiString GetHTML() const; // the html element serialized

    TXMLDocument &Document() { return FDoc; }

private:
    TXMLDocument FDoc;
};

// Removes every child of node, then node itself from its parent when removeSelf.
void RemoveChildNodes(TXMLNode node, bool removeSelf);

} // namespace qel
