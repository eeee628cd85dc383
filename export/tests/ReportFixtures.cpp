/*
 * Builds report fixtures for the export tests and reads results back. MakeReport records pages
 * through a TQelQelFile and saves them to a rewound memory stream. PageImage loads such a stream
 * again and plays one page onto a raster device context to get its pixels, which MeanInk can then
 * measure. BoundRle8Picture writes a .bmp in memory whose pixel colours BoundPictureColor
 * predicts. TScratchFolder owns a temporary folder for the length of one test.
 */
#include "ReportFixtures.h"

#include "platform/gdi/GdiConsts.h"
#include "platform/gdi/RasterDC.h"
#include "platform/rtl/Files.h"

#include <algorithm>
#include <cairo.h>
#include <dirent.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace qel::testing
{

TFont MakeFont(const char *face, int points)
{
    TFont font;
    font.SetName(face);
    font.SetSize(points);
    return font;
}

std::unique_ptr<TMemoryStream> MakeReport(int pages, const TPageDrawer &draw,
                                          const std::function<void(TQelQelFile &)> &setup)
{
    TQelQelFile doc;
    doc.SetPixelsPerInchX(96);
    doc.SetPixelsPerInchY(96);
    doc.Description = "Export test report";
    // The setup callback runs before BeginDoc, so it can still change document settings.
    if (setup)
        setup(doc);
    doc.BeginDoc();
    for (int page = 1; page <= pages; ++page) {
        // Pages after the first begin with NewPage, so draw is called once per page on a fresh
        // page.
        if (page > 1)
            doc.NewPage();
        draw(doc, page);
    }
    doc.EndDoc();
    auto stream = std::make_unique<TMemoryStream>();
    doc.SaveToStream(*stream);
    stream->SetPosition(0);
    return stream;
}

void WriteManyHatchedRectangles(TQelQelFile &doc, int count)
{
    const TColor colors[] = {clBlack, clBlue, clRed};
    for (int i = 0; i < count; ++i) {
        TBrush brush;
        // The style steps through six hatch styles counted from bsHorizontal while the colour
        // steps through three. Each rectangle is one pixel inside the last at left, top and right
        // and two at the bottom; for example, i = 2 gives (12, 42, 804, 1042).
        brush.SetStyle(TBrushStyle(bsHorizontal + i % 6));
        brush.SetColor(colors[i % 3]);
        doc.SelectBrush(brush);
        doc.WriteRectangle(10 + i, 40 + i, 806 - i, 1046 - 2 * i);
    }
}

void WriteHatchedRunPage(TQelQelFile &doc, int count)
{
    doc.SelectFont(MakeFont("Arial", 12));
    doc.WriteTextAlign(TA_LEFT | TA_TOP);
    doc.WriteTextOut(20, 10, "Before");
    WriteManyHatchedRectangles(doc, count);
    TBrush yellow;
    yellow.SetColor(clYellow);
    doc.SelectBrush(yellow);
    doc.WriteRectangle(300, 300, 500, 400);
    TBrush clear;
    clear.SetStyle(bsClear);
    doc.SelectBrush(clear);
    doc.WriteTextOut(320, 360, "After");
}

std::vector<uint32_t> PageImage(TStream &report, int page)
{
    TQelQelFile doc;
    // Rewinds first, so a stream that was already read can be played again.
    report.SetPosition(0);
    doc.LoadFromStream(report);
    TRasterDeviceContext dc(PageImageWidth, PageImageHeight);
    doc.PlayPage(dc, page);
    cairo_surface_t *surface = dc.Surface();
    cairo_surface_flush(surface);
    const uint8_t *data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<uint32_t> pixels;
    pixels.reserve(size_t(PageImageWidth) * PageImageHeight);
    for (int y = 0; y < PageImageHeight; ++y)
        for (int x = 0; x < PageImageWidth; ++x)
            pixels.push_back(reinterpret_cast<const uint32_t *>(data + size_t(y) * stride)[x] &
                             0xFFFFFF);
    return pixels;
}

double MeanInk(const std::function<uint32_t(int x, int y)> &at, const std::vector<TRect> &areas)
{
    double ink = 0;
    int64_t pixels = 0;
    for (const TRect &r : areas)
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x) {
                const uint32_t c = at(x, y);
                ink +=
                    1 - ((c >> 16 & 255) * 299 + (c >> 8 & 255) * 587 + (c & 255) * 114) / 255000.0;
                ++pixels;
            }
    // Empty or zero-size areas give 0 instead of dividing by zero.
    return pixels == 0 ? 0 : ink / double(pixels);
}

