/*
 * Converts lengths between the engine's three units, and turns base names into component names
 * that an owner will accept. Each conversion switches on the unit, uses 25.4 millimetres or 2.54
 * centimetres to the inch, and answers 0 for any value outside the enum. Naming strips a class
 * prefix, replaces characters an identifier cannot hold, then tries that name and then the same
 * name with 1, 2, 3 and so on added, until the component takes one.
 */
#include "report/engine/VynUtil.h"

#include "platform/rtl/NumberFormat.h"

namespace qel
{

const TEnumInfo VynUnitsInfo{"TVynUnits", {"unitInches", "unitMiliMeters", "unitCentiMeters"}};

double TVynUnitMaster::ToInches(TVynUnits unit, double x) const
{
    switch (unit) {
    case unitInches: return x;
    case unitMiliMeters: return x / 25.4;
    case unitCentiMeters: return x / 2.54;
    }
    return 0;
}

double TVynUnitMaster::ToMillimetres(TVynUnits unit, double x) const
{
    switch (unit) {
    case unitInches: return x * 25.4;
    case unitMiliMeters: return x;
    case unitCentiMeters: return x * 10;
    }
    return 0;
}

double TVynUnitMaster::ToCentimetres(TVynUnits unit, double x) const
{
    switch (unit) {
    case unitInches: return x * 2.54;
    case unitMiliMeters: return x / 10;
    case unitCentiMeters: return x;
    }
    return 0;
}

double TVynUnitMaster::FromInches(TVynUnits unit, double x) const
{
    switch (unit) {
    case unitInches: return x;
    case unitMiliMeters: return x * 25.4;
    case unitCentiMeters: return x * 2.54;
    }
    return 0;
}

double TVynUnitMaster::FromMillimetres(TVynUnits unit, double x) const
{
    switch (unit) {
    case unitInches: return x / 25.4;
    case unitMiliMeters: return x;
    case unitCentiMeters: return x / 10;
    }
    return 0;
}

double TVynUnitMaster::FromCentimetres(TVynUnits unit, double x) const
{
    switch (unit) {
    case unitInches: return x / 2.54;
    case unitMiliMeters: return x * 10;
    case unitCentiMeters: return x;
    }
    return 0;
}

AnsiString StripClassPrefix(const AnsiString &name)
{
    // "TVynTextLabel" gives "TextLabel", whatever the case of "TVYN". A name that is exactly
    // "TVyn" fails this test and loses only its "T".
    if (name.size() > 4 && SameText(name.substr(0, 4), "TVYN"))
        return name.substr(4);
    // "TLabel" gives "Label". A lone "T" is kept as it is, so the result is never empty when the
    // input was not.
    if (name.size() > 1 && (name[0] == 'T' || name[0] == 't'))
        return name.substr(1);
    return name;
}

AnsiString MakeIdentifier(const AnsiString &base, bool stripPrefix)
{
    AnsiString n = stripPrefix ? StripClassPrefix(base) : base;
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    // Only letters and '_' are kept anywhere, and digits are kept after the first character. For
    // example, "3 Total" becomes "__Total".
    for (size_t i = 0; i < n.size(); ++i)
        if (!(letter(n[i]) || (i > 0 && n[i] >= '0' && n[i] <= '9')))
            n[i] = '_';
    return n;
}

bool TrySetName(TComponent &component, const AnsiString &name)
{
    if (IsBlank(name) || !IsValidIdent(name))
        return false;
    try {
        component.SetName(name);
    } catch (const EComponentError &) {
        return false;
    }
    return true;
}

bool SetUniqueName(TComponent &component, const AnsiString &base, bool stripPrefix)
{
    AnsiString n = MakeIdentifier(base, stripPrefix);
    if (!IsValidIdent(n) || IsBlank(n))
        return false;
    if (TrySetName(component, n))
        return true;
    // A taken name is retried with a growing number: if "Total" is taken, "Total1" is tried, then
    // "Total2", and so on. The loop stops only when a name is accepted.
    for (int i = 1;; ++i)
        if (TrySetName(component, n + std::to_string(i)))
            return true;
}

AnsiString ComponentTitle(const char *kind, const TComponent &component)
{
    // An unnamed component is described by its class, which ComponentName puts in brackets.
    if (component.Name().empty())
        return AnsiString(kind) + " " + ComponentName(component);
    return AnsiString(kind) + " '" + component.Name() + "'";
}

AnsiString ComponentName(const TComponent &component)
{
    if (component.Name().empty())
        return "(unnamed " + component.ClassName() + ")";
    return component.Name();
}

} // namespace qel
