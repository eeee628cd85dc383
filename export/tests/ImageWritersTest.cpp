// The page-image writers: file names per page, every format read back by a real decoder
// (giflib, libjpeg, the bitmap and metafile readers) and compared with the raster playback of
// the same page, scaling, background colour and picture placement, and page files that can't
// be made.
#include "ReportFixtures.h"

#include "export/ExportImages.h"
#include "export/ExportMessages.h"
#include "platform/gdi/RasterDC.h"
#include "platform/gdi/tests/PatternDibs.h"
#include "platform/graphics/GifEncoder.h"
#include "platform/graphics/JpegCodec.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/StringTable.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace qel
{
namespace
{

using testing::MakeFont;
using testing::MakeReport;
using testing::NumberedReport;
using testing::TScratchFolder;

// A page of shapes in a few flat colours, text and a line: what every format must carry.
std::unique_ptr<TMemoryStream> ShapesReport(int pages = 1)
{
    return MakeReport(pages, [](TQelQelFile &doc, int page) {
        TBrush brush;
        brush.SetColor(TColor(0x0000FF)); // red
        doc.SelectBrush(brush);
        TPen pen;
        pen.SetColor(clBlack);
        pen.SetWidth(2);
        doc.SelectPen(pen);
        doc.WriteRectangle(40, 40, 240, 140);
        brush.SetColor(TColor(0xFF8000)); // a blue
        doc.SelectBrush(brush);
        doc.WriteEllipse(300, 60, 500, 200);
        doc.WriteMoveTo(40, 300);
        doc.WriteLineTo(700, 320);
        doc.SelectFont(MakeFont("Arial", 14));
        doc.WriteTextOut(60, 400, "Page " + std::to_string(page));
    });
}

AnsiString ReadFile(const AnsiString &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::span<const uint8_t> Bytes(const AnsiString &s)
{
    return {reinterpret_cast<const uint8_t *>(s.data()), s.size()};
}

void Quiet(TZqQelExportFilter &w)
{
    w.ShowSetupDialog = false;
    w.ShowProgress = false;
}

// The page as the raster device context draws it, at the screen's resolution.
TPixelBuffer RasterPage(TMemoryStream &report, int page, int width, int height)
{
    TQelQelFile doc;
    report.SetPosition(0);
    doc.LoadFromStream(report);
    TRasterDeviceContext dc(width, height);
    dc.Clear(RGB(255, 255, 255));
    doc.PlayPage(dc, page);
    return dc.Pixels();
}

// How many pixels differ by more than tolerance in any channel.
int DifferentPixels(const TPixelBuffer &a, const TPixelBuffer &b, int tolerance)
{
    EXPECT_EQ(a.Width, b.Width);
    EXPECT_EQ(a.Height, b.Height);
    if (a.Width != b.Width || a.Height != b.Height)
        return -1;
    int count = 0;
    for (size_t i = 0; i < a.Pixels.size(); ++i) {
        const uint32_t p = a.Pixels[i], q = b.Pixels[i];
        for (int shift : {0, 8, 16}) {
            const int d = int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF);
            if (std::abs(d) > tolerance) {
                ++count;
                break;
            }
        }
    }
    return count;
}

// A GIF file decoded by giflib into ARGB pixels.
TPixelBuffer DecodeGifFile(const AnsiString &name)
{
    int error = 0;
    GifFileType *gif = DGifOpenFileName(name.c_str(), &error);
    if (!gif) {
        ADD_FAILURE() << "giflib cannot open " << name << ": " << GifErrorString(error);
        return {};
    }
    TPixelBuffer out;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount >= 1) {
        const SavedImage &image = gif->SavedImages[0];
        const ColorMapObject *map =
            image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        out = TPixelBuffer(gif->SWidth, gif->SHeight);
        for (int y = 0; y < image.ImageDesc.Height; ++y)
            for (int x = 0; x < image.ImageDesc.Width; ++x) {
                const GifColorType c =
                    map->Colors[image.RasterBits[y * image.ImageDesc.Width + x]];
                out.At(x + image.ImageDesc.Left, y + image.ImageDesc.Top) =
                    MakeArgb(c.Red, c.Green, c.Blue);
            }
    } else {
        ADD_FAILURE() << "giflib cannot read " << name;
    }
    DGifCloseFile(gif, &error);
    return out;
}

TPixelBuffer DecodeBmpFile(const AnsiString &name)
{
    TBitmap bitmap;
    TFileStream in(name, fmOpenRead);
    bitmap.LoadFromStream(in);
    return bitmap.Pixels();
}

// A metafile page file played back onto a raster device context of its size.
TPixelBuffer PlayMetafileFile(const AnsiString &name)
{
    TMetafile metafile;
    TFileStream in(name, fmOpenRead);
    metafile.LoadFromStream(in);
    TBitmap bitmap(metafile.Width(), metafile.Height());
    bitmap.Canvas().Draw(0, 0, metafile);
    return bitmap.Pixels();
}

constexpr int PageW = 816, PageH = 1056; // Letter at 96 pixels per inch

TEST(ImageWriters, DisplayNamesAndExtensions)
{
    struct TCase {
        std::unique_ptr<TZqQelExportGraphic> Writer;
        const char *Name, *Ext;
    };
    TCase cases[] = {
        {std::make_unique<TZqQelExportGIF>(), "GIF 圖檔 (*.gif)", "*.gif"},
        {std::make_unique<TZqQelExportJPEG>(), "JPEG 圖檔 (*.jpg)", "*.jpg;*.jpeg"},
        {std::make_unique<TZqQelExportBMP>(), "點陣圖 (*.bmp)", "*.bmp"},
        {std::make_unique<TZqQelExportEMF>(), "Enhanced 向量圖 (*.emf)", "*.emf"},
        {std::make_unique<TZqQelExportWMF>(), "Windows 向量圖 (*.wmf)", "*.wmf"},
    };
    for (const TCase &c : cases) {
        EXPECT_EQ(AnsiToUtf8(c.Writer->DisplayName, 950), c.Name);
        EXPECT_EQ(c.Writer->FileExtension, c.Ext);
        EXPECT_EQ(c.Writer->ScaleX, 1.0);
        EXPECT_EQ(c.Writer->BackgroundColor, clWhite);
        EXPECT_EQ(c.Writer->BackgroundImageDisplayType, dtCenter);
    }
    TZqQelExportJPEG jpeg;
    EXPECT_EQ(jpeg.Quality, 100);
    EXPECT_TRUE(jpeg.ProgressiveEncoding);
    EXPECT_EQ(jpeg.PixelFormat, pf24bit);
}

TEST(ImageWriters, OneFilePerPageNamedByPositionInRange)
{
    TScratchFolder dir;
    auto report = NumberedReport(5);
    {
        TZqQelExportJPEG w;
        Quiet(w);
        w.ExportToFile(*report, dir / "out.jpg", 1);
        ASSERT_FALSE(w.Cancelled());
        EXPECT_EQ(w.GeneratedFiles(),
                  (std::vector<AnsiString>{dir / "out.jpg", dir / "out0002.jpg", dir / "out0003.jpg",
                                           dir / "out0004.jpg", dir / "out0005.jpg"}));
    }
    TScratchFolder dir2;
    TZqQelExportJPEG w;
    Quiet(w);
    ASSERT_TRUE(w.SetPages("2-4"));
    std::vector<int> announced;
    w.OnMakeReportFileName = [&](TQelExportFilter &, AnsiString &, int page) {
        announced.push_back(page);
    };
    w.ExportToFile(*report, dir2 / "out.jpg", 1);
    ASSERT_FALSE(w.Cancelled());
    EXPECT_EQ(w.GeneratedFiles(), (std::vector<AnsiString>{dir2 / "out.jpg", dir2 / "out0002.jpg",
                                                           dir2 / "out0003.jpg"}));
    EXPECT_EQ(announced, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(dir2.FileCount(), 3);
    for (const AnsiString &name : w.GeneratedFiles()) {
        TJpegInfo info = ReadJpegInfo(Bytes(ReadFile(name)));
        EXPECT_EQ(info.Width, PageW);
        EXPECT_EQ(info.Height, PageH);
        EXPECT_TRUE(info.Progressive);
    }
}

TEST(ImageWriters, EveryFormatReadBackMatchesRasterPlayback)
{
    TScratchFolder dir;
    auto report = ShapesReport();
    const TPixelBuffer expected = RasterPage(*report, 1, PageW, PageH);
    // How far a format may stray from the raster playback: lossless formats show the same
    // pixels; JPEG is lossy.
    struct TCase {
        std::unique_ptr<TZqQelExportGraphic> Writer;
        const char *File;
        std::function<TPixelBuffer(const AnsiString &)> Decode;
        int Tolerance;
        int MaxDifferent;
    };
    auto jpeg = [](const AnsiString &name) { return DecodeJpeg(Bytes(ReadFile(name))); };
    TCase cases[] = {
        {std::make_unique<TZqQelExportGIF>(), "page.gif", DecodeGifFile, 0, 0},
        {std::make_unique<TZqQelExportBMP>(), "page.bmp", DecodeBmpFile, 0, 0},
        {std::make_unique<TZqQelExportJPEG>(), "page.jpg", jpeg, 48, PageW * PageH / 500},
        {std::make_unique<TZqQelExportEMF>(), "page.emf", PlayMetafileFile, 0, PageW * PageH / 1000},
        {std::make_unique<TZqQelExportWMF>(), "page.wmf", PlayMetafileFile, 0, PageW * PageH / 1000},
    };
    for (TCase &c : cases) {
        SCOPED_TRACE(c.File);
        Quiet(*c.Writer);
        c.Writer->ExportToFile(*report, dir / c.File, 1);
        ASSERT_FALSE(c.Writer->Cancelled());
        const TPixelBuffer got = c.Decode(dir / c.File);
        EXPECT_LE(DifferentPixels(expected, got, c.Tolerance), c.MaxDifferent);
    }
    const AnsiString gif = ReadFile(dir / "page.gif");
    EXPECT_EQ(gif.substr(0, 6), "GIF89a") << "GIF data, not JPEG under a .gif name";
    EXPECT_EQ(ReadFile(dir / "page.bmp").substr(0, 2), "BM");
    EXPECT_EQ(ReadFile(dir / "page.wmf").substr(0, 4), AnsiString("\xD7\xCD\xC6\x9A", 4));
}

// A page after a drawn one shows only its own drawing, in every raster format: the bitmap a
// page is rendered on serves the next page too, so it must come back white.
TEST(ImageWriters, APageAfterADrawnOneShowsOnlyItsOwn)
{
    TScratchFolder dir;
    auto report = MakeReport(3, [](TQelQelFile &doc, int page) {
        if (page == 2)
            return; // blank
        TBrush brush;
        brush.SetColor(TColor(page == 1 ? 0x0000FF : 0x00C000));
        doc.SelectBrush(brush);
        doc.WriteRectangle(40 * page, 40, 240 * page, 140 * page);
    });
    auto jpeg = [](const AnsiString &name) { return DecodeJpeg(Bytes(ReadFile(name))); };
    struct TCase {
        std::unique_ptr<TZqQelExportGraphic> Writer;
        const char *Name, *Ext;
        std::function<TPixelBuffer(const AnsiString &)> Decode;
        int Tolerance, MaxDifferent; // JPEG strays at edges, not by a whole drawing
    };
    auto monochrome = std::make_unique<TZqQelExportBMP>();
    monochrome->Monochrome = true;
    TCase cases[] = {
        {std::make_unique<TZqQelExportGIF>(), "out", ".gif", DecodeGifFile, 0, 0},
        {std::make_unique<TZqQelExportBMP>(), "out", ".bmp", DecodeBmpFile, 0, 0},
        {std::move(monochrome), "mono", ".bmp", DecodeBmpFile, 0, 0},
        {std::make_unique<TZqQelExportJPEG>(), "out", ".jpg", jpeg, 48, PageW * PageH / 500},
    };
    for (TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Name) + c.Ext);
        Quiet(*c.Writer);
        c.Writer->ExportToFile(*report, dir / (AnsiString(c.Name) + c.Ext), 1);
        ASSERT_FALSE(c.Writer->Cancelled());
        for (int page : {2, 3}) {
            SCOPED_TRACE(page);
            TPixelBuffer expected = RasterPage(*report, page, PageW, PageH);
            if (AnsiString(c.Name) == "mono") {
                TBitmap b;
                b.SetPixels(std::move(expected));
                b.SetMonochrome(true);
                expected = b.Pixels();
            }
            const AnsiString file =
                dir / (AnsiString(c.Name) + "000" + std::to_string(page) + c.Ext);
            EXPECT_LE(DifferentPixels(expected, c.Decode(file), c.Tolerance), c.MaxDifferent);
        }
    }
}

