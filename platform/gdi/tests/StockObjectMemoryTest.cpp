// What a process makes once, on first use (the stock objects, a font's measuring tables, both
// made by std::call_once), when memory runs out while it is made: the failure reaches the caller
// as std::bad_alloc, the process goes on, and a later use makes it. Each case runs in a child
// process (forked before anything made it), whose allocation functions fail from the n-th
// allocation on, n counting up until making it needs no more. A program of its own, as it
// replaces the allocation functions; linked as the CGI programs are, whose run time carries an
// exception out of std::call_once only with the shared unwinder.
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/MemoryDC.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/rtl/tests/ReplacedAllocation.inc"

namespace
{

// Allocations left before they fail; negative: they never do.
std::atomic<long> AllocationsLeft{-1};

void *Allocate(size_t size, size_t alignment, bool nothrow)
{
    if (AllocationsLeft.load() == 0 || (AllocationsLeft.load() > 0 && --AllocationsLeft == 0)) {
        AllocationsLeft = 0; // memory stays full: every later allocation fails too
        if (nothrow)
            return nullptr;
        throw std::bad_alloc();
    }
    return HeapBlock(size, alignment, nothrow);
}

void Release(void *p) noexcept
{
    std::free(p);
}

} // namespace

namespace qel
{
namespace
{

// How a child ended: its exit status, or 128 + the signal that ended it.
int EndOf(pid_t child)
{
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

enum : int { madeAtOnce = 0, madeAfterFailing = 1, notMade = 2, otherFailure = 3 };

// In a child: the first use of the stock objects with allocations failing from the n-th on,
// then (memory back) a second use.
template <typename F> int FirstUseWithFailingAllocation(long n, F use)
{
    bool failed = false;
    AllocationsLeft = n;
    try {
        use();
    } catch (const std::bad_alloc &) {
        failed = true;
    } catch (...) {
        AllocationsLeft = -1;
        return otherFailure;
    }
    AllocationsLeft = -1;
    try {
        if (!use())
            return notMade;
    } catch (...) {
        return otherFailure;
    }
    return failed ? madeAfterFailing : madeAtOnce;
}

HFONT CourierNew(int height)
{
    return CreateFont(height, 0, 0, 0, FW_NORMAL, false, false, false, DEFAULT_CHARSET, 0, 0, 0, 0,
                      "Courier New");
}

bool MeasuresText(int height)
{
    auto dc = CreateScreenDC();
    dc->SelectFont(CourierNew(height));
    TSize size;
    return dc->GetTextExtentPoint32("Customer 12345", size) && size.cx > 0;
}

struct TUse {
    const char *Name;
    bool (*Use)();
    void (*Prepare)(); // in the test's own process, before the children
};

// In this order: a case's preparation makes what the cases before it make first.
const TUse Uses[] = {
    {"the stock objects", [] { return GetStockObject(DEFAULT_GUI_FONT) != nullptr; }, nullptr},
    {"a device context",
     [] {
         TDeviceContext dc(TDeviceCaps{});
         return dc.GetCurrentObject(OBJ_FONT) != nullptr;
     },
     nullptr},
    // A font instance's measuring tables, made on its first measuring (the font configuration
    // read beforehand, for another height).
    {"measuring text", [] { return MeasuresText(-13); }, [] { MeasuresText(-12); }},
};

TEST(StockObjectMemory, AFailedAllocationWhileTheyAreMadeRaisesAndALaterUseMakesThem)
{
    for (const TUse &use : Uses) {
        SCOPED_TRACE(use.Name);
        if (use.Prepare)
            use.Prepare();
        for (long n = 1;; ++n) {
            SCOPED_TRACE(n);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0)
                ::_exit(FirstUseWithFailingAllocation(n, use.Use));
            const int end = EndOf(child);
            ASSERT_TRUE(end == madeAtOnce || end == madeAfterFailing) << "ended with " << end;
            if (end == madeAtOnce)
                break; // n is past every allocation the first use makes
            ASSERT_LT(n, 10000);
        }
    }
}

} // namespace
} // namespace qel
