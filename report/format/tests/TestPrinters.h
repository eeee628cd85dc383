// The print system of this folder's test programs. Linking TestPrinters.cpp into a test program
// gives the process's printer a fake print system without printers before any test runs, so no
// test ever reaches a printer of the machine. A test that wants printers installs its own (a
// fake one here, or the private CUPS scheduler's) and puts the empty one back at its end.
#pragma once

#include "platform/printing/FakePrinterBackend.h"

namespace qel::test
{

// Gives the process's printer a new fake print system without printers; returns it (owned by
// the printer object, valid until the next install).
TFakePrinterBackend &InstallFakePrinters();

// Installs a fake print system with one default printer "Fake" of the given capabilities.
TFakePrinterBackend &InstallFakePrinter(TPrinterCapabilities caps);

} // namespace qel::test