// A page holding a picture file in rect (inclusive), or at its own size from rect's top-left
// corner when rect is empty: through a bitmap record, or else a graphic record.
std::unique_ptr<TMemoryStream> PlacedPicture(const std::string &picture, const TRect &rect,
                                             bool bitmapRecord)
{
    return MakeReport(1, [&](TQelQelFile &doc, int) {
        if (rect.IsEmpty() && bitmapRecord)
            doc.WriteDrawBitmap(rect.Left, rect.Top, picture);
        else if (rect.IsEmpty())
            doc.WriteDrawGraphic(rect.Left, rect.Top, picture);
        else if (bitmapRecord)
            doc.WriteStretchBitmap(rect, picture);
        else
            doc.WriteStretchGraphic(rect, picture);
    });
}

// A picture of the picture bound's 2^25 pixels running past the page: at its own size from
// (300, 400), drawn smaller (1200 x 600 from (100, 100)) and larger (twice its size from
// (200, 300)). Every lossless format shows exactly the pixels the raster playback of the page
// shows, which at its own size are the picture's own, though the page records only what shows.
TEST(ImageWriters, PicturesRunningPastThePageShowTheirPixelsThere)
{
    TScratchFolder dir;
    const std::string picture = testing::BoundRle8Picture(true);
    struct TPlacement {
        const char *Name;
        TRect Rect; // empty: at its own size from the top-left corner
    };
    const TPlacement placements[] = {
        {"own size", Rect(300, 400, 300, 400)},
        {"smaller", Rect(100, 100, 1300, 700)},
        {"larger", Rect(200, 300, 200 + 2 * testing::BoundPictureWidth,
                        300 + 2 * testing::BoundPictureHeight)},
    };
    for (const TPlacement &p : placements) {
        SCOPED_TRACE(p.Name);
        auto report = PlacedPicture(picture, p.Rect, false);
        const TPixelBuffer expected = RasterPage(*report, 1, PageW, PageH);
        if (p.Rect.IsEmpty()) {
            TPixelBuffer own(PageW, PageH, 0xFFFFFFFFu);
            for (int y = p.Rect.Top; y < PageH; ++y)
                for (int x = p.Rect.Left; x < PageW; ++x)
                    own.At(x, y) =
                        testing::BoundPictureColor(true, x - p.Rect.Left, y - p.Rect.Top);
            EXPECT_EQ(DifferentPixels(own, expected, 0), 0);
        }
        struct TCase {
            std::unique_ptr<TZqQelExportGraphic> Writer;
            const char *File;
            std::function<TPixelBuffer(const AnsiString &)> Decode;
        };
        TCase cases[] = {
            {std::make_unique<TZqQelExportGIF>(), "page.gif", DecodeGifFile},
            {std::make_unique<TZqQelExportBMP>(), "page.bmp", DecodeBmpFile},
            {std::make_unique<TZqQelExportEMF>(), "page.emf", PlayMetafileFile},
            {std::make_unique<TZqQelExportWMF>(), "page.wmf", PlayMetafileFile},
        };
        for (TCase &c : cases) {
            SCOPED_TRACE(c.File);
            Quiet(*c.Writer);
            report->SetPosition(0);
            c.Writer->ExportToFile(*report, dir / c.File, 1);
            ASSERT_FALSE(c.Writer->Cancelled());
            // A GIF holds 256 colours: the raster playback's pixels as a GIF of them holds them.
            TPixelBuffer want = expected;
            if (AnsiString(c.File) == "page.gif") {
                const std::vector<uint8_t> gif = EncodeGif(expected);
                std::ofstream(dir / "expected.gif", std::ios::binary)
                    .write(reinterpret_cast<const char *>(gif.data()), std::streamsize(gif.size()));
                want = DecodeGifFile(dir / "expected.gif");
            }
            EXPECT_EQ(DifferentPixels(want, c.Decode(dir / c.File), 0), 0);
            EXPECT_LT(FileSize(dir / c.File), 4 * 1024 * 1024); // a page's pixels
        }
    }
}

