// Report files made for the export tests: recorded through the report document and saved into
// a memory stream, as a host hands them to a filter.
#pragma once

#include "platform/classes/Stream.h"
#include "platform/gdi/Graphics.h"
#include "report/format/QelQelFile.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qel::testing
{

// A font of the given face and points (at 96 pixels per inch).
TFont MakeFont(const char *face, int points);

// A report of `pages` pages recorded at 96 pixels per inch on Letter portrait; draw(document,
// page) records the records of each page. Returned saved, positioned at 0.
using TPageDrawer = std::function<void(TQelQelFile &doc, int page)>;
std::unique_ptr<TMemoryStream> MakeReport(int pages, const TPageDrawer &draw,
                                          const std::function<void(TQelQelFile &)> &setup = {});

// Hatched rectangles over the page, each a little smaller than the one before, in every hatch
// and three colours: no two alike.
void WriteManyHatchedRectangles(TQelQelFile &doc, int count);
// A page of such rectangles between texts: the word "Before" at (20, 10), the rectangles, then a
// yellow box (300, 300)-(500, 400) and the word "After" at (320, 360) on it, in 12-point Arial.
void WriteHatchedRunPage(TQelQelFile &doc, int count);

// The page's image of a page of a report on a Letter page (816 x 1056 pixels), as its raster
// playback draws it: 0xRRGGBB, row by row.
constexpr int PageImageWidth = 816, PageImageHeight = 1056;
std::vector<uint32_t> PageImage(TStream &report, int page = 1);

// How much ink areas of a page hold: the mean darkness of their pixels (0xRRGGBB, at(x, y)), 0 for
// white to 1 for black. A picture's coding blurs thin lines but keeps their ink.
double MeanInk(const std::function<uint32_t(int x, int y)> &at, const std::vector<TRect> &areas);

// A report whose every page holds one text "page N" at (10, 10) in a 12-point font.
std::unique_ptr<TMemoryStream> NumberedReport(int pages);

// A .bmp file of an RLE8 picture of 8192 x 4096 pixels, the picture bound: patterned, each row
// runs of 255 pixels whose colour index goes up by one along the row and every 8 rows (270 KB),
// else no pixel data at all, every pixel colour 0 (1.1 KB). BoundPictureColor is the colour of
// its pixel (x, y), counted from the top-left corner.
constexpr int BoundPictureWidth = 8192, BoundPictureHeight = 4096;
std::string BoundRle8Picture(bool patterned);
uint32_t BoundPictureColor(bool patterned, int x, int y); // 0xFFRRGGBB

// A fresh, empty folder for the files of one test; removed with all it holds by the destructor.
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
