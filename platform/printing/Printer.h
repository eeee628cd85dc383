// The printer object: the installed printers, the current printer with its device settings,
// and print jobs drawn page by page on a device context.
//
// Printers come from a backend the printer object owns (CUPS by default; a fake one in tests).
// PrinterIndex -1 selects the default printer: the print system's default, else the first
// printer. Each printer's capabilities are read once and kept until Refresh. DeviceMode() is
// the current printer's settings: a change holds for the next job and, inside a job, from the
// next page on, so every page can have its own paper and orientation.
//
// A job: BeginDoc (starts the job and its first page) -> draw on Handle() -> NewPage (or
// EndPage ... StartPage) -> ... -> EndDoc, which sends the job as one PDF document, or Abort,
// which drops it. Any failure inside a job call aborts the job before the exception leaves, so
// the printer is never left printing; TPrintJobGuard does the same for failures of the caller
// between the calls. Without printers every call that needs one raises EPrinter.
//
// Handle() is the device context of the current page, the same object for the whole job; its
// TECHNOLOGY is DT_RASPRINTER, LOGPIXELSX/Y the resolution, HORZRES/VERTRES the printable area
// and PHYSICALWIDTH/HEIGHT and PHYSICALOFFSETX/Y the paper and its unprintable margins; its
// origin is the printable area's corner. Between two pages it already answers for the coming
// page's settings. Outside a job it is an information context that answers for the settings as
// they were when Handle() was last called.
#pragma once

#include "platform/gdi/DeviceContext.h"
#include "platform/printing/DeviceMode.h"
#include "platform/printing/PageGeometry.h"
#include "platform/printing/PrinterBackend.h"
#include "platform/rtl/AnsiString.h"

#include <map>
#include <memory>
#include <vector>

namespace qel
{

class TPrinterPageContext;
class TPrinterInfoContext;

class TPrinter
{
public:
    explicit TPrinter(std::unique_ptr<TPrinterBackend> backend);
    ~TPrinter(); // a job still running is aborted
    TPrinter(const TPrinter &) = delete;
    TPrinter &operator=(const TPrinter &) = delete;

    //----- the print system
    TPrinterBackend &Backend() { return *FBackend; }
    // Replaces the backend (EPrinter while printing); printers and settings are read anew.
    void SetBackend(std::unique_ptr<TPrinterBackend> backend);
    // Counts backend replacements, so caches of printer data can tell they are stale.
    unsigned Generation() const { return FGeneration; }

    //----- printers
    const std::vector<AnsiString> &Printers(); // names, read once until Refresh
    void Refresh();                            // reads printers and capabilities anew
    int DefaultPrinterIndex();                 // -1 without printers
    int PrinterIndex();                        // the current printer; -1 without printers
    void SetPrinterIndex(int index);           // -1: the default printer
    AnsiString PrinterName();                  // of the current printer
    TPrinterDestination Destination();         // of the current printer

    //----- the current printer's settings
    const TPrinterCapabilities &Capabilities();
    TDeviceMode &DeviceMode();
    void ResetDeviceMode();       // back to the printer's own settings
    TPageGeometry PageGeometry(); // of the current settings

    //----- jobs
    const AnsiString &Title() const { return FTitle; }
    void SetTitle(const AnsiString &title) { FTitle = title; }
    void BeginDoc();
    void StartPage(); // ends an open page first
    void EndPage();   // nothing when no page is open
    void NewPage() { StartPage(); }
    void EndDoc();
    void Abort(); // nothing when not printing
    bool Printing() const { return FPrinting; }
    bool Aborted() const { return FAborted; }
    int PageNumber() const { return FPageNumber; }
    TDeviceContext &Handle();
    int LastJobId() const { return FLastJobId; }

private:
    struct TJob;
    void LoadPrinters();
    void CheckPrinter();
    void CheckNotPrinting() const;
    void AbortAfterFailure() noexcept;
    void DropJob() noexcept;

    std::unique_ptr<TPrinterBackend> FBackend;
    unsigned FGeneration = 0;
    bool FLoaded = false;
    std::vector<TPrinterDestination> FDestinations;
    std::vector<AnsiString> FNames;
    int FIndex = -1;
    std::map<AnsiString, TPrinterCapabilities> FCaps;
    bool FModeValid = false;
    TDeviceMode FMode;
    AnsiString FTitle;
    bool FPrinting = false;
    bool FAborted = false;
    int FPageNumber = 0;
    int FLastJobId = 0;
    std::unique_ptr<TJob> FJob;
    std::unique_ptr<TPrinterInfoContext> FInfoContext;
};

// Aborts the printer's job when it leaves scope with the job still running, for callers whose
// own work between job calls may raise. Release() after EndDoc or Abort is not needed.
class TPrintJobGuard
{
public:
    explicit TPrintJobGuard(TPrinter &printer) : FPrinter(printer) {}
    ~TPrintJobGuard()
    {
        if (FPrinter.Printing())
            FPrinter.Abort();
    }
    TPrintJobGuard(const TPrintJobGuard &) = delete;
    TPrintJobGuard &operator=(const TPrintJobGuard &) = delete;

private:
    TPrinter &FPrinter;
};

// The process's printer, on CUPS unless a backend was set.
TPrinter &Printer();
// Gives the process's printer another backend (tests use TFakePrinterBackend).
void SetPrinterBackend(std::unique_ptr<TPrinterBackend> backend);

} // namespace qel
