#include "export/ExportGraphic.h"

#include "export/ExportMessages.h"
#include "export/ExportUtils.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/MathUtil.h"
#include "platform/rtl/StringTable.h"

#include <algorithm>

namespace qel
{

namespace
{

int ScaledLength(double length, double scale)
{
    const double v = length * scale;
    if (!(v > 0))
        return 0;
    return int(std::min<int64_t>(RoundHalfEven(v), INT32_MAX));
}

// The background picture stretched to its size times the scales, transparent.
std::unique_ptr<TBitmap> ScaledBackground(TGraphic &image, double scaleX, double scaleY)
{
    const int w = ScaledLength(image.Width(), scaleX);
    const int h = ScaledLength(image.Height(), scaleY);
    if (w <= 0 || h <= 0)
        return nullptr;
    auto bitmap = std::make_unique<TBitmap>(w, h);
    bitmap->Canvas().StretchDraw(TRect{0, 0, w, h}, image);
    bitmap->SetTransparent(true);
    return bitmap;
}

} // namespace

TZqQelExportGraphic::TZqQelExportGraphic(TComponent *owner)
    : TQelIgnoreDrawing<TZqQelExportFilter>(owner)
{
}

TZqQelExportGraphic::~TZqQelExportGraphic()
{
    ReleasePage();
}

//----- the run

void TZqQelExportGraphic::ExportToFile(TStream &reportStream, const AnsiString &fileName,
                                       int currentPage)
{
    TZqQelExportFilter::ExportToFile(reportStream, fileName, currentPage);
    RunPages(currentPage);
}

void TZqQelExportGraphic::ExportToStream(TStream &reportStream, TStream &output, int currentPage)
{
    TZqQelExportFilter::ExportToStream(reportStream, output, currentPage);
    RunPages(currentPage);
}

void TZqQelExportGraphic::RunPages(int currentPage)
{
    if (Cancelled() || !Reader())
        return;
    TQelQelFile &reader = *Reader();
    reader.ZoomX = int32_t(std::clamp<int64_t>(RoundHalfEven(reader.ZoomX * ScaleX), 1, 100000));
    reader.ZoomY = int32_t(std::clamp<int64_t>(RoundHalfEven(reader.ZoomY * ScaleY), 1, 100000));
    DrawDirect = true;
    // The page in progress goes however the run ends: a failed run (memory included) leaves
    // its canvas and metafile to no one else.
    struct TPagesEnd {
        TZqQelExportGraphic &Writer;
        ~TPagesEnd()
        {
            Writer.ReleasePage();
            Writer.FPageBitmap.reset();
        }
    } pagesEnd{*this};
    ExportPages(currentPage);
}

int TZqQelExportGraphic::ScaledPageWidth() const
{
    const TZqDocumentInfo *info = DocumentInfo();
    return info ? ScaledLength(info->PageWidth, ScaleX) : 0;
}

int TZqQelExportGraphic::ScaledPageHeight() const
{
    const TZqDocumentInfo *info = DocumentInfo();
    return info ? ScaledLength(info->PageHeight, ScaleY) : 0;
}

TPoint TZqQelExportGraphic::BackgroundPosition(int width, int height) const
{
    const int pw = ScaledPageWidth(), ph = ScaledPageHeight();
    int x = 0, y = 0;
    switch (BackgroundImageDisplayType) {
    case dtTopCenter:
    case dtCenter:
    case dtBottomCenter:
        x = (pw - width) / 2;
        break;
    case dtTopRight:
    case dtCenterRight:
    case dtBottomRight:
        x = pw - width;
        break;
    default:
        break;
    }
    switch (BackgroundImageDisplayType) {
    case dtCenterLeft:
    case dtCenter:
    case dtCenterRight:
        y = (ph - height) / 2;
        break;
    case dtBottomLeft:
    case dtBottomCenter:
    case dtBottomRight:
        y = ph - height;
        break;
    default:
        break;
    }
    return TPoint{x, y};
}

//----- pages

void TZqQelExportGraphic::PaintBackground(TCanvas &canvas)
{
    const int w = ScaledPageWidth(), h = ScaledPageHeight();
    canvas.Brush().SetColor(BackgroundColor);
    canvas.Brush().SetStyle(bsSolid);
    canvas.FillRect(TRect{0, 0, w, h});
    TGraphic *image = BackgroundImage().Graphic();
    if (!image || image->Empty())
        return;
    std::unique_ptr<TBitmap> bitmap = ScaledBackground(*image, ScaleX, ScaleY);
    if (!bitmap)
        return; // scaled to nothing: there is nothing to place, and tiling would not advance
    if (BackgroundImageDisplayType == dtTile) {
        for (int y = 0; y < h; y += bitmap->Height())
            for (int x = 0; x < w; x += bitmap->Width())
                canvas.Draw(x, y, *bitmap);
        return;
    }
    const TPoint at = BackgroundPosition(bitmap->Width(), bitmap->Height());
    canvas.Draw(at.x, at.y, *bitmap);
}

void TZqQelExportGraphic::BeginPage()
{
    if (Cancelled())
        return;
    ReleasePage();
    FPageMetafile = std::make_unique<TMetafile>();
    FPageMetafile->SetWidth(ScaledPageWidth());
    FPageMetafile->SetHeight(ScaledPageHeight());
    FPageCanvas = std::make_unique<TMetafileCanvas>(*FPageMetafile, nullptr);
    FPageCanvas->DC().SetFrameOnly(true); // a picture is recorded as far as the page shows it
    PaintBackground(*FPageCanvas);
    FRunDC = DC;
    DC = &FPageCanvas->DC();
    TZqQelExportFilter::BeginPage();
}

bool TZqQelExportGraphic::OpenPageFile()
{
    const int k = PagesExported();
    if (k <= 1)
        return true;
    AnsiString ext;
    CheckFileExtension(ext);
    AnsiString name =
        ExtractFilePath(OutputFileName) + MakePageFileName(OutputFileName, ext, k);
    if (CallerOwnsStream()) {
        // The page goes to the caller's stream: its name is announced, but no file is made
        // under it, so it is not recorded (a cancel would delete a file of that name).
        if (OnMakeReportFileName)
            OnMakeReportFileName(*this, name, k);
        return true;
    }
    name = MakeReportFileName(name, k);
    FUnmadePageFile = GeneratedFiles().size() - 1;
    try {
        FPageFile = CreateExportFile(name);
    } catch (const EStreamError &e) {
        DoError(CannotCreateMessage(sZqCannotCreateFile, e));
        CancelDoc();
        return false;
    }
    FUnmadePageFile = NoUnmadePageFile;
    OutputStream = FPageFile.get();
    return true;
}

void TZqQelExportGraphic::EndPage()
{
    if (Cancelled() || !FPageCanvas) {
        ReleasePage();
        return;
    }
    if (!OpenPageFile()) {
        ReleasePage();
        return;
    }
    DC = FRunDC;
    FPageCanvas->Finish();
    FPageCanvas.reset();
    if (!OutputStream)
        throw EWriteError("The export has no output to write the page to");
    EncodePage(*FPageMetafile, *OutputStream);
    if (Cancelled()) {
        ReleasePage();
        return;
    }
    TZqQelExportFilter::EndPage();
    FPageMetafile.reset();
    if (!CallerOwnsStream()) {
        if (FPageFile) {
            if (OutputStream == FPageFile.get())
                OutputStream = nullptr;
            FPageFile.reset();
        } else {
            CloseOutputFile(); // the first page's file, opened by the driver
        }
    }
}

void TZqQelExportGraphic::ReleasePage()
{
    if (FPageCanvas) {
        if (DC == &FPageCanvas->DC())
            DC = FRunDC; // the driver's own context may already be gone with a failed run
        FPageCanvas.reset();
    }
    FPageMetafile.reset();
    if (FPageFile) {
        if (OutputStream == FPageFile.get())
            OutputStream = nullptr;
        FPageFile.reset();
    }
}

void TZqQelExportGraphic::ResetExportState()
{
    ReleasePage();
    FPageBitmap.reset();
    FUnmadePageFile = NoUnmadePageFile;
}

void TZqQelExportGraphic::CancelDoc()
{
    // A page file that was named but never made is not ours to delete.
    if (FUnmadePageFile != NoUnmadePageFile)
        ForgetGeneratedFile(FUnmadePageFile);
    FUnmadePageFile = NoUnmadePageFile;
    if (FPageFile) {
        if (OutputStream == FPageFile.get())
            OutputStream = nullptr;
        FPageFile.reset(); // closed before the driver deletes it
    }
    TZqQelExportFilter::CancelDoc();
}

TBitmap &TZqQelExportGraphic::RenderPage(TMetafile &page, TPixelFormat format)
{
    const int w = std::max(page.Width(), 1), h = std::max(page.Height(), 1);
    if (FPageBitmap && FPageBitmap->Width() == w && FPageBitmap->Height() == h) {
        // White again, as a new bitmap is; the previous page's format and monochrome go too.
        for (int y = 0; y < h; ++y) {
            uint32_t *row = FPageBitmap->ScanLine(y);
            std::fill(row, row + w, 0xFFFFFFFFu);
        }
        FPageBitmap->SetPixelFormat(pfDevice);
    } else {
        FPageBitmap.reset(); // the old one goes before the new one is made
        FPageBitmap = std::make_unique<TBitmap>(w, h);
    }
    FPageBitmap->Canvas().Draw(0, 0, page);
    FPageBitmap->SetPixelFormat(format);
    return *FPageBitmap;
}

} // namespace qel
