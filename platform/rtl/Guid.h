// GUIDs: version-4 random GUIDs and their two text forms.
#pragma once

#include "platform/rtl/AnsiString.h"

#include <array>
#include <cstdint>

namespace qel
{

struct TGuid {
    uint32_t D1 = 0;
    uint16_t D2 = 0;
    uint16_t D3 = 0;
    std::array<uint8_t, 8> D4{};

    bool operator==(const TGuid &) const = default;
};

TGuid NewGuid(); // version 4, from getrandom

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal.
AnsiString GuidToString(const TGuid &g);
// The 32 hexadecimal digits of the braced form, without braces and hyphens.
AnsiString GuidToHex32(const TGuid &g);
// Parses the braced form; raises EConvertError on anything else.
TGuid StringToGuid(const AnsiString &s);

} // namespace qel
