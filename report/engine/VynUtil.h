// Measuring units and component naming of the engine.
//
// TVynUnitMaster converts lengths between inches, millimetres and centimetres (any other unit
// value answers 0). SetUniqueName names a component the engine creates after a base name: the
// base made an identifier (MakeIdentifier), then that name or the name followed by 1, 2, 3, ...
// until the owner accepts one (TrySetName).
#pragma once

#include "platform/classes/ClassInfo.h"
#include "platform/classes/Component.h"
#include "report/format/QelUtil.h"

namespace qel
{

enum TVynUnits : uint8_t { unitInches, unitMiliMeters, unitCentiMeters };
extern const TEnumInfo VynUnitsInfo;

class TVynUnitMaster
{
public:
    virtual ~TVynUnitMaster() = default;
    // x in `unit`, answered in the named unit.
    virtual double ToInches(TVynUnits unit, double x) const;
    virtual double ToMillimetres(TVynUnits unit, double x) const;
    virtual double ToCentimetres(TVynUnits unit, double x) const;
    // x in the named unit, answered in `unit`.
    virtual double FromInches(TVynUnits unit, double x) const;
    virtual double FromMillimetres(TVynUnits unit, double x) const;
    virtual double FromCentimetres(TVynUnits unit, double x) const;
};

AnsiString StripClassPrefix(const AnsiString &name);
AnsiString MakeIdentifier(const AnsiString &base, bool stripPrefix);
// False for a blank or invalid name and for a name the owner refuses (taken); other errors pass.
bool TrySetName(TComponent &component, const AnsiString &name);
bool SetUniqueName(TComponent &component, const AnsiString &base, bool stripPrefix);
// How a message names a component: kind and name ("Label 'Total'"), or kind and class when it
// has no name ("Label (unnamed TVynTextLabel)").
AnsiString ComponentTitle(const char *kind, const TComponent &component);
// The same without the kind, for messages that list components or name one in a user text:
// the name as it stands ("Total"), or "(unnamed TVynTotalvar)".
AnsiString ComponentName(const TComponent &component);

} // namespace qel