// Bitmap records of every depth (RLE8, RLE4, 1, 4, 8, 16, 24 and 32 bits) on a page, at their
// own size running past it, shrunk, shrunk past its edge and enlarged past it: the EMF and WMF
// pages hold each picture no larger than it came nor than the page's part of it at its depth
// (with the records' headers, bitmap header and colour table), and the EMF and WMF pages (which
// the raster page images play) show exactly the pixels drawing the page directly gives.
TEST(ImageWriters, BitmapRecordsShowTheirPixelsAndCostNoMoreThanTheyCameOrShow)
{
    TScratchFolder dir;
    constexpr int W = 900, H = 1150;
    struct TPlacement {
        const char *Name;
        TRect Rect; // inclusive; empty: at its own size from the top-left corner
    };
    const TPlacement placements[] = {
        {"own size, past the page", Rect(-100, -50, -100, -50)},
        {"shrunk", Rect(10, 20, 409, 319)},
        {"shrunk, past the page", Rect(-50, 800, 549, 1299)},
        {"enlarged, past the page", Rect(-300, -200, -301 + 2 * W, -201 + 2 * H)},
    };
    auto write = [&](TZqQelExportGraphic &w, TMemoryStream &report, const AnsiString &file) {
        Quiet(w);
        report.SetPosition(0);
        w.ExportToFile(report, dir / file, 1);
        EXPECT_FALSE(w.Cancelled());
        return FileSize(dir / file);
    };
    auto blank = MakeReport(1, [](TQelQelFile &, int) {});
    TZqQelExportEMF blankEmf;
    TZqQelExportWMF blankWmf;
    const int64_t blankSizes[] = {write(blankEmf, *blank, "blank.emf"),
                                  write(blankWmf, *blank, "blank.wmf")};
    for (const test::TPatternDib &picture : test::PatternDibs(W, H)) {
        const std::string bmp = picture.BmpFile();
        const size_t ownBits = picture.Bits.size();
        const size_t infoBytes = BitmapInfoBytes(picture.Info).size();
        for (const TPlacement &p : placements) {
            SCOPED_TRACE(picture.Name + ", " + p.Name);
            auto report = PlacedPicture(bmp, p.Rect, true);
            const TPixelBuffer expected = RasterPage(*report, 1, PageW, PageH);
            const TRect dest =
                p.Rect.IsEmpty()
                    ? TRect{p.Rect.Left, p.Rect.Top, p.Rect.Left + W, p.Rect.Top + H}
                    : TRect{p.Rect.Left, p.Rect.Top, p.Rect.Right + 1, p.Rect.Bottom + 1};
            TRect shown;
            IntersectRect(shown, dest, TRect{0, 0, PageW, PageH});
            const size_t shownBits =
                size_t((shown.Width() * picture.Info.bmiHeader.biBitCount + 31) / 32 * 4) *
                size_t(shown.Height());
            // The picture's record and the state records about it (a few dozen bytes).
            const int64_t most = int64_t(infoBytes + std::min(ownBits, shownBits)) + 80 + 128;
            struct TCase {
                std::unique_ptr<TZqQelExportGraphic> Writer;
                const char *File;
                std::function<TPixelBuffer(const AnsiString &)> Decode;
                int64_t Blank; // the page's size without the picture
            };
            TCase cases[] = {
                {std::make_unique<TZqQelExportEMF>(), "page.emf", PlayMetafileFile, blankSizes[0]},
                {std::make_unique<TZqQelExportWMF>(), "page.wmf", PlayMetafileFile, blankSizes[1]},
            };
            for (TCase &c : cases) {
                SCOPED_TRACE(c.File);
                EXPECT_LE(write(*c.Writer, *report, c.File) - c.Blank, most);
                EXPECT_EQ(DifferentPixels(expected, c.Decode(dir / c.File), 0), 0);
            }
        }
    }
}

