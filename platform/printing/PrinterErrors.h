// The printer's exception and its messages.
//
// Raised by the printer object and its backends for a missing printer, a job call out of
// order, or a print system that refuses a job.
#pragma once

#include "platform/rtl/Exceptions.h"

namespace qel
{

class EPrinter : public Exception
{
public:
    using Exception::Exception;
};

inline constexpr const char *SNoPrinters = "No printer is installed";
inline constexpr const char *SInvalidPrinter = "Printer selected is not valid";
inline constexpr const char *SPrinting = "Printing in progress";
inline constexpr const char *SNotPrinting = "Printer is not currently printing";

} // namespace qel
