// The device settings of one printer.
#include "platform/printing/DeviceMode.h"

#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <limits>

namespace qel
{

// Clamps instead of wrapping: 40000 becomes 32767, and -40000 becomes -32768.
int16_t NarrowDeviceValue(int32_t value)
{
    return static_cast<int16_t>(std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

// Header's range is 1 to 9999: 0 becomes 1, and 20000 becomes 9999.
int16_t ClampCopies(int32_t copies)
{
    return static_cast<int16_t>(std::clamp(copies, MinCopies, MaxCopies));
}

namespace
{

// The member of one field bit; null for the form name and unknown bits.
int16_t TDeviceMode::*Member(uint32_t field)
{
    // Only single value bits map to a member. DM_FORMNAME, unknown bits and combinations such as
    // DM_COPIES|DM_SCALE all answer null.
    switch (field) {
    case DM_ORIENTATION:
        return &TDeviceMode::dmOrientation;
    case DM_PAPERSIZE:
        return &TDeviceMode::dmPaperSize;
    case DM_PAPERLENGTH:
        return &TDeviceMode::dmPaperLength;
    case DM_PAPERWIDTH:
        return &TDeviceMode::dmPaperWidth;
    case DM_SCALE:
        return &TDeviceMode::dmScale;
    case DM_COPIES:
        return &TDeviceMode::dmCopies;
    case DM_DEFAULTSOURCE:
        return &TDeviceMode::dmDefaultSource;
    case DM_PRINTQUALITY:
        return &TDeviceMode::dmPrintQuality;
    case DM_COLOR:
        return &TDeviceMode::dmColor;
    case DM_DUPLEX:
        return &TDeviceMode::dmDuplex;
    case DM_YRESOLUTION:
        return &TDeviceMode::dmYResolution;
    case DM_TTOPTION:
        return &TDeviceMode::dmTTOption;
    case DM_COLLATE:
        return &TDeviceMode::dmCollate;
    default:
        return nullptr;
    }
}

int16_t TDeviceMode::*CheckedMember(uint32_t field)
{
    int16_t TDeviceMode::*member = Member(field);
    if (!member)
        throw EListError("Not a device-mode value field: " + std::to_string(field));
    return member;
}

} // namespace

// Reads the member whether or not its bit is set in dmFields; an unset field reads as 0.
int32_t TDeviceMode::Field(uint32_t field) const
{
    return this->*CheckedMember(field);
}

void TDeviceMode::SetField(uint32_t field, int32_t value)
{
    // If the bit is rejected, CheckedMember throws before anything is stored, so neither the value
    // nor dmFields changes.
    this->*CheckedMember(field) =
        field == DM_COPIES ? ClampCopies(value) : NarrowDeviceValue(value);
    dmFields |= field;
}

void TDeviceMode::SetFormName(const AnsiString &name)
{
    // The name is stored whole, with no 31-byte limit applied.
    dmFormName = name;
    dmFields |= DM_FORMNAME;
}

} // namespace qel
