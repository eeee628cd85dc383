/*
 * Turns every submitted job into an EPrinter error that names the job's title.
 */
#include "platform/printing/NoPrinterBackend.h"

#include "platform/printing/PrinterErrors.h"

namespace qel
{

int TNoPrinterBackend::SubmitJob(const TPrintJob &job)
{
    throw EPrinter("\"" + job.Title + "\" cannot be printed: this program has no print system.");
}

} // namespace qel
