// EFontError: a face a font's match needs can't be loaded now, because its file can't be
// opened or mapped (a face that fails for lack of memory raises std::bad_alloc instead).
// RealizeFont raises it for the matched face, and a font's Layout for a fallback face, which
// it opens as characters need it (FontEngine.h).
#pragma once

#include "platform/rtl/Exceptions.h"

namespace qel
{

class EFontError : public Exception
{
public:
    using Exception::Exception;
};

} // namespace qel
