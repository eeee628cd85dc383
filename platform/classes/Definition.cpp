/*
 * Reads component trees from parsed definitions and writes them back. ApplyProperty follows dotted
 * paths through nested class properties, offers each value to DefineProperties through
 * TReadingFiler, and otherwise hands it to ApplyPublished, which converts it by property kind.
 * Child nodes are created through their class factory, owned by the root and marked csLoading.
 * Component references are queued as fixups and resolved only once the whole tree is read, so a
 * reference to a later component still works; Loaded then runs on the root and each created
 * component in creation order. Writing runs the other way: WriteProps emits non-default published
 * values and DefineProperties data, and WriteObject recurses through GetChildren.
 */
#include "platform/classes/Definition.h"

#include "platform/classes/Collection.h"
#include "platform/classes/Filer.h"

namespace qel
{

namespace
{

// Every read error carries its line this way. Because ApplyProperty rethrows EParserError as it
// is, the line prefix is never added twice.
[[noreturn]] void Fail(int line, const AnsiString &what)
{
    throw EParserError("Line " + std::to_string(line) + ": " + what);
}

// A component reference waiting for the whole tree to be read. Object and Prop point into the
// object being filled and its class info.
struct TFixup {
    TPersistent *Object;
    const TPropInfo *Prop;
    AnsiString Name;
    int Line;
};

// Root stays null in ReadProperties, where any fixup is an error. Loaded keeps components in the
// order they were created.
struct TReadState {
    TComponent *Root = nullptr;
    const TReadOptions *Options = nullptr;
    std::vector<TFixup> Fixups;
    std::vector<TComponent *> Loaded;
};

// Runs the read procedure of one DefineProperties property, if the object defines it.
class TReadingFiler : public TFiler
{
public:
    // FValue is held by reference, so the filer must not outlive the value it reads.
    TReadingFiler(const AnsiString &name, const TPropValue &value) : FName(name), FValue(value) {}
    bool Found = false;
    void DefineProperty(const AnsiString &name, const std::function<void(TReader &)> &read,
                        const std::function<void(TWriter &)> &, bool) override
    {
        // Only the first definition whose name matches runs. Found then tells ApplyProperty to
        // skip the published lookup.
        if (Found || !SameName(name))
            return;
        Found = true;
        TReader r(FValue);
        read(r);
    }
    void DefineBinaryProperty(const AnsiString &name, const std::function<void(TStream &)> &read,
                              const std::function<void(TStream &)> &, bool) override
    {
        if (Found || !SameName(name))
            return;
        Found = true;
        // A binary definition accepts only binary data; any other kind raises EReadError.
        if (FValue.Kind != TPropValue::vaBinary)
            throw EReadError("Invalid property value");
        TMemoryStream ms(FValue.Bytes);
        read(ms);
    }

private:
    bool SameName(const AnsiString &name) const
    {
        // Names compare the way identifier values do, the same test Resolve and ReadTree use.
        TPropValue a = TPropValue::Ident(name), b = TPropValue::Ident(FName);
        return a == b;
    }
    AnsiString FName;
    const TPropValue &FValue;
};

class TWritingFiler : public TFiler
{
public:
    // The prefix makes nested output dotted: prefix "A." and name "B" give "A.B", the form
    // ApplyProperty splits on read.
    TWritingFiler(const AnsiString &prefix, std::vector<TDfmProperty> &out) : FPrefix(prefix), FOut(out) {}
    void DefineProperty(const AnsiString &name, const std::function<void(TReader &)> &,
                        const std::function<void(TWriter &)> &write, bool hasData) override
    {
        // When a definition reports no data, nothing is written for it.
        if (!hasData)
            return;
        TWriter w;
        write(w);
        Put(name, w.Value());
    }
    void DefineBinaryProperty(const AnsiString &name, const std::function<void(TStream &)> &,
                              const std::function<void(TStream &)> &write, bool hasData) override
    {
        if (!hasData)
            return;
        TMemoryStream ms;
        write(ms);
        TPropValue v;
        v.Kind = TPropValue::vaBinary;
        v.Bytes = ms.Bytes();
        Put(name, v);
    }

private:
    void Put(const AnsiString &name, const TPropValue &v)
    {
        TDfmProperty p;
        p.Name = FPrefix + name;
        p.Value.push_back(v);
        FOut.push_back(std::move(p));
    }
    AnsiString FPrefix;
    std::vector<TDfmProperty> &FOut;
};

// Gives the wording for a value's kind in "invalid value" errors.
const char *KindName(TPropValue::TKind k)
{
    switch (k) {
    case TPropValue::vaInteger: return "an integer";
    case TPropValue::vaFloat: return "a float";
    case TPropValue::vaString: return "a string";
    case TPropValue::vaIdent: return "an identifier";
    case TPropValue::vaSet: return "a set";
    case TPropValue::vaList: return "a list";
    case TPropValue::vaCollection: return "a collection";
    case TPropValue::vaBinary: return "binary data";
    default: return "nothing";
    }
}

void ApplyProperty(TPersistent &obj, const AnsiString &path, const TPropValue &v, int line, TReadState &st);

// wrong() throws through Fail, so no case falls through after calling it.
void ApplyPublished(TPersistent &obj, const TPropInfo &p, const TPropValue &v, int line, TReadState &st)
{
    auto wrong = [&]() {
        Fail(line, AnsiString("invalid value for ") + p.Name + " (" + KindName(v.Kind) + ")");
    };
    switch (p.Kind) {
    case pkInteger:
        // An integer property with an ident table also accepts a name, which the table maps to its
        // number.
        if (v.Kind == TPropValue::vaIdent && p.Idents) {
            int64_t n = 0;
            if (!p.Idents->ValueOf(v.Str, n))
                Fail(line, "'" + v.Str + "' is not a value of " + p.Idents->TypeName);
            p.Set(obj, TPropValue::Integer(n));
            return;
        }
        if (v.Kind != TPropValue::vaInteger)
            wrong();
        p.Set(obj, v);
        return;
    case pkFloat: {
        if (v.Kind != TPropValue::vaFloat && v.Kind != TPropValue::vaInteger)
            wrong();
        // An integer is widened for a float property: 3 becomes 3.0.
        p.Set(obj, v.Kind == TPropValue::vaFloat ? v : TPropValue::Double(static_cast<double>(v.Int)));
        return;
    }
    case pkBoolean: {
        if (v.Kind != TPropValue::vaIdent)
            wrong();
        // A boolean arrives as an identifier matched against the two boolean values, and is stored
        // as 1 or 0.
        if (v == TPropValue::Boolean(true))
            p.Set(obj, TPropValue::Integer(1));
        else if (v == TPropValue::Boolean(false))
            p.Set(obj, TPropValue::Integer(0));
        else
            wrong();
        return;
    }
    case pkString:
        if (v.Kind != TPropValue::vaString)
            wrong();
        p.Set(obj, v);
        return;
    case pkEnum: {
        if (v.Kind != TPropValue::vaIdent)
            wrong();
        int n = p.Enum->ValueOf(v.Str);
        if (n < 0)
            Fail(line, "'" + v.Str + "' is not a value of " + p.Enum->TypeName);
        p.Set(obj, TPropValue::Integer(n));
        return;
    }
    case pkSet: {
        if (v.Kind != TPropValue::vaSet)
            wrong();
        // Each member's ordinal sets one bit, so ordinals 0 and 2 give mask 5. An ordinal of 64 or
        // more cannot fit and fails.
        uint64_t mask = 0;
        for (const AnsiString &name : v.Set) {
            int n = p.Enum->ValueOf(name);
            if (n < 0 || n >= 64)
                Fail(line, "'" + name + "' is not a value of " + p.Enum->TypeName);
            mask |= uint64_t(1) << n;
        }
        p.Set(obj, TPropValue::Integer(static_cast<int64_t>(mask)));
        return;
    }
    case pkCollection: {
        if (v.Kind != TPropValue::vaCollection)
            wrong();
        auto *coll = dynamic_cast<TCollection *>(p.Object(obj));
        if (!coll)
            wrong();
        // Existing items are discarded and each item is rebuilt through the collection's factory.
        // Item properties follow the same path rules and add their fixups to the same state.
        coll->Clear();
        for (const TDfmItem &item : v.Items) {
            TCollectionItem *it = coll->Add();
            for (const TDfmProperty &ip : item.Props)
                ApplyProperty(*it, ip.Name, ip.V(), ip.Line, st);
        }
        return;
    }
    case pkComponent:
        if (v.Kind != TPropValue::vaIdent)
            wrong();
        // "nil" clears the reference at once. Any other name is deferred, because its component
        // may not have been created yet.
        if (v == TPropValue::Ident("nil"))
            p.SetRef(obj, nullptr);
        else
            st.Fixups.push_back({&obj, &p, v.Str, line});
        return;
    case pkEvent: {
        if (v.Kind != TPropValue::vaIdent)
            wrong();
        // Binding needs the option's method table. The handler's name is recorded so WriteProps
        // can write it back.
        if (!st.Options->Methods || !p.Bind(obj, v.Str, *st.Options->Methods))
            Fail(line, "event handler '" + v.Str + "' for " + p.Name + " not found");
        obj.EventHandlerNames[p.Name] = v.Str;
        return;
    }
    // A class property takes no value of its own; its fields are set through dotted paths.
    case pkClass:
        wrong();
    }
}

void ApplyProperty(TPersistent &obj, const AnsiString &path, const TPropValue &v, int line, TReadState &st)
{
    // For "A.B.C", head "A" must be a class property with a non-null object, and the rest "B.C" is
    // applied to that object.
    size_t dot = path.find('.');
    AnsiString head = path.substr(0, dot);
    if (dot != AnsiString::npos) {
        const TPropInfo *p = obj.ClassInfo()->FindProp(head);
        TPersistent *nested = p && p->Kind == pkClass ? p->Object(obj) : nullptr;
        if (!nested)
            Fail(line, "property " + head + " of " + obj.ClassName() + " does not exist");
        ApplyProperty(*nested, path.substr(dot + 1), v, line, st);
        return;
    }
    try {
        // DefineProperties is tried first, so a defined name takes precedence over a published
        // property of the same name.
        TReadingFiler filer(path, v);
        obj.DefineProperties(filer);
        if (filer.Found)
            return;
        const TPropInfo *p = obj.ClassInfo()->FindProp(path);
        if (!p)
            Fail(line, "property " + path + " of " + obj.ClassName() + " does not exist");
        ApplyPublished(obj, *p, v, line, st);
    } catch (const EParserError &) {
        throw;
    } catch (const EClassNotFound &) {
        throw;
    } catch (const Exception &e) {
        Fail(line, "error reading " + path + ": " + e.Message());
    }
}

void ReadObject(const TDfmObject &node, TComponent &comp, TReadState &st)
{
    // Properties are applied before any child is created. A child named here is therefore found
    // only through a fixup.
    for (const TDfmProperty &p : node.Props)
        ApplyProperty(comp, p.Name, p.V(), p.Line, st);
    for (const TDfmObject &childNode : node.Children) {
        const TClassInfo *cls = FindClass(childNode.ClassName);
        if (!cls)
            throw EClassNotFound("Line " + std::to_string(childNode.Line) + ": class " + childNode.ClassName +
                                 " not found");
        if (!cls->Create)
            Fail(childNode.Line, "class " + childNode.ClassName + " cannot be created");
        // Every child, however deeply nested, is owned by the root; nesting is kept only through
        // SetParentComponent. A name repeated anywhere in the definition therefore fails at
        // SetName.
        TComponent *child = st.Root->InsertComponent(cls->Create(st.Root));
        // csLoading is set before any property reaches the child.
        child->SetComponentState(csLoading, true);
        st.Loaded.push_back(child);
        try {
            child->SetName(childNode.Name);
            child->SetParentComponent(&comp);
        } catch (const EParserError &) {
            throw;
        } catch (const Exception &e) {
            Fail(childNode.Line, e.Message());
        }
        ReadObject(childNode, *child, st);
    }
}

TComponent *Resolve(const AnsiString &name, TReadState &st)
{
    auto sameName = [](const AnsiString &a, const AnsiString &b) {
        return TPropValue::Ident(a) == TPropValue::Ident(b);
    };
    // The root is searched first, then the external roots in the order the options list them.
    std::vector<TComponent *> roots{st.Root};
    roots.insert(roots.end(), st.Options->ExternalRoots.begin(), st.Options->ExternalRoots.end());
    size_t dot = name.find('.');
    if (dot == AnsiString::npos) {
        // An unqualified name is first looked up among the root's own components, then matched
        // against the roots' own names.
        if (TComponent *c = st.Root->FindComponent(name))
            return c;
        for (TComponent *r : roots)
            if (sameName(r->Name(), name))
                return r;
        return nullptr;
    }
    // For "Other.Button1", the root named "Other" is found and "Button1" is looked up among its
    // components.
    AnsiString rootName = name.substr(0, dot), rest = name.substr(dot + 1);
    for (TComponent *r : roots)
        if (sameName(r->Name(), rootName))
            return r->FindComponent(rest);
    return nullptr;
}

void ReadTree(const TDfmObject &tree, TComponent &root, const TReadOptions &options)
{
    // The definition's class must match the root's class by identifier comparison.
    if (!(TPropValue::Ident(tree.ClassName) == TPropValue::Ident(root.ClassName())))
        Fail(tree.Line, "definition of " + tree.ClassName + " cannot be read into " + root.ClassName());
    TReadState st;
    st.Root = &root;
    st.Options = &options;
    // The root is marked loading and placed first in the Loaded list.
    root.SetComponentState(csLoading, true);
    st.Loaded.push_back(&root);
    try {
        root.SetName(tree.Name);
    } catch (const EComponentError &e) {
        Fail(tree.Line, e.Message());
    }
    ReadObject(tree, root, st);
    // Fixups are resolved only after the full read, so a property can name a component defined
    // later in the text.
    for (const TFixup &f : st.Fixups) {
        TComponent *c = Resolve(f.Name, st);
        if (!c)
            Fail(f.Line, "component " + f.Name + " for " + f.Prop->Name + " not found");
        try {
            f.Prop->SetRef(*f.Object, c);
        } catch (const Exception &e) {
            Fail(f.Line, "error reading " + f.Prop->Name + ": " + e.Message());
        }
    }
    // If anything above throws, Loaded is never called and created children keep csLoading while
    // still owned by the root.
    for (TComponent *c : st.Loaded)
        c->Loaded();
}

void WriteProps(TPersistent &obj, const AnsiString &prefix, std::vector<TDfmProperty> &out, TComponent *root)
{
    // Published properties are written in AllProps order; DefineProperties output follows them.
    auto put = [&](const AnsiString &name, TPropValue v) {
        TDfmProperty p;
        p.Name = prefix + name;
        p.Value.push_back(std::move(v));
        out.push_back(std::move(p));
    };
    for (const TPropInfo *p : obj.ClassInfo()->AllProps()) {
        switch (p->Kind) {
        case pkClass:
            if (TPersistent *nested = p->Object(obj))
                WriteProps(*nested, prefix + p->Name + ".", out, root);
            break;
        case pkCollection: {
            auto *coll = dynamic_cast<TCollection *>(p->Object(obj));
            // An empty collection is not written.
            if (!coll || coll->Count() == 0)
                break;
            TPropValue v;
            v.Kind = TPropValue::vaCollection;
            for (int i = 0; i < coll->Count(); ++i) {
                TDfmItem item;
                WriteProps(*coll->Items(i), "", item.Props, root);
                v.Items.push_back(std::move(item));
            }
            put(p->Name, std::move(v));
            break;
        }
        case pkComponent: {
            TComponent *ref = p->GetRef(obj);
            if (!ref)
                break;
            AnsiString name = ref->Name();
            // A reference owned by a component other than the root is qualified, e.g.
            // "Other.Button1", the form Resolve reads.
            if (ref != root && ref->Owner() && ref->Owner() != root)
                name = ref->Owner()->Name() + "." + name;
            put(p->Name, TPropValue::Ident(name));
            break;
        }
        case pkEvent: {
            auto it = obj.EventHandlerNames.find(p->Name);
            // An event is written only if it is bound and its handler's name was recorded.
            if (p->Bound(obj) && it != obj.EventHandlerNames.end())
                put(p->Name, TPropValue::Ident(it->second));
            break;
        }
        default: {
            TPropValue v = p->Get(obj);
            // A value equal to the property's declared default is skipped.
            if (p->Default && v == *p->Default)
                break;
            put(p->Name, std::move(v));
        }
        }
    }
    TWritingFiler filer(prefix, out);
    obj.DefineProperties(filer);
}

TDfmObject WriteObject(TComponent &comp, TComponent &root)
{
    TDfmObject node;
    node.Name = comp.Name();
    node.ClassName = comp.ClassName();
    WriteProps(comp, "", node.Props, &root);
    // The root is passed as root at every level. The default GetChildren lists nothing for any
    // component but the root, so deeper nesting depends on overrides.
    comp.GetChildren([&](TComponent *child) { node.Children.push_back(WriteObject(*child, root)); }, &root);
    return node;
}

} // namespace

void ReadComponentTree(const TDfmObject &tree, TComponent &root, const TReadOptions &options)
{
    ReadTree(tree, root, options);
}

void ReadComponentText(const AnsiString &text, TComponent &root, const TReadOptions &options)
{
    ReadTree(ParseDfm(text), root, options);
}

std::unique_ptr<TComponent> CreateFromDefinition(const AnsiString &text, const TReadOptions &options)
{
    TDfmObject tree = ParseDfm(text);
    const TClassInfo *cls = FindClass(tree.ClassName);
    if (!cls)
        throw EClassNotFound("Line " + std::to_string(tree.Line) + ": class " + tree.ClassName + " not found");
    if (!cls->Create)
        Fail(tree.Line, "class " + tree.ClassName + " cannot be created");
    // The new root has no owner. If ReadTree throws, this unique_ptr frees it and everything it
    // created.
    std::unique_ptr<TComponent> root = cls->Create(nullptr);
    ReadTree(tree, *root, options);
    return root;
}

TDfmObject WriteComponentTree(TComponent &root)
{
    return WriteObject(root, root);
}

AnsiString WriteComponentText(TComponent &root)
{
    return PrintDfm(WriteComponentTree(root));
}

void ReadProperties(TPersistent &object, const std::vector<TDfmProperty> &props, const TReadOptions &options)
{
    TReadState st;
    st.Options = &options;
    // With no root, a component reference can only be queued. Every property is applied first,
    // then the first queued reference fails with its line.
    for (const TDfmProperty &p : props)
        ApplyProperty(object, p.Name, p.V(), p.Line, st);
    if (!st.Fixups.empty())
        Fail(st.Fixups.front().Line, "component references need a root");
}

std::vector<TDfmProperty> WriteProperties(TPersistent &object, TComponent *root)
{
    std::vector<TDfmProperty> out;
    // The root only decides how references are qualified; with a null root, any reference that has
    // an owner gets its owner's name prefixed.
    WriteProps(object, "", out, root);
    return out;
}

} // namespace qel
