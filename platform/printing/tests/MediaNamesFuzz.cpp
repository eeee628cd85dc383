// Fuzz target: media names as a print system reports them, one a line, read into a printer's
// paper list, and each one looked up again.
#include "platform/printing/PaperSizes.h"
#include "platform/printing/PrinterCapabilities.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view text(reinterpret_cast<const char *>(data), size);
    qel::TPrinterCapabilities caps;
    while (!text.empty() && caps.Papers.size() < 200) {
        const size_t end = std::min(text.find('\n'), text.size());
        const std::string name(text.substr(0, end));
        text.remove_prefix(std::min(end + 1, text.size()));
        qel::TPwgMedia media;
        if (qel::ParsePwgMedia(name, media))
            (void)caps.PaperBySize(media.Width, media.Length);
        if (!caps.PaperByMediaName(name))
            qel::AddPrinterPaper(caps, name, static_cast<int32_t>(name.size()) * 100, 2540);
        (void)caps.PaperByMediaName(name);
    }
    return 0;
}
