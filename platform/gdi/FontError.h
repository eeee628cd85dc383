// EFontError: no face of a font's match can be loaded now: each one's file can't be opened or
// mapped, or is no usable font (a face that fails for lack of memory raises std::bad_alloc
// instead). RealizeFont raises it; a face that can't be loaded while another can gives way to the
// next one (FontEngine.h).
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
