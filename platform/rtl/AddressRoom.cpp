#include "platform/rtl/AddressRoom.h"

#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace qel
{

void EnsureAddressRoom(size_t bytes)
{
    // A reservation without access or backing store: the address-space bound counts it, and
    // nothing else is spent.
    void *room =
        ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (room == MAP_FAILED)
        throw std::bad_alloc();
    ::munmap(room, bytes);
}

} // namespace qel
