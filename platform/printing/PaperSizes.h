// The paper sizes the printer codes name: code, display name, IPP (PWG) media name and size.
//
// The table is static data; lookups return a pointer into it or null. Sizes are in tenths of a
// millimetre as the device mode holds them, width by length as the paper is fed.
#pragma once

#include <cstdint>
#include <string_view>

namespace qel
{

struct TPaperSizeInfo {
    int16_t Code;        // DMPAPER_*
    const char *Name;    // what a printer's paper list shows
    const char *PwgName; // IPP media keyword
    int32_t Width;       // tenths of a millimetre
    int32_t Length;      // tenths of a millimetre
};

const TPaperSizeInfo *PaperSizeByCode(int code);
const TPaperSizeInfo *PaperSizeByPwgName(std::string_view pwgName);
// The first paper of the table within one millimetre of width by length.
const TPaperSizeInfo *PaperSizeBySize(int32_t width, int32_t length);

} // namespace qel
