// A print system without printers, for programs that print nothing: the CGI programs, which
// serve files and must neither wait for nor take paper and margins from whatever printers the
// server has. The printer object then knows no printer, so page setups keep their own values;
// a job submitted anyway fails with EPrinter.
#pragma once

#include "platform/printing/PrinterBackend.h"

namespace qel
{

class TNoPrinterBackend : public TPrinterBackend
{
public:
    std::vector<TPrinterDestination> Destinations() override { return {}; }
    TPrinterCapabilities Capabilities(const AnsiString &) override { return {}; }
    int SubmitJob(const TPrintJob &job) override;
};

} // namespace qel
