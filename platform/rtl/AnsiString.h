// Byte strings in the ANSI code page.
//
// The system's strings are bytes in the process-wide ANSI code page (950, Big5, by default), as
// report files store them. Conversion to Unicode happens only at the edges (CodePage.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qel
{

using AnsiString = std::string;
using ByteView = std::string_view;

} // namespace qel
