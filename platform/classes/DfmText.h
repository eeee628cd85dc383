// The class library's text notation of stored definitions, parsed into and printed from trees.
//
//     object rmemo: TVynReport
//       Visible = False
//       Caption = 'Fish'#13#10'list'
//       PageSetup.BottomMargin = 0.75
//       Lines.Strings = (
//         'first'
//         'second')
//       Options = [a, b]
//       Items = <
//         item
//           Width = 3
//         end>
//       Data = {
//         0A0B0C}
//       object Child: TClass
//       end
//     end
//
// Strings: printable ASCII inside quotes (a quote doubled), every other byte as #nnn; pieces
// joined by '+' across lines read as one string. ParseDfm raises EParserError naming the line of
// the first fault; PrintDfm writes the form above, two spaces per level, LF line ends.
#pragma once

#include "platform/classes/PropValue.h"
#include "platform/rtl/Exceptions.h"

namespace qel
{

TDfmObject ParseDfm(const AnsiString &text);
AnsiString PrintDfm(const TDfmObject &object);
AnsiString QuoteDfmString(const AnsiString &s);
AnsiString DfmFloatText(double v); // shortest text that reads back to the same double

} // namespace qel
