// Fuzz target: the part of a report file in front of the record area (header, counts,
// document setup, user block, page table, object table) read from arbitrary bytes. Bad input
// must end in EReadError; what reads must write and read back the same.
#include "platform/rtl/Exceptions.h"
#include "report/format/QelFileSection.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace qel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TMemoryStream in(std::vector<uint8_t>(data, data + size));
    TQelPrinterSetup setup;
    TQelFileSection section;
    try {
        if (!section.Read(in, setup))
            return 0;
    } catch (const EReadError &) {
        return 0;
    }

    TMemoryStream out;
    section.Write(out, setup);
    out.SetPosition(0);
    TQelPrinterSetup setup2;
    TQelFileSection again;
    if (!again.Read(out, setup2) || out.Position() != out.Size())
        std::abort();
    // Values compared as their fixed-record bytes, so that lengths compare bit by bit.
    uint8_t fixed1[QelFixedSetupSize], fixed2[QelFixedSetupSize];
    setup.WriteFixed(fixed1);
    setup2.WriteFixed(fixed2);
    if (again.UserBlock != section.UserBlock || again.Objects != section.Objects ||
        again.Pages.Count() != section.Pages.Count() ||
        std::memcmp(fixed1, fixed2, sizeof fixed1) != 0 || setup2.FormName() != setup.FormName() ||
        std::memcmp(&again.Header.Version, &section.Header.Version, sizeof(float)) != 0)
        std::abort();
    for (int32_t i = 0; i < again.Pages.Count(); ++i)
        if (again.Pages[i].Offset != section.Pages[i].Offset)
            std::abort();
    return 0;
}
