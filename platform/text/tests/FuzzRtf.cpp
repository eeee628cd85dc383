// Fuzz target of the RTF reader: any bytes load without a crash, and what loaded streams out
// and loads again.
#include "platform/text/RtfReader.h"
#include "platform/text/RtfWriter.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qel::ByteView bytes(reinterpret_cast<const char *>(data), size);
    qel::TRichDocument doc;
    qel::LoadRtf(doc, bytes);
    int32_t len = doc.TextLength();
    qel::AnsiString out = qel::StreamOutRtf(doc, {len / 3, len - len / 4});
    qel::TRichDocument again;
    qel::LoadRtf(again, out);
    (void)again.TextRangeAnsi({0, -1});
    return 0;
}
