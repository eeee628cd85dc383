// The printer job of the output router on the process's printer object (platform/printing).
//
// TQelSystemPrinter drives one job of a TPrinter it does not own: BeginDoc starts the job and
// its first page, StartPage/EndPage break pages (each page takes the printer's settings as they
// are when it starts, so a setup applied between pages changes paper and orientation from the
// next page), EndDoc sends the job, Abort drops it. A job the object started and that is still
// running when it goes is aborted, so a failure between the calls never leaves the printer
// printing. Handle() is the job's device context, null outside the job.
//
// CreateSystemPrinterJob is the router's default printer factory: a job on Printer(), or none
// when no printer is installed (the router then raises EQelNoPrinter).
#pragma once

#include "report/format/QelOutputHooks.h"

#include <memory>

namespace qel
{

class TPrinter;

class TQelSystemPrinter : public TQelOutputPrinter
{
public:
    explicit TQelSystemPrinter(TPrinter &printer) : FPrinter(printer) {}
    ~TQelSystemPrinter() override; // aborts a job of this object still running
    TQelSystemPrinter(const TQelSystemPrinter &) = delete;
    TQelSystemPrinter &operator=(const TQelSystemPrinter &) = delete;

    void SetTitle(const AnsiString &title) override;
    void BeginDoc() override;
    void StartPage() override;
    void EndPage() override;
    void EndDoc() override;
    void Abort() override;
    TDeviceContext *Handle() override;

    TPrinter &Printer() const { return FPrinter; }

private:
    bool Running() const;

    TPrinter &FPrinter;
    bool FStarted = false; // this object began the printer's current job
};

// A job on the process's printer; null when no printer is installed.
std::unique_ptr<TQelOutputPrinter> CreateSystemPrinterJob();

} // namespace qel
