// libxml2, loaded when a program first builds a document.
//
// The web programs build documents only for their message pages; linking libxml2 would map it
// and ICU, which it needs, with the C++ run time into every start of a program that answers a
// request with a redirect. Instead the libxml2 functions the DOM calls are defined here: the
// first call of any of them opens libxml2.so.2, and each forwards to the library's own function.
// When the library cannot be opened every function raises EXMLError saying so.
//
// A libxml2 function the DOM starts to call must be added below, or programs do not link.
#include "platform/xml/XmlDom.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <dlfcn.h>

#include <string>

namespace
{

void *Library()
{
    static void *handle = ::dlopen("libxml2.so.2", RTLD_NOW | RTLD_LOCAL);
    return handle;
}

void *Symbol(const char *name)
{
    void *library = Library();
    void *symbol = library ? ::dlsym(library, name) : nullptr;
    if (symbol == nullptr) {
        const char *why = ::dlerror();
        throw qel::EXMLError(std::string("libxml2 (libxml2.so.2) cannot be loaded: ") +
                             (why ? why : name));
    }
    return symbol;
}

// Frees what the library allocated, with the library's own deallocator.
void FreeThroughLibrary(void *memory)
{
    static const xmlFreeFunc free = *static_cast<xmlFreeFunc *>(Symbol("xmlFree"));
    free(memory);
}

} // namespace

xmlFreeFunc xmlFree = FreeThroughLibrary;

// Defines Name with the parameters Params, forwarding the arguments Args to the library's
// function.
#define QEL_XML_FORWARD(Result, Name, Params, Args)                                             \
    Result Name Params                                                                         \
    {                                                                                          \
        using TFunction = Result(*) Params;                                                    \
        static const TFunction function = reinterpret_cast<TFunction>(Symbol(#Name));          \
        return function Args;                                                                  \
    }

QEL_XML_FORWARD(void, xmlInitParser, (void), ())
QEL_XML_FORWARD(const xmlChar *, xmlBufferContent, (const xmlBuffer *buf), (buf))
QEL_XML_FORWARD(xmlBufferPtr, xmlBufferCreate, (void), ())
QEL_XML_FORWARD(void, xmlBufferFree, (xmlBufferPtr buf), (buf))
QEL_XML_FORWARD(int, xmlBufferLength, (const xmlBuffer *buf), (buf))
QEL_XML_FORWARD(xmlNodePtr, xmlDocGetRootElement, (const xmlDoc *doc), (doc))
QEL_XML_FORWARD(xmlNodePtr, xmlDocSetRootElement, (xmlDocPtr doc, xmlNodePtr root), (doc, root))
QEL_XML_FORWARD(void, xmlFreeDoc, (xmlDocPtr cur), (cur))
QEL_XML_FORWARD(void, xmlFreeNode, (xmlNodePtr cur), (cur))
QEL_XML_FORWARD(xmlChar *, xmlGetProp, (const xmlNode *node, const xmlChar *name), (node, name))
QEL_XML_FORWARD(xmlAttrPtr, xmlHasProp, (const xmlNode *node, const xmlChar *name), (node, name))
QEL_XML_FORWARD(xmlDocPtr, xmlNewDoc, (const xmlChar *version), (version))
QEL_XML_FORWARD(xmlNodePtr, xmlNewDocComment, (xmlDocPtr doc, const xmlChar *content),
                (doc, content))
QEL_XML_FORWARD(xmlNodePtr, xmlNewDocNode,
                (xmlDocPtr doc, xmlNsPtr ns, const xmlChar *name, const xmlChar *content),
                (doc, ns, name, content))
QEL_XML_FORWARD(xmlNodePtr, xmlNewDocTextLen, (xmlDocPtr doc, const xmlChar *content, int len),
                (doc, content, len))
QEL_XML_FORWARD(int, xmlNodeDump,
                (xmlBufferPtr buf, xmlDocPtr doc, xmlNodePtr cur, int level, int format),
                (buf, doc, cur, level, format))
QEL_XML_FORWARD(xmlChar *, xmlNodeGetContent, (const xmlNode *cur), (cur))
QEL_XML_FORWARD(xmlAttrPtr, xmlSetProp,
                (xmlNodePtr node, const xmlChar *name, const xmlChar *value), (node, name, value))
QEL_XML_FORWARD(xmlChar *, xmlStrdup, (const xmlChar *cur), (cur))
QEL_XML_FORWARD(void, xmlUnlinkNode, (xmlNodePtr cur), (cur))
QEL_XML_FORWARD(int, xmlValidateName, (const xmlChar *value, int space), (value, space))
QEL_XML_FORWARD(xmlXPathObjectPtr, xmlXPathEvalExpression,
                (const xmlChar *str, xmlXPathContextPtr ctxt), (str, ctxt))
QEL_XML_FORWARD(void, xmlXPathFreeContext, (xmlXPathContextPtr ctxt), (ctxt))
QEL_XML_FORWARD(void, xmlXPathFreeObject, (xmlXPathObjectPtr obj), (obj))
QEL_XML_FORWARD(xmlXPathContextPtr, xmlXPathNewContext, (xmlDocPtr doc), (doc))
QEL_XML_FORWARD(xmlXPathObjectPtr, xmlXPathNewString, (const xmlChar *val), (val))
QEL_XML_FORWARD(int, xmlXPathRegisterVariable,
                (xmlXPathContextPtr ctxt, const xmlChar *name, xmlXPathObjectPtr value),
                (ctxt, name, value))
