// What the export benchmarks share: the sales report they export (a title, a header with a
// rule, rows of four columns, left and right aligned, with a rule under every fifth row, and
// optional boxes), a filter that plays pages and ignores every drawing call (the floor of any
// export), and the counters every benchmark reports (pages per second, peak resident memory).
//
// SalesReport() builds the default report once and keeps it saved in memory, as a host hands
// report files to a writer; RecordSalesReport records any variant into a document between its
// BeginDoc and EndDoc.
#pragma once

#include "export/ExportFilter.h"
#include "platform/classes/Stream.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/gdi/Graphics.h"
#include "report/format/QelIgnoreDrawing.h"
#include "report/format/QelQelFile.h"

#include <benchmark/benchmark.h>

#include <string>
#include <sys/resource.h>

namespace qel::bench
{

constexpr int BenchPages = 1000;
constexpr int LinesPerPage = 45;

struct TSalesReportStyle {
    int Pages = BenchPages;
    int Lines = LinesPerPage;
    bool BoldTitle = false; // a 14-point bold title instead of the body font
    bool TableBox = false;  // a box around the table, with a clear brush
    bool TotalsBox = false; // a box at the foot of the page where the totals go
};

inline void RecordSalesReport(TQelQelFile &doc, const TSalesReportStyle &style)
{
    TFont font;
    font.SetName("Arial");
    font.SetSize(9);
    TFont title = font;
    title.SetSize(14);
    title.SetStyle({fsBold});
    TBrush clear;
    clear.SetStyle(bsClear);
    for (int page = 1; page <= style.Pages; ++page) {
        if (page > 1)
            doc.NewPage();
        doc.SelectFont(style.BoldTitle ? title : font);
        doc.WriteTextAlign(TA_CENTER | TA_TOP);
        doc.WriteTextOut(408, 20, "Quarterly sales by customer, page " + std::to_string(page));
        if (style.BoldTitle)
            doc.SelectFont(font);
        doc.WriteMoveTo(40, 60);
        doc.WriteLineTo(776, 60);
        for (int row = 0; row < style.Lines; ++row) {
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
        if (style.TableBox) {
            doc.SelectBrush(clear);
            doc.WriteRectangle(30, 64, 786, 70 + style.Lines * 20);
        }
        if (style.TotalsBox)
            doc.WriteRectangle(540, 970, 776, 1000);
    }
}

// The report of the given style at 96 pixels per inch, saved into a stream.
inline TMemoryStream SaveSalesReport(const TSalesReportStyle &style)
{
    TQelQelFile doc;
    doc.SetPixelsPerInchX(96);
    doc.SetPixelsPerInchY(96);
    doc.BeginDoc();
    RecordSalesReport(doc, style);
    doc.EndDoc();
    TMemoryStream out;
    doc.SaveToStream(out);
    return out;
}

// The default report, built once.
inline TMemoryStream &SalesReport()
{
    static TMemoryStream stream = SaveSalesReport({});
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

// No dialogs, no progress window.
template <class F> void Prepare(F &filter)
{
    filter.ShowSetupDialog = false;
    filter.ShowProgress = false;
}

// Pages per second over every iteration, and the process's peak resident memory so far.
inline void PageCounters(benchmark::State &state, int pages = BenchPages)
{
    state.counters["pages/s"] =
        benchmark::Counter(double(state.iterations()) * pages, benchmark::Counter::kIsRate);
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

} // namespace qel::bench
