// Fuzz target: the inflater of compressed report files on arbitrary bytes, with a small cap.
#include "platform/com/ZStream.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    qel::TMemoryStream in(std::vector<uint8_t>(data, data + size)), out;
    try {
        qel::InflateStream(in, out, 1 << 20);
    } catch (const qel::EZlibError &) {
    }
    return 0;
}
