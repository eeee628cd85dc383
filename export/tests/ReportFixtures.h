// Report files made for the export tests: recorded through the report document and saved into
// a memory stream, as a host hands them to a filter.
#pragma once

#include "platform/classes/Stream.h"
#include "platform/gdi/Graphics.h"
#include "report/format/QelQelFile.h"

#include <functional>
#include <memory>

namespace qel::testing
{

// A font of the given face and points (at 96 pixels per inch).
TFont MakeFont(const char *face, int points);

// A report of `pages` pages recorded at 96 pixels per inch on Letter portrait; draw(document,
// page) records the records of each page. Returned saved, positioned at 0.
using TPageDrawer = std::function<void(TQelQelFile &doc, int page)>;
std::unique_ptr<TMemoryStream> MakeReport(int pages, const TPageDrawer &draw,
                                          const std::function<void(TQelQelFile &)> &setup = {});

// A report whose every page holds one text "page N" at (10, 10) in a 12-point font.
std::unique_ptr<TMemoryStream> NumberedReport(int pages);

// A fresh, empty folder for the files of one test; removed with its files by the destructor.
class TScratchFolder
{
public:
    TScratchFolder();
    ~TScratchFolder();
    const AnsiString &Path() const { return FPath; } // with a trailing "/"
    AnsiString operator/(const AnsiString &name) const { return FPath + name; }
    int FileCount() const;

private:
    AnsiString FPath;
};

} // namespace qel::testing
