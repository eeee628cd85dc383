// The output router of a report run: starts and ends the output, breaks pages and owns the
// recording canvas the engine draws on.
//
// Output modes: 0 printer (the canvas draws on the printer's device context), 1 report
// document (every drawing call becomes a page record of Document), 2 report document shown
// live in a viewer window (without a viewer installed, as mode 1), 3 none (everything is
// swallowed).
//
// Order of use: set the mode, setup, file name and description -> BeginDoc -> draw on Canvas,
// NewPage between pages -> EndDoc, or Abort. A router may run again (a two-pass report runs
// mode 3 first). The router owns its canvas, its setup, its printer job and the document until
// EndDoc hands it to the viewer showing it (mode 2's own, or one given with SetViewer) or a
// caller takes it with DetachDocument; a viewer that shows the document while the router still
// owns it is made to drop it before it goes any other way (QelOutputHooks.h).
#pragma once

#include "platform/rtl/AnsiString.h"
#include "report/format/QelCanvas.h"
#include "report/format/QelOutputHooks.h"
#include "report/format/QelPrinterSetup.h"

#include <cstdint>
#include <memory>

namespace qel
{

class TDeviceContext;
class TQelQelFile;

enum TQelOutputMode : uint8_t {
    omPrinter = 0,
    omDocument = 1,
    omPreview = 2,
    omNone = 3,
};

class TQelOutput
{
public:
    TQelOutput(); // mode 0, the screen's pixels per inch, AutoSave, a new canvas and setup
    ~TQelOutput();
    TQelOutput(const TQelOutput &) = delete;
    TQelOutput &operator=(const TQelOutput &) = delete;

    //----- settings
    uint8_t OutputMode() const { return FOutputMode; }
    void SetOutputMode(uint8_t mode); // the router's and its canvas's
    AnsiString QelFileName;           // file of the report document
    AnsiString Description;           // document description and printer job title
    bool AutoSave = true;             // mode 1 writes QelFileName at the end (when it is set)
    int32_t PixelsPerInchX;           // resolution of the recording (mode 0: the printer's)
    int32_t PixelsPerInchY;
    float PercentDone = 0; // progress, set by the engine at each page break
    TQelPrinterSetup &PrinterSetup() { return *FPrinterSetup; }
    void AssignPrinterSetup(const TQelPrinterSetup &setup) { FPrinterSetup->Assign(setup); }
    // The print job of mode 0; made from the installed factory at BeginDoc when none is given.
    void SetPrinter(std::unique_ptr<TQelOutputPrinter> printer);
    TQelOutputPrinter *Printer() const { return FPrinter.get(); }

    //----- the run
    void BeginDoc();
    void NewPage() // EndPage then StartPage
    {
        EndPage();
        StartPage();
    }
    void StartPage();
    void EndPage();
    void EndDoc();
    void Abort(); // mode 0 cancels the job; the other modes end as EndDoc does

    //----- what the run draws on and records into
    TQelCanvas &Canvas() { return *FCanvas; }
    // Mode 0: the printer's device context (during a job); other modes: DC (none).
    TDeviceContext *Handle() const;
    TDeviceContext *DC() const { return FDC; }
    TQelQelFile *Document() const { return FDocument.get(); }
    // Gives the document to the caller; the router forgets it.
    std::unique_ptr<TQelQelFile> DetachDocument();
    // The viewer that shows the run: mode 2's own, or one given here (the engine's screen
    // destination, after BeginDoc); it shows the document from now on and gets it at EndDoc.
    void SetViewer(std::shared_ptr<TQelViewerHook> viewer);
    TQelViewerHook *Viewer() const { return FViewer.get(); }

    // Mode 0: the device's pixels per inch become the router's; the viewport origin moves by
    // the unprintable margins so that coordinates count from the paper's corner.
    void SetPrinterViewport();

private:
    void BeginPrinterJob();
    void DropFromViewer(); // the viewer stops showing the document the router still owns
    void BeginDocument();

    std::unique_ptr<TQelOutputPrinter> FPrinter;
    uint8_t FOutputMode = omPrinter;
    std::unique_ptr<TQelCanvas> FCanvas;
    TDeviceContext *FDC = nullptr;
    std::unique_ptr<TQelQelFile> FDocument;
    std::unique_ptr<TQelPrinterSetup> FPrinterSetup;
    std::shared_ptr<TQelViewerHook> FViewer;
};

} // namespace qel
