// What one export of a report file costs through the export library, per writer: processor
// time, peak resident memory, the size of what was written, and the writer's refusal when it
// refused. Each export runs in a child process of its own, so its peak is its own. A hostile
// file of a few kilobytes (or of one long text) should cost each writer what its pages show:
// a fraction of a second and tens of megabytes, or a refusal with a clear message.
//
// usage: export_cost report-file...
#include "export/ExportExcel.h"
#include "export/ExportImages.h"
#include "export/ExportPDF.h"
#include "export/ExportRtf.h"
#include "export/ExportText.h"
#include "export/HtmlExport.h"
#include "platform/gdi/DeviceContext.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace qel;
namespace fs = std::filesystem;

namespace
{

struct TWriterType {
    const char *Name;
    const char *File;
    std::function<std::unique_ptr<TZqQelExportFilter>()> Make;
};

std::vector<TWriterType> WriterTypes()
{
    return {
        {"text", "out.txt", [] { return std::make_unique<TZqQelExportText>(); }},
        {"spreadsheet", "out.xls", [] { return std::make_unique<TZqQelExportExcel>(); }},
        {"RTF", "out.rtf", [] { return std::make_unique<TZqQelExportRTF>(); }},
        {"HTML", "out.htm", [] { return std::make_unique<TZqQelExportHTML>(); }},
        {"PDF", "out.pdf", [] { return std::make_unique<TZqQelExportPDF>(); }},
        {"GIF", "out.gif", [] { return std::make_unique<TZqQelExportGIF>(); }},
        {"JPEG", "out.jpg", [] { return std::make_unique<TZqQelExportJPEG>(); }},
        {"BMP", "out.bmp", [] { return std::make_unique<TZqQelExportBMP>(); }},
        {"EMF", "out.emf", [] { return std::make_unique<TZqQelExportEMF>(); }},
        {"WMF", "out.wmf", [] { return std::make_unique<TZqQelExportWMF>(); }},
    };
}

// The export in this (child) process; its first error message goes to the pipe.
void Export(const std::string &report, const TWriterType &type, const std::string &folder,
            int messages)
{
    TMemoryStream in;
    in.LoadFromFile(report);
    std::unique_ptr<TZqQelExportFilter> writer = type.Make();
    writer->ShowSetupDialog = false;
    writer->ShowProgress = false;
    std::string message;
    writer->OnError = [&](TQelExportFilter &, const AnsiString &m) {
        if (message.empty())
            message = m;
    };
    try {
        writer->ExportToFile(in, folder + type.File, 1);
    } catch (const std::exception &e) {
        if (message.empty())
            message = e.what();
    }
    (void)!::write(messages, message.data(), message.size());
}

uintmax_t FolderBytes(const std::string &folder)
{
    uintmax_t bytes = 0;
    for (const auto &e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file())
            bytes += e.file_size();
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    SetFakeFontsDefault(true); // no font files: the cost measured is the report's own
    for (int i = 1; i < argc; ++i) {
        const std::string report = argv[i];
        std::printf("%s (%ju bytes)\n%-12s %8s %9s %11s  %s\n", report.c_str(),
                    uintmax_t(fs::file_size(report)), "type", "cpu s", "peak MB", "written MB",
                    "refusal");
        for (const TWriterType &type : WriterTypes()) {
            char tmpl[] = "/tmp/qel-export-cost-XXXXXX";
            const std::string folder = std::string(::mkdtemp(tmpl)) + "/";
            int ends[2];
            if (::pipe(ends) != 0)
                return 1;
            const pid_t child = ::fork();
            if (child == 0) {
                ::close(ends[0]);
                Export(report, type, folder, ends[1]);
                std::_Exit(0);
            }
            ::close(ends[1]);
            std::string message;
            char buffer[512];
            for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
                message.append(buffer, size_t(n));
            ::close(ends[0]);
            int status = 0;
            struct rusage usage{};
            ::wait4(child, &status, 0, &usage);
            const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            std::string outcome = message;
            if (!WIFEXITED(status))
                outcome = "killed by signal " + std::to_string(WTERMSIG(status));
            for (char &c : outcome)
                if (c == '\n' || c == '\r')
                    c = ' ';
            std::printf("%-12s %8.2f %9.1f %11.1f  %s\n", type.Name, cpu,
                        double(usage.ru_maxrss) / 1024.0,
                        double(FolderBytes(folder)) / (1024.0 * 1024.0), outcome.c_str());
            std::fflush(stdout);
            fs::remove_all(folder);
        }
    }
    return 0;
}
