// Stored definitions: component trees read from and written to the text notation (DfmText.h).
//
// Reading into a root made by the caller (a form, say): the definition's class must be the
// root's; every nested object is created through its registered class (RegisterClass), owned by
// the root, named, given its parent component (the object it is nested in) and then its
// properties in the order written. A property path "PageSetup.Size" goes through nested objects;
// a class's own DefineProperties properties are looked up before the published ones. Component
// references are resolved once everything is read, against the root's components, the root
// itself and the extra roots given; event handler names are bound through `methods`. Then
// Loaded() runs on the root and every created component, in reading order.
//
// Faults raise EParserError (or EClassNotFound for an unknown class) with "Line N: ..." naming
// the definition's line: unknown properties, classes and handlers, values of the wrong kind,
// unresolved references, names refused by the owner. What was created before a fault stays
// owned by the root; CreateFromDefinition frees it all.
//
// Writing lists, for each object, its published properties that differ from their defaults, then
// its DefineProperties properties, then its children (GetChildren).
#pragma once

#include "platform/classes/ClassInfo.h"
#include "platform/classes/Component.h"
#include "platform/classes/DfmText.h"

#include <memory>
#include <vector>

namespace qel
{

struct TReadOptions {
    const TMethodTable *Methods = nullptr;
    std::vector<TComponent *> ExternalRoots; // other roots references may name ("Root.Name")
};

void ReadComponentTree(const TDfmObject &tree, TComponent &root, const TReadOptions &options = {});
void ReadComponentText(const AnsiString &text, TComponent &root, const TReadOptions &options = {});
// Creates the root from its registered class (owned by `owner` when given, else by the caller).
std::unique_ptr<TComponent> CreateFromDefinition(const AnsiString &text, const TReadOptions &options = {});

TDfmObject WriteComponentTree(TComponent &root);
AnsiString WriteComponentText(TComponent &root);

// The properties of one persistent object alone (no children, no references to resolve).
void ReadProperties(TPersistent &object, const std::vector<TDfmProperty> &props,
                    const TReadOptions &options = {});
std::vector<TDfmProperty> WriteProperties(TPersistent &object, TComponent *root = nullptr);

} // namespace qel