TEST(ImageWriters, ScalesResizeThePageAndItsContent)
{
    TScratchFolder dir;
    auto report = ShapesReport();
    TZqQelExportBMP w;
    Quiet(w);
    w.ScaleX = 2;
    w.ScaleY = 0.5;
    w.ExportToFile(*report, dir / "scaled.bmp", 1);
    ASSERT_FALSE(w.Cancelled());
    TPixelBuffer got = DecodeBmpFile(dir / "scaled.bmp");
    EXPECT_EQ(got.Width, PageW * 2);
    EXPECT_EQ(got.Height, PageH / 2);
    // The red rectangle from (40, 40) to (240, 140) now lies at (80, 20) to (480, 70).
    EXPECT_EQ(got.At(300, 45) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(got.At(600, 45) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(ImageWriters, BackgroundColourFillsThePage)
{
    TScratchFolder dir;
    auto report = ShapesReport();
    TZqQelExportBMP w;
    Quiet(w);
    w.BackgroundColor = clBlack;
    w.ExportToFile(*report, dir / "black.bmp", 1);
    TPixelBuffer got = DecodeBmpFile(dir / "black.bmp");
    EXPECT_EQ(got.At(5, 5) & 0xFFFFFF, 0u);
    EXPECT_EQ(got.At(140, 90) & 0xFFFFFF, 0xFF0000u) << "the report is drawn over it";
}

// A green picture whose bottom-left pixel (its transparent colour) is white.
std::unique_ptr<TBitmap> MarkedPicture(int w, int h)
{
    auto bitmap = std::make_unique<TBitmap>(w, h);
    bitmap->Canvas().Brush().SetColor(TColor(0x00FF00));
    bitmap->Canvas().FillRect(TRect{0, 0, w, h});
    bitmap->ScanLine(h - 1)[0] = 0xFFFFFFFFu;
    return bitmap;
}

TEST(ImageWriters, BackgroundPictureTiledAndPlaced)
{
    TScratchFolder dir;
    auto report = MakeReport(1, [](TQelQelFile &, int) {});
    {
        TZqQelExportBMP w;
        Quiet(w);
        w.BackgroundImage().SetGraphic(MarkedPicture(100, 50));
        w.BackgroundImageDisplayType = dtTile;
        w.ExportToFile(*report, dir / "tile.bmp", 1);
        TPixelBuffer got = DecodeBmpFile(dir / "tile.bmp");
        for (int y : {0, 50, 100, 1050})
            for (int x : {0, 100, 200, 800}) {
                EXPECT_EQ(got.At(x + 1, y) & 0xFFFFFF, 0x00FF00u) << x << "," << y;
                if (y + 49 < PageH) {
                    EXPECT_EQ(got.At(x, y + 49) & 0xFFFFFF, 0xFFFFFFu) << "transparent corner";
                }
            }
    }
    // dtBottomRight puts the picture's bottom-right corner on the page's.
    TZqQelExportBMP w;
    Quiet(w);
    w.BackgroundImage().SetGraphic(MarkedPicture(100, 50));
    w.BackgroundImageDisplayType = dtBottomRight;
    w.ExportToFile(*report, dir / "corner.bmp", 1);
    TPixelBuffer got = DecodeBmpFile(dir / "corner.bmp");
    EXPECT_EQ(got.At(PageW - 1, PageH - 1) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(got.At(PageW - 100, PageH - 50) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(got.At(PageW - 101, PageH - 1) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(got.At(PageW - 1, PageH - 51) & 0xFFFFFF, 0xFFFFFFu);
}

TEST(ImageWriters, BackgroundPositionTable)
{
    TZqQelExportBMP w;
    TZqDocumentInfo info;
    info.PageWidth = 250;
    info.PageHeight = 120;
    TMemoryStream sink;
    w.StartManualExport(sink, info, 1);
    struct TCase {
        TZqBackgroundDisplayType Type;
        int W, H, X, Y;
    };
    const TCase cases[] = {
        {dtTopLeft, 100, 50, 0, 0},         {dtTopCenter, 100, 50, 75, 0},
        {dtTopRight, 100, 50, 150, 0},      {dtCenterLeft, 100, 50, 0, 35},
        {dtCenter, 100, 50, 75, 35},        {dtCenterRight, 100, 50, 150, 35},
        {dtBottomLeft, 100, 50, 0, 70},     {dtBottomCenter, 100, 50, 75, 70},
        {dtBottomRight, 100, 50, 150, 70},  {dtCenter, 301, 201, -25, -40},
        {dtTile, 100, 50, 0, 0},
    };
    for (const TCase &c : cases) {
        w.BackgroundImageDisplayType = c.Type;
        const TPoint p = w.BackgroundPosition(c.W, c.H);
        EXPECT_EQ(p.x, c.X) << int(c.Type);
        EXPECT_EQ(p.y, c.Y) << int(c.Type);
    }
}

TEST(ImageWriters, PageFileThatCannotBeMadeCancelsAndRemovesWhatWasWritten)
{
    TScratchFolder dir;
    auto report = NumberedReport(3);
    // A folder stands where the second page's file would go: the page can't take its name.
    ASSERT_EQ(::mkdir((dir / "out0002.bmp").c_str(), 0700), 0);
    TZqQelExportBMP w;
    Quiet(w);
    std::vector<AnsiString> errors;
    w.OnError = [&](TQelExportFilter &, const AnsiString &m) { errors.push_back(m); };
    w.ExportToFile(*report, dir / "out.bmp", 1); // refused as the page's file is made
    EXPECT_TRUE(w.Cancelled());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"" + dir / "out0002.bmp" + "\". It is not a regular file"),
              AnsiString::npos)
        << errors[0];
    EXPECT_EQ(dir.FileCount(), 1);
    EXPECT_FALSE(FileExists(dir / "out.bmp")) << "the first page's file is removed";
    EXPECT_FALSE(FileExists(dir / "out0003.bmp"));
    struct stat st {};
    EXPECT_EQ(::stat((dir / "out0002.bmp").c_str(), &st), 0) << "what was there stays";
    ::rmdir((dir / "out0002.bmp").c_str());
}

TEST(ImageWriters, CancelDuringAPageWritesNoFileForIt)
{
    TScratchFolder dir;
    auto report = NumberedReport(3);
    TZqQelExportGIF w;
    Quiet(w);
    w.OnBeginPage = [&](TQelExportFilter &) {
        if (w.PagesExported() == 2)
            w.CancelDoc();
    };
    w.ExportToFile(*report, dir / "out.gif", 1);
    EXPECT_TRUE(w.Cancelled());
    EXPECT_EQ(dir.FileCount(), 0);
}

TEST(ImageWriters, CallersStreamTakesEveryPage)
{
    TScratchFolder dir;
    auto report = NumberedReport(2);
    TZqQelExportBMP w;
    Quiet(w);
    TMemoryStream out;
    w.ExportToStream(*report, out, 1);
    ASSERT_FALSE(w.Cancelled());
    const int64_t one = 54 + int64_t(PageW * 3) * PageH; // rows of 2448 bytes need no padding
    EXPECT_EQ(out.Size(), 2 * one);
    EXPECT_EQ(dir.FileCount(), 0);
}

TEST(ImageWriters, ACancelledStreamExportLeavesFilesOfThePageNamesAlone)
{
    // A caller's stream has no file names: a cancel on page 3 must not take the names pages 2
    // and 3 would have had in a file export (0002.jpg, relative to the current folder) for
    // files of its own.
    TScratchFolder dir;
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    std::ofstream("0002.jpg") << "a user's picture";
    std::ofstream("0003.jpg") << "another";
    auto report = NumberedReport(3);
    TZqQelExportJPEG w;
    Quiet(w);
    std::vector<AnsiString> named;
    w.OnMakeReportFileName = [&](TQelExportFilter &, AnsiString &name, int) {
        named.push_back(name);
    };
    w.OnEndPage = [&](TQelExportFilter &) {
        if (w.PagesExported() == 3)
            w.CancelDoc();
    };
    TMemoryStream out;
    w.ExportToStream(*report, out, 1);
    EXPECT_TRUE(w.Cancelled());
    EXPECT_TRUE(w.GeneratedFiles().empty());
    EXPECT_EQ(named.size(), 2u) << "the page names are still announced";
    EXPECT_EQ(ReadFile(dir / "0002.jpg"), "a user's picture");
    EXPECT_EQ(ReadFile(dir / "0003.jpg"), "another");
    ASSERT_EQ(::chdir(previous), 0);
}

} // namespace
} // namespace qel
