// Fuzz target: a report file from arbitrary bytes exported in memory by the document writers
// (RTF in both layouts, the spreadsheet, HTML as one streamed document, plain text; the PDF
// writer has targets of its own). Bad input must end in a refused export, never in a crash or a
// hang, and what a writer makes and the memory it takes follow what the pages hold, not the
// coordinates a file gives (the seeds: runs at the ends of the coordinate range, 70,000 runs on one
// line, thousands of hatched figures over the page).
#include "export/ExportExcel.h"
#include "export/ExportRtf.h"
#include "export/ExportText.h"
#include "export/HtmlExport.h"
#include "platform/classes/Stream.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using namespace qel;

namespace
{

// A writer's output far beyond what any page holds is a fault, not a slow input.
constexpr int64_t MaxOutput = 64 * 1024 * 1024;

void Run(TZqQelExportFilter &writer, const uint8_t *data, size_t size)
{
    TMemoryStream report(std::vector<uint8_t>(data, data + size));
    TMemoryStream out;
    writer.ShowSetupDialog = false;
    writer.ShowProgress = false;
    writer.OnError = [](TQelExportFilter &, const AnsiString &) {};
    try {
        writer.ExportToStream(report, out, 1);
    } catch (const Exception &) {
        // refused: reported to the handler, cleaned up, then handed on
    }
    if (out.Size() > MaxOutput)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SetFakeFontsDefault(true); // no font files are read while fuzzing
    for (TZqRTFOptimizationMode mode : {omPositionalAccuracy, omEaseOfEditing}) {
        TZqQelExportRTF rtf;
        rtf.OptimizationMode = mode;
        Run(rtf, data, size);
    }
    TZqQelExportExcel sheet;
    Run(sheet, data, size);
    TZqQelExportHTML html; // no folder for side files: styles inline, pictures left out
    html.SeparateFilePerPage = false;
    Run(html, data, size);
    TZqQelExportText text;
    Run(text, data, size);
    return 0;
}