std::unique_ptr<TMemoryStream> NumberedReport(int pages)
{
    return MakeReport(pages, [](TQelQelFile &doc, int page) {
        if (page == 1)
            doc.SelectFont(MakeFont("Arial", 12));
        doc.WriteTextOut(10, 10, "page " + std::to_string(page));
    });
}

namespace
{

// The colour of palette entry i: every entry its own red.
uint32_t PaletteColor(int i)
{
    // Red equals i, so all 256 entries differ.
    return 0xFF000000u | uint32_t(i) << 16 | uint32_t(i * 7 & 0xFF) << 8 | uint32_t(i * 13 & 0xFF);
}

int PatternIndex(int x, int y)
{
    // The index rises by one every 255 pixels across and every 8 rows down, modulo 256. For
    // example, (600, 20) gives 2 + 2 = 4.
    return (x / 255 + y / 8) % 256;
}

} // namespace

uint32_t BoundPictureColor(bool patterned, int x, int y)
{
    return PaletteColor(patterned ? PatternIndex(x, y) : 0);
}

std::string BoundRle8Picture(bool patterned)
{
    auto u16 = [](std::string &s, uint32_t v) {
        s += char(v & 0xFF);
        s += char(v >> 8 & 0xFF);
    };
    auto u32 = [&](std::string &s, uint32_t v) {
        u16(s, v & 0xFFFF);
        u16(s, v >> 16);
    };
    std::string rle;
    if (patterned) {
        for (int row = 0; row < BoundPictureHeight; ++row) { // the bottom row first
            const int y = BoundPictureHeight - 1 - row;
            for (int x = 0; x < BoundPictureWidth; x += 255) {
                // A run is a count byte and then a colour index, at most 255 pixels long. A row of
                // 8192 pixels is 32 full runs plus one run of 32.
                rle += char(std::min(255, BoundPictureWidth - x));
                rle += char(PatternIndex(x, y));
            }
            rle += '\0';
            rle += char(row + 1 < BoundPictureHeight ? 0 : 1); // end of row, of picture
        }
    } else {
        // Holds only the end-of-picture marker, so no pixel is coded and every pixel keeps index
        // 0.
        rle = std::string("\0\1", 2);
    }
    // Pixels start after the 14-byte file header, the 40-byte info header and 256 four-byte
    // palette entries, which is 1078 bytes.
    const uint32_t bitsAt = 14 + 40 + 256 * 4;
    std::string b = "BM";
    u32(b, bitsAt + uint32_t(rle.size()));
    u32(b, 0);
    u32(b, bitsAt);
    for (uint32_t v : {40u, uint32_t(BoundPictureWidth), uint32_t(BoundPictureHeight)})
        u32(b, v);
    u16(b, 1);
    u16(b, 8);
    for (uint32_t v : {1u /* BI_RLE8 */, uint32_t(rle.size()), 3780u, 3780u, 256u, 0u})
        u32(b, v);
    for (int i = 0; i < 256; ++i)
        u32(b, PaletteColor(i) & 0xFFFFFF);
    return b + rle;
}

TScratchFolder::TScratchFolder()
{
    AnsiString pattern = IncludeTrailingPathDelimiter(TempFolder()) + "qel_export_XXXXXX";
    // mkdtemp fills in the XXXXXX inside pattern's own buffer, so pattern becomes the created
    // path.
    if (!::mkdtemp(pattern.data()))
        throw EInOutError("No scratch folder");
    FPath = IncludeTrailingPathDelimiter(pattern);
}

namespace
{

template <class F> void EachFile(const AnsiString &folder, F f)
{
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent *e = ::readdir(dir)) {
        std::string name = e->d_name;
        if (name != "." && name != "..")
            f(name);
    }
    ::closedir(dir);
}

} // namespace

TScratchFolder::~TScratchFolder()
{
    std::error_code ignored; // nothing to do about a folder that can't be removed
    // The error_code overload reports failure instead of throwing from a destructor.
    std::filesystem::remove_all(FPath, ignored);
}

int TScratchFolder::FileCount() const
{
    int n = 0;
    // Counts only direct entries, subfolders included, and not their contents. A missing folder
    // counts as 0.
    EachFile(FPath, [&](const std::string &) { ++n; });
    return n;
}

} // namespace qel::testing
