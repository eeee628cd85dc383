// Edit-mask formatting, as the class library's FormatMaskText.
//
// A mask is "characters;save;blank": input places L l (letter), A a (letter or digit), C c (any),
// 0 9 # (digit), case switches > < <>, '\' before a literal, ':' and '/' for the settings'
// separators, '_' for a space, anything else literal. With save "0" the value holds only the
// input characters and the literals are put in; otherwise the value holds the literals too.
// Input places the value does not fill become blanks.
#pragma once

#include "platform/rtl/AnsiString.h"
#include "platform/rtl/FormatSettings.h"

namespace qel
{

AnsiString FormatMaskText(const AnsiString &mask, const AnsiString &value,
                          const TFormatSettings &settings = FormatSettings());

} // namespace qel
