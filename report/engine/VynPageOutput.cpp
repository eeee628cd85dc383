// Page output: beginning and finishing the output of a pass, the viewer window, printing.
#include "report/engine/VynPage.h"

#include "report/engine/VynApp.h"
#include "report/engine/VynRep.h"
#include "report/engine/VynRtf.h"
#include "report/format/QelOutput.h"
#include "report/format/QelOutputHooks.h"
#include "report/format/QelPrinter.h"
#include "report/format/QelQelFile.h"

namespace qel
{

namespace
{

// The name of a print job of a report without a description (a description names the job
// itself): the report's name, else the page's, as the viewer names one by its file.
AnsiString PrintJobName(const TVynPage &page)
{
    const TVynReport *report = page.Report();
    return report && !report->Name().empty() ? report->Name() : page.Name();
}

} // namespace

void TVynPage::BeginOutput()
{
    PercentDone = 0;
    PageIndex = 1;
    PageNumber = 1;
    PagesOutput = 0;
    if (OutputType == otNormal && Output) {
        Canvas = &Output->Canvas();
        Output->AutoSave = FPageSetup->Destination == destFile;
        Output->QelFileName = QelFileName;
        Output->Description = Description;
        Output->BeginDoc();
        if (Output->OutputMode() == omDocument)
            OpenPreview();
        if (Output->OutputMode() == omNone)
            TotalPages = 0;
    }
    UpdateStatus(vsBegun);
}

void TVynPage::OpenPreview()
{
    if (FPageSetup->Destination != destScreen)
        return;
    FPreviewDocument.reset();
    if (OnPreview) {
        OnPreview(this);
        return;
    }
    if (PreviewHook) {
        PreviewHook(this);
        return;
    }
    Viewer = CreateQelViewer();
    if (!Viewer)
        return;
    Viewer->SetZoomIndex(FPageSetup->PreviewSettings().Zoom);
    // The router shows the document in the viewer and hands it over when the document ends.
    if (Output)
        Output->SetViewer(Viewer);
    Viewer->SetAbortHandler([this] { ViewerAbort(); });
    Viewer->SetGenerating(true);
    if (FPageSetup->PreviewSettings().ModalPreview != mpModal)
        Viewer->Show();
}

void TVynPage::CloseViewer()
{
    if (!Viewer)
        return;
    std::shared_ptr<TQelViewerHook> viewer = std::move(Viewer);
    viewer->SetAbortHandler(nullptr);
    viewer->SetGenerating(false);
    viewer->Close();
}

void TVynPage::FinishOutput()
{
    TotalPages = PageNumber;
    PercentDone = 100;
    if (OutputType == otRichText || !Output) {
        FinishRtf();
        return;
    }
    Output->EndPage();
    Output->EndDoc(); // a viewer showing the document gets it now
    const bool recorded = Output->OutputMode() != omNone;
    const TVynDestination destination = FPageSetup->Destination;
    std::unique_ptr<TQelQelFile> document = Output->DetachDocument();
    if (destination == destPrinter && recorded && document) {
        Stopped = false;
        PageNumber = 1;
        PercentDone = 0;
        TQelPrinter printer;
        printer.JobName = PrintJobName(*this);
        printer.OnPrintPage = [this](TQelPrinter &p) { PrintPageProgress(p); };
        Printer = &printer;
        struct TForget {
            TQelPrinter *&Printer;
            ~TForget() { Printer = nullptr; }
        } forget{Printer};
        document->SendRange(printer, 1, document->PageCount());
        document.reset();
    }
    if (destination == destFile && recorded)
        document.reset(); // saved by EndDoc
    if (Viewer) {
        Viewer->SetAbortHandler(nullptr);
        Viewer->SetGenerating(false);
        Viewer->UpdatePageInfo();
        if (FPageSetup->PreviewSettings().ModalPreview == mpModal)
            Viewer->Show();
        Viewer.reset();
    } else if (destination == destScreen && recorded && document) {
        FPreviewDocument = std::move(document);
    }
    Canvas = nullptr;
}

void TVynPage::FinishRtf()
{
    std::unique_ptr<TVynRtfFile> rtf = std::move(FRtf);
    RtfMode = false;
    // A cancelled run's writer writes nothing; a file that cannot be written fails the run.
    if (TVynReport *report = Report(); rtf && !(report && report->Cancelled))
        rtf->Close();
}

void TVynPage::ViewerAbort()
{
    Stopped = true;
    OnUpdateStatus = nullptr;
    if (FPageSetup->Destination == destScreen && Output) {
        Output->EndDoc(); // the viewer keeps what has been recorded so far
        if (std::unique_ptr<TQelQelFile> document = Output->DetachDocument())
            FPreviewDocument = std::move(document); // shown by OnPreview or PreviewHook
        Output->SetOutputMode(omNone);
    }
    if (Viewer) {
        std::shared_ptr<TQelViewerHook> viewer = std::move(Viewer);
        viewer->SetAbortHandler(nullptr);
        viewer->SetGenerating(false);
        viewer->UpdatePageInfo();
    }
}

void TVynPage::PrintPageProgress(TQelPrinter &printer)
{
    if (Stopped)
        printer.Stopped = true;
    if (TVynReport *report = Report(); report && report->Cancelled)
        printer.Aborted = true;
    PageNumber = printer.CurrentPage;
    PercentDone = TotalPages > 0 ? static_cast<float>(printer.CurrentPage) / static_cast<float>(TotalPages) * 100.0f : 0;
    UpdateStatus(vsPrinting);
}

} // namespace qel
