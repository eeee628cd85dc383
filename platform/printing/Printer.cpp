// The printer object.
#include "platform/printing/Printer.h"

#include "platform/gdi/PdfDC.h"
#include "platform/printing/CupsPrinterBackend.h"
#include "platform/printing/PrinterErrors.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"

#include <cairo.h>

#include <cmath>

namespace qel
{

// The device context of a job's pages. Between pages it already answers for the settings of
// the coming page, as a printer's device context does after its settings change.
class TPrinterPageContext : public TPdfDeviceContext
{
public:
    // The capabilities start as those of the job's first page; StartPage replaces them for every
    // page.
    TPrinterPageContext(const AnsiString &fileName, const TPageGeometry &g)
        : TPdfDeviceContext(fileName, g.DpiX, g.DpiY), FCaps(g.Caps())
    {
    }
    int GetDeviceCaps(int index) const override { return DeviceCapsValue(FCaps, index); }
    void SetPageCaps(const TDeviceCaps &caps) { FCaps = caps; }

    // The print system has no scale option, so a page's scale is drawn here: everything is
    // drawn at percent of its size, about the paper's corner, and the page reports a logical
    // paper and printable area larger by the inverse, as a scaling printer driver does.
    // Called after StartPage; 100 (or a value outside 1..1000) draws at full size.
    static bool Scaled(int percent) { return percent != 100 && percent >= 1 && percent <= 1000; }
    // The three calls place a user point p at s × (p + m) − m, which leaves the point −m fixed, a
    // margin up and left of the origin. At 50% with mx 100, x 0 lands on −50 and x −100 stays
    // where it is.
    void ScalePage(int percent, const TPageGeometry &g)
    {
        if (!Scaled(percent))
            return;
        const double s = percent / 100.0;
        const double mx = g.PixelsX(g.MarginLeft), my = g.PixelsY(g.MarginTop);
        cairo_t *cr = Target();
        cairo_translate(cr, -mx, -my);
        cairo_scale(cr, s, s);
        cairo_translate(cr, mx, my);
        // Only the sizes grow, by 1 / s and rounded: at 50% a HorzRes of 4800 reports 9600. The
        // offsets are left as they were.
        auto grow = [s](int v) { return static_cast<int>(std::lround(v / s)); };
        FCaps.HorzRes = grow(FCaps.HorzRes);
        FCaps.VertRes = grow(FCaps.VertRes);
        FCaps.PhysicalWidth = grow(FCaps.PhysicalWidth);
        FCaps.PhysicalHeight = grow(FCaps.PhysicalHeight);
    }

private:
    TDeviceCaps FCaps;
};

// The device context outside a job: capabilities only, nothing is drawn.
class TPrinterInfoContext : public TDeviceContext
{
public:
    using TDeviceContext::TDeviceContext;
    // Replaces the capabilities each time Handle is called outside a job.
    void Update(const TDeviceCaps &caps) { SetCaps(caps); }
};

// The job under way: what goes to the backend, the geometry the context was created with, and the
// PDF context itself.
struct TPrinter::TJob {
    TPrintJob Job;
    TPageGeometry FirstPage;
    std::unique_ptr<TPrinterPageContext> Context;
};

TPrinter::TPrinter(std::unique_ptr<TPrinterBackend> backend) : FBackend(std::move(backend)) {}

TPrinter::~TPrinter()
{
    // A job still open at destruction is aborted, which also deletes its document file.
    if (FPrinting)
        Abort();
}

void TPrinter::SetBackend(std::unique_ptr<TPrinterBackend> backend)
{
    CheckNotPrinting();
    FBackend = std::move(backend);
    // Every cached printer, selection, capability and job state belongs to the old backend and is
    // cleared here.
    ++FGeneration;
    FLoaded = false; // printers are read on first use
    FIndex = -1;
    FCaps.clear();
    FModeValid = false;
    FTitle.clear();
    FAborted = false;
    FPageNumber = 0;
    FLastJobId = 0;
}

//----- printers

void TPrinter::LoadPrinters()
{
    // Printers are read from the backend once; Refresh and SetBackend clear FLoaded so that they
    // are read again.
    if (FLoaded)
        return;
    FDestinations = FBackend->Destinations();
    FNames.clear();
    for (const TPrinterDestination &d : FDestinations)
        FNames.push_back(d.Name);
    FLoaded = true;
    FIndex = DefaultPrinterIndex();
}

const std::vector<AnsiString> &TPrinter::Printers()
{
    LoadPrinters();
    return FNames;
}

void TPrinter::Refresh()
{
    CheckNotPrinting();
    // The selection is kept by name across the reload; if that printer is gone from the list, the
    // default chosen by LoadPrinters stays selected.
    AnsiString current = FLoaded && FIndex >= 0 ? FNames[static_cast<size_t>(FIndex)] : "";
    FLoaded = false;
    FCaps.clear();
    FModeValid = false;
    LoadPrinters();
    for (size_t i = 0; i < FNames.size(); ++i)
        if (!current.empty() && FNames[i] == current)
            FIndex = static_cast<int>(i);
}

// Returns the first destination marked default, else the first destination, else -1 when there are
// none.
int TPrinter::DefaultPrinterIndex()
{
    LoadPrinters();
    for (size_t i = 0; i < FDestinations.size(); ++i)
        if (FDestinations[i].IsDefault)
            return static_cast<int>(i);
    return FDestinations.empty() ? -1 : 0;
}

int TPrinter::PrinterIndex()
{
    LoadPrinters();
    return FIndex;
}

void TPrinter::SetPrinterIndex(int index)
{
    CheckNotPrinting();
    LoadPrinters();
    // -1 selects the default printer; choosing another printer invalidates the device mode, so the
    // next DeviceMode call takes the new printer's defaults.
    if (index == -1)
        index = DefaultPrinterIndex();
    else if (index < 0 || index >= static_cast<int>(FNames.size()))
        throw EPrinter(SInvalidPrinter);
    if (index != FIndex)
        FModeValid = false;
    FIndex = index;
}

void TPrinter::CheckPrinter()
{
    LoadPrinters();
    if (FIndex < 0)
        throw EPrinter(SNoPrinters);
}

AnsiString TPrinter::PrinterName()
{
    CheckPrinter();
    return FNames[static_cast<size_t>(FIndex)];
}

TPrinterDestination TPrinter::Destination()
{
    CheckPrinter();
    return FDestinations[static_cast<size_t>(FIndex)];
}

//----- settings

const TPrinterCapabilities &TPrinter::Capabilities()
{
    AnsiString name = PrinterName();
    auto it = FCaps.find(name);
    // Capabilities are fetched once per printer name and kept until Refresh or SetBackend.
    if (it == FCaps.end())
        it = FCaps.emplace(name, FBackend->Capabilities(name)).first;
    return it->second;
}

TDeviceMode &TPrinter::DeviceMode()
{
    // The device mode starts as the printer's defaults; callers change it through the returned
    // reference until ResetDeviceMode or a change of printer.
    if (!FModeValid) {
        FMode = Capabilities().Defaults;
        FModeValid = true;
    }
    return FMode;
}

void TPrinter::ResetDeviceMode()
{
    CheckPrinter();
    FModeValid = false;
}

TPageGeometry TPrinter::PageGeometry()
{
    return ComputePageGeometry(DeviceMode(), Capabilities());
}

TDeviceContext &TPrinter::Handle()
{
    if (FPrinting) {
        // Between pages the context takes the capabilities of the current device mode; inside a
        // page they stay as StartPage and ScalePage left them.
        if (!FJob->Context->InPage())
            FJob->Context->SetPageCaps(PageGeometry().Caps());
        return *FJob->Context;
    }
    TDeviceCaps caps = PageGeometry().Caps();
    // Outside a job, one info context is created on first use and updated on every call.
    if (!FInfoContext)
        FInfoContext = std::make_unique<TPrinterInfoContext>(caps);
    FInfoContext->Update(caps);
    return *FInfoContext;
}

//----- jobs

void TPrinter::CheckNotPrinting() const
{
    if (FPrinting)
        throw EPrinter(SPrinting);
}

void TPrinter::BeginDoc()
{
    CheckNotPrinting();
    CheckPrinter();
    auto job = std::make_unique<TJob>();
    job->Job.Printer = PrinterName();
    job->Job.Title = FTitle;
    job->FirstPage = PageGeometry();
    job->Job.DocumentFile = CreateTempFile("QelPrint");
    // If the context cannot be created, the temporary file is deleted before the error is passed
    // on.
    try {
        job->Context = std::make_unique<TPrinterPageContext>(job->Job.DocumentFile, job->FirstPage);
        job->Context->SetTitle(AnsiToUtf8(FTitle));
    } catch (...) {
        DeleteFile(job->Job.DocumentFile);
        throw;
    }
    // The job state must be set before StartPage, which throws outside a job; if StartPage fails,
    // the job is aborted and the file deleted.
    FJob = std::move(job);
    FPrinting = true;
    FAborted = false;
    FPageNumber = 0;
    try {
        StartPage();
    } catch (...) {
        AbortAfterFailure();
        throw;
    }
}

void TPrinter::StartPage()
{
    if (!FPrinting)
        throw EPrinter(SNotPrinting);
    try {
        // Ending the page under way lets StartPage also serve to move to the next page.
        EndPage();
        TPageGeometry g = PageGeometry();
        TPrinterPageContext &dc = *FJob->Context;
        dc.SetPageCaps(g.Caps());
        dc.SetUnprintableMargins(g.PixelsX(g.MarginLeft), g.PixelsY(g.MarginTop),
                                 g.PixelsX(g.MarginRight), g.PixelsY(g.MarginBottom));
        // Each page takes the device mode as it is now, so the pages of one job can differ in size
        // and orientation.
        dc.StartPage(g.WidthPt(), g.LengthPt());
        const TDeviceMode &mode = DeviceMode();
        dc.ScalePage(mode.Has(DM_SCALE) ? mode.dmScale : 100, g);
        FJob->Job.Pages.push_back({DeviceMode(), g.WidthPt(), g.LengthPt()});
        // The first page's device mode becomes the job's.
        if (FJob->Job.Pages.size() == 1)
            FJob->Job.Mode = DeviceMode();
        ++FPageNumber;
    } catch (...) {
        AbortAfterFailure();
        throw;
    }
}

void TPrinter::EndPage()
{
    if (!FPrinting)
        throw EPrinter(SNotPrinting);
    try {
        if (FJob->Context->InPage())
            FJob->Context->EndPage();
    } catch (...) {
        AbortAfterFailure();
        throw;
    }
}

void TPrinter::EndDoc()
{
    if (!FPrinting)
        throw EPrinter(SNotPrinting);
    try {
        EndPage();
        // The PDF is closed before submission; on success DropJob deletes the document file once
        // SubmitJob has returned.
        FJob->Context->Close();
        FLastJobId = FBackend->SubmitJob(FJob->Job);
    } catch (...) {
        AbortAfterFailure();
        throw;
    }
    DropJob();
}

void TPrinter::Abort()
{
    if (!FPrinting)
        return;
    // FAborted stays set after the job is dropped; both cleanup calls swallow their errors so that
    // DropJob always runs.
    FAborted = true;
    try {
        FJob->Context->Abandon();
    } catch (...) {
        // The file is deleted below whatever the context managed.
    }
    try {
        FBackend->JobAborted(FJob->Job);
    } catch (...) {
        // Nothing reached the print system; there is nothing to take back.
    }
    DropJob();
}

void TPrinter::AbortAfterFailure() noexcept
{
    if (FPrinting)
        Abort();
}

void TPrinter::DropJob() noexcept
{
    if (FJob) {
        // The context is destroyed before its file is deleted.
        FJob->Context.reset();
        DeleteFile(FJob->Job.DocumentFile);
        FJob.reset();
    }
    FPrinting = false;
}

//----- the process's printer

TPrinter &Printer()
{
    // Created on the first call, with the CUPS backend, and kept for the life of the process.
    static TPrinter printer(std::make_unique<TCupsPrinterBackend>());
    return printer;
}

void SetPrinterBackend(std::unique_ptr<TPrinterBackend> backend)
{
    // Throws EPrinter while a job is printing, since SetBackend checks for that.
    Printer().SetBackend(std::move(backend));
}

} // namespace qel
