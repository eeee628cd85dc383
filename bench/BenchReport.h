// The 1,000-page report the export benchmarks share: a title, a header with a rule, and 45 rows
// of four columns (left and right aligned) with a rule under every fifth row. Built once, kept
// saved in memory as a host hands report files to a writer.
#pragma once

#include "platform/classes/Stream.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/gdi/Graphics.h"
#include "report/format/QelQelFile.h"

namespace qel::bench
{

constexpr int BenchPages = 1000;
constexpr int LinesPerPage = 45;

inline TMemoryStream &SalesReport()
{
    static TMemoryStream stream = [] {
        TQelQelFile doc;
        doc.SetPixelsPerInchX(96);
        doc.SetPixelsPerInchY(96);
        doc.BeginDoc();
        TFont font;
        font.SetName("Arial");
        font.SetSize(9);
        for (int page = 1; page <= BenchPages; ++page) {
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
        }
        doc.EndDoc();
        TMemoryStream out;
        doc.SaveToStream(out);
        return out;
    }();
    return stream;
}

} // namespace qel::bench
