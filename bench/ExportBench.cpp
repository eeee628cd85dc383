// Exporting a 1,000-page report of text and rules to plain text, and where the time goes:
// playback alone (a filter that ignores every call), playback with the positioned-text model
// (runs made and measured, then dropped), and the whole text writer into memory and into a
// file. Counters: pages per second, and the process's peak resident memory.
#include "BenchReport.h"

#include "export/ExportText.h"
#include "platform/rtl/Files.h"

#include <benchmark/benchmark.h>

namespace qel
{
namespace
{

using bench::BenchPages;
using bench::Prepare;
using bench::TNullFilter;

TMemoryStream &Report() { return bench::SalesReport(); }

// Playback and the positioned-text model: runs are made and measured, then dropped.
class TModelOnly : public TZqQelExportText
{
public:
    void FlushText() override { ClearTextRuns(); }
    void EndPage() override
    {
        ClearTextRuns();
        TZqQelExportDocument::EndPage();
    }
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

void BM_TextToMemory(benchmark::State &state)
{
    Report();
    int64_t bytes = 0;
    for (auto _ : state) {
        TZqQelExportText writer;
        Prepare(writer);
        TMemoryStream out;
        writer.ExportToStream(Report(), out, 1);
        bytes = out.Size();
    }
    state.counters["bytes"] = double(bytes);
    bench::PageCounters(state);
}

void BM_TextToFile(benchmark::State &state)
{
    Report();
    const AnsiString name = IncludeTrailingPathDelimiter(TempFolder()) + "qel_export_bench.txt";
    for (auto _ : state) {
        TZqQelExportText writer;
        Prepare(writer);
        writer.ExportToFile(Report(), name, 1);
    }
    DeleteFile(name);
    bench::PageCounters(state);
}

BENCHMARK(BM_PlaybackOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaybackAndModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextToMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextToFile)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qel

BENCHMARK_MAIN();
