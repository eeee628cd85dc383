// Fuzz target for the conversion entry point: the input is a report file in QelMeta, converted
// through the web module as a request would, to text, to PDF and to the streamed HTML.
//
// What a conversion costs follows what its pages show, so the target runs under a memory cap: a
// cost that grows with the coordinates a file claims stops at once as an out-of-memory report
// (one block or the whole process past its bound), not as a slow unit. The sanitizer's
// quarantine is kept small so that freed blocks don't count towards the cap.
#include "platform/gdi/DeviceContext.h"
#include "platform/web/WebApplication.h"
#include "web/convert/WebMain.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QEL_CONVERT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QEL_CONVERT_ASAN 1
#endif
#endif
#ifdef QEL_CONVERT_ASAN
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=16:max_allocation_size_mb=512:hard_rss_limit_mb=1024:"
           "allocator_may_return_null=0";
}
#endif

using namespace qel;

namespace
{

// A scratch program folder for the whole run, removed when the program ends.
struct TScratch {
    AnsiString Path;
    TScratch()
    {
        SetFakeFontsDefault(true);
        char tmpl[] = "/tmp/qel-fuzz-convert-XXXXXX";
        Path = std::string(::mkdtemp(tmpl)) + "/";
    }
    ~TScratch() { std::filesystem::remove_all(Path); }
};

const AnsiString &Folder()
{
    static const TScratch scratch;
    return scratch.Path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const AnsiString name = "0123456789ABCDEF0123456789ABCDEF.qel";
    for (const char *type : {"txt", "pdf", "htmlexcel"}) {
        TWebApplication app;
        app.CreateModule(std::make_unique<Twebmain>(
            Folder(), "QelHtml.exe", [](const AnsiString &, std::vector<AnsiString>) {}));
        std::ofstream(Folder() + "QelMeta/" + name, std::ios::binary)
            .write(reinterpret_cast<const char *>(data), std::streamsize(size));
        std::istringstream in;
        std::ostringstream out;
        app.Run({{"REQUEST_METHOD", "GET"},
                 {"QUERY_STRING", "qel=" + name + "&type=" + AnsiString(type)}},
                in, out);
        for (const auto &e : std::filesystem::directory_iterator(Folder() + "QelMeta"))
            std::filesystem::remove(e.path());
    }
    return 0;
}
