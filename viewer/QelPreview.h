// TQelPreview: the control that shows one page of a report document at a time, zoomed, in a
// scrolling box, and prints page ranges of it.
//
// The preview owns a loader (TQelFiler) that holds the document shown, the setup of the page in
// view, and the page target that plays the page. A document given with SetDocument or loaded
// with LoadFromFile/LoadFromStream belongs to the loader, which frees it when it is given
// another or the preview is destroyed; ReleaseDocument hands it back to the caller instead (the
// viewer window lets go of a document two previews share, or one the engine still records).
//
// Painting plays the current page through the device layer's raster backend into an image of
// the visible area, moved by the scroll position; PaintTo does the same on any device context
// (tests record the calls). Printing runs inside Print; paint requests that arrive meanwhile
// (the printer's page event pumps messages) are refused, and so is another document (the
// printed one stays until the run ends). While any preview prints, paging changes what a
// preview shows but leaves the printer alone: a print run prints every page with the setup it
// began with, and the page in view gives the printer its setup again when the run has ended.
#pragma once

#include "platform/forms/ScrollBox.h"
#include "report/format/QelFiler.h"
#include "report/format/QelPrinter.h"
#include "report/format/QelPrinterSetup.h"
#include "viewer/QelZoom.h"

#include <memory>

namespace qel
{

class TDeviceContext;

class TQelPreview : public TScrollBox
{
public:
    TQelPreview(TComponent *owner, TWinControl *parent);
    ~TQelPreview() override;

    //----- paging
    virtual void SetPage(int page);
    void FirstPage() { SetPage(1); }
    void PriorPage() { SetPage(CurrentPage - 1); }
    void NextPage() { SetPage(CurrentPage + 1); }
    void LastPage() { SetPage(PageCount()); }
    int PageCount() const;
    AnsiString Title() const; // the document's description (ANSI bytes)

    //----- zoom
    void SetZoom(int percent);
    void SetZoomMode(int mode); // a TQelZoom ordinal; others are only stored
    int ZoomPercent() const { return FZoomPercent; }
    TQelZoom ZoomMode() const { return FZoomMode; }
    void FitWidth();
    void FitHeight();
    void FitPage();

    //----- the document
    TQelQelFile *Document() const { return FFiler.Document(); }
    void SetDocument(std::unique_ptr<TQelQelFile> document);
    // Gives the document back to the caller; the preview shows nothing afterwards.
    std::unique_ptr<TQelQelFile> ReleaseDocument();
    bool LoadFromFile(const AnsiString &fileName); // false: see Filer().LastError()
    bool LoadFromStream(TStream &stream);
    void SaveToFile(const AnsiString &fileName);
    void SaveToStream(TStream &stream);
    TQelFiler &Filer() { return FFiler; }

    //----- setup
    // The setup for printing: the page in view gives it its setup; the print and printer setup
    // dialogs change it for the prints that follow.
    TQelPrinterSetup &PrinterSetup() { return FPrinterSetup; }
    // The paper of the page in view, as the page recorded it: the sheet is drawn and fitted on it,
    // whatever paper a print was then sent on.
    const TQelPrinterSetup &PageSetup() const { return FPageSetup; }
    void AssignPrinterSetup(const TQelPrinterSetup &setup) { FPrinterSetup.Assign(setup); }
    void ApplyPageSetup();
    void UpdatePageSize();

    //----- printing
    // Prints pages first..last (0 or less: from the first, to the last page). Raises
    // "Printing in progress." while a print run is active.
    void Print(int first, int last);
    bool Printing() const { return FPrinting; }
    TQelPrinter *Printer() const { return FPrinter; } // the print run's, null otherwise
    // Ends the print run after the current page and cancels its job (the form that prints is
    // closing); nothing when not printing.
    void CancelPrint();
    bool UseChosenSetup = false;
    // The name of the report file shown, for print jobs of reports without a description; a
    // load from a file sets it, whoever shows a document otherwise names it here.
    AnsiString DocumentName;
    TQelPrinter::TPrintPageEvent OnPrintPage;

    //----- painting
    // Paints the visible area (clientWidth x clientHeight) onto dc as the window shows it.
    void PaintTo(TDeviceContext &dc, int clientWidth, int clientHeight);
    void PaintClient(TPaintCanvas &canvas) override;
    void Resize() override;

    int CurrentPage = 1;

private:
    void Attached();
    TQelPrinterSetup FPrinterSetup;
    TQelPrinterSetup FPageSetup;
    TQelFiler FFiler;
    TQelDeviceContext FDeviceContext;
    int FZoomPercent = 100;
    TQelZoom FZoomMode = az100;
    bool FPrinting = false;
    TQelPrinter *FPrinter = nullptr;
    bool FPainting = false;
    bool FSetupPending = false; // the page in view has not given the printer its setup
};

} // namespace qel
