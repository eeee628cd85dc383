// TZqQelExportGraphic: the base of the page-image writers (GIF, JPEG, BMP, EMF, WMF).
//
// Every exported page is recorded into an enhanced metafile of the page's size in screen pixels
// times ScaleX and ScaleY: BeginPage fills it with BackgroundColor and the background image,
// then the report's page player draws the page's records straight onto the metafile's device
// context (DrawDirect), so the writers receive no drawing operation. EndPage hands the finished
// metafile to the writer's EncodePage, which writes the page's file: the first page goes to the
// export's output file, every later page to a file named after it (report.jpg, report0002.jpg,
// ...). With a caller's stream every page is appended to that stream.
//
// Order: as the driver's. A later page's file that cannot be created is reported (string 65185)
// and cancels the export, which deletes every page file already written; a cancelled page
// writes nothing. The writer owns the page's metafile, canvas and page file for one page only.
#pragma once

#include "export/ExportFilter.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Metafile.h"

#include <memory>

namespace qel
{

class TZqQelExportGraphic : public TZqQelExportFilter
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

    //----- the page size in screen pixels, scaled (W' by H')
    int ScaledPageWidth() const;
    int ScaledPageHeight() const;
    // Where a background picture of the given size goes on the scaled page (not for dtTile).
    TPoint BackgroundPosition(int width, int height) const;

    //----- drawing operations: the page player draws directly, these are never called
    void SetFont(const TFont &) override {}
    void SelectFont(const TFont &, const TQelFontRecord &) override {}
    void SelectPen(const TPen *) override {}
    void SelectBrush(const TBrush *) override {}
    void SetTextAlign(uint16_t) override {}
    void TextOut(int, int, ByteView) override {}
    void MoveTo(int, int) override {}
    void LineTo(int, int) override {}
    void TextOutLen(int, int, const char *, int) override {}
    void ExtTextOut(int, int, uint16_t, const TRect &, const char *, int) override {}
    void TextRect(const TRect &, int, int, ByteView) override {}
    void FillRect(const TRect &) override {}
    void Rectangle(int, int, int, int) override {}
    void RoundRect(int, int, int, int, int, int) override {}
    void Ellipse(int, int, int, int) override {}
    void DrawGraphic(int, int, TGraphic &) override {}
    void StretchDraw(const TRect &, TGraphic &) override {}
    void DrawBitmap(int, int, TStream &) override {}
    void StretchDrawBitmap(const TRect &, TStream &) override {}
    void ShadeRect(const TRect &, uint8_t) override {}
    void SetBkColor(TColor) override {}
    void TextRectAligned(const TRect &, int, int, ByteView, bool, const TRect &) override {}
    void DrawRichText(const TRect &, TStream &, int, int, uint8_t) override {}
    void DrawCheckMark(const TRect &, uint8_t, TColor, int) override {}
    void ArcShape(uint8_t, int, int, int, int, int, int, int, int) override {}
    void PolyShape(uint8_t, std::span<const TPoint>) override {}
    void BarCode3of9(int, int, int, int, int, int, bool, bool, ByteView) override {}
    void BarCode2of5(int, int, int, int, int, int, bool, bool, ByteView) override {}

protected:
    // Writes the finished page (a metafile of W' by H') to output.
    virtual void EncodePage(TMetafile &page, TStream &output) = 0;
    // The page rendered into a bitmap of the metafile's size.
    static std::unique_ptr<TBitmap> RenderPage(TMetafile &page, TPixelFormat format);

private:
    void RunPages(int currentPage);
    void PaintBackground(TCanvas &canvas);
    bool OpenPageFile();
    void ReleasePage();

    std::unique_ptr<TMetafile> FPageMetafile;
    std::unique_ptr<TMetafileCanvas> FPageCanvas;
    std::unique_ptr<TStream> FPageFile; // the file of a page after the first
    TDeviceContext *FRunDC = nullptr;   // the driver's device context, back after each page
    static constexpr size_t NoUnmadePageFile = size_t(-1);
    size_t FUnmadePageFile = NoUnmadePageFile; // a named page file not created yet
};

} // namespace qel
