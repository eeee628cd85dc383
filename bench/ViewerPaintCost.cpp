// What a repaint of the viewer's page costs: processor time of painting the preview of a 1000 x
// 800 window on the first page of a report at 100 %, as the window paints it (Qt offscreen: the
// page played onto a raster of the window, shown in the window's image). The reports: 2,000
// alike page-size cross-hatched rectangles at one place (the fixture rtf-hatch-rects-2000.qel)
// beside a page of one such rectangle made here, or the files given, each in a process of its
// own. A repaint should cost what the page shows: the two alike, tens of milliseconds (most of it
// the window's raster and image).
//
// usage: viewer_paint_cost [report-file...]
#include "platform/forms/Application.h"
#include "platform/forms/Form.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/Graphics.h"
#include "platform/gdi/RasterDC.h"
#include "report/format/QelQelFile.h"
#include "viewer/QelPreview.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace qel;

namespace
{

double ProcessorSeconds()
{
    struct rusage usage {
    };
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A Letter page at 96 pixels per inch with one page-size cross-hatched rectangle.
std::unique_ptr<TQelQelFile> OneRectangle()
{
    auto doc = std::make_unique<TQelQelFile>();
    doc->SetPixelsPerInchX(96);
    doc->SetPixelsPerInchY(96);
    doc->BeginDoc();
    TBrush brush;
    brush.SetStyle(bsDiagCross);
    brush.SetColor(clBlack);
    doc->SelectBrush(brush);
    doc->WriteRectangle(0, 0, 816, 1056);
    doc->EndDoc();
    return doc;
}

struct TCase {
    std::string Name;
    std::function<void(TQelPreview &)> Show;
};

} // namespace

int main(int argc, char **argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    SetFakeFontsDefault(true); // no font files: the cost measured is the page's figures
    std::vector<TCase> cases;
    std::vector<std::string> files(argv + 1, argv + argc);
    if (files.empty())
        files.push_back(std::string(QEL_SOURCE_DIR) +
                        "/report/format/tests/corpus/play/rtf-hatch-rects-2000.qel");
    for (const std::string &file : files)
        cases.push_back({std::filesystem::path(file).filename().string(),
                         [file](TQelPreview &preview) { preview.LoadFromFile(file); }});
    if (argc < 2)
        cases.push_back({"one hatched rectangle",
                         [](TQelPreview &preview) { preview.SetDocument(OneRectangle()); }});
    constexpr int repaints = 7;
    std::printf("%-28s %14s %14s\n", "report", "median cpu ms", "least cpu ms");
    std::fflush(stdout);
    for (const TCase &c : cases) {
        // Each report in a process of its own, so that none pays for the memory another left.
        const pid_t child = ::fork();
        if (child != 0) {
            ::waitpid(child, nullptr, 0);
            continue;
        }
        TForm form;
        form.SetClientSize(1000, 800);
        TQelPreview *preview = form.Create<TQelPreview>(&form);
        preview->SetAlign(alClient);
        preview->SetBorderStyle(bsNone);
        c.Show(*preview);
        preview->SetZoomMode(az100);
        form.Show();
        Application().ProcessMessages();
        preview->PaintToRaster(); // the first paint, which also sets the window up
        std::vector<double> ms;
        for (int i = 0; i < repaints; ++i) {
            const double before = ProcessorSeconds();
            preview->PaintToRaster();
            ms.push_back((ProcessorSeconds() - before) * 1000);
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%-28s %14.1f %14.1f\n", c.Name.c_str(), ms[ms.size() / 2], ms.front());
        std::fflush(stdout);
        std::_Exit(0);
    }
    return 0;
}
