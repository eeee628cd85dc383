// Room in the process's address space, for calls into libraries that do not survive a failed
// allocation (fontconfig crashes when malloc answers nullptr).
#pragma once

#include <cstddef>

namespace qel
{

// Raises std::bad_alloc when the address space (its bound, RLIMIT_AS) has no room left for
// bytes more; otherwise returns, having taken nothing. Called before such a library call with
// the most the call allocates and a margin, so that under a memory bound the request ends with
// the bound's message rather than a signal. Cheap: one mapping made and undone.
void EnsureAddressRoom(size_t bytes);

} // namespace qel
