// The page preview: paging, zoom and fitting, painting through the raster backend, printing.
#include "viewer/QelPreview.h"

#include "platform/forms/Application.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/RasterDC.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/MathUtil.h"
#include "report/format/QelQelFile.h"
#include "report/format/QelUtil.h"

namespace qel
{

namespace
{

// Print runs going on in the process: while there is one, no preview touches the printer.
int ActivePrintRuns = 0;

// Checks only this preview's own print flag; print runs of other previews are seen only through
// ActivePrintRuns in ApplyPageSetup.
void RequireNotPrinting(bool printing)
{
    if (printing)
        throw Exception("Printing in progress.");
}

} // namespace

TQelPreview::TQelPreview(TComponent *owner, TWinControl *parent) : TScrollBox(owner, parent) {}

TQelPreview::~TQelPreview() = default;

int TQelPreview::PageCount() const
{
    return Document() ? Document()->PageCount() : 0;
}

AnsiString TQelPreview::Title() const
{
    return Document() ? Document()->Description : AnsiString();
}

void TQelPreview::SetPage(int page)
{
    // The page must differ from the current one and lie in 1..PageCount(), otherwise nothing
    // changes. A document with no pages therefore keeps CurrentPage as it was, and a new page
    // reads its own setup before the page box is sized from it.
    if (page == CurrentPage || !Document() || page < 1 || page > PageCount())
        return;
    CurrentPage = page;
    ApplyPageSetup();
    UpdatePageSize();
}

void TQelPreview::ApplyPageSetup()
{
    if (!Document())
        return;
    // ReadPageSetup fills FPrinterSetup from the page's record and reports whether the page had
    // one. The page setup copies the result in either case, so the sheet is drawn on the paper the
    // page gives even when nothing reaches the printer.
    const bool recorded = Document()->ReadPageSetup(FPrinterSetup, CurrentPage);
    FPageSetup.Assign(FPrinterSetup);
    if (!recorded)
        return;
    // Printer and screen agree on the page in view, except during a print run, which keeps
    // the setup it gave the printer.
    FSetupPending = ActivePrintRuns > 0;
    // Inside a print run the flag stays set, and the run's cleanup in Print calls this method
    // again once the count is back to zero.
    if (!FSetupPending)
        FPrinterSetup.ApplyToPrinter();
}

void TQelPreview::UpdatePageSize()
{
    if (FPrinting || !Document())
        return;
    // Both extents come from the paper size, the zoom percentage and the screen's pixels per inch,
    // so the box grows with both zoom and paper.
    const int ppi = Screen().PixelsPerInch();
    const int height = ZoomedPageExtent(FPageSetup.PaperLength(), FZoomPercent, ppi);
    const int width = ZoomedPageExtent(FPageSetup.PaperWidth(), FZoomPercent, ppi);
    // With an unchanged extent only a repaint is asked for; a different extent is given to the box
    // instead.
    if (PageBox().Width() == width && PageBox().Height() == height)
        Invalidate();
    else
        PageBox().SetSize(width, height);
}

void TQelPreview::SetZoom(int percent)
{
    // The value is clamped first, so a request that clamps to the current zoom does nothing at
    // all.
    percent = ClampZoom(percent);
    if (percent == FZoomPercent)
        return;
    FZoomPercent = percent;
    // The document's own zoom is set to match, so the page plays at the preview's scale.
    if (Document())
        Document()->ZoomX = Document()->ZoomY = percent;
    UpdatePageSize();
}

void TQelPreview::SetZoomMode(int mode)
{
    if (mode < az200 || mode > azPage)
        return; // an ordinal outside the enumeration has no zoom to store
    FZoomMode = static_cast<TQelZoom>(mode);
    switch (mode) {
    case azWidth:
        FitWidth();
        break;
    case azHeight:
        FitHeight();
        break;
    case azPage:
        FitPage();
        break;
    default:
        // The remaining ordinals are fixed percentages, each mapped by FixedZoomPercent.
        SetZoom(FixedZoomPercent(mode));
        break;
    }
}

void TQelPreview::FitWidth()
{
    SetZoom(FitWidthPercent(Width(), FPageSetup.PaperWidth(), Screen().PixelsPerInch()));
}

void TQelPreview::FitHeight()
{
    SetZoom(FitHeightPercent(Height(), FPageSetup.PaperLength(), Screen().PixelsPerInch()));
}

void TQelPreview::FitPage()
{
    // FitPageByWidth compares the window's proportions with the paper's to choose which side
    // limits the fit; that side's fit then sets the zoom.
    if (FitPageByWidth(Width(), Height(), FPageSetup.PaperWidth(), FPageSetup.PaperLength()))
        FitWidth();
    else
        FitHeight();
}

void TQelPreview::Resize()
{
    // Fitted modes recompute their percentage from the new width or height before the base class
    // lays out the scroll box; fixed percentages are left alone.
    if (FZoomMode == azWidth || FZoomMode == azHeight || FZoomMode == azPage)
        SetZoomMode(FZoomMode);
    TScrollBox::Resize();
}

void TQelPreview::Attached()
{
    if (Document())
        Document()->ZoomX = Document()->ZoomY = FZoomPercent;
    // The pages' records are read over what the printer holds, as printing reads them: a paper
    // a page's record names counts as the page's even where the setup held it before.
    FPrinterSetup.ReadFromPrinter();
    Invalidate();
}

void TQelPreview::SetDocument(std::unique_ptr<TQelQelFile> document)
{
    if (!document)
        return;
    // Refused during this preview's print run, since the printed document must stay until the run
    // ends. An empty pointer is ignored before that check.
    RequireNotPrinting(FPrinting);
    CurrentPage = 1;
    DocumentName.clear();
    // The loader takes ownership. CurrentPage was set to 1 directly because SetPage(1) would skip
    // the setup when the page number is already 1, hence the explicit ApplyPageSetup below.
    FFiler.SetFile(std::move(document));
    Attached();
    ApplyPageSetup();
    UpdatePageSize();
}

std::unique_ptr<TQelQelFile> TQelPreview::ReleaseDocument()
{
    std::unique_ptr<TQelQelFile> document = FFiler.Release();
    DocumentName.clear();
    CurrentPage = 1;
    PageBox().SetSize(0, 0);
    Invalidate();
    return document;
}

bool TQelPreview::LoadFromFile(const AnsiString &fileName)
{
    RequireNotPrinting(FPrinting);
    const bool loaded = FFiler.LoadFromFile(fileName);
    if (loaded)
        DocumentName = fileName;
    Attached();
    // -1 differs from every page, so SetPage(1) passes its equality check and applies page 1's
    // setup. A failed load still runs Attached and SetPage on whatever the loader holds.
    CurrentPage = -1;
    SetPage(1);
    return loaded;
}

bool TQelPreview::LoadFromStream(TStream &stream)
{
    RequireNotPrinting(FPrinting);
    const bool loaded = FFiler.LoadFromStream(stream);
    if (loaded)
        DocumentName.clear(); // its user names it
    Attached();
    CurrentPage = -1;
    SetPage(1);
    return loaded;
}

void TQelPreview::SaveToFile(const AnsiString &fileName)
{
    FFiler.SaveToFile(fileName);
}

void TQelPreview::SaveToStream(TStream &stream)
{
    FFiler.SaveToStream(stream);
}

void TQelPreview::CancelPrint()
{
    if (FPrinter)
        FPrinter->Stopped = FPrinter->Aborted = true;
}

void TQelPreview::Print(int first, int last)
{
    RequireNotPrinting(FPrinting);
    FPrinting = true;
    // Counted for the whole process, so every preview defers applying its page setup to the
    // printer until all runs have ended.
    ++ActivePrintRuns;
    // TDone's destructor undoes the run's state on every exit, exceptions included. It is declared
    // before printer, so it runs after printer is gone and clears FPrinter, which pointed at that
    // local object.
    struct TDone {
        TQelPreview &P;
        ~TDone()
        {
            --ActivePrintRuns;
            P.FPrinting = false;
            P.FPrinter = nullptr;
            P.Invalidate();
            P.OnPrintPage = nullptr;
            if (P.FSetupPending) {
                P.FSetupPending = false;
                // Failures are swallowed because an exception leaving a destructor while another
                // unwinds ends the program.
                try {
                    P.ApplyPageSetup();
                } catch (...) {
                    // the printer keeps the last page's setup until the next page change
                }
            }
        }
    } done{*this};
    if (TQelQelFile *document = Document()) {
        TQelPrinter printer;
        FPrinter = &printer;
        printer.UseChosenSetup = UseChosenSetup;
        printer.JobName = ExtractFileName(DocumentName);
        document->AssignPrinterSetup(FPrinterSetup);
        // Example: Print(0, 0) on a 12-page document sends pages 1 to 12; Print(3, 0) sends 3 to
        // 12.
        if (last <= 0)
            last = PageCount();
        if (first <= 0)
            first = 1;
        printer.OnPrintPage = OnPrintPage;
        FFiler.SendRange(printer, first, last);
    }
}

void TQelPreview::PaintTo(TDeviceContext &dc, int clientWidth, int clientHeight)
{
    const HBRUSH face = CreateSolidBrush(ColorToRGB(clBtnFace));
    TQelQelFile *document = Document();
    if (!document) {
        dc.FillRect(TRect{0, 0, clientWidth, clientHeight}, face);
        return;
    }
    const int ppi = Screen().PixelsPerInch();
    // Scroll positions are multiplied by the screen's ppi and divided by the context's: 240 at 96
    // ppi on a 192 ppi context gives 120, while on the raster made at screen ppi it stays 240.
    const int sx = MulDiv(HorzPosition(), ppi, dc.GetDeviceCaps(LOGPIXELSX));
    const int sy = MulDiv(VertPosition(), ppi, dc.GetDeviceCaps(LOGPIXELSY));
    // Two previews may show one document at different zooms.
    document->ZoomX = document->ZoomY = FZoomPercent;

    dc.FillRect(TRect{0, 0, clientWidth, clientHeight}, face);
    const HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
    // The white sheet covers the page box's extent, shifted by the scroll offset, over the
    // face-coloured background.
    dc.FillRect(TRect{-sx, -sy, PageBox().Width() - sx, PageBox().Height() - sy}, white);

    const TPoint saved = dc.GetViewportOrgEx();
    SetViewportOrigin(dc, ppi, ppi, -sx, -sy);
    FDeviceContext.SetDC(&dc);
    // TRestore detaches the page target and puts the saved viewport origin back even when SendPage
    // throws.
    struct TRestore {
        TDeviceContext &DC;
        TQelDeviceContext &Target;
        TPoint Origin;
        ~TRestore()
        {
            Target.SetDC(nullptr);
            DC.SetViewportOrgEx(Origin.x, Origin.y);
        }
    } restore{dc, FDeviceContext, saved};
    // A document without pages shows only the background and the blank sheet.
    if (document->PageCount() >= 1)
        FFiler.SendPage(FDeviceContext, CurrentPage);
}

void TQelPreview::PaintClient(TPaintCanvas &canvas)
{
    // A paint requested while one is in progress returns at once; TClear resets the flag on every
    // exit path.
    if (FPainting)
        return;
    FPainting = true;
    struct TClear {
        bool &Flag;
        ~TClear() { Flag = false; }
    } clear{FPainting};
    // Nothing is drawn while this preview prints, nor on an empty canvas.
    if (FPrinting || canvas.Width() <= 0 || canvas.Height() <= 0)
        return;
    const int ppi = Screen().PixelsPerInch();
    // The page is drawn off screen into a raster of the canvas size at screen resolution, then
    // copied onto the canvas in one step.
    TRasterDeviceContext raster(canvas.Width(), canvas.Height(), ppi, ppi);
    PaintTo(raster, canvas.Width(), canvas.Height());
    canvas.DrawRaster(0, 0, raster);
}

} // namespace qel
