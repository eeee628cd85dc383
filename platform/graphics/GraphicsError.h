// Errors of the picture classes.
//
// EInvalidGraphic is raised by every reader of picture bytes (bitmaps, JPEG, icons, metafiles)
// when the data is short, negative, inconsistent or of a kind it does not read. The message names
// the picture kind and what is wrong with it. No reader ever reads past the bytes it was given.
#pragma once

#include "platform/rtl/Exceptions.h"

#include <string>

namespace qel
{

class EInvalidGraphic : public Exception
{
public:
    using Exception::Exception;
};

// Raises EInvalidGraphic with "<kind>: <detail>".
[[noreturn]] void RaiseInvalidGraphic(const char *kind, const std::string &detail);

} // namespace qel
