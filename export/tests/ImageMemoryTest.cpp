// The page-image writers when memory runs out: an export that fails anywhere on the way, for
// want of memory too, reports an error, leaves no file and ends normally, never with a signal.
// Each case runs in a child process whose address space is bounded (RLIMIT_AS), as a server
// bounds its requests. Under the address sanitizer, whose heap lies in address space reserved at
// its start, the child's allocation functions fail past the same bound as an exhausted heap
// makes them fail, and large blocks (mapped anew) meet the address-space bound. A program of its
// own, as it replaces the allocation functions.
#include "ReportFixtures.h"

#include "export/ExportImages.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QEL_IMAGE_MEMORY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_IMAGE_MEMORY_ASAN 1
#endif
#endif

#ifdef QEL_IMAGE_MEMORY_ASAN
#include <malloc.h>

namespace
{

// Bytes the program holds through the allocation functions, and how far they may go.
std::atomic<int64_t> HeldBytes{0};
std::atomic<int64_t> HeldBound{INT64_MAX};

// Past the bound an allocation fails and the memory counts as full: from then on only what is
// freed can be allocated again, as in a process whose address space has run out.
void *Allocate(size_t size, size_t alignment, bool nothrow)
{
    if (HeldBytes.load() + int64_t(size) > HeldBound.load()) {
        HeldBound = std::min(HeldBound.load(), HeldBytes.load());
        if (nothrow)
            return nullptr;
        throw std::bad_alloc();
    }
    void *p = alignment > alignof(std::max_align_t)
                  ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                  : std::malloc(size != 0 ? size : 1);
    if (p == nullptr) {
        if (nothrow)
            return nullptr;
        throw std::bad_alloc();
    }
    HeldBytes += int64_t(malloc_usable_size(p));
    return p;
}

void Release(void *p) noexcept
{
    if (p == nullptr)
        return;
    HeldBytes -= int64_t(malloc_usable_size(p));
    std::free(p);
}

} // namespace

// A block the bounded address space can't take comes back as none (and raises as
// std::bad_alloc), as without the sanitizer.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1";
}

