/*
 * Routes one report run to a printer job, a recorded report document, a document shown live in a
 * viewer, or nowhere, according to FOutputMode. BeginDoc starts the target and gives the canvas
 * its device context and resolution; StartPage and EndPage frame the pages; EndDoc or Abort close
 * the run. Before the document is freed, replaced or detached, DropFromViewer makes the viewer let
 * go of it, and EndDoc hands it over with AdoptDocument.
 */
#include "report/format/QelOutput.h"

#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/rtl/MathUtil.h"
#include "report/format/QelQelFile.h"

namespace qel
{

TQelOutput::TQelOutput()
    : PixelsPerInchX(ScreenPixelsPerInch()), PixelsPerInchY(ScreenPixelsPerInch()),
      FCanvas(std::make_unique<TQelCanvas>()), FPrinterSetup(std::make_unique<TQelPrinterSetup>())
{
    FCanvas->SetOutput(this);
}

TQelOutput::~TQelOutput()
{
    // The viewer must stop showing the document before the members free it.
    DropFromViewer();
}

void TQelOutput::DropFromViewer()
{
    if (FViewer && FDocument)
        FViewer->DropDocument();
}

void TQelOutput::SetViewer(std::shared_ptr<TQelViewerHook> viewer)
{
    DropFromViewer();
    FViewer = std::move(viewer);
    if (FViewer && FDocument)
        FViewer->AttachDocument(*FDocument);
}

void TQelOutput::SetOutputMode(uint8_t mode)
{
    if (mode == FOutputMode)
        return;
    FOutputMode = mode;
    FCanvas->SetOutputMode(mode);
}

void TQelOutput::SetPrinter(std::unique_ptr<TQelOutputPrinter> printer)
{
    FPrinter = std::move(printer);
}

TDeviceContext *TQelOutput::Handle() const
{
    if (FOutputMode == omPrinter)
        return FPrinter ? FPrinter->Handle() : nullptr;
    return FDC;
}

std::unique_ptr<TQelQelFile> TQelOutput::DetachDocument()
{
    DropFromViewer();
    return std::move(FDocument);
}

//----- the run

void TQelOutput::BeginDoc()
{
    PercentDone = 0;
    // Any viewer left from the previous run, or given with SetViewer, lets go and is forgotten, so
    // a screen viewer must be given after BeginDoc.
    DropFromViewer();
    FViewer.reset();
    if (FOutputMode == omPrinter)
        BeginPrinterJob();
    else if (FOutputMode == omDocument || FOutputMode == omPreview)
        BeginDocument();

    FCanvas->SetOutput(this);
    FCanvas->SetHandle(Handle());
    // Copied after the target has started: in printer mode SetPrinterViewport has just set them to
    // the printer's resolution.
    FCanvas->PixelsPerInchX = PixelsPerInchX;
    FCanvas->PixelsPerInchY = PixelsPerInchY;
    if (FOutputMode == omPrinter)
        FCanvas->TextOut(100, 400, "");
}

void TQelOutput::BeginPrinterJob()
{
    // A job given with SetPrinter, or left from an earlier run, is reused; otherwise the factory
    // makes one or raises EQelNoPrinter.
    if (!FPrinter)
        FPrinter = CreateQelOutputPrinter();
    FPrinterSetup->ApplyToPrinter();
    FPrinterSetup->ReadFromPrinter();
    FPrinter->SetTitle(Description);
    FPrinter->BeginDoc();
    FDC = FPrinter->Handle();
    SetPrinterViewport();
}

void TQelOutput::BeginDocument()
{
    FDocument.reset();
    auto document = std::make_unique<TQelQelFile>();
    // AutoSave reaches the document only in mode 1 with a file name.
    if (FOutputMode == omDocument && !QelFileName.empty())
        document->AutoSave = AutoSave;
    document->FileName = QelFileName;
    document->Description = Description;
    FDC = nullptr;
    // The document records what the installed printer accepted (with no printer the setup
    // stays as given).
    FPrinterSetup->ApplyToPrinter();
    FPrinterSetup->ReadFromPrinter();
    document->AssignPrinterSetup(*FPrinterSetup);
    document->SetPixelsPerInchX(PixelsPerInchX);
    document->SetPixelsPerInchY(PixelsPerInchY);
    document->BeginDoc();
    FDocument = std::move(document);

    if (FOutputMode == omPreview) {
        FViewer = CreateQelViewer();
        if (FViewer) {
            FViewer->SetGenerating(true);
            FViewer->AttachDocument(*FDocument);
            FViewer->Show();
        }
    }
}

void TQelOutput::SetPrinterViewport()
{
    TDeviceContext *dc = Handle();
    if (FOutputMode != omPrinter || dc == nullptr)
        return;
    PixelsPerInchX = dc->GetDeviceCaps(LOGPIXELSX);
    PixelsPerInchY = dc->GetDeviceCaps(LOGPIXELSY);
    dc->SetMapMode(MM_ANISOTROPIC);
    // Example: at 600 pixels per inch and an unprintable left margin of 0.25, the origin moves to
    // -150, so x 0 falls on the paper's edge.
    dc->SetViewportOrgEx(
        -static_cast<int>(RoundHalfEven(PixelsPerInchX * FPrinterSetup->UnprintableLeft())),
        -static_cast<int>(RoundHalfEven(PixelsPerInchY * FPrinterSetup->UnprintableTop())));
}

void TQelOutput::StartPage()
{
    switch (FOutputMode) {
    // The new page's context keeps no mapping or selected objects, so the viewport and the
    // canvas's objects are set again.
    case omPrinter:
        if (!FPrinter)
            return;
        FPrinter->StartPage();
        FDC = FPrinter->Handle();
        SetPrinterViewport();
        FCanvas->SelectObjectsAgain(FDC);
        break;
    case omDocument:
    case omPreview:
        // Pages open only while the document is recording.
        if (!FDocument || !FDocument->Recording())
            return;
        FDocument->AssignPrinterSetup(*FPrinterSetup);
        FDocument->NewPage();
        FDocument->PercentDone = PercentDone;
        break;
    default:
        break;
    }
}

void TQelOutput::EndPage()
{
    if (FOutputMode == omPrinter && FPrinter)
        FPrinter->EndPage();
}

void TQelOutput::EndDoc()
{
    PercentDone = 100.0f;
    FCanvas->SetHandle(nullptr);
    if (FOutputMode == omPrinter) {
        FDC = nullptr;
        if (FPrinter)
            FPrinter->EndDoc();
        return;
    }
    if (FOutputMode != omDocument && FOutputMode != omPreview)
        return;
    if (FDocument && FDocument->Recording()) {
        FDocument->EndDoc();
        FDocument->PercentDone = 100.0f;
    }
    // After the handover FDocument is null; without a viewer the document stays for
    // DetachDocument.
    if (FViewer && FDocument)
        FViewer->AdoptDocument(std::move(FDocument));
    if (FOutputMode == omPreview && FViewer)
        FViewer->SetGenerating(false);
}

void TQelOutput::Abort()
{
    FCanvas->SetHandle(nullptr);
    if (FOutputMode == omPrinter) {
        FDC = nullptr;
        if (FPrinter)
            FPrinter->Abort();
        return;
    }
    EndDoc();
}

} // namespace qel
