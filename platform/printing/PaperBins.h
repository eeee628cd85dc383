// The paper bins the printer codes name, and the IPP media-source keywords they stand for.
//
// Static data; lookups return a pointer into the table or null. A printer's other sources get
// codes from DMBIN_USER upwards (PrinterCapabilities.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qel
{

struct TPaperBinInfo {
    int16_t Code;        // DMBIN_*
    const char *Name;    // what a printer's bin list shows
    const char *Keyword; // IPP media-source
};

const TPaperBinInfo *PaperBinByCode(int code);
const TPaperBinInfo *PaperBinByKeyword(std::string_view keyword);

// A readable name for a media-source keyword the table does not know: "tray-1" -> "Tray 1".
std::string MediaSourceDisplayName(std::string_view keyword);

} // namespace qel
