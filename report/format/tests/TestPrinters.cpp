#include "report/format/tests/TestPrinters.h"

#include "platform/printing/Printer.h"

#include <memory>

namespace qel::test
{

TFakePrinterBackend &InstallFakePrinters()
{
    auto fake = std::make_unique<TFakePrinterBackend>();
    TFakePrinterBackend &ref = *fake;
    SetPrinterBackend(std::move(fake));
    return ref;
}

TFakePrinterBackend &InstallFakePrinter(TPrinterCapabilities caps)
{
    TFakePrinterBackend &fake = InstallFakePrinters();
    fake.AddPrinter("Fake", std::move(caps), true);
    Printer().Refresh();
    return fake;
}

namespace
{

// Runs before main: the process's printer never starts on the machine's print system.
[[maybe_unused]] const bool NoPrinterOfTheMachine = (InstallFakePrinters(), true);

} // namespace

} // namespace qel::test
