/*
 * Turns a failed cairo status into an exception: std::bad_alloc for no memory, otherwise
 * EOutOfResources with cairo's description.
 */
#include "platform/gdi/CairoStatus.h"

#include "platform/rtl/Exceptions.h"

#include <new>

namespace qel
{

void RaiseCairoStatus(cairo_status_t status)
{
    if (status == CAIRO_STATUS_NO_MEMORY)
        throw std::bad_alloc();
    throw EOutOfResources(AnsiString("Drawing failed: ") + cairo_status_to_string(status));
}

} // namespace qel
