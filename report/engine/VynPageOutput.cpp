// Page output: beginning and finishing the output of a pass, the viewer window, printing.
#include "report/engine/VynPage.h"

#include "report/engine/VynApp.h"
#include "report/engine/VynRep.h"
#include "report/format/QelOutput.h"
#include "report/format/QelOutputHooks.h"
#include "report/format/QelPrinter.h"
#include "report/format/QelQelFile.h"

namespace qel
{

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
    if (Output && Output->Document())
        Viewer->AttachDocument(*Output->Document());
    Viewer->SetGenerating(true);
    if (FPageSetup->PreviewSettings().ModalPreview != mpModal)
        Viewer->Show();
}

void TVynPage::FinishOutput()
{
    TotalPages = PageNumber;
    PercentDone = 100;
    if (OutputType == otRichText || !Output)
        return;
    Output->EndPage();
    Output->EndDoc();
    const bool recorded = Output->OutputMode() != omNone;
    const TVynDestination destination = FPageSetup->Destination;
    std::unique_ptr<TQelQelFile> document = Output->DetachDocument();
    if (destination == destPrinter && recorded && document) {
        Stopped = false;
        PageNumber = 1;
        PercentDone = 0;
        TQelPrinter printer;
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
        if (document)
            Viewer->AdoptDocument(std::move(document));
        Viewer->SetGenerating(false);
        if (FPageSetup->PreviewSettings().ModalPreview == mpModal)
            Viewer->Show();
        Viewer.reset();
    } else if (destination == destScreen && recorded && document) {
        FPreviewDocument = std::move(document);
    }
    Canvas = nullptr;
}

void TVynPage::ViewerAbort()
{
    Stopped = true;
    OnUpdateStatus = nullptr;
    if (FPageSetup->Destination == destScreen && Output) {
        Output->EndDoc();
        std::unique_ptr<TQelQelFile> document = Output->DetachDocument();
        if (Viewer && document)
            Viewer->AdoptDocument(std::move(document));
        else if (document)
            FPreviewDocument = std::move(document);
        Output->SetOutputMode(omNone);
    }
    if (Viewer) {
        Viewer->SetGenerating(false);
        Viewer.reset();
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
