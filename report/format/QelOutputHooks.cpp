/*
 * Holds the process-wide printer-job and viewer factories as function-local statics, swaps them on
 * request, and makes jobs and viewers from them.
 */
#include "report/format/QelOutputHooks.h"

#include "report/format/QelSystemPrinter.h"

#include <utility>

namespace qel
{

namespace
{

TQelOutputPrinterFactory &PrinterFactory()
{
    // Printer jobs come from CreateSystemPrinterJob until another factory is installed.
    static TQelOutputPrinterFactory factory = CreateSystemPrinterJob;
    return factory;
}

TQelViewerFactory &ViewerFactory()
{
    static TQelViewerFactory factory;
    return factory;
}

} // namespace

TQelOutputPrinterFactory SetQelOutputPrinterFactory(TQelOutputPrinterFactory factory)
{
    return std::exchange(PrinterFactory(), std::move(factory));
}

std::unique_ptr<TQelOutputPrinter> CreateQelOutputPrinter()
{
    std::unique_ptr<TQelOutputPrinter> printer;
    if (PrinterFactory())
        printer = PrinterFactory()();
    // An empty factory and one that returns null both raise.
    if (!printer)
        throw EQelNoPrinter("No printer is available to print the report on");
    return printer;
}

TQelViewerFactory SetQelViewerFactory(TQelViewerFactory factory)
{
    return std::exchange(ViewerFactory(), std::move(factory));
}

std::shared_ptr<TQelViewerHook> CreateQelViewer()
{
    // No factory means no viewer, never an error.
    return ViewerFactory() ? ViewerFactory()() : nullptr;
}

} // namespace qel
