// The device-mode values of a printer setup.
#include "report/format/QelPrinterSettings.h"

#include "platform/rtl/Exceptions.h"

#include <string>

namespace qel
{

// Throws EListError naming the index when it lies outside 0 .. count-1. GetValue and SetValue pass
// the thirteen-value count, and IsSet passes the larger setup count so that the form-name flag can
// be asked too.
static void CheckIndex(int index, int count)
{
    if (index < 0 || index >= count)
        throw EListError("Printer setting index out of bounds (" + std::to_string(index) + ")");
}

int32_t TQelPrinterSettings::GetValue(int index) const
{
    CheckIndex(index, QelSettingValueCount);
    return FValues[static_cast<size_t>(index)];
}

void TQelPrinterSettings::SetValue(int index, int32_t value)
{
    CheckIndex(index, QelSettingValueCount);
    FValues[static_cast<size_t>(index)] = value;
    // The flag is set even when the value equals the stored one, so IsSet tells what was written,
    // not what changed.
    FSet[static_cast<size_t>(index)] = true;
}

void TQelPrinterSettings::SetFormName(const AnsiString &name)
{
    FFormName = name;
    FSet[stFormName] = true;
}

void TQelPrinterSettings::ClearFormName()
{
    FFormName.clear();
    FSet[stFormName] = false;
}

bool TQelPrinterSettings::IsSet(int index) const
{
    CheckIndex(index, QelSetupValueCount);
    return FSet[static_cast<size_t>(index)];
}

} // namespace qel
