// The RTF, spreadsheet and JPEG page writers on the shared 1,000-page report, one core: pages per
// second and peak memory. The spreadsheet's cell placement at 1,000 to 100,000 cells shows that
// placing stays linear in the number of cells (time per cell flat, complexity O(N)), also when
// every cell meets the same place of one row; so does the RTF writer's line of many runs. A GIF
// page of one justified line far wider than its box costs what the box shows.
#include "BenchReport.h"

#include "export/ExportExcel.h"
#include "export/ExportImages.h"
#include "export/ExportRtf.h"
#include "platform/rtl/Files.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace qel
{
namespace
{

using bench::BenchPages;
using bench::SalesReport;

using bench::Prepare;

// range(0): 0 positional frames, 1 tab-stop lines.
void BM_RtfToMemory(benchmark::State &state)
{
    SalesReport();
    int64_t bytes = 0;
    for (auto _ : state) {
        TZqQelExportRTF writer;
        Prepare(writer);
        writer.OptimizationMode = state.range(0) ? omEaseOfEditing : omPositionalAccuracy;
        TMemoryStream out;
        writer.ExportToStream(SalesReport(), out, 1);
        bytes = out.Size();
    }
    state.counters["bytes"] = double(bytes);
    bench::PageCounters(state);
}

void BM_ExcelToMemory(benchmark::State &state)
{
    SalesReport();
    int64_t bytes = 0;
    for (auto _ : state) {
        TZqQelExportExcel writer;
        Prepare(writer);
        writer.LineSpacing = lsActual;
        TMemoryStream out;
        writer.ExportToStream(SalesReport(), out, 1);
        bytes = out.Size();
    }
    state.counters["bytes"] = double(bytes);
    bench::PageCounters(state);
}

// Every page a JPEG file of 816 x 1056 pixels in a scratch folder.
void BM_JpegPages(benchmark::State &state)
{
    SalesReport();
    const std::filesystem::path dir =
        std::filesystem::path(TempFolder()) / ("qel_jpeg_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (auto _ : state) {
        TZqQelExportJPEG writer;
        Prepare(writer);
        writer.Quality = 90;
        writer.ProgressiveEncoding = false;
        writer.ExportToFile(SalesReport(), (dir / "page.jpg").string(), 1);
    }
    std::filesystem::remove_all(dir);
    bench::PageCounters(state);
}

// N cells on a grid (rows of 10), driven straight into the writer.
void BM_ExcelCells(benchmark::State &state)
{
    const int cells = int(state.range(0));
    constexpr int PerRow = 10, RowsPerPage = 50;
    const int pages = (cells + PerRow * RowsPerPage - 1) / (PerRow * RowsPerPage);
    TZqDocumentInfo info;
    info.PageWidth = 816;
    info.PageHeight = 1056;
    TFont font;
    font.SetName("Arial");
    font.SetSize(9);
    for (auto _ : state) {
        TZqQelExportExcel writer;
        writer.LineSpacing = lsActual;
        TMemoryStream out;
        writer.StartManualExport(out, info, pages);
        writer.BeginDoc();
        int made = 0;
        for (int p = 0; p < pages; ++p) {
            writer.BeginPage();
            writer.SetFont(font);
            for (int r = 0; r < RowsPerPage && made < cells; ++r)
                for (int c = 0; c < PerRow && made < cells; ++c, ++made)
                    writer.TextOut(20 + c * 78, 40 + r * 20, "cell " + std::to_string(made));
            writer.EndPage();
        }
        writer.EndDoc();
        benchmark::DoNotOptimize(out.Size());
    }
    state.SetComplexityN(cells);
    state.counters["cells/s"] =
        benchmark::Counter(double(state.iterations()) * cells, benchmark::Counter::kIsRate);
}

// N one-letter runs at one place of one line, driven straight into the writer: the spreadsheet
// moves each right past the cells before it (the row fills at 65,536), the RTF writer's editing
// layout puts each in order on its line. Both stay linear (complexity O(N)).
template <class TWriter> void CrowdedLine(benchmark::State &state, TWriter &writer)
{
    const int runs = int(state.range(0));
    TZqDocumentInfo info;
    info.PageWidth = 816;
    info.PageHeight = 1056;
    TFont font;
    font.SetName("Arial");
    font.SetSize(9);
    TMemoryStream out;
    writer.OnError = [](TQelExportFilter &, const AnsiString &) {};
    writer.StartManualExport(out, info, 1);
    writer.BeginDoc();
    writer.BeginPage();
    writer.SetFont(font);
    for (int i = 0; i < runs; ++i)
        writer.TextOut(10 + i % 2, 100, "c");
    writer.EndPage();
    writer.EndDoc();
    benchmark::DoNotOptimize(out.Size());
}

void BM_ExcelCrowdedRow(benchmark::State &state)
{
    for (auto _ : state) {
        TZqQelExportExcel writer;
        CrowdedLine(state, writer);
    }
    state.SetComplexityN(state.range(0));
}

void BM_RtfCrowdedLine(benchmark::State &state)
{
    for (auto _ : state) {
        TZqQelExportRTF writer;
        writer.OptimizationMode = omEaseOfEditing;
        CrowdedLine(state, writer);
    }
    state.SetComplexityN(state.range(0));
}

// One justified paragraph of N "W" and a last " W" at 1,000 points in a box 690 pixels wide (at
// 50,000, a report file of 50 KB), written as a GIF page image with the real fonts: the
// characters drawn are what the box shows, so the time stays near that of a short line.
void BM_GifWideJustifiedLine(benchmark::State &state)
{
    TQelQelFile doc;
    doc.SetPixelsPerInchX(96);
    doc.SetPixelsPerInchY(96);
    doc.BeginDoc();
    TFont font;
    font.SetName("Arial");
    font.SetSize(1000);
    doc.SelectFont(font);
    const TRect box{10, 10, 700, 30};
    doc.WriteJustifiedText(box, box.Left, box.Top, AnsiString(size_t(state.range(0)), 'W') + " W",
                           false, box);
    doc.EndDoc();
    TMemoryStream report;
    doc.SaveToStream(report);
    const std::filesystem::path dir =
        std::filesystem::path(TempFolder()) / ("qel_gif_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (auto _ : state) {
        TZqQelExportGIF writer;
        Prepare(writer);
        report.SetPosition(0);
        writer.ExportToFile(report, (dir / "page.gif").string(), 1);
    }
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_RtfToMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExcelToMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegPages)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExcelCells)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ExcelCrowdedRow)
    ->Arg(4096)
    ->Arg(16384)
    ->Arg(65536)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_RtfCrowdedLine)
    ->Arg(4096)
    ->Arg(16384)
    ->Arg(70000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_GifWideJustifiedLine)
    ->Arg(50)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime();

} // namespace
} // namespace qel

BENCHMARK_MAIN();
