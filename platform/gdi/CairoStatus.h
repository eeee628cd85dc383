// cairo's failures as exceptions.
//
// cairo keeps a failure in the object it happened to (a context, surface, pattern, font face or
// scaled font) and from then on ignores what is asked of that object: a drawing that failed
// would pass for a blank one, a text that could not be measured for one 0 pixels wide. The
// cairo backends and the font engine check those objects where their results are used (as a
// drawing call ends, as a measure is taken, as a surface is made) and raise: a lack of memory as
// std::bad_alloc, as any failed allocation does, anything else as EOutOfResources with cairo's
// description of it.
#pragma once

#include <cairo.h>

namespace qel
{

[[noreturn]] void RaiseCairoStatus(cairo_status_t status);

inline void CheckCairoStatus(cairo_status_t status)
{
    if (status != CAIRO_STATUS_SUCCESS) [[unlikely]]
        RaiseCairoStatus(status);
}

} // namespace qel
