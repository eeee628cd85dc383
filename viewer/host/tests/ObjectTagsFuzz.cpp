// Fuzz target: the host's reader of OBJECT tags on arbitrary page bytes, and URL resolution of
// what it finds.
#include "viewer/host/ObjectTags.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string_view html(reinterpret_cast<const char *>(data), size);
    for (const qel::TObjectTag &tag : qel::ReadObjectTags(html))
        for (const auto &[name, value] : tag.Params)
            (void)qel::ResolveUrl("http://h/a/page.html?x#y", value);
    return 0;
}
