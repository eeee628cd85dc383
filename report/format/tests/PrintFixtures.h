// Helpers of the printing tests: report documents whose pages carry their own setup and a
// marker record, and a log of the pages played (which page, on what device state).
#pragma once

#include "platform/gdi/GdiTypes.h"
#include "report/format/QelPrinterSetup.h"
#include "report/format/QelQelFile.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qel::test
{

// A record code of the tests only: an i32 page number, logged when the page plays.
inline constexpr int kPageMarkCode = 0x7A01;

// Setups of a page: A4 (portrait or landscape) and Letter, marked as set by a report.
void SetA4(TQelPrinterSetup &setup, bool landscape = false);
void SetLetter(TQelPrinterSetup &setup);

using TPageSetupMaker = std::function<void(TQelPrinterSetup &setup, int page)>;

// A document of count pages, recorded at 96 pixels per inch; page n has the setup the maker
// gives it (on a fresh setup), draws "Page n" and carries a page mark. Without finish the
// document is left recording (its last page still open).
std::unique_ptr<TQelQelFile> MakeDocument(int count, const TPageSetupMaker &setupOf,
                                          bool finish = true);

struct TPlayedPage {
    int Page = 0;
    TPoint ViewportOrg;
    int PixelsPerInchX = 0;
};

// Logs every page mark played while it exists; OnPlay (when set) runs after each entry.
class TPageLog
{
public:
    TPageLog();
    ~TPageLog();
    TPageLog(const TPageLog &) = delete;
    TPageLog &operator=(const TPageLog &) = delete;

    std::vector<int> Pages() const;
    std::vector<TPlayedPage> Played;
    std::function<void(int page)> OnPlay;
};

// The page count of a PDF held in memory, as pdfinfo reads it (-1 when it cannot).
int PdfPageCount(const std::string &pdfBytes);

} // namespace qel::test
