// Fuzz target: the registry store's file reader; what it reads writes back to the same text.
#include "platform/com/Registry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);
    try {
        qel::TRegistryStore store = qel::TRegistryStore::Parse(text, "fuzz");
        std::string once = store.Text();
        if (qel::TRegistryStore::Parse(once, "again").Text() != once)
            std::abort();
    } catch (const qel::ERegistryError &) {
    }
    return 0;
}
