// Exporting a 1,000-page text-heavy report to HTML, one file per page and one file, and where
// the time goes: playback alone, playback with the positioned-text model (runs made and
// measured, then dropped), the HTML writer into memory (a caller's stream), and into files.
// Counters: pages per second (one core: an export runs on one thread), and peak memory.
#include "export/HtmlExport.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/rtl/Files.h"
#include "report/format/QelIgnoreDrawing.h"
#include "report/format/QelQelFile.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <sys/resource.h>

namespace qel
{
namespace
{

constexpr int BenchPages = 1000;
constexpr int LinesPerPage = 45;

// The report: a bold title, a header with a rule, 45 rows of four columns (left and right
// aligned) with a rule under every fifth row, and a box around the table.
TMemoryStream &Report()
{
    static TMemoryStream stream = [] {
        TQelQelFile doc;
        doc.SetPixelsPerInchX(96);
        doc.SetPixelsPerInchY(96);
        doc.BeginDoc();
        TFont font;
        font.SetName("Arial");
        font.SetSize(9);
        TFont title = font;
        title.SetSize(14);
        title.SetStyle({fsBold});
        TBrush clear;
        clear.SetStyle(bsClear);
        for (int page = 1; page <= BenchPages; ++page) {
            if (page > 1)
                doc.NewPage();
            doc.SelectFont(title);
            doc.WriteTextAlign(TA_CENTER | TA_TOP);
            doc.WriteTextOut(408, 20, "Quarterly sales by customer, page " + std::to_string(page));
            doc.SelectFont(font);
            doc.WriteMoveTo(40, 60);
            doc.WriteLineTo(776, 60);
            for (int row = 0; row < LinesPerPage; ++row) {
                int y = 70 + row * 20;
                doc.WriteTextAlign(TA_LEFT | TA_TOP);
                doc.WriteTextOut(40, y, "Customer " + std::to_string(page * 100 + row));
                doc.WriteTextOut(240, y, "Region " + std::to_string(row % 7));
                doc.WriteTextAlign(TA_RIGHT | TA_TOP);
                doc.WriteTextOut(560, y, std::to_string(row * 37 % 1000) + ".00");
                doc.WriteTextOut(760, y, std::to_string(row * 1234 % 99999) + ".50");
                if (row % 5 == 4) {
                    doc.WriteMoveTo(40, y + 18);
                    doc.WriteLineTo(776, y + 18);
                }
            }
            doc.SelectBrush(clear);
            doc.WriteRectangle(30, 64, 786, 70 + LinesPerPage * 20);
        }
        doc.EndDoc();
        TMemoryStream out;
        doc.SaveToStream(out);
        return out;
    }();
    return stream;
}

// Playback only: every drawing call is ignored.
class TNullFilter : public TQelIgnoreDrawing<TZqQelExportFilter>
{
public:
    void ExportToStream(TStream &report, TStream &output, int currentPage) override
    {
        TZqQelExportFilter::ExportToStream(report, output, currentPage);
        auto dc = CreateScreenDC();
        DC = dc.get();
        ExportPages(currentPage);
        DC = nullptr;
    }
};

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

template <class F> void Prepare(F &filter)
{
    filter.ShowSetupDialog = false;
    filter.ShowProgress = false;
}

void Counters(benchmark::State &state)
{
    state.counters["pages/s"] =
        benchmark::Counter(double(state.iterations()) * BenchPages, benchmark::Counter::kIsRate);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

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
    Counters(state);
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
    Counters(state);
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
    Counters(state);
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
    Counters(state);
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
    Counters(state);
}

BENCHMARK(BM_PlaybackOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaybackAndModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlToMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlOneFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlFilePerPage)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qel

BENCHMARK_MAIN();
