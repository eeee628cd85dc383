// The report document with a 1,000-page report of text, lines and shapes: recording, saving,
// loading and playing, in pages per second. Recording also reports how far the process's
// resident memory grew while the pages were recorded: the record stream moves to a temporary
// file past 512000 bytes, so the growth must stay flat however long the report is.
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/gdi/Graphics.h"
#include "platform/rtl/Files.h"
#include "report/format/QelQelFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <unistd.h>

namespace qel
{
namespace
{

constexpr int BenchPages = 1000;
constexpr int RowsPerPage = 40;

// Current resident memory in kilobytes.
long ResidentKb()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Records the report; calls probe after every page.
template <class Probe> void RecordReport(TQelQelFile &doc, int pages, Probe probe)
{
    TFont title, body;
    title.SetName("Arial");
    title.SetSize(14);
    title.SetStyle({fsBold});
    body.SetName("Arial");
    body.SetSize(9);
    TPen rule;
    rule.SetWidth(1);
    TBrush shade, clear;
    shade.SetColor(0xE0E0E0);
    clear.SetStyle(bsClear);
    doc.BeginDoc();
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            doc.NewPage();
        doc.SelectFont(title);
        doc.WriteTextOut(40, 20, "Sales by customer, page " + std::to_string(page));
        doc.SelectPen(rule);
        doc.WriteMoveTo(40, 50);
        doc.WriteLineTo(776, 50);
        doc.SelectFont(body);
        for (int row = 0; row < RowsPerPage; ++row) {
            const int y = 60 + row * 22;
            if (row % 2 == 0) {
                doc.SelectBrush(shade);
                doc.WriteFillRect(Rect(40, y, 776, y + 20));
            }
            doc.SelectBrush(clear);
            doc.WriteTextOut(44, y + 3, "Customer " + std::to_string(page * 100 + row));
            doc.WriteTextRect(Rect(400, y, 560, y + 20), 404, y + 3, "Product line");
            doc.WriteTextAlign(TA_RIGHT | TA_TOP);
            doc.WriteTextOut(770, y + 3, std::to_string(row * 1234.5));
            doc.WriteTextAlign(TA_LEFT | TA_TOP);
            doc.WriteRectangle(380, y + 4, 392, y + 16);
        }
        doc.WriteMoveTo(40, 950);
        doc.WriteLineTo(776, 950);
        probe();
    }
    doc.EndDoc();
}

// The saved report in the temporary folder, named for this process and deleted when the
// benchmark program ends.
struct TBenchReportFile {
    AnsiString Name;
    ~TBenchReportFile()
    {
        if (!Name.empty())
            DeleteFile(Name);
    }
};

const AnsiString &ReportFile()
{
    static const TBenchReportFile file{[] {
        TQelQelFile doc;
        RecordReport(doc, BenchPages, [] {});
        AnsiString name = TempFolder() + "/qel-report-bench-" + std::to_string(getpid()) + ".qel";
        doc.SaveToFile(name);
        return name;
    }()};
    return file.Name;
}

void BM_Record(benchmark::State &state)
{
    const int pages = static_cast<int>(state.range(0));
    long growth = 0;
    int64_t bytes = 0;
    bool spilled = false;
    for (auto _ : state) {
        TQelQelFile doc;
        const long start = ResidentKb();
        long peak = start;
        int page = 0;
        RecordReport(doc, pages, [&] {
            if (++page % 50 == 0)
                peak = std::max(peak, ResidentKb());
        });
        growth = std::max(growth, peak - start);
        bytes = doc.Records()->Size();
        spilled = doc.Records()->HasFile();
    }
    state.counters["pages/s"] =
        benchmark::Counter(double(pages) * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["rss_growth_kB"] = double(growth);
    state.counters["record_MB"] = double(bytes) / 1e6;
    state.counters["spilled"] = spilled ? 1 : 0;
}
// 4,000 pages beside the 1,000 show that the memory growth does not follow the length.
BENCHMARK(BM_Record)->Arg(BenchPages)->Arg(4 * BenchPages)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State &state)
{
    TQelQelFile doc;
    doc.LoadFromFile(ReportFile());
    const AnsiString target = TempFolder() + "/qel-report-bench-save.qel";
    for (auto _ : state)
        doc.SaveToFile(target);
    DeleteFile(target);
    state.counters["pages/s"] =
        benchmark::Counter(double(BenchPages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State &state)
{
    const AnsiString &file = ReportFile();
    for (auto _ : state) {
        TQelQelFile doc;
        doc.LoadFromFile(file);
        benchmark::DoNotOptimize(doc.PageCount());
    }
    state.counters["pages/s"] =
        benchmark::Counter(double(BenchPages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

// Playback onto a device context that keeps state and draws nothing: the cost of the player.
void BM_Play(benchmark::State &state)
{
    TQelQelFile doc;
    doc.LoadFromFile(ReportFile());
    TDeviceCaps caps;
    caps.Technology = DT_RASPRINTER;
    caps.LogPixelsX = caps.LogPixelsY = 600;
    TDeviceContext dc(caps);
    for (auto _ : state)
        for (int page = 1; page <= doc.PageCount(); ++page)
            doc.PlayPage(dc, page);
    state.counters["pages/s"] =
        benchmark::Counter(double(BenchPages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Play)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qel

BENCHMARK_MAIN();
