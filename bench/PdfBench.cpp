// Exporting a text-heavy report to PDF: the PDF writer beside a minimal writer that writes the
// same text runs as PDF text operators without measuring anything (the floor of what writing
// such a file costs), both into a file, in pages per second; and the writer's peak memory for
// 1,000, 10,000 and 100,000 pages, which must stay flat.
#include "export/ExportPDF.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/rtl/Files.h"
#include "report/format/QelIgnoreDrawing.h"
#include "report/format/QelQelFile.h"

#include <benchmark/benchmark.h>

#include <map>
#include <sys/resource.h>
#include <unistd.h>

namespace qel
{
namespace
{

constexpr int LinesPerPage = 44;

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

// The report: a title, a rule, 44 rows of four columns (left and right aligned) with a rule
// under every fifth row and a box around the totals; saved once per page count.
const AnsiString &ReportFile(int pages)
{
    AnsiString &name = TempFiles.Reports[pages];
    if (!name.empty())
        return name;
    TQelQelFile doc;
    doc.SetPixelsPerInchX(96);
    doc.SetPixelsPerInchY(96);
    doc.BeginDoc();
    TFont font;
    font.SetName("Arial");
    font.SetSize(9);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            doc.NewPage();
        doc.SelectFont(font);
        doc.WriteTextAlign(TA_CENTER | TA_TOP);
        doc.WriteTextOut(408, 20, "Quarterly sales by customer, page " + std::to_string(page));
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
        doc.WriteRectangle(540, 970, 776, 1000);
    }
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

void Counters(benchmark::State &state, int pages)
{
    state.counters["pages/s"] =
        benchmark::Counter(double(state.iterations()) * pages, benchmark::Counter::kIsRate);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

template <class W> void ExportOnce(W &writer, int pages)
{
    writer.ShowSetupDialog = false;
    writer.ShowProgress = false;
    TFileStream report(ReportFile(pages), fmOpenRead);
    writer.ExportToFile(report, TempName("out") + ".pdf", 1);
    if (writer.Cancelled())
        throw EWriteError("the benchmark's export was cancelled");
}

void BM_PdfWriter(benchmark::State &state)
{
    const int pages = int(state.range(0));
    ReportFile(pages);
    for (auto _ : state) {
        TZqQelExportPDF writer;
        ExportOnce(writer, pages);
    }
    state.counters["bytes"] = double(FileSize(TempName("out") + ".pdf"));
    Counters(state, pages);
}

void BM_PdfFloor(benchmark::State &state)
{
    const int pages = int(state.range(0));
    ReportFile(pages);
    for (auto _ : state) {
        TFloorWriter writer;
        ExportOnce(writer, pages);
    }
    Counters(state, pages);
}

// Run in this order: the peak memory counter only rises, so the larger reports come last.
BENCHMARK(BM_PdfFloor)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfWriter)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfWriter)->Arg(10000)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfWriter)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qel

BENCHMARK_MAIN();
