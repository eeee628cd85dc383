// Fuzz target: a report file loaded from arbitrary bytes and every page played onto a recording
// device context, then into an export filter that takes every call. Bad input must end in a read
// error (or a list error for an object number outside the table), never in a crash.
#include "platform/gdi/RecordingDC.h"
#include "platform/rtl/Exceptions.h"
#include "report/format/QelIgnoreDrawing.h"
#include "report/format/QelQelFile.h"
#include "report/format/QelXport.h"

#include <cstdint>
#include <vector>

using namespace qel;

namespace
{

// Takes every drawing call and does nothing with it.
class TNullFilter : public TQelIgnoreDrawing<TQelExportFilter>
{
public:
    void ExportToFile(TStream &, const AnsiString &, int) override {}
    void ExportToStream(TStream &, TStream &, int) override {}
    void BeginDoc() override {}
    void EndDoc() override {}
    void BeginPage() override {}
    void EndPage() override {}
};

constexpr int MaxPages = 16; // enough to reach every page of a seed

void PlayAll(TQelQelFile &doc, TDeviceContext &dc)
{
    for (int page = 1; page <= doc.PageCount() && page <= MaxPages; ++page) {
        try {
            doc.PlayPage(dc, page);
        } catch (const EReadError &) {
        } catch (const EListError &) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TMemoryStream in(std::vector<uint8_t>(data, data + size));
    TQelQelFile doc;
    try {
        doc.LoadFromStream(in);
    } catch (const EReadError &) {
        return 0;
    }
    TRecordingDeviceContext dc;
    PlayAll(doc, dc);
    TNullFilter filter;
    doc.UseExportFilter = true;
    doc.ExportFilter = &filter;
    PlayAll(doc, dc);
    return 0;
}
