// Writes the benchmarks' sales report (BenchReport.h) of any number of pages and rows to a
// report file, for the scripts that time the web service on large reports.
//
// usage: sales_report_file FILE [PAGES [ROWS]]   (default 1,000 pages of 45 rows)
#include "bench/BenchReport.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

int main(int argc, char **argv)
{
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s FILE [PAGES [ROWS]]\n", argv[0]);
        return 2;
    }
    qel::bench::TSalesReportStyle style;
    if (argc >= 3)
        style.Pages = std::atoi(argv[2]);
    if (argc == 4)
        style.Lines = std::atoi(argv[3]);
    if (style.Pages < 1 || style.Lines < 0) {
        std::fprintf(stderr, "%s: PAGES must be at least 1, ROWS at least 0\n", argv[0]);
        return 2;
    }
    try {
        qel::TQelQelFile doc;
        doc.SetPixelsPerInchX(96);
        doc.SetPixelsPerInchY(96);
        doc.BeginDoc();
        qel::bench::RecordSalesReport(doc, style);
        doc.EndDoc();
        doc.SaveToFile(argv[1]);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
    return 0;
}
