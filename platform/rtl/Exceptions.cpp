/*
 * Holds Abort, which stops work by raising the silent EAbort.
 */
#include "platform/rtl/Exceptions.h"

namespace qel
{

void Abort()
{
    throw EAbort("Operation aborted");
}

} // namespace qel
