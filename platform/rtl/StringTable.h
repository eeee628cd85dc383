// User texts by identifier.
//
// The texts live in UTF-8 in UserTexts.inc and are served in the active ANSI code page
// (Traditional Chinese by default). An identifier with no text gives an empty string.
#pragma once

#include "platform/rtl/AnsiString.h"

namespace qel
{

AnsiString LoadStr(int id);      // in the active ANSI code page
std::string LoadStrUtf8(int id); // as stored

} // namespace qel
