// The CUPS print system as the printer object's backend.
//
// Printers are the CUPS destinations (cupsGetDests2) of the scheduler the client library
// reaches (CUPS_SERVER, client.conf or the local default); capabilities come from the
// destination's information (cupsCopyDestInfo): media with their margins, media sources,
// sides, resolutions, print qualities, copies and colour modes. A job is its PDF file, sent as
// one document with the job options of JobOptions.h.
#pragma once

#include "platform/printing/PrinterBackend.h"

namespace qel
{

class TCupsPrinterBackend : public TPrinterBackend
{
public:
    std::vector<TPrinterDestination> Destinations() override;
    TPrinterCapabilities Capabilities(const AnsiString &printer) override;
    int SubmitJob(const TPrintJob &job) override;
};

} // namespace qel