void *operator new(size_t n)
{
    return Allocate(n, 0, false);
}
void *operator new[](size_t n)
{
    return Allocate(n, 0, false);
}
void *operator new(size_t n, const std::nothrow_t &) noexcept
{
    return Allocate(n, 0, true);
}
void *operator new[](size_t n, const std::nothrow_t &) noexcept
{
    return Allocate(n, 0, true);
}
void *operator new(size_t n, std::align_val_t a)
{
    return Allocate(n, size_t(a), false);
}
void *operator new[](size_t n, std::align_val_t a)
{
    return Allocate(n, size_t(a), false);
}
void *operator new(size_t n, std::align_val_t a, const std::nothrow_t &) noexcept
{
    return Allocate(n, size_t(a), true);
}
void *operator new[](size_t n, std::align_val_t a, const std::nothrow_t &) noexcept
{
    return Allocate(n, size_t(a), true);
}
void operator delete(void *p) noexcept
{
    Release(p);
}
void operator delete[](void *p) noexcept
{
    Release(p);
}
void operator delete(void *p, size_t) noexcept
{
    Release(p);
}
void operator delete[](void *p, size_t) noexcept
{
    Release(p);
}
void operator delete(void *p, const std::nothrow_t &) noexcept
{
    Release(p);
}
void operator delete[](void *p, const std::nothrow_t &) noexcept
{
    Release(p);
}
void operator delete(void *p, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete[](void *p, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete(void *p, size_t, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete[](void *p, size_t, std::align_val_t) noexcept
{
    Release(p);
}
void operator delete(void *p, std::align_val_t, const std::nothrow_t &) noexcept
{
    Release(p);
}
void operator delete[](void *p, std::align_val_t, const std::nothrow_t &) noexcept
{
    Release(p);
}
#endif

namespace qel
{
namespace
{

using testing::MakeReport;
using testing::TScratchFolder;

constexpr int64_t MB = 1024 * 1024;

// From here on the process may take `bytes` more than it holds now: its address space, and
// under the sanitizer also what it holds through the allocation functions (the sanitizer's
// own heap lies in address space it reserved at its start).
void BoundMemory(int64_t bytes)
{
#ifdef QEL_IMAGE_MEMORY_ASAN
    HeldBound = HeldBytes.load() + bytes;
#endif
    std::ifstream statm("/proc/self/statm");
    int64_t pages = 0;
    statm >> pages;
    const rlim_t bound = rlim_t(pages * ::sysconf(_SC_PAGESIZE) + bytes);
    const rlimit limit{bound, bound};
    ::setrlimit(RLIMIT_AS, &limit);
}

// One bar code of 128 KB of text on a Letter page: its bars run 2 million pixels past the page.
TMemoryStream &LongBarCodeReport()
{
    static const std::unique_ptr<TMemoryStream> report = MakeReport(1, [](TQelQelFile &doc, int) {
        TBrush black;
        black.SetColor(clBlack);
        doc.SelectBrush(black);
        doc.WriteBarCode3of9(10, 10, 0, 40, 1, 3, false, false, std::string(128 * 1024, 'A'));
    });
    return *report;
}

enum TOutcome : char { oWritten = 'W', oRefused = 'R', oSilent = 'S' };

// The export in a child process under the bound; the child's exit status and its outcome.
std::pair<int, char>
ExportUnderBound(const std::function<std::unique_ptr<TZqQelExportFilter>()> &make,
                 const AnsiString &fileName, int64_t bound)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {-1, 0};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        char outcome = oSilent;
        {
            TMemoryStream &report = LongBarCodeReport();
            report.SetPosition(0);
            std::unique_ptr<TZqQelExportFilter> writer = make();
            writer->ShowSetupDialog = false;
            writer->ShowProgress = false;
            bool reported = false;
            writer->OnError = [&](TQelExportFilter &, const AnsiString &) { reported = true; };
            BoundMemory(bound);
            try {
                writer->ExportToFile(report, fileName, 1);
                outcome = writer->Cancelled() ? (reported ? oRefused : oSilent) : oWritten;
            } catch (const std::exception &) {
                outcome = reported ? oRefused : oSilent;
            }
        }
        (void)!::write(pipeEnds[1], &outcome, 1);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    char outcome = 0;
    (void)!::read(pipeEnds[0], &outcome, 1);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {status, outcome};
}

TEST(ImageMemory, AnExportThatRunsOutOfMemoryUnwindsCleanly)
{
    SetFakeFontsDefault(true);
    (void)LongBarCodeReport(); // made before any child is bounded
    struct TType {
        const char *Name;
        const char *File;
        std::function<std::unique_ptr<TZqQelExportFilter>()> Make;
    };
    const TType types[] = {
        {"GIF", "out.gif", [] { return std::make_unique<TZqQelExportGIF>(); }},
        {"JPEG", "out.jpg", [] { return std::make_unique<TZqQelExportJPEG>(); }},
        {"BMP", "out.bmp", [] { return std::make_unique<TZqQelExportBMP>(); }},
        {"EMF", "out.emf", [] { return std::make_unique<TZqQelExportEMF>(); }},
        {"WMF", "out.wmf", [] { return std::make_unique<TZqQelExportWMF>(); }},
    };
    for (const TType &type : types) {
        for (int64_t bound : {1 * MB, 4 * MB, 16 * MB, 140 * MB}) {
            SCOPED_TRACE(std::string(type.Name) + " within " + std::to_string(bound / MB) + " MB");
            TScratchFolder dir;
            const auto [status, outcome] = ExportUnderBound(type.Make, dir / type.File, bound);
            ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), 0);
            if (outcome == oWritten) {
                EXPECT_GT(FileSize(dir / type.File), 0);
            } else {
                EXPECT_EQ(outcome, oRefused); // with a message
                EXPECT_EQ(dir.FileCount(), 0);
            }
        }
    }
}

} // namespace
} // namespace qel
