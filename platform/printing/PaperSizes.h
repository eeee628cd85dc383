// The paper sizes the printer codes name: code, display name, IPP (PWG) media name and size.
//
// The table is static data; lookups return a pointer into it or null. Sizes are in tenths of a
// millimetre as the device mode holds them, width by length as the paper is fed.
#pragma once

#include <cstdint>
#include <string>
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

// A PWG self-describing media name, "class_name_WxHunit" ("iso_a4_210x297mm"), with whatever
// CUPS appends after the size ("_borderless", a media source or type) left aside.
struct TPwgMedia {
    std::string Base;   // the name up to its size: "na_letter_8.5x11in"
    std::string Name;   // the name part: "letter"
    std::string Size;   // the size part: "8.5x11in"
    int32_t Width = 0;  // hundredths of a millimetre, as IPP gives sizes
    int32_t Length = 0;
};

// False when the keyword is not self-describing (no size part in inches or millimetres).
bool ParsePwgMedia(std::string_view keyword, TPwgMedia &media);
// The keyword up to its size when it is self-describing, else the keyword as it stands.
std::string PwgMediaBase(std::string_view keyword);
// A readable name for a size the table does not know: "na_govt-letter_8x10in" gives
// "Govt Letter 8x10in"; a custom size is its size alone ("custom_8x12in_8x12in" gives "8x12in").
std::string PwgMediaDisplayName(const TPwgMedia &media);

// The paper of the user's locale where nothing else names one: Letter where the locale's paper
// is Letter (LC_PAPER; for a locale not installed, its territory: US, Canada, Mexico, ...),
// else A4.
int LocalePaperCode();

} // namespace qel
