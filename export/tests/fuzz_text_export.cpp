// Fuzz target: a report file from arbitrary bytes exported to plain text in memory, with actual
// line spacing (a line per row of the page) and with the default spacing. Bad input must end in
// a refused export (its error handed on to the caller), never in a crash, and no input may cost memory beyond the text it writes.
#include "export/ExportText.h"
#include "platform/classes/Stream.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/rtl/Exceptions.h"

#include <cstdint>
#include <vector>

using namespace qel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    SetFakeFontsDefault(true); // no font files are read while fuzzing
    for (TTextLineSpacing spacing : {lsActual, lsOneBlank}) {
        TMemoryStream report(std::vector<uint8_t>(data, data + size));
        TMemoryStream out;
        TZqQelExportText writer;
        writer.ShowSetupDialog = false;
        writer.ShowProgress = false;
        writer.LineSpacing = spacing;
        writer.OnError = [](TQelExportFilter &, const AnsiString &) {};
        try {
            writer.ExportToStream(report, out, 1);
        } catch (const Exception &) {
            // refused: reported to the handler, cleaned up, then handed on
        }
    }
    return 0;
}
