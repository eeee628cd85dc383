// What hatched figures cost the RTF writer (in both layouts) and the HTML writer: processor time,
// peak resident memory and the size of what is written, each export in a child process of its
// own (its peak is its own). The reports: the writers' fixtures of hatched figures (2,000
// page-size cross-hatched rectangles at one place, 2,000 page-size hatched rectangles each a
// little different, 600 hatched ellipses larger than the page), or the files given, and one
// cross-hatched polygon of 32,000 points zigzagging over the page and one of 32,000 points drawn
// as a star, recorded here. Each should cost a fraction of a second, tens of megabytes and a few
// megabytes written.
//
// usage: rtf_hatch_cost [report-file...]
#include "export/ExportRtf.h"
#include "export/HtmlExport.h"
#include "platform/classes/Stream.h"
#include "platform/gdi/DeviceContext.h"
#include "report/format/QelQelFile.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace qel;
namespace fs = std::filesystem;

namespace
{

// A one-page Letter report at 96 pixels per inch with one cross-hatched polygon.
TMemoryStream PolygonReport(const std::vector<TPoint> &points)
{
    TQelQelFile doc;
    doc.SetPixelsPerInchX(96);
    doc.SetPixelsPerInchY(96);
    doc.BeginDoc();
    TBrush brush;
    brush.SetStyle(bsCross);
    brush.SetColor(clBlue);
    doc.SelectBrush(brush);
    doc.WritePolygon(0, points);
    doc.EndDoc();
    TMemoryStream out;
    doc.SaveToStream(out);
    return out;
}

std::vector<TPoint> Zigzag()
{
    std::vector<TPoint> points;
    for (int i = 0; i < 32000; ++i)
        points.push_back({-2000 + int(int64_t(5000) * i / 31999), i % 2 ? 2500 : -1500});
    return points;
}

std::vector<TPoint> Star()
{
    std::vector<TPoint> points;
    for (int i = 0; i < 32000; ++i) {
        const double r = i % 2 ? 100 : 500, a = 2 * 3.14159265358979323846 * i / 32000;
        points.push_back(
            {int(std::lround(408 + r * std::cos(a))), int(std::lround(528 + r * std::sin(a)))});
    }
    return points;
}

struct TCase {
    std::string Name;
    std::function<TMemoryStream()> Report;
};

} // namespace

int main(int argc, char **argv)
{
    SetFakeFontsDefault(true); // no font files: the cost measured is the figures' own
    std::vector<TCase> cases;
    std::vector<std::string> files(argv + 1, argv + argc);
    if (files.empty())
        for (const char *name : {"rtf-hatch-rects-2000.qel", "hatch-different-rects-2000.qel",
                                 "hatch-ellipses-600.qel"})
            files.push_back(std::string(QEL_SOURCE_DIR) + "/export/tests/corpus/writers/" + name);
    for (const std::string &file : files)
        cases.push_back({fs::path(file).filename().string(), [file] {
                             TMemoryStream s;
                             s.LoadFromFile(file);
                             return s;
                         }});
    cases.push_back({"32,000-point zigzag", [] { return PolygonReport(Zigzag()); }});
    cases.push_back({"32,000-point star", [] { return PolygonReport(Star()); }});
    std::printf("%-32s %-12s %8s %9s %10s\n", "report", "writer", "cpu s", "peak MB", "written MB");
    const struct {
        const char *Name;
        std::function<std::unique_ptr<TZqQelExportFilter>()> Make;
    } writers[] = {
        {"RTF frames",
         [] {
             auto w = std::make_unique<TZqQelExportRTF>();
             w->OptimizationMode = omPositionalAccuracy;
             return std::unique_ptr<TZqQelExportFilter>(std::move(w));
         }},
        {"RTF lines",
         [] {
             auto w = std::make_unique<TZqQelExportRTF>();
             w->OptimizationMode = omEaseOfEditing;
             return std::unique_ptr<TZqQelExportFilter>(std::move(w));
         }},
        {"HTML", [] { return std::make_unique<TZqQelExportHTML>(); }},
    };
    for (const TCase &c : cases)
        for (const auto &writer : writers) {
            char tmpl[] = "/tmp/qel-rtf-hatch-cost-XXXXXX";
            const std::string folder = std::string(::mkdtemp(tmpl)) + "/";
            const pid_t child = ::fork();
            if (child == 0) {
                TMemoryStream report = c.Report();
                std::unique_ptr<TZqQelExportFilter> w = writer.Make();
                w->ShowSetupDialog = false;
                w->ShowProgress = false;
                w->ExportToFile(report, folder + "out", 1);
                std::_Exit(w->Cancelled() ? 1 : 0);
            }
            int status = 0;
            struct rusage usage {
            };
            ::wait4(child, &status, 0, &usage);
            const double cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
            uintmax_t bytes = 0;
            for (const auto &e : fs::recursive_directory_iterator(folder))
                if (e.is_regular_file())
                    bytes += e.file_size();
            std::printf("%-32s %-12s %8.2f %9.1f %10.2f%s\n", c.Name.c_str(), writer.Name, cpu,
                        double(usage.ru_maxrss) / 1024.0, double(bytes) / 1048576.0,
                        WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "  (failed)");
            std::fflush(stdout);
            fs::remove_all(folder);
        }
    return 0;
}
