// Fuzz target: JPEG data through libjpeg-turbo and its throwing error manager.
#include "platform/classes/Stream.h"
#include "platform/graphics/JPEGImage.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace qel;
    try {
        TMemoryStream stream(std::vector<uint8_t>(data, data + size));
        TJPEGImage jpeg;
        jpeg.LoadFromStream(stream);
    } catch (const Exception &) {
    }
    return 0;
}
