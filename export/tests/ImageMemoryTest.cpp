// The page-image writers when memory runs out: an export that fails anywhere on the way, for
// want of memory too, reports an error, leaves no file and ends normally, never with a signal.
// Each case runs in a child process whose address space is bounded (RLIMIT_AS), as a server
// bounds its requests. Under the address sanitizer, whose heap lies in address space reserved at
// its start, the child's allocation functions fail past the same bound as an exhausted heap
// makes them fail, and large blocks (mapped anew) meet the address-space bound. The allocation
// functions can also make memory run out at a given allocation, for the steps of making an
// export's file. A program of its own, as it replaces the allocation functions.
#include "ReportFixtures.h"

#include "export/ExportFiles.h"
#include "export/ExportImages.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <malloc.h>
#include <new>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QEL_IMAGE_MEMORY_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_IMAGE_MEMORY_ASAN 1
#endif
#endif

#include "platform/rtl/tests/ReplacedAllocation.inc"

namespace
{

// Bytes the program holds through the allocation functions, and how far they may go.
std::atomic<int64_t> HeldBytes{0};
std::atomic<int64_t> HeldBound{INT64_MAX};
// Allocations that succeed before memory runs out (not counted when negative).
std::atomic<int64_t> AllocationsLeft{-1};
// The most HeldBytes reached.
std::atomic<int64_t> HeldPeak{0};

// Past the bound, or at the counted allocation, an allocation fails and the memory counts as
// full: from then on only what is freed can be allocated again, as in a process whose address
// space has run out.
void *Allocate(size_t size, size_t alignment, bool nothrow)
{
    if (AllocationsLeft.load() >= 0 && AllocationsLeft.fetch_sub(1) == 0)
        HeldBound = std::min(HeldBound.load(), HeldBytes.load());
    if (HeldBytes.load() + int64_t(std::max<size_t>(size, 1)) > HeldBound.load()) {
        HeldBound = std::min(HeldBound.load(), HeldBytes.load());
        if (nothrow)
            return nullptr;
        throw std::bad_alloc();
    }
    void *p = HeapBlock(size, alignment, nothrow);
    if (p == nullptr)
        return nullptr;
    const int64_t held = HeldBytes += int64_t(malloc_usable_size(p));
    for (int64_t peak = HeldPeak.load(); held > peak;)
        if (HeldPeak.compare_exchange_weak(peak, held))
            break;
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

#ifdef QEL_IMAGE_MEMORY_ASAN
// A block the bounded address space can't take comes back as none (and raises as
// std::bad_alloc), as without the sanitizer. Blocks keep one frame of where they were allocated
// and freed: the sanitizer stores each new stack in memory it maps itself, which the bound would
// refuse on a way out not taken before (and the sanitizer then ends the program).
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1:malloc_context_size=1";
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

// 70,000 one-letter runs on one line: a page whose recording (an enhanced metafile, and the
// Windows metafile made from it) grows through many allocations.
TMemoryStream &CrowdedLineReport()
{
    static const std::unique_ptr<TMemoryStream> report = [] {
        auto stream = std::make_unique<TMemoryStream>();
        stream->LoadFromFile(AnsiString(QEL_SOURCE_DIR) +
                             "/export/tests/corpus/writers/one-row-70000-runs.qel");
        return stream;
    }();
    return *report;
}

enum TOutcome : char { oWritten = 'W', oRefused = 'R', oSilent = 'S' };

// A figure of /proc/self/status in bytes ("VmSize:", "VmPeak:").
int64_t StatusBytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atoll(line.c_str() + std::strlen(field)) * 1024;
    return 0;
}

// How a child's export ended: its exit status, the outcome, and how much more memory the export
// took than the child held at its start: address space (its peak, which a child takes over from
// its parent, so rather more than less) and what it held through the allocation functions.
struct TChildExport {
    int Status = -1;
    char Outcome = 0;
    int64_t Grown = 0;
};

// The export in a child process under the bound (none when negative).
TChildExport ExportUnderBound(const std::function<std::unique_ptr<TZqQelExportFilter>()> &make,
                              TMemoryStream &report, const AnsiString &fileName, int64_t bound)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        TChildExport result{0, oSilent, 0};
        {
            report.SetPosition(0);
            std::unique_ptr<TZqQelExportFilter> writer = make();
            writer->ShowSetupDialog = false;
            writer->ShowProgress = false;
            bool reported = false;
            writer->OnError = [&](TQelExportFilter &, const AnsiString &) { reported = true; };
            const int64_t size = StatusBytes("VmSize:"), held = HeldBytes.load();
            HeldPeak = held;
            if (bound >= 0)
                BoundMemory(bound);
            try {
                writer->ExportToFile(report, fileName, 1);
                result.Outcome = writer->Cancelled() ? (reported ? oRefused : oSilent) : oWritten;
            } catch (const std::exception &) {
                result.Outcome = reported ? oRefused : oSilent;
            }
            result.Grown = std::max(StatusBytes("VmPeak:") - size, HeldPeak.load() - held);
        }
        (void)!::write(pipeEnds[1], &result, sizeof result);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    TChildExport result;
    if (::read(pipeEnds[0], &result, sizeof result) != ssize_t(sizeof result))
        result.Outcome = 0;
    ::close(pipeEnds[0]);
    ::waitpid(child, &result.Status, 0);
    return result;
}

