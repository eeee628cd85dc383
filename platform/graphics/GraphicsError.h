// Errors of the picture readers.
//
// EInvalidGraphic (declared with TGraphic in platform/gdi/Graphics.h) is raised by every reader
// of picture bytes (bitmaps, JPEG, icons, metafiles) when the data is short, negative,
// inconsistent or of a kind it does not read. The message names the picture kind and what is
// wrong with it. No reader ever reads past the bytes it was given.
#pragma once

#include "platform/gdi/Graphics.h"

#include <string>

namespace qel
{

// Raises EInvalidGraphic with "<kind>: <detail>".
[[noreturn]] void RaiseInvalidGraphic(const char *kind, const std::string &detail);

} // namespace qel
