// What one conversion of a report file costs through the conversion web module, per output type:
// wall time, peak resident memory and the size of what was written. Each conversion runs in a
// child process of its own, so its peak is its own.
//
// usage: convert_cost [report file] [type...]
//   report file: default the report of three pictures of 8192 x 8192 pixels (2,780 bytes),
//                which the picture bound refuses before decoding
//   types: default every conversion type of the service
#include "platform/gdi/DeviceContext.h"
#include "platform/web/WebApplication.h"
#include "web/convert/WebMain.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace qel;
namespace fs = std::filesystem;

namespace
{

// Converts report (already in folder/QelMeta) to type; the output stays in QelMeta.
void Convert(const std::string &folder, const std::string &name, const std::string &type)
{
    TWebApplication app;
    app.CreateModule(std::make_unique<Twebmain>(
        folder, "QelHtml.exe", [](const AnsiString &, std::vector<AnsiString>) {}));
    std::istringstream in;
    std::ostringstream out;
    app.Run({{"REQUEST_METHOD", "GET"}, {"QUERY_STRING", "qel=" + name + "&type=" + type}}, in,
            out);
}

uintmax_t OutputBytes(const std::string &folder, const std::string &report)
{
    uintmax_t bytes = 0;
    for (const auto &e : fs::recursive_directory_iterator(folder + "QelMeta"))
        if (e.is_regular_file() && e.path().filename() != report)
            bytes += e.file_size();
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    SetFakeFontsDefault(true); // no font files: the cost measured is the report's own
    std::string input =
        std::string(QEL_SOURCE_DIR) + "/report/format/tests/extreme/pictures-at-the-pixel-limit";
    std::vector<std::string> types;
    if (argc > 1)
        input = argv[1];
    for (int i = 2; i < argc; ++i)
        types.push_back(argv[i]);
    if (types.empty())
        types = {"txt", "excel", "gif", "jpg",  "bmp",      "emp",
                 "wmp", "pdf",   "rtf", "html", "htmlexcel"};
    std::printf("%s (%ju bytes)\n%-10s %10s %12s %14s\n", input.c_str(),
                uintmax_t(fs::file_size(input)), "type", "time s", "peak MB", "written MB");
    const std::string name = "0123456789ABCDEF0123456789ABCDEF.qel";
    for (const std::string &type : types) {
        char tmpl[] = "/tmp/qel-convert-cost-XXXXXX";
        const std::string folder = std::string(::mkdtemp(tmpl)) + "/";
        fs::create_directories(folder + "QelMeta");
        fs::copy_file(input, folder + "QelMeta/" + name);
        const auto start = std::chrono::steady_clock::now();
        const pid_t child = ::fork();
        if (child == 0) {
            Convert(folder, name, type);
            std::_Exit(0);
        }
        int status = 0;
        struct rusage usage {
        };
        ::wait4(child, &status, 0, &usage);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%-10s %10.2f %12.1f %14.1f%s\n", type.c_str(), seconds,
                    double(usage.ru_maxrss) / 1024.0,
                    double(OutputBytes(folder, name)) / (1024.0 * 1024.0),
                    WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "  (child failed)");
        std::fflush(stdout);
        fs::remove_all(folder);
    }
    return 0;
}
