// Exporting a 1,000-page text-heavy report to HTML, one file per page and one file, and where
// the time goes: playback alone, playback with the positioned-text model (runs made and
// measured, then dropped), the HTML writer into memory (a caller's stream), and into files.
// Counters: pages per second (one core: an export runs on one thread), and peak memory.
#include "BenchReport.h"

#include "export/HtmlExport.h"
#include "platform/rtl/Files.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace qel
{
namespace
{

using bench::BenchPages;
using bench::Prepare;
using bench::TNullFilter;

// The shared report with a bold title and a box around the table.
TMemoryStream &Report()
{
    static TMemoryStream stream = bench::SaveSalesReport({.BoldTitle = true, .TableBox = true});
    return stream;
}

// Playback and the positioned-text model: runs are made and measured, then dropped.
class TModelOnly : public TZqQelExportHTML
{
public:
    void FlushText() override { ClearTextRuns(); }
    void EndPage() override
    {
        ClearTextRuns();
        TZqQelExportDocument::EndPage();
    }
    void LineTo(int, int) override {}
    void Rectangle(int, int, int, int) override {}
};

// A folder of its own under the temporary folder, emptied before every export.
struct TBenchFolder {
    std::filesystem::path Path =
        std::filesystem::path(TempFolder().c_str()) / "qel_html_bench";
    TBenchFolder() { Reset(); }
    ~TBenchFolder() { std::filesystem::remove_all(Path); }
    void Reset()
    {
        std::filesystem::remove_all(Path);
        std::filesystem::create_directories(Path);
    }
    AnsiString File(const char *name) const { return (Path / name).string(); }
};

void BM_PlaybackOnly(benchmark::State &state)
{
    Report();
    for (auto _ : state) {
        TNullFilter filter;
        Prepare(filter);
        TMemoryStream out;
        filter.ExportToStream(Report(), out, 1);
        benchmark::DoNotOptimize(filter.PagesExported());
    }
    bench::PageCounters(state);
}

void BM_PlaybackAndModel(benchmark::State &state)
{
    Report();
    for (auto _ : state) {
        TModelOnly filter;
        Prepare(filter);
        TMemoryStream out;
        filter.ExportToStream(Report(), out, 1);
        benchmark::DoNotOptimize(filter.PagesExported());
    }
    bench::PageCounters(state);
}

void BM_HtmlToMemory(benchmark::State &state)
{
    Report();
    int64_t bytes = 0;
    for (auto _ : state) {
        TZqQelExportHTML writer;
        Prepare(writer);
        TMemoryStream out;
        writer.ExportToStream(Report(), out, 1);
        bytes = out.Size();
    }
    state.counters["bytes"] = double(bytes);
    bench::PageCounters(state);
}

void BM_HtmlOneFile(benchmark::State &state)
{
    Report();
    TBenchFolder folder;
    for (auto _ : state) {
        state.PauseTiming();
        folder.Reset();
        state.ResumeTiming();
        TZqQelExportHTML writer;
        Prepare(writer);
        writer.SeparateFilePerPage = false;
        writer.ExportToFile(Report(), folder.File("report.htm"), 1);
    }
    bench::PageCounters(state);
}

void BM_HtmlFilePerPage(benchmark::State &state)
{
    Report();
    TBenchFolder folder;
    for (auto _ : state) {
        state.PauseTiming();
        folder.Reset();
        state.ResumeTiming();
        TZqQelExportHTML writer;
        Prepare(writer);
        writer.ExportToFile(Report(), folder.File("report.htm"), 1);
    }
    bench::PageCounters(state);
}

BENCHMARK(BM_PlaybackOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaybackAndModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlToMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlOneFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlFilePerPage)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qel

BENCHMARK_MAIN();
