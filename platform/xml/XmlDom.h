// A small DOM over libxml2: a document, its element, text and comment nodes, attributes,
// child lists, remove and move, XPath selection and serialization.
//
// TXMLDocument owns the libxml2 document and every node made for it, attached or not: a node
// removed from the tree (or never attached) is freed with the document unless it has been
// attached again. TXMLNode is a plain handle into that document (no ownership); it stays valid
// while the document lives. A null handle answers empty values and refuses changes.
// Failures (a bad name, a move across documents, an XPath that does not compile) raise
// EXMLError. Text is UTF-8.
#pragma once

#include "platform/rtl/Exceptions.h"

#include <memory>
#include <vector>

struct _xmlDoc;
struct _xmlNode;

namespace qel
{

class EXMLError : public Exception
{
public:
    using Exception::Exception;
};

enum TXMLNodeType { ntNone = 0, ntElement = 1, ntText = 3, ntComment = 8, ntDocument = 9 };

class TXMLNode
{
public:
    TXMLNode() = default;
    explicit TXMLNode(_xmlNode *node) : FNode(node) {}

    bool IsNull() const { return FNode == nullptr; }
    explicit operator bool() const { return FNode != nullptr; }
    bool operator==(const TXMLNode &) const = default;
    _xmlNode *Handle() const { return FNode; }

    TXMLNodeType NodeType() const;
    AnsiString NodeName() const;  // tag name of an element
    AnsiString Text() const;      // text content
    TXMLNode ParentNode() const;  // null for the document element and detached nodes
    TXMLNode FirstChild() const;  // any node type
    TXMLNode NextSibling() const;
    bool HasChildNodes() const { return !FirstChild().IsNull(); }
    std::vector<TXMLNode> ChildNodes() const;

    // Attributes; an absent attribute reads empty (Has tells them apart).
    bool HasAttribute(const AnsiString &name) const;
    AnsiString GetAttribute(const AnsiString &name) const;
    void SetAttribute(const AnsiString &name, const AnsiString &value);

    // Child list changes. A node that already has a parent moves; the node is answered.
    TXMLNode AppendChild(TXMLNode child);
    TXMLNode InsertBefore(TXMLNode child, TXMLNode reference); // null reference: append
    TXMLNode RemoveChild(TXMLNode child); // child must be a child of this node

    // XPath selections with this node as the context; $v in the expression is bound to
    // `variable` (so a value never changes the expression).
    std::vector<TXMLNode> SelectNodes(const AnsiString &xpath, const AnsiString &variable = {}) const;
    TXMLNode SelectSingleNode(const AnsiString &xpath, const AnsiString &variable = {}) const;

    // The node serialized as XML (an element with all it holds).
    AnsiString Xml() const;

private:
    _xmlNode *FNode = nullptr;
};

class TXMLDocument
{
public:
    TXMLDocument();
    ~TXMLDocument();
    TXMLDocument(const TXMLDocument &) = delete;
    TXMLDocument &operator=(const TXMLDocument &) = delete;

    TXMLNode DocumentElement() const;
    void SetDocumentElement(TXMLNode element);

    // New detached nodes, owned by the document until attached.
    TXMLNode CreateElement(const AnsiString &tag);
    TXMLNode CreateTextNode(const AnsiString &text);
    TXMLNode CreateComment(const AnsiString &text);

    // Detached nodes still unattached are freed with the document; RemoveChild registers here.
    void Adopt(TXMLNode node);

private:
    _xmlDoc *FDoc = nullptr;
    std::vector<_xmlNode *> FLoose;
};

} // namespace qel
