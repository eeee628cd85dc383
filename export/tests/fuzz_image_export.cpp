// Fuzz target: a report file from arbitrary bytes exported in memory by the page-image writers
// (GIF, JPEG, BMP, EMF, WMF), its first two pages. Bad input must end in a refused export, never
// in a crash or a hang, and what a page image costs follows what the page shows, not the
// coordinates or the text a file gives (the seeds: a bar code of thousands of characters
// running far past its page, a paper of 0 x 0). The target runs under a memory cap, so a cost
// that grows with what a file claims stops at once as an out-of-memory report; the sanitizer's
// quarantine is kept small so that freed blocks don't count towards the cap.
#include "export/ExportImages.h"
#include "platform/classes/Stream.h"
#include "platform/gdi/DeviceContext.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QEL_IMAGE_FUZZ_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_IMAGE_FUZZ_ASAN 1
#endif
#endif
#ifdef QEL_IMAGE_FUZZ_ASAN
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=16:max_allocation_size_mb=512:hard_rss_limit_mb=1024:"
           "allocator_may_return_null=0";
}
#endif

using namespace qel;

namespace
{

// A page image far beyond the largest paper's bitmap is a fault, not a slow input.
constexpr int64_t MaxOutput = 64 * 1024 * 1024;

void Run(TZqQelExportFilter &writer, const uint8_t *data, size_t size)
{
    TMemoryStream report(std::vector<uint8_t>(data, data + size));
    TMemoryStream out;
    writer.ShowSetupDialog = false;
    writer.ShowProgress = false;
    writer.SetPages("1-2");
    writer.OnError = [](TQelExportFilter &, const AnsiString &) {};
    try {
        writer.ExportToStream(report, out, 1);
    } catch (const std::exception &) {
        // refused: reported to the handler, cleaned up, then handed on
    }
    if (out.Size() > MaxOutput)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SetFakeFontsDefault(true); // no font files are read while fuzzing
    const std::function<std::unique_ptr<TZqQelExportFilter>()> writers[] = {
        [] { return std::make_unique<TZqQelExportGIF>(); },
        [] { return std::make_unique<TZqQelExportJPEG>(); },
        [] { return std::make_unique<TZqQelExportBMP>(); },
        [] { return std::make_unique<TZqQelExportEMF>(); },
        [] { return std::make_unique<TZqQelExportWMF>(); },
    };
    for (const auto &make : writers) {
        std::unique_ptr<TZqQelExportFilter> writer = make();
        Run(*writer, data, size);
    }
    return 0;
}
