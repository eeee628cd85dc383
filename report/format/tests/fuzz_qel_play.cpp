// Fuzz target: a report file loaded from arbitrary bytes and every page played onto a recording
// device context, then into an export filter that takes every call. Bad input must end in a read
// error (or a list error for an object number outside the table), never in a crash.
#include "platform/gdi/RecordingDC.h"
#include "platform/rtl/Exceptions.h"
#include "report/format/QelQelFile.h"
#include "report/format/QelXport.h"

#include <cstdint>
#include <vector>

using namespace qel;

namespace
{

// Takes every drawing call and does nothing with it.
class TNullFilter : public TQelExportFilter
{
public:
    void ExportToFile(TStream &, const AnsiString &, int) override {}
    void ExportToStream(TStream &, TStream &, int) override {}
    void BeginDoc() override {}
    void EndDoc() override {}
    void BeginPage() override {}
    void EndPage() override {}
    void SetFont(const TFont &) override {}
    void SelectFont(const TFont &, const TQelFontRecord &) override {}
    void SelectPen(const TPen *) override {}
    void SelectBrush(const TBrush *) override {}
    void SetTextAlign(uint16_t) override {}
    void TextOut(int, int, ByteView) override {}
    void MoveTo(int, int) override {}
    void LineTo(int, int) override {}
    void TextOutLen(int, int, const char *, int) override {}
    void ExtTextOut(int, int, uint16_t, const TRect &, const char *, int) override {}
    void TextRect(const TRect &, int, int, ByteView) override {}
    void FillRect(const TRect &) override {}
    void Rectangle(int, int, int, int) override {}
    void RoundRect(int, int, int, int, int, int) override {}
    void Ellipse(int, int, int, int) override {}
    void DrawGraphic(int, int, TGraphic &) override {}
    void StretchDraw(const TRect &, TGraphic &) override {}
    void DrawBitmap(int, int, TStream &) override {}
    void StretchDrawBitmap(const TRect &, TStream &) override {}
    void ShadeRect(const TRect &, uint8_t) override {}
    void SetBkColor(TColor) override {}
    void TextRectAligned(const TRect &, int, int, ByteView, bool, const TRect &) override {}
    void DrawRichText(const TRect &, TStream &, int, int, uint8_t) override {}
    void DrawCheckMark(const TRect &, uint8_t, TColor, int) override {}
    void ArcShape(uint8_t, int, int, int, int, int, int, int, int) override {}
    void PolyShape(uint8_t, std::span<const TPoint>) override {}
    void BarCode3of9(int, int, int, int, int, int, bool, bool, ByteView) override {}
    void BarCode2of5(int, int, int, int, int, int, bool, bool, ByteView) override {}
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
