// The print system for tests.
#include "platform/printing/FakePrinterBackend.h"

#include "platform/printing/PrinterErrors.h"

#include <fstream>
#include <sstream>

namespace qel
{

// Every paper gets 635 on each margin. The default bin uses DMBIN_UPPER directly rather than a
// code taken from the bins added above.
TPrinterCapabilities TFakePrinterBackend::StandardCapabilities()
{
    TPrinterCapabilities caps;
    for (const char *media : {"na_letter_8.5x11in", "na_legal_8.5x14in", "iso_a4_210x297mm",
                              "iso_a5_148x210mm", "na_number-10_4.125x9.5in"}) {
        TPrinterPaper &paper = AddPrinterPaper(caps, media, 0, 0);
        paper.MarginLeft = paper.MarginTop = paper.MarginRight = paper.MarginBottom = 635;
    }
    for (const char *source : {"top", "bottom", "manual"})
        AddPrinterBin(caps, source);
    caps.Resolutions = {{300, 300}, {600, 600}};
    caps.Qualities = {DMRES_DRAFT, DMRES_MEDIUM, DMRES_HIGH};
    caps.MaxCopies = 9999;
    caps.Duplex = true;
    caps.Color = true;

    TDeviceMode &mode = caps.Defaults;
    mode.SetField(DM_ORIENTATION, DMORIENT_PORTRAIT);
    mode.SetField(DM_PAPERSIZE, DMPAPER_A4);
    mode.SetField(DM_PAPERLENGTH, 2970);
    mode.SetField(DM_PAPERWIDTH, 2100);
    mode.SetFormName("A4");
    mode.SetField(DM_SCALE, 100);
    mode.SetField(DM_COPIES, 1);
    mode.SetField(DM_DEFAULTSOURCE, DMBIN_UPPER);
    mode.SetField(DM_PRINTQUALITY, 600);
    mode.SetField(DM_YRESOLUTION, 600);
    mode.SetField(DM_COLOR, DMCOLOR_COLOR);
    mode.SetField(DM_DUPLEX, DMDUP_SIMPLEX);
    mode.SetField(DM_TTOPTION, DMTT_DOWNLOAD);
    mode.SetField(DM_COLLATE, DMCOLLATE_FALSE);
    return caps;
}

void TFakePrinterBackend::AddPrinter(const AnsiString &name, TPrinterCapabilities caps,
                                     bool isDefault)
{
    // Names are not checked for duplicates; Capabilities answers with the first printer of a name.
    FPrinters.push_back({name, std::move(caps), isDefault});
}

void TFakePrinterBackend::RemoveAll()
{
    FPrinters.clear();
}

std::vector<TPrinterDestination> TFakePrinterBackend::Destinations()
{
    std::vector<TPrinterDestination> result;
    // Every printer reports the same URI and model.
    for (const TFakePrinter &p : FPrinters)
        result.push_back({p.Name, p.IsDefault, "file:///dev/null", "Fake printer"});
    return result;
}

TPrinterCapabilities TFakePrinterBackend::Capabilities(const AnsiString &printer)
{
    // Counted before the lookup, so failed queries for unknown printers count too.
    ++FCapabilityQueries;
    for (const TFakePrinter &p : FPrinters)
        if (p.Name == printer)
            return p.Caps;
    throw EPrinter("Printer \"" + printer + "\" is not available");
}

int TFakePrinterBackend::SubmitJob(const TPrintJob &job)
{
    // Swapping the message out clears it, so only the next submission fails, and that failing
    // submission records no job.
    if (!FFailMessage.empty()) {
        AnsiString message;
        message.swap(FFailMessage);
        throw EPrinter(message);
    }
    TFakeJob record;
    // Ids count every recorded job, aborted ones included, so they run 1, 2, 3 in the order jobs
    // ended.
    record.Id = static_cast<int>(FJobs.size()) + 1;
    record.Job = job;
    // The whole file is read into the record; a file that cannot be opened leaves Document empty.
    std::ifstream in(job.DocumentFile, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    record.Document = bytes.str();
    FJobs.push_back(std::move(record));
    return FJobs.back().Id;
}

void TFakePrinterBackend::JobAborted(const TPrintJob &job)
{
    TFakeJob record;
    // Aborted jobs share the id sequence and carry no document bytes.
    record.Id = static_cast<int>(FJobs.size()) + 1;
    record.Job = job;
    record.Aborted = true;
    FJobs.push_back(std::move(record));
}

} // namespace qel
