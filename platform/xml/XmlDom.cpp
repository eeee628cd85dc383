/*
 * Wraps libxml2 nodes in TXMLNode handles and gives TXMLDocument ownership of the libxml2
 * document. Each created node goes into the document's loose list, as do nodes detached by
 * RemoveChild and a replaced document element; the destructor frees those with no parent before
 * freeing the tree. The libxml2 document's private pointer leads back to its TXMLDocument. Child
 * lists are relinked by hand so text nodes never merge, and XPath searches bind the caller's value
 * to $v.
 */
#include "platform/xml/XmlDom.h"

#include <algorithm>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace qel
{

namespace
{

// The result points into s and is valid only while s lives unchanged.
const xmlChar *X(const AnsiString &s)
{
    return reinterpret_cast<const xmlChar *>(s.c_str());
}

AnsiString Take(xmlChar *s)
{
    AnsiString out = s ? reinterpret_cast<const char *>(s) : "";
    xmlFree(s);
    return out;
}

void Require(const TXMLNode &node, const char *what)
{
    if (node.IsNull())
        throw EXMLError(AnsiString("No node to ") + what);
}

bool IsValidName(const AnsiString &name)
{
    // A zero result means the name is valid; space 0 refuses names with spaces, and the empty name
    // is refused before the call.
    return !name.empty() && xmlValidateName(X(name), 0) == 0;
}

// Whether `node` is `ancestor` or lies inside it.
bool Within(xmlNode *node, xmlNode *ancestor)
{
    for (; node; node = node->parent)
        if (node == ancestor)
            return true;
    return false;
}

// The document of a node made by TXMLDocument: its private pointer is the owner.
TXMLDocument *OwnerOf(xmlNode *node)
{
    // Null when the node has no document.
    return node && node->doc ? static_cast<TXMLDocument *>(node->doc->_private) : nullptr;
}

} // namespace

//----- nodes

TXMLNodeType TXMLNode::NodeType() const
{
    if (!FNode)
        return ntNone;
    switch (FNode->type) {
    case XML_ELEMENT_NODE: return ntElement;
    case XML_TEXT_NODE: return ntText;
    case XML_COMMENT_NODE: return ntComment;
    case XML_DOCUMENT_NODE: return ntDocument;
    default: return ntNone;
    }
}

AnsiString TXMLNode::NodeName() const
{
    return FNode && FNode->name ? reinterpret_cast<const char *>(FNode->name) : "";
}

AnsiString TXMLNode::Text() const
{
    return FNode ? Take(xmlNodeGetContent(FNode)) : AnsiString();
}

TXMLNode TXMLNode::ParentNode() const
{
    // The document node is hidden, so the document element reports no parent, just like a detached
    // node.
    if (!FNode || !FNode->parent || FNode->parent->type == XML_DOCUMENT_NODE)
        return {};
    return TXMLNode(FNode->parent);
}

TXMLNode TXMLNode::FirstChild() const
{
    return FNode && FNode->type == XML_ELEMENT_NODE ? TXMLNode(FNode->children) : TXMLNode();
}

TXMLNode TXMLNode::NextSibling() const
{
    return FNode ? TXMLNode(FNode->next) : TXMLNode();
}

std::vector<TXMLNode> TXMLNode::ChildNodes() const
{
    std::vector<TXMLNode> out;
    for (TXMLNode c = FirstChild(); c; c = c.NextSibling())
        out.push_back(c);
    return out;
}

bool TXMLNode::HasAttribute(const AnsiString &name) const
{
    return FNode && FNode->type == XML_ELEMENT_NODE && xmlHasProp(FNode, X(name)) != nullptr;
}

AnsiString TXMLNode::GetAttribute(const AnsiString &name) const
{
    if (!FNode || FNode->type != XML_ELEMENT_NODE)
        return {};
    return Take(xmlGetProp(FNode, X(name)));
}

void TXMLNode::SetAttribute(const AnsiString &name, const AnsiString &value)
{
    Require(*this, "set an attribute on");
    // Checked here, so a name such as "on load" raises EXMLError before libxml2 sees it.
    if (FNode->type != XML_ELEMENT_NODE || !IsValidName(name))
        throw EXMLError("Invalid attribute \"" + name + "\"");
    if (!xmlSetProp(FNode, X(name), X(value)))
        throw EXMLError("Cannot set attribute \"" + name + "\"");
}

TXMLNode TXMLNode::AppendChild(TXMLNode child)
{
    return InsertBefore(child, TXMLNode());
}

TXMLNode TXMLNode::InsertBefore(TXMLNode child, TXMLNode reference)
{
    Require(*this, "append to");
    Require(child, "append");
    if (FNode->type != XML_ELEMENT_NODE)
        throw EXMLError("Only elements hold child nodes");
    if (child.FNode->doc != FNode->doc)
        throw EXMLError("A node cannot move to another document");
    // Walks up from this node: if child is this node or one of its ancestors, linking would make a
    // cycle, as when b sits inside a and b.AppendChild(a) is called.
    if (Within(FNode, child.FNode))
        throw EXMLError("A node cannot be put inside itself");
    if (reference && reference.FNode->parent != FNode)
        throw EXMLError("The reference node is not a child of this node");
    // Inserting a node before itself leaves the list as it is; the checks above still apply.
    if (reference == child)
        return child;
    // Detaching first is what makes a node that already has a parent move rather than appear
    // twice.
    xmlUnlinkNode(child.FNode);
    // xmlAddChild and xmlAddPrevSibling merge adjacent text nodes; keep nodes as they are by
    // linking by hand.
    xmlNode *c = child.FNode;
    c->parent = FNode;
    if (reference) {
        xmlNode *r = reference.FNode;
        // Splices c between reference and its old predecessor; with no predecessor, c becomes the
        // first child.
        c->next = r;
        c->prev = r->prev;
        if (r->prev)
            r->prev->next = c;
        else
            FNode->children = c;
        r->prev = c;
    } else {
        // Appends after the last child; for an empty list, c becomes both first and last.
        c->prev = FNode->last;
        c->next = nullptr;
        if (FNode->last)
            FNode->last->next = c;
        else
            FNode->children = c;
        FNode->last = c;
    }
    return child;
}

TXMLNode TXMLNode::RemoveChild(TXMLNode child)
{
    Require(*this, "remove from");
    Require(child, "remove");
    if (child.FNode->parent != FNode)
        throw EXMLError("The node is not a child of this node");
    xmlUnlinkNode(child.FNode);
    // Registers the detached subtree with its document, so it is freed with the document unless
    // attached again.
    if (TXMLDocument *owner = OwnerOf(child.FNode))
        owner->Adopt(child);
    return child;
}

std::vector<TXMLNode> TXMLNode::SelectNodes(const AnsiString &xpath, const AnsiString &variable) const
{
    Require(*this, "search from");
    std::vector<TXMLNode> out;
    xmlXPathContextPtr ctx = xmlXPathNewContext(FNode->doc);
    if (!ctx)
        throw EXMLError("Out of memory for an XPath search");
    // Relative expressions start from this node, while an expression beginning with // still
    // searches the whole document.
    ctx->node = FNode;
    // The value is compared as an XPath string, so quotes in it never change the expression.
    xmlXPathRegisterVariable(ctx, X("v"), xmlXPathNewString(X(variable)));
    xmlXPathObjectPtr result = xmlXPathEvalExpression(X(xpath), ctx);
    if (!result) {
        xmlXPathFreeContext(ctx);
        throw EXMLError("Invalid XPath \"" + xpath + "\"");
    }
    // A result that is not a node set, such as a number or string, gives an empty list; the
    // collected nodes belong to the document, not to the result object freed below.
    if (result->type == XPATH_NODESET && result->nodesetval)
        for (int i = 0; i < result->nodesetval->nodeNr; ++i)
            out.emplace_back(result->nodesetval->nodeTab[i]);
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(ctx);
    return out;
}

TXMLNode TXMLNode::SelectSingleNode(const AnsiString &xpath, const AnsiString &variable) const
{
    auto nodes = SelectNodes(xpath, variable);
    return nodes.empty() ? TXMLNode() : nodes.front();
}

AnsiString TXMLNode::Xml() const
{
    if (!FNode)
        return {};
    xmlBufferPtr buf = xmlBufferCreate();
    xmlNodeDump(buf, FNode->doc, FNode, 0, 0);
    AnsiString out(reinterpret_cast<const char *>(xmlBufferContent(buf)), size_t(xmlBufferLength(buf)));
    xmlBufferFree(buf);
    return out;
}

//----- document

TXMLDocument::TXMLDocument()
{
    xmlInitParser();
    FDoc = xmlNewDoc(X("1.0"));
    if (!FDoc)
        throw EXMLError("Cannot create an XML document");
    // Lets OwnerOf find this object from any node of the document.
    FDoc->_private = this;
    FDoc->encoding = xmlStrdup(X("UTF-8")); // serialized text stays UTF-8, no character references
}

TXMLDocument::~TXMLDocument()
{
    // Decide first, free after: freeing a loose subtree frees nodes listed after it.
    std::vector<xmlNode *> roots;
    for (xmlNode *n : FLoose)
        if (!n->parent)
            roots.push_back(n);
    for (xmlNode *n : roots)
        xmlFreeNode(n);
    xmlFreeDoc(FDoc);
}

TXMLNode TXMLDocument::DocumentElement() const
{
    return TXMLNode(xmlDocGetRootElement(FDoc));
}

void TXMLDocument::SetDocumentElement(TXMLNode element)
{
    Require(element, "make the document element");
    if (element.Handle()->doc != FDoc || element.NodeType() != ntElement)
        throw EXMLError("Not an element of this document");
    xmlUnlinkNode(element.Handle());
    // The previous root comes back detached and is registered, so it is freed with the document.
    xmlNode *old = xmlDocSetRootElement(FDoc, element.Handle());
    if (old)
        Adopt(TXMLNode(old));
}

TXMLNode TXMLDocument::CreateElement(const AnsiString &tag)
{
    if (!IsValidName(tag))
        throw EXMLError("Invalid element name \"" + tag + "\"");
    xmlNode *n = xmlNewDocNode(FDoc, nullptr, X(tag), nullptr);
    if (!n)
        throw EXMLError("Cannot create element \"" + tag + "\"");
    // Every created node starts loose; the destructor frees it only if it still has no parent by
    // then.
    FLoose.push_back(n);
    return TXMLNode(n);
}

TXMLNode TXMLDocument::CreateTextNode(const AnsiString &text)
{
    xmlNode *n = xmlNewDocTextLen(FDoc, X(text), int(text.size()));
    if (!n)
        throw EXMLError("Cannot create a text node");
    FLoose.push_back(n);
    return TXMLNode(n);
}

TXMLNode TXMLDocument::CreateComment(const AnsiString &text)
{
    xmlNode *n = xmlNewDocComment(FDoc, X(text));
    if (!n)
        throw EXMLError("Cannot create a comment");
    FLoose.push_back(n);
    return TXMLNode(n);
}

void TXMLDocument::Adopt(TXMLNode node)
{
    // The linear search keeps each pointer listed once, so a node removed twice is not freed
    // twice.
    if (node && std::find(FLoose.begin(), FLoose.end(), node.Handle()) == FLoose.end())
        FLoose.push_back(node.Handle());
}

} // namespace qel
