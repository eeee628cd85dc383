// The router's printer job on the process's printer object.
#include "report/format/QelSystemPrinter.h"

#include "platform/printing/Printer.h"
#include "report/format/QelPrinterInfo.h"

namespace qel
{

TQelSystemPrinter::~TQelSystemPrinter()
{
    Abort();
}

bool TQelSystemPrinter::Running() const
{
    return FStarted && FPrinter.Printing();
}

void TQelSystemPrinter::SetTitle(const AnsiString &title)
{
    FPrinter.SetTitle(title);
}

void TQelSystemPrinter::BeginDoc()
{
    FPrinter.BeginDoc();
    FStarted = true;
}

void TQelSystemPrinter::StartPage()
{
    FPrinter.StartPage();
}

void TQelSystemPrinter::EndPage()
{
    FPrinter.EndPage();
}

void TQelSystemPrinter::EndDoc()
{
    // The printer drops a job whose end fails; either way the job is no longer this object's.
    FStarted = false;
    FPrinter.EndDoc();
}

void TQelSystemPrinter::Abort()
{
    if (Running())
        FPrinter.Abort();
    FStarted = false;
}

TDeviceContext *TQelSystemPrinter::Handle()
{
    return Running() ? &FPrinter.Handle() : nullptr;
}

std::unique_ptr<TQelOutputPrinter> CreateSystemPrinterJob()
{
    if (PrinterCount() == 0)
        return nullptr;
    return std::make_unique<TQelSystemPrinter>(qel::Printer());
}

} // namespace qel