std::string ReadBytes(const AnsiString &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each report as each page-image type, in a child under bounds: fixed ones, or bounds stepped
// finely around the least under which the export writes its file (found from what an export
// without a bound took, a megabyte at a time), each of which cuts the page's recording (and the
// rendering, or the Windows metafile made from the recording) at another allocation. Every
// export ends normally, with the file an export without a bound writes or with an error and no
// file, no temporary either.
TEST(ImageMemory, AnExportThatRunsOutOfMemoryUnwindsCleanly)
{
    SetFakeFontsDefault(true);
    struct TType {
        const char *Name;
        const char *File;
        std::function<std::unique_ptr<TZqQelExportFilter>()> Make;
    };
    const TType gif{"GIF", "out.gif", [] { return std::make_unique<TZqQelExportGIF>(); }};
    const TType jpeg{"JPEG", "out.jpg", [] { return std::make_unique<TZqQelExportJPEG>(); }};
    const TType bmp{"BMP", "out.bmp", [] { return std::make_unique<TZqQelExportBMP>(); }};
    const TType emf{"EMF", "out.emf", [] { return std::make_unique<TZqQelExportEMF>(); }};
    const TType wmf{"WMF", "out.wmf", [] { return std::make_unique<TZqQelExportWMF>(); }};
    struct TCase {
        const char *Name;
        TMemoryStream &Report;
        std::vector<TType> Types;
        std::vector<int64_t> Bounds; // none: stepped around the least the export takes
    };
#ifdef QEL_IMAGE_MEMORY_ASAN
    // Slow under the sanitizer: the crowded line as a Windows metafile only (which records the
    // page twice), in megabyte steps.
    const std::vector<TType> steppedTypes = {wmf};
    const int stepsPerMB = 1;
#else
    const std::vector<TType> steppedTypes = {gif, jpeg, bmp, emf, wmf};
    const int stepsPerMB = 5; // 0.2 MB
#endif
    const int below = 2; // megabytes under the least bound that writes: the recording's last growth
    const TCase cases[] = {
        {"long bar code",
         LongBarCodeReport(),
         {gif, jpeg, bmp, emf, wmf},
         {1 * MB, 4 * MB, 16 * MB, 140 * MB}},
        {"crowded line", CrowdedLineReport(), steppedTypes, {}},
    };
    for (const TCase &c : cases)
        for (const TType &type : c.Types) {
            SCOPED_TRACE(std::string(c.Name) + " as " + type.Name);
            std::string whole; // what an export without a bound writes
            bool written = false, refused = false;
            auto exportWithin = [&](int64_t bound) {
                SCOPED_TRACE("within " + std::to_string(double(bound) / MB) + " MB");
                TScratchFolder dir;
                const TChildExport bounded =
                    ExportUnderBound(type.Make, c.Report, dir / type.File, bound);
                EXPECT_TRUE(WIFEXITED(bounded.Status)) << "signal " << WTERMSIG(bounded.Status);
                if (!WIFEXITED(bounded.Status))
                    return oSilent;
                EXPECT_EQ(WEXITSTATUS(bounded.Status), 0);
                if (bounded.Outcome == oWritten) {
                    written = true;
                    EXPECT_EQ(dir.FileCount(), 1);
                    if (whole.empty()) {
                        EXPECT_GT(FileSize(dir / type.File), 0);
                    } else {
                        EXPECT_TRUE(ReadBytes(dir / type.File) == whole) << "not the page";
                    }
                } else {
                    refused = true;
                    EXPECT_EQ(bounded.Outcome, oRefused); // with a message
                    EXPECT_EQ(dir.FileCount(), 0);
                }
                return TOutcome(bounded.Outcome);
            };
            for (int64_t bound : c.Bounds)
                exportWithin(bound);
            if (!c.Bounds.empty())
                continue;
            TScratchFolder dir;
            const TChildExport unbounded =
                ExportUnderBound(type.Make, c.Report, dir / type.File, -1);
            ASSERT_TRUE(WIFEXITED(unbounded.Status) && unbounded.Outcome == oWritten);
            whole = ReadBytes(dir / type.File);
            // Down a megabyte at a time from above what the export took to the first bound that
            // doesn't write; then in steps from the megabyte above it to `below` under it.
            int64_t least = unbounded.Grown + MB;
            while (least > MB && exportWithin(least) == oWritten)
                least -= MB;
            for (int k = 1; k <= stepsPerMB * (1 + below) && !HasFatalFailure(); ++k)
                if (k != stepsPerMB)
                    exportWithin(least + MB - MB * k / stepsPerMB);
            EXPECT_TRUE(written && refused) << "the bounds miss what the export takes";
        }
}

// Making an export's file runs out of memory at each of its allocations in turn: a temporary
// file made before the failure goes with it, and the folder is left as it was.
TEST(ImageMemory, AnExportFileThatRunsOutOfMemoryWhileMadeLeavesNothing)
{
    for (int64_t allocations = 0;; ++allocations) {
        SCOPED_TRACE("memory runs out after " + std::to_string(allocations) + " allocations");
        TScratchFolder dir;
        bool made = false;
        {
            TZqExportFiles files;
            AllocationsLeft = allocations;
            try {
                made = files.Create(dir / "report.gif") != nullptr;
            } catch (const std::exception &) {
            }
            AllocationsLeft = -1;
            HeldBound = INT64_MAX;
            if (!made) {
                EXPECT_EQ(dir.FileCount(), 0);
            }
        }
        if (made) {
            EXPECT_EQ(dir.FileCount(), 0); // not committed: discarded with the list
            break;
        }
        ASSERT_LT(allocations, 1000) << "never made";
    }
}

} // namespace
} // namespace qel
