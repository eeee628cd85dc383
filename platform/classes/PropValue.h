// One property value of a stored definition, as the text notation holds it.
//
// Integers, floats, strings, identifiers (enumeration values, True/False, component references,
// event handler names), sets of identifiers, lists of values "( ... )", collections "< item ...
// end >" and binary data "{ hex }". Each value remembers the line it was read from, so that the
// component reader names the line of a value it refuses.
#pragma once

#include "platform/rtl/AnsiString.h"

#include <cstdint>
#include <vector>

namespace qel
{

struct TPropValue;

struct TDfmProperty {
    AnsiString Name; // dotted path, "PageSetup.Size"
    std::vector<TPropValue> Value; // exactly one value (a vector keeps the type complete)
    int Line = 0;
    const TPropValue &V() const { return Value.front(); }
};

struct TDfmItem {
    std::vector<TDfmProperty> Props;
};

struct TPropValue {
    enum TKind { vaNull, vaInteger, vaFloat, vaString, vaIdent, vaSet, vaList, vaCollection, vaBinary };
    TKind Kind = vaNull;
    int64_t Int = 0;
    double Float = 0;
    AnsiString Str; // string or identifier
    std::vector<AnsiString> Set;
    std::vector<TPropValue> List;
    std::vector<TDfmItem> Items;
    std::vector<uint8_t> Bytes;
    int Line = 0;

    static TPropValue Integer(int64_t v);
    static TPropValue Double(double v);
    static TPropValue String(AnsiString v);
    static TPropValue Ident(AnsiString v);
    static TPropValue Boolean(bool v) { return Ident(v ? "True" : "False"); }

    bool operator==(const TPropValue &o) const;
};

// An object of the text notation: "object Name: TClass" ... "end".
struct TDfmObject {
    AnsiString Name;
    AnsiString ClassName;
    std::vector<TDfmProperty> Props;
    std::vector<TDfmObject> Children;
    int Line = 0;
};

} // namespace qel
