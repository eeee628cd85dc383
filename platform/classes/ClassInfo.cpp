/*
 * Looks up class descriptions, their properties and enumeration names, comparing identifiers
 * without regard to ASCII case, and compares property values kind by kind. The registry is one
 * static map keyed by the upper-cased class name, so "tbutton" and "TButton" find the same entry,
 * and a second registration under such a name replaces the first. Property lookups walk the Parent
 * chain from the class itself upward.
 */
#include "platform/classes/ClassInfo.h"

#include "platform/classes/Component.h"

#include <map>

namespace qel
{

namespace
{
// Only ASCII a-z are folded, by subtracting 32; every other byte must match exactly, and strings
// of different lengths never match.
bool SameIdent(const AnsiString &a, const AnsiString &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = char(x - 32);
        if (y >= 'a' && y <= 'z')
            y = char(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

// As a function-local static, the map is built on first use, so registration from other static
// initialisers finds it ready.
std::map<AnsiString, const TClassInfo *> &Registry()
{
    static std::map<AnsiString, const TClassInfo *> registry;
    return registry;
}

AnsiString Key(const AnsiString &name)
{
    AnsiString k = name;
    for (char &c : k)
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    return k;
}
} // namespace

// This is a linear search, and the first matching name wins, so with duplicate names the lower
// ordinal is returned.
int TEnumInfo::ValueOf(const AnsiString &name) const
{
    for (size_t i = 0; i < Names.size(); ++i)
        if (SameIdent(Names[i], name))
            return static_cast<int>(i);
    return -1;
}

bool TIdentMap::ValueOf(const AnsiString &name, int64_t &value) const
{
    for (const auto &[ident, v] : Values)
        if (SameIdent(ident, name)) {
            value = v;
            return true;
        }
    return false;
}

namespace detail
{
// The maximum is unsigned so that the upper bound of a 64-bit unsigned type prints in full.
void OutOfRange(int64_t min, uint64_t max)
{
    throw EReadError("Value must be between " + std::to_string(min) + " and " + std::to_string(max));
}
} // namespace detail

AnsiString TEnumInfo::NameOf(int value) const
{
    return value >= 0 && static_cast<size_t>(value) < Names.size() ? Names[static_cast<size_t>(value)]
                                                                   : AnsiString();
}

bool TClassInfo::InheritsFrom(const TClassInfo &other) const
{
    for (const TClassInfo *c = this; c; c = c->Parent)
        if (c == &other)
            return true;
    return false;
}

// The search starts at this class, so a property redeclared in a derived class hides the base
// class's property of the same name.
const TPropInfo *TClassInfo::FindProp(const AnsiString &name) const
{
    for (const TClassInfo *c = this; c; c = c->Parent)
        for (const TPropInfo &p : c->Props)
            if (SameIdent(p.Name, name))
                return &p;
    return nullptr;
}

std::vector<const TPropInfo *> TClassInfo::AllProps() const
{
    std::vector<const TClassInfo *> chain;
    // Inserting each ancestor at the front puts the root first; for A <- B <- C the chain becomes
    // A, B, C.
    for (const TClassInfo *c = this; c; c = c->Parent)
        chain.insert(chain.begin(), c);
    std::vector<const TPropInfo *> out;
    for (const TClassInfo *c : chain)
        for (const TPropInfo &p : c->Props)
            out.push_back(&p);
    return out;
}

// Replaces any info already registered under the same case-folded name.
void RegisterClass(const TClassInfo &info)
{
    Registry()[Key(info.Name)] = &info;
}

const TClassInfo *FindClass(const AnsiString &name)
{
    auto it = Registry().find(Key(name));
    return it == Registry().end() ? nullptr : it->second;
}

//----- values

TPropValue TPropValue::Integer(int64_t v)
{
    TPropValue p;
    p.Kind = vaInteger;
    p.Int = v;
    return p;
}

TPropValue TPropValue::Double(double v)
{
    TPropValue p;
    p.Kind = vaFloat;
    p.Float = v;
    return p;
}

TPropValue TPropValue::String(AnsiString v)
{
    TPropValue p;
    p.Kind = vaString;
    p.Str = std::move(v);
    return p;
}

TPropValue TPropValue::Ident(AnsiString v)
{
    TPropValue p;
    p.Kind = vaIdent;
    p.Str = std::move(v);
    return p;
}

bool TPropValue::operator==(const TPropValue &o) const
{
    if (Kind != o.Kind)
        return false;
    switch (Kind) {
    case vaInteger: return Int == o.Int;
    case vaFloat: return Float == o.Float;
    case vaString: return Str == o.Str;
    // Identifiers compare without case, so Ident("clRed") equals Ident("CLRED"), while strings
    // compare exactly.
    case vaIdent: return SameIdent(Str, o.Str);
    case vaSet: return Set == o.Set;
    case vaList: return List == o.List;
    case vaBinary: return Bytes == o.Bytes;
    // Items and their properties must match in the same order; property names compare without
    // case.
    case vaCollection: {
        if (Items.size() != o.Items.size())
            return false;
        for (size_t i = 0; i < Items.size(); ++i) {
            const auto &a = Items[i].Props, &b = o.Items[i].Props;
            if (a.size() != b.size())
                return false;
            for (size_t k = 0; k < a.size(); ++k)
                if (!SameIdent(a[k].Name, b[k].Name) || !(a[k].V() == b[k].V()))
                    return false;
        }
        return true;
    }
    // Kinds with no case of their own here are equal as soon as their kinds match.
    default: return true;
    }
}

} // namespace qel
