// A print system for tests: printers with the capabilities a test gives them, and a record of
// every job the printer object submitted or aborted.
//
// The printer object owns the backend; a test keeps a pointer to read the record. Submitted
// jobs keep their PDF bytes, so a test can look at what was drawn. A test can make the next
// submission fail to see how callers cope.
#pragma once

#include "platform/printing/PrinterBackend.h"

#include <string>

namespace qel
{

struct TFakeJob {
    int Id = 0;
    TPrintJob Job;        // as submitted (its DocumentFile no longer exists)
    std::string Document; // the PDF bytes
    bool Aborted = false;
};

class TFakePrinterBackend : public TPrinterBackend
{
public:
    // A printer offering Letter, Legal, A4, A5 and Envelope #10 with quarter-inch margins, upper,
    // lower and manual bins, 300 and 600 dpi, duplex and colour; its defaults: A4 portrait,
    // upper bin, 600 dpi, colour, simplex, one copy.
    static TPrinterCapabilities StandardCapabilities();

    void AddPrinter(const AnsiString &name, TPrinterCapabilities caps, bool isDefault = false);
    void RemoveAll();
    void FailNextSubmit(const AnsiString &message) { FFailMessage = message; }

    std::vector<TPrinterDestination> Destinations() override;
    TPrinterCapabilities Capabilities(const AnsiString &printer) override;
    int SubmitJob(const TPrintJob &job) override;
    void JobAborted(const TPrintJob &job) override;

    // Jobs in the order they ended, submitted and aborted alike.
    const std::vector<TFakeJob> &Jobs() const { return FJobs; }
    int CapabilityQueries() const { return FCapabilityQueries; }

private:
    struct TFakePrinter {
        AnsiString Name;
        TPrinterCapabilities Caps;
        bool IsDefault = false;
    };
    std::vector<TFakePrinter> FPrinters;
    std::vector<TFakeJob> FJobs;
    AnsiString FFailMessage;
    int FCapabilityQueries = 0;
};

} // namespace qel
