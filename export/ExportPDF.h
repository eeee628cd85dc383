// TZqQelExportPDF: the PDF writer. One report file becomes one PDF 1.3 document: one page object
// per exported page with its content stream, pictures as image objects, text in named (not
// embedded) fonts, one shared resource dictionary, the information dictionary, the
// cross-reference table and the trailer. With UseCompression (the default) the page contents,
// the pictures that are not JPEG data (large ones through PNG predictors) and the background
// pattern are /FlateDecode streams at the level of CompressionMethod, and the page contents are
// written compact; without it every stream is written plain, in the full four-decimal form.
//
// Order: as the document model's. BeginDoc writes the header and the catalog; each page's
// content is built in memory and its pictures in a pending area (memory up to a limit, then a
// temporary file), both written at EndPage with the page's length object; EndDoc writes the
// page tree, the shared resources, the font objects, the information dictionary, the
// cross-reference table and the trailer, and closes the file. A cancelled
// export writes nothing more, and the driver deletes the file. Page coordinates are points
// from the lower-left corner; the writer's own numbers never depend on the locale.
//
// Ownership: the writer owns its font table and page buffers; the output stream is the
// driver's. Its settings work without the option dialog, which plugs in through the export
// host's setup-dialog hook.
#pragma once

#include "export/ExportDocument.h"
#include "export/ExportPDFSpool.h"
#include "export/PdfDeflate.h"
#include "export/PdfFonts.h"
#include "export/PicturePart.h"

#include <ctime>
#include <vector>

namespace qel
{

class TBitmap;

class TZqQelExportPDF : public TZqQelExportDocument
{
public:
    explicit TZqQelExportPDF(TComponent *owner = nullptr);
    ~TZqQelExportPDF() override;

    //----- published settings (and those of the document model)
    TPDFCompressionMethod CompressionMethod = cmMaxCompress; // the level of deflated streams
    TPDFFontEncoding Encoding = feWinAnsiEncoding;
    bool UseCompression = true; // streams deflated; read at BeginDoc
    // ifJPG and ifBMP are taken; ifGIF is refused through DoError and the format stays.
    void SetExportImageFormat(TZqExportImageFormat format) override;
    // The creation date written; 0 takes the time of EndDoc.
    std::time_t CreationTime = 0;

    //----- the driver's operations
    void BeginDoc() override;
    void EndDoc() override;
    void BeginPage() override;
    void EndPage() override;
    int ExecuteSetupDialog() override;
    void EncodeText(ByteView text, AnsiString &result) override;
    void NumberToText(AnsiString &s, double value) override;

    //----- page content
    void FlushText() override;
    void LineTo(int x, int y) override;
    void Polyline(std::span<const TPoint> points) override;
    void Polygon(std::span<const TPoint> points) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) override;
    void DrawGraphic(int x, int y, TGraphic &graphic) override;
    void StretchDraw(const TRect &rect, TGraphic &graphic) override;
    void DrawBitmap(int x, int y, TStream &stream) override;
    void StretchDrawBitmap(const TRect &rect, TStream &stream) override;
    void ShadeRect(const TRect &rect, uint8_t shade) override;
    void DrawRichText(const TRect &rect, TStream &stream, int startPos, int endPos,
                      uint8_t flag) override;
    void DrawCheckMark(const TRect &rect, uint8_t kind, TColor color, int penWidth) override;
    void BarCode3of9(int x, int y, int barLength, int barHeight, int narrowWidth, int wideWidth,
                     bool thousandths, bool vertical, ByteView text) override;
    void BarCode2of5(int x, int y, int barLength, int barHeight, int narrowWidth, int wideWidth,
                     bool thousandths, bool vertical, ByteView text) override;

    //----- for the tests
    const TZqPDFFontTable &FontTable() const { return FFontTable; }
    const AnsiString &PageContent() const { return FPageContent; }
    int ObjectCount() const { return FObjectCount; }

