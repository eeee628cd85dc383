// TZqQelExportGraphic: the base of the page-image writers (GIF, JPEG, BMP, EMF, WMF).
//
// Every exported page is recorded into an enhanced metafile of the page's size in screen pixels
// times ScaleX and ScaleY: BeginPage fills it with BackgroundColor and the background image,
// then the report's page player draws the page's records straight onto the metafile's device
// context (DrawDirect), so the writers receive no drawing operation. EndPage hands the finished
// metafile to the writer's EncodePage, which writes the page's file: the first page goes to the
// export's output file, every later page to a file named after it (report.jpg, report0002.jpg,
// ...). With a caller's stream every page is appended to that stream; the later pages' names
// are still announced to OnMakeReportFileName, but not recorded, as no file has them.
//
// Order: as the driver's. A later page's file that cannot be created is reported (its name and
// the reason) and cancels the export, which removes every page file already written under its
// temporary name (the files take their names when the export ends); a cancelled page
// writes nothing. The writer owns the page's metafile, canvas and page file for one page only.
#pragma once

#include "export/ExportFilter.h"
#include "report/format/QelIgnoreDrawing.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Metafile.h"

#include <memory>

namespace qel
{

// The page player draws straight onto the page's metafile, so every drawing operation of the
// filter is empty here.
class TZqQelExportGraphic : public TQelIgnoreDrawing<TZqQelExportFilter>
{
public:
    explicit TZqQelExportGraphic(TComponent *owner = nullptr);
    ~TZqQelExportGraphic() override;

    //----- published properties (BackgroundColor, BackgroundImage and its display type are
    // the driver's)
    double ScaleX = 1.0;
    double ScaleY = 1.0;

    //----- export run
    void ExportToFile(TStream &reportStream, const AnsiString &fileName, int currentPage) override;
    void ExportToStream(TStream &reportStream, TStream &output, int currentPage) override;
    void BeginPage() override;
    void EndPage() override;
    void CancelDoc() override;
    void ResetExportState() override;

    //----- the page size in screen pixels, scaled (W' by H')
    int ScaledPageWidth() const;
    int ScaledPageHeight() const;
    // Where a background picture of the given size goes on the scaled page (not for dtTile).
    TPoint BackgroundPosition(int width, int height) const;

protected:
    // Writes the finished page (a metafile of W' by H') to output.
    virtual void EncodePage(TMetafile &page, TStream &output) = 0;
    // The page rendered into a bitmap of the metafile's size. The writer keeps the bitmap until
    // the next page is rendered (which draws it afresh) or the export ends: one bitmap serves
    // every page of the same size, so its memory is not mapped and cleared anew page by page.
    TBitmap &RenderPage(TMetafile &page, TPixelFormat format);

private:
    void RunPages(int currentPage);
    void PaintBackground(TCanvas &canvas);
    bool OpenPageFile();
    void ReleasePage();

    std::unique_ptr<TMetafile> FPageMetafile;
    std::unique_ptr<TMetafileCanvas> FPageCanvas;
    std::unique_ptr<TStream> FPageFile; // the file of a page after the first
    std::unique_ptr<TBitmap> FPageBitmap; // what RenderPage drew the last page on
    TDeviceContext *FRunDC = nullptr;   // the driver's device context, back after each page
    static constexpr size_t NoUnmadePageFile = size_t(-1);
    size_t FUnmadePageFile = NoUnmadePageFile; // a named page file not created yet
};

} // namespace qel
