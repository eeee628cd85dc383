// Exporting a text-heavy report to PDF: the PDF writer beside a minimal writer that writes the
// same text runs as PDF text operators without measuring anything (the floor of what writing
// such a file costs), both into a file, in pages per second (CPU time); the writer plain and at
// each compression level (the default is the maximum), with the bytes written; and its peak
// memory for 1,000, 10,000 and 100,000 pages, which must stay flat.
//
// With QEL_PDF_SAMPLE naming a report file (bench/pdf_sample.sh makes the sample report of the
// generation service), BM_PdfSample exports it plain and at each level.
#include "BenchReport.h"

#include "export/ExportPDF.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/rtl/Files.h"
#include "report/format/QelIgnoreDrawing.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <unistd.h>

namespace qel
{
namespace
{

AnsiString TempName(const char *what)
{
    return IncludeTrailingPathDelimiter(TempFolder()) + "qel_pdf_bench_" + what + "_" +
           std::to_string(getpid());
}

// Deletes the benchmark's files when the program ends.
struct TTempFiles {
    std::map<int, AnsiString> Reports;
    ~TTempFiles()
    {
        for (const auto &[pages, name] : Reports)
            DeleteFile(name);
        DeleteFile(TempName("out") + ".pdf");
    }
};
TTempFiles TempFiles;

// The shared report with 44 rows and a box around the totals, saved once per page count.
const AnsiString &ReportFile(int pages)
{
    AnsiString &name = TempFiles.Reports[pages];
    if (!name.empty())
        return name;
    TQelQelFile doc;
    doc.SetPixelsPerInchX(96);
    doc.SetPixelsPerInchY(96);
    doc.BeginDoc();
    bench::RecordSalesReport(doc, {.Pages = pages, .Lines = 44, .TotalsBox = true});
    doc.EndDoc();
    name = TempName(std::to_string(pages).c_str()) + ".qel";
    doc.SaveToFile(name);
    return name;
}

// The floor: every text run becomes "BT /F0 9 Tf x y Td (text) Tj ET" and every page a page
// object with its content stream, without measuring, fonts or escaping.
class TFloorWriter : public TQelIgnoreDrawing<TZqQelExportFilter>
{
public:
    TFloorWriter() { FileExtension = "*.pdf"; }
    void ExportToFile(TStream &report, const AnsiString &fileName, int currentPage) override
    {
        TZqQelExportFilter::ExportToFile(report, fileName, currentPage);
        auto dc = CreateScreenDC();
        DC = dc.get();
        ExportPages(currentPage);
        DC = nullptr;
    }
    void BeginDoc() override
    {
        TZqQelExportFilter::BeginDoc();
        WriteString("%PDF-1.3\r\n");
    }
    void BeginPage() override
    {
        TZqQelExportFilter::BeginPage();
        FContent.clear();
    }
    void TextOut(int x, int y, ByteView text) override
    {
        FContent += "BT\r/F0 9 Tf\r";
        FContent += std::to_string(x * 0.75);
        FContent += ' ';
        FContent += std::to_string(792 - y * 0.75);
        FContent += " Td (";
        FContent += text;
        FContent += ") Tj\rET\r\n";
    }
    void EndPage() override
    {
        const int n = 3 * PagesExported();
        AnsiString page = std::to_string(n) + " 0 obj\r\n<< /Type /Page /Contents " +
                          std::to_string(n + 1) + " 0 R >>\r\nendobj\r\n" + std::to_string(n + 1) +
                          " 0 obj\r\n<< /Length " + std::to_string(FContent.size()) +
                          " >>\r\nstream\r\n" + FContent + "\r\nendstream\r\nendobj\r\n";
        WriteString(page);
        TZqQelExportFilter::EndPage();
    }

private:
    AnsiString FContent;
};

template <class W> void ExportOnce(W &writer, const AnsiString &reportFile)
{
    bench::Prepare(writer);
    TFileStream report(reportFile, fmOpenRead);
    writer.ExportToFile(report, TempName("out") + ".pdf", 1);
    if (writer.Cancelled())
        throw EWriteError("the benchmark's export was cancelled");
}

// Compression by the benchmark's argument: -1 none, else the method.
void Compression(TZqQelExportPDF &writer, int64_t method)
{
    writer.UseCompression = method >= 0;
    if (method >= 0)
        writer.CompressionMethod = TPDFCompressionMethod(method);
}

// range(0) pages, range(1) the compression.
void BM_PdfWriter(benchmark::State &state)
{
    const int pages = int(state.range(0));
    const AnsiString &report = ReportFile(pages);
    for (auto _ : state) {
        TZqQelExportPDF writer;
        Compression(writer, state.range(1));
        ExportOnce(writer, report);
    }
    state.counters["bytes"] = double(FileSize(TempName("out") + ".pdf"));
    bench::PageCounters(state, pages);
}

// The report file QEL_PDF_SAMPLE names, range(0) the compression.
void BM_PdfSample(benchmark::State &state)
{
    const char *sample = std::getenv("QEL_PDF_SAMPLE");
    if (!sample || !FileExists(sample)) {
        state.SkipWithError("QEL_PDF_SAMPLE names no report file (bench/pdf_sample.sh makes one)");
        return;
    }
    int pages = 0;
    for (auto _ : state) {
        TZqQelExportPDF writer;
        Compression(writer, state.range(0));
        ExportOnce(writer, sample);
        pages = writer.PagesExported();
    }
    state.counters["bytes"] = double(FileSize(TempName("out") + ".pdf"));
    bench::PageCounters(state, pages);
}

void BM_PdfFloor(benchmark::State &state)
{
    const int pages = int(state.range(0));
    ReportFile(pages);
    for (auto _ : state) {
        TFloorWriter writer;
        ExportOnce(writer, ReportFile(pages));
    }
    bench::PageCounters(state, pages);
}

// Run in this order: the peak memory counter only rises, so the larger reports come last.
BENCHMARK(BM_PdfFloor)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfWriter)
    ->ArgNames({"pages", "method"})
    ->Args({1000, -1})
    ->Args({1000, cmFastest})
    ->Args({1000, cmNormal})
    ->Args({1000, cmMaxCompress})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfSample)
    ->ArgName("method")
    ->Arg(-1)
    ->Arg(cmFastest)
    ->Arg(cmNormal)
    ->Arg(cmMaxCompress)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfWriter)
    ->ArgNames({"pages", "method"})
    ->Args({10000, cmMaxCompress})
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfWriter)
    ->ArgNames({"pages", "method"})
    ->Args({100000, cmMaxCompress})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qel

BENCHMARK_MAIN();