    //----- structure
    int NextObjectNumber() { return ++FObjectCount; }
    // Writes "N 0 obj", the body (wrapped in "<<" ">>" when it holds a line break) and, with
    // withEndObj, "endobj", recording the object's offset.
    void WriteObject(const AnsiString &body, int number, bool withEndObj);
    // Writes bitmap as an image object among the page's pending objects; its "/Img" index.
    int WriteImageObject(TBitmap &bitmap);

private:
    //----- units
    double Pt(double pixels) const { return pixels * FPointsPerPixel; }
    double FlipY(double y) const { return FPageHeight != 0 ? FPageHeight - Pt(y) : Pt(y); }
    void Num(AnsiString &s, double v) const;
    void Point(AnsiString &s, double x, double y, const char *op) const; // "x y op"
    void Color(AnsiString &s, TColor color) const;

    //----- content pieces
    bool Skip(bool include); // cancelled, or (after flushing text) switched off
    // Dash, width and colour of the pen; compact content leaves them out for a clear pen, which
    // strokes nothing.
    AnsiString PenSettings() const;
    // The brush colour (after "0 w", the hairline of a stroked outline) for a brush that is not
    // clear; with the pen's settings first: the state of a shape.
    AnsiString FillSettings() const;
    AnsiString ShapeSettings() const;
    bool StrokesNothing() const; // compact content with a clear pen
    void Paint(AnsiString &s, const AnsiString &path, double left, double top, double right,
               double bottom) const;
    void Element(const AnsiString &s); // "q\r" + s + "\rQ\r\n"
    void WriteTextItem(const TZqTextDetails &run);
    AnsiString ArcPath(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, double &cx,
                       double &cy) const;
    void WriteGraphic(TGraphic &graphic, int x, int y, int w, int h);
    // Writes what the page shows of a bitmap picture drawn over the box at (x, y) of w x h page
    // pixels, as WriteGraphic writes its pixels there; false when all of it shows at no fewer
    // pixels than its own (or it is refused), for WriteGraphic to write it as it stands.
    bool WriteShownPart(TZqPictureGrid &grid, int x, int y, int w, int h);
    void PlaceBitmap(TBitmap &bitmap, double x, double y, double w, double h);
    void WritePageBackground();
    void WriteBackgroundPattern(int patternObject);
    void AddOffset(int number, int64_t offset);

    TZqPDFFontTable FFontTable;
    AnsiString FPageContent;
    TZqPdfSpool FPendingObjects; // the page's image objects, written after its content
    std::unique_ptr<TZqPdfDeflater> FDeflater; // while a document is written with compression
    // Page content written compact (with compression): numbers without needless decimals, no
    // pen settings where nothing is stroked. Plain documents keep the full form.
    bool FCompact = false;
    std::vector<char> FPackedContent;          // the page's content deflated
    std::vector<int> FImageList;                            // object numbers; index = "/Img" number
    std::vector<std::pair<int64_t, int>> FPageImageOffsets; // offset in pending objects, number
    std::vector<int64_t> FXrefOffsets;                      // by object number (0 unused)
    int FObjectCount = 0;
    int FPageObject = 0, FContentsObject = 0, FLengthObject = 0;
    int FBackgroundImageIndex = -1;
    double FBackgroundImageWidth = 0, FBackgroundImageHeight = 0;
    double FBackgroundImageX = 0, FBackgroundImageY = 0;
    AnsiString FKids;
    int FPageCount = 0;
    int64_t FOutputSize = 0; // bytes in the output stream
    double FPointsPerPixel = 0.75;
    double FPageWidth = 0, FPageHeight = 0;  // points
    double FLastCharSpacing = 0;             // Tc in force on the page
    std::unique_ptr<TDeviceContext> FFontDC; // measures fonts when the driver gives none
    AnsiString FScratch;                     // reused while building a text block
};

} // namespace qel
