// Fuzz target of the RTF reader and the rich-text layout: any bytes load without a crash, what
// loaded streams out and loads again, and its pages lay out and draw onto a recording device.
#include "platform/gdi/RecordingDC.h"
#include "platform/text/RichEdit.h"
#include "platform/text/RtfReader.h"
#include "platform/text/RtfWriter.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qel::ByteView bytes(reinterpret_cast<const char *>(data), size);
    qel::TRichEdit edit;
    edit.LoadRtfText(bytes);
    const qel::TRichDocument &doc = edit.Document();
    int32_t len = doc.TextLength();
    qel::AnsiString out = qel::StreamOutRtf(doc, {len / 3, len - len / 4});
    qel::TRichDocument again;
    qel::LoadRtf(again, out);
    (void)again.TextRangeAnsi({0, -1});

    // Page through the text in a small rectangle, as a printer does.
    qel::TRecordingDeviceContext dc;
    qel::TFormatRange fr;
    fr.DC = &dc;
    fr.Rc = fr.RcPage = {0, 0, 720 * static_cast<int>(1 + size % 4), 1440};
    int32_t pos = 0;
    for (int page = 0; page < 64 && pos < len; ++page) {
        fr.Chrg = {pos, -1};
        int32_t next = edit.FormatRange(&fr, true);
        if (next <= pos)
            break;
        pos = next;
        dc.ClearLog();
    }
    return 0;
}
