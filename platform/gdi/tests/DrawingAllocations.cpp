// The allocation functions of a test program, counting and failing those of the drawing
// libraries (DrawingAllocations.h). Each forwards to the function it replaces (the C library's,
// or the address sanitizer's where that one is loaded), looked up on first use; what the lookup
// itself allocates comes from a small static block. The functions are called before the address
// sanitizer is ready (by its own start), so they are not instrumented.
#include "platform/gdi/tests/DrawingAllocations.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>
#include <malloc.h>

// Applied to every replacement and helper below, so none of them calls sanitizer checks that may
// not be set up yet.
#define QEL_UNINSTRUMENTED __attribute__((no_sanitize_address, no_sanitize_undefined))

namespace
{

using TMalloc = void *(*)(size_t);
using TCalloc = void *(*)(size_t, size_t);
using TRealloc = void *(*)(void *, size_t);
using TFree = void (*)(void *);
using TAlign = void *(*)(size_t, size_t);
using TPosixAlign = int (*)(void **, size_t, size_t);

// Filled by Resolved on the first allocation call. RealMalloc is looked up last, so once it is
// non-null every other pointer has been looked up too.
TMalloc RealMalloc = nullptr;
TCalloc RealCalloc = nullptr;
TRealloc RealRealloc = nullptr;
TFree RealFree = nullptr;
TAlign RealMemalign = nullptr;
TAlign RealAlignedAlloc = nullptr;
TPosixAlign RealPosixMemalign = nullptr;
// dlsym may allocate while it runs. Such a nested call sees Resolving, gets false from Resolved,
// and is served from Bootstrap instead of recursing.
bool Resolving = false;

// A bump allocator over static memory: blocks are never reused or released, and the offset only
// grows.
alignas(std::max_align_t) char Bootstrap[16384];
size_t BootstrapUsed = 0;

QEL_UNINSTRUMENTED void *BootstrapAllocate(size_t n)
{
    // Rounds the size up to a multiple of alignof(std::max_align_t). With 16-byte alignment, 20
    // becomes 32, so every returned pointer keeps the block's alignment.
    n = (n + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
    // Compared against the space left rather than adding n to BootstrapUsed, so a huge n cannot
    // wrap the sum.
    if (n > sizeof Bootstrap - BootstrapUsed)
        return nullptr;
    void *p = Bootstrap + BootstrapUsed;
    BootstrapUsed += n;
    return p; // zero: static, and never handed out twice
}

QEL_UNINSTRUMENTED bool FromBootstrap(const void *p)
{
    return p >= Bootstrap && p < Bootstrap + sizeof Bootstrap;
}

// True once the real functions are known; false while they are being looked up.
QEL_UNINSTRUMENTED bool Resolved()
{
    if (RealMalloc != nullptr)
        return true;
    if (Resolving)
        return false;
    Resolving = true;
    RealCalloc = reinterpret_cast<TCalloc>(dlsym(RTLD_NEXT, "calloc"));
    RealRealloc = reinterpret_cast<TRealloc>(dlsym(RTLD_NEXT, "realloc"));
    RealFree = reinterpret_cast<TFree>(dlsym(RTLD_NEXT, "free"));
    RealMemalign = reinterpret_cast<TAlign>(dlsym(RTLD_NEXT, "memalign"));
    RealAlignedAlloc = reinterpret_cast<TAlign>(dlsym(RTLD_NEXT, "aligned_alloc"));
    RealPosixMemalign = reinterpret_cast<TPosixAlign>(dlsym(RTLD_NEXT, "posix_memalign"));
    RealMalloc = reinterpret_cast<TMalloc>(dlsym(RTLD_NEXT, "malloc"));
    Resolving = false;
    if (RealMalloc == nullptr)
        std::abort();
    return true;
}

// The code of the drawing libraries: where an allocation's caller lies.
struct TRange {
    uintptr_t From, To;
};
// Holds the executable segments of the counted libraries; segments past the 32nd are not recorded,
// and allocations called from them are not counted.
TRange Ranges[32];
int RangeCount = 0;

bool Armed = false;
size_t LeastBlock = 0;
int64_t Seen = 0;
// Index of the counted allocation that fails. Seen starts at 0 and only grows, so -1 never
// matches.
int64_t Failing = -1;
bool Failed = false;

// Null-terminated lists of substrings matched against each loaded object's path. The leading slash
// matches only at the start of a file name.
const char *const DrawingLibraries[] = {"/libcairo.so", "/libpixman-1.so", nullptr};
const char *const GifLibraries[] = {"/libgif.so", nullptr};
const char *const *Counted = DrawingLibraries;

QEL_UNINSTRUMENTED bool IsCounted(const char *name)
{
    for (const char *const *library = Counted; *library != nullptr; ++library)
        if (std::strstr(name, *library) != nullptr)
            return true;
    return false;
}

// Called by dl_iterate_phdr once per loaded object. For a counted library it records each loadable
// executable segment as load base + p_vaddr up to that plus p_memsz. Returning 0 keeps the
// iteration going.
QEL_UNINSTRUMENTED int AddRanges(dl_phdr_info *info, size_t, void *)
{
    const char *name = info->dlpi_name;
    if (name == nullptr || !IsCounted(name))
        return 0;
    for (int i = 0; i < info->dlpi_phnum && RangeCount < 32; ++i) {
        const ElfW(Phdr) &ph = info->dlpi_phdr[i];
        if (ph.p_type == PT_LOAD && (ph.p_flags & PF_X) != 0)
            Ranges[RangeCount++] =
                TRange{info->dlpi_addr + ph.p_vaddr, info->dlpi_addr + ph.p_vaddr + ph.p_memsz};
    }
    return 0;
}

// Counts an allocation called from the drawing libraries; true for the one that fails.
QEL_UNINSTRUMENTED bool FailNow(const void *caller, size_t size)
{
    if (!Armed || size < LeastBlock)
        return false;
    const auto at = reinterpret_cast<uintptr_t>(caller);
    for (int i = 0; i < RangeCount; ++i)
        if (at >= Ranges[i].From && at < Ranges[i].To) {
            // The post-increment numbers counted allocations from 0. Only the one equal to Failing
            // fails; later ones are counted and succeed.
            if (Seen++ != Failing)
                return false;
            Failed = true;
            return true;
        }
    return false;
}

} // namespace

namespace qel::testing
{

bool ArmDrawingAllocationFailure(int64_t failing, size_t leastBlock, TCountedLibraries libraries)
{
    // Disarms first, so the allocations made while the ranges are rebuilt are not counted against
    // stale ranges. It arms only if at least one range was found.
    Armed = false;
    Counted = libraries == clGif ? GifLibraries : DrawingLibraries;
    RangeCount = 0;
    dl_iterate_phdr(AddRanges, nullptr);
    Seen = 0;
    Failing = failing;
    LeastBlock = leastBlock;
    Failed = false;
    Armed = RangeCount > 0;
    return Armed;
}

int64_t DrawingAllocationCount()
{
    return Seen;
}

bool DrawingAllocationFailed()
{
    return Failed;
}

} // namespace qel::testing

extern "C" {

QEL_UNINSTRUMENTED void *malloc(size_t size) noexcept
{
    if (!Resolved())
        return BootstrapAllocate(size);
    // __builtin_return_address(0) is the immediate caller, so only allocations made directly from
    // the counted libraries' code are counted.
    if (FailNow(__builtin_return_address(0), size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return RealMalloc(size);
}

QEL_UNINSTRUMENTED void *calloc(size_t count, size_t size) noexcept
{
    // During the lookup, count × size is checked for overflow before it reaches Bootstrap.
    // Bootstrap memory is already zero, so no clearing is needed.
    if (!Resolved())
        return count != 0 && size > SIZE_MAX / count ? nullptr : BootstrapAllocate(count * size);
    if (FailNow(__builtin_return_address(0), count * size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return RealCalloc(count, size);
}

QEL_UNINSTRUMENTED void *realloc(void *p, size_t size) noexcept
{
    // A Bootstrap block's size is not recorded, so the copy takes the new size or everything from
    // p to the end of Bootstrap, whichever is smaller. The old block stays in place.
    if (!Resolved() || FromBootstrap(p)) {
        void *q = Resolved() ? RealMalloc(size) : BootstrapAllocate(size);
        if (q != nullptr && p != nullptr) {
            const size_t left = size_t(Bootstrap + sizeof Bootstrap - static_cast<char *>(p));
            std::memcpy(q, p, size < left ? size : left);
        }
        return q;
    }
    // A zero size is not counted.
    if (size != 0 && FailNow(__builtin_return_address(0), size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return RealRealloc(p, size);
}

QEL_UNINSTRUMENTED void free(void *p) noexcept
{
    // Bootstrap blocks are never released. While the lookup runs, Resolved() is false and the
    // block is dropped.
    if (p == nullptr || FromBootstrap(p))
        return;
    if (Resolved())
        RealFree(p);
}

QEL_UNINSTRUMENTED void *memalign(size_t alignment, size_t size) noexcept
{
    // Aligned requests during the lookup fail; Bootstrap serves only malloc, calloc and realloc.
    if (!Resolved())
        return nullptr;
    if (FailNow(__builtin_return_address(0), size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return RealMemalign(alignment, size);
}

QEL_UNINSTRUMENTED void *aligned_alloc(size_t alignment, size_t size) noexcept
{
    if (!Resolved())
        return nullptr;
    if (FailNow(__builtin_return_address(0), size)) {
        errno = ENOMEM;
        return nullptr;
    }
    return RealAlignedAlloc(alignment, size);
}

QEL_UNINSTRUMENTED int posix_memalign(void **out, size_t alignment, size_t size) noexcept
{
    if (!Resolved())
        return ENOMEM;
    // posix_memalign reports failure through its return value, not errno, and leaves *out
    // unwritten.
    if (FailNow(__builtin_return_address(0), size))
        return ENOMEM;
    return RealPosixMemalign(out, alignment, size);
}

} // extern "C"
