/*
 * Gives TPersistent its class record, built once with no parent class on the first call. ClassName
 * and InheritsFrom go through the virtual ClassInfo, so an override of ClassInfo changes their
 * answers too.
 */
#include "platform/classes/Persistent.h"

#include "platform/classes/ClassInfo.h"

namespace qel
{

const TClassInfo &TPersistent::StaticClassInfo()
{
    static const TClassInfo info = TClassBuilder<TPersistent>("TPersistent", nullptr).Build();
    return info;
}

const TClassInfo *TPersistent::ClassInfo() const
{
    return &StaticClassInfo();
}

AnsiString TPersistent::ClassName() const
{
    return ClassInfo()->Name;
}

bool TPersistent::InheritsFrom(const TClassInfo &info) const
{
    return ClassInfo()->InheritsFrom(info);
}

// Raises for every source, naming the source's class first and then the target's.
void TPersistent::Assign(const TPersistent &source)
{
    throw EConvertError("Cannot assign a " + source.ClassName() + " to a " + ClassName());
}

} // namespace qel
