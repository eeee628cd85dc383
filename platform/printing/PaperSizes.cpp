// The paper size table.
#include "platform/printing/PaperSizes.h"

#include "platform/printing/PaperBins.h"
#include "platform/printing/PrinterCodes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <langinfo.h>
#include <locale.h>

namespace qel
{

namespace
{

// Sizes follow the IPP media names (inches × 254, rounded). Where two codes name the same
// media (Letter and Note, Tabloid and 11x17), the first one wins a lookup by name or size.
constexpr std::array<TPaperSizeInfo, 76> PaperTable{{
    {1, "Letter", "na_letter_8.5x11in", 2159, 2794},
    {2, "Letter Small", "na_letter_8.5x11in", 2159, 2794},
    {3, "Tabloid", "na_ledger_11x17in", 2794, 4318},
    {4, "Ledger", "na_ledger_11x17in", 4318, 2794},
    {5, "Legal", "na_legal_8.5x14in", 2159, 3556},
    {6, "Statement", "na_invoice_5.5x8.5in", 1397, 2159},
    {7, "Executive", "na_executive_7.25x10.5in", 1842, 2667},
    {8, "A3", "iso_a3_297x420mm", 2970, 4200},
    {9, "A4", "iso_a4_210x297mm", 2100, 2970},
    {10, "A4 Small", "iso_a4_210x297mm", 2100, 2970},
    {11, "A5", "iso_a5_148x210mm", 1480, 2100},
    {12, "B4 (JIS)", "jis_b4_257x364mm", 2570, 3640},
    {13, "B5 (JIS)", "jis_b5_182x257mm", 1820, 2570},
    {14, "Folio", "na_foolscap_8.5x13in", 2159, 3302},
    {15, "Quarto", "na_quarto_8.5x10.83in", 2159, 2751},
    {16, "10x14", "na_10x14_10x14in", 2540, 3556},
    {17, "11x17", "na_ledger_11x17in", 2794, 4318},
    {18, "Note", "na_letter_8.5x11in", 2159, 2794},
    {19, "Envelope #9", "na_number-9_3.875x8.875in", 984, 2254},
    {20, "Envelope #10", "na_number-10_4.125x9.5in", 1048, 2413},
    {21, "Envelope #11", "na_number-11_4.5x10.375in", 1143, 2635},
    {22, "Envelope #12", "na_number-12_4.75x11in", 1207, 2794},
    {23, "Envelope #14", "na_number-14_5x11.5in", 1270, 2921},
    {24, "C size sheet", "na_c_17x22in", 4318, 5588},
    {25, "D size sheet", "na_d_22x34in", 5588, 8636},
    {26, "E size sheet", "na_e_34x44in", 8636, 11176},
    {27, "Envelope DL", "iso_dl_110x220mm", 1100, 2200},
    {28, "Envelope C5", "iso_c5_162x229mm", 1620, 2290},
    {29, "Envelope C3", "iso_c3_324x458mm", 3240, 4580},
    {30, "Envelope C4", "iso_c4_229x324mm", 2290, 3240},
    {31, "Envelope C6", "iso_c6_114x162mm", 1140, 1620},
    {32, "Envelope C65", "iso_c6c5_114x229mm", 1140, 2290},
    {33, "Envelope B4", "iso_b4_250x353mm", 2500, 3530},
    {34, "Envelope B5", "iso_b5_176x250mm", 1760, 2500},
    {35, "Envelope B6", "iso_b6_125x176mm", 1250, 1760},
    {36, "Envelope Italy", "om_italian_110x230mm", 1100, 2300},
    {37, "Envelope Monarch", "na_monarch_3.875x7.5in", 984, 1905},
    {38, "6 3/4 Envelope", "na_personal_3.625x6.5in", 921, 1651},
    {39, "US Std Fanfold", "na_fanfold-us_11x14.875in", 2794, 3778},
    {40, "German Std Fanfold", "na_fanfold-eur_8.5x12in", 2159, 3048},
    {41, "German Legal Fanfold", "na_foolscap_8.5x13in", 2159, 3302},
    {42, "B4 (ISO)", "iso_b4_250x353mm", 2500, 3530},
    {43, "Japanese Postcard", "jpn_hagaki_100x148mm", 1000, 1480},
    {44, "9x11", "na_9x11_9x11in", 2286, 2794},
    {45, "10x11", "na_10x11_10x11in", 2540, 2794},
    {46, "15x11", "na_11x15_11x15in", 3810, 2794},
    {47, "Envelope Invite", "om_invite_220x220mm", 2200, 2200},
    {53, "A4 Extra", "iso_a4-extra_235.5x322.3mm", 2355, 3223},
    {57, "SuperA/A4", "na_super-a_8.94x14in", 2271, 3556},
    {59, "Letter Plus", "na_letter-plus_8.5x12.69in", 2159, 3223},
    {60, "A4 Plus", "om_folio_210x330mm", 2100, 3300},
    {63, "A3 Extra", "iso_a3-extra_322x445mm", 3220, 4450},
    {64, "A5 Extra", "iso_a5-extra_174x235mm", 1740, 2350},
    {65, "B5 (ISO) Extra", "iso_b5-extra_201x276mm", 2010, 2760},
    {66, "A2", "iso_a2_420x594mm", 4200, 5940},
    {70, "A6", "iso_a6_105x148mm", 1050, 1480},
    {71, "Japanese Envelope Kaku #2", "jpn_kaku2_240x332mm", 2400, 3320},
    {72, "Japanese Envelope Kaku #3", "jpn_kaku3_216x277mm", 2160, 2770},
    {73, "Japanese Envelope Chou #3", "jpn_chou3_120x235mm", 1200, 2350},
    {74, "Japanese Envelope Chou #4", "jpn_chou4_90x205mm", 900, 2050},
    {88, "B6 (JIS)", "jis_b6_128x182mm", 1280, 1820},
    {91, "Japanese Envelope You #4", "jpn_you4_105x235mm", 1050, 2350},
    {93, "PRC 16K", "prc_16k_146x215mm", 1460, 2150},
    {94, "PRC 32K", "prc_32k_97x151mm", 970, 1510},
    {96, "PRC Envelope #1", "prc_1_102x165mm", 1020, 1650},
    {97, "PRC Envelope #2", "prc_2_102x176mm", 1020, 1760},
    {98, "PRC Envelope #3", "prc_3_125x176mm", 1250, 1760},
    {99, "PRC Envelope #4", "prc_4_110x208mm", 1100, 2080},
    {100, "PRC Envelope #5", "prc_5_110x220mm", 1100, 2200},
    {101, "PRC Envelope #6", "prc_6_120x230mm", 1200, 2300},
    {102, "PRC Envelope #7", "prc_7_160x230mm", 1600, 2300},
    {103, "PRC Envelope #8", "prc_8_120x309mm", 1200, 3090},
    {105, "PRC Envelope #10", "prc_10_324x458mm", 3240, 4580},
    {67, "A3 Transverse", "iso_a3_297x420mm", 4200, 2970},
    {55, "A4 Transverse", "iso_a4_210x297mm", 2970, 2100},
    {61, "A5 Transverse", "iso_a5_148x210mm", 2100, 1480},
}};

// In tenths of a millimetre, applied to width and length separately.
constexpr int32_t SizeTolerance = 10; // one millimetre

} // namespace

const TPaperSizeInfo *PaperSizeByCode(int code)
{
    // A linear search in which the first entry with the code wins.
    for (const TPaperSizeInfo &p : PaperTable)
        if (p.Code == code)
            return &p;
    return nullptr;
}

const TPaperSizeInfo *PaperSizeByPwgName(std::string_view pwgName)
{
    // An exact, case-sensitive match; where several codes share a name the earlier entry wins, so
    // "na_letter_8.5x11in" gives Letter rather than Letter Small or Note.
    for (const TPaperSizeInfo &p : PaperTable)
        if (pwgName == p.PwgName)
            return &p;
    return nullptr;
}

const TPaperSizeInfo *PaperSizeBySize(int32_t width, int32_t length)
{
    // Width and length are compared as given, so orientation matters: 2105 by 2968 finds A4, while
    // 2970 by 2100 finds A4 Transverse near the end of the table.
    for (const TPaperSizeInfo &p : PaperTable)
        if (std::abs(p.Width - width) <= SizeTolerance &&
            std::abs(p.Length - length) <= SizeTolerance)
            return &p;
    return nullptr;
}

namespace
{

// A positive decimal number without sign or exponent: "8.5", "210".
bool ParseLength(std::string_view text, double &value)
{
    // Rejects a leading or trailing dot and any character other than digits and dots, so signs and
    // exponents never reach from_chars.
    if (text.empty() || text.front() == '.' || text.back() == '.')
        return false;
    for (char c : text)
        if ((c < '0' || c > '9') && c != '.')
            return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars must use the whole text, which turns away "1.2.3", and the value must be
    // positive, which turns away "0" and "0.0".
    return error == std::errc() && end == text.data() + text.size() && value > 0;
}

// The largest paper IPP can describe in hundredths of a millimetre, with room to spare.
constexpr double MaxHmm = 10000000;

} // namespace

// For example, in "iso_a4_210x297mm_borderless" the name is "a4" and the size "210x297mm" runs to
// the third underscore. The unit "mm" gives 100 per millimetre, so Width and Length become 21000
// and 29700, with Base "iso_a4_210x297mm".
bool ParsePwgMedia(std::string_view keyword, TPwgMedia &media)
{
    const size_t first = keyword.find('_');
    const size_t second = first == std::string_view::npos ? first : keyword.find('_', first + 1);
    // Needs two underscores, with a non-empty class before the first and a non-empty name between
    // them.
    if (second == std::string_view::npos || first == 0 || second == first + 1)
        return false;
    // The size ends at the next underscore or at the end of the keyword; anything after it is left
    // out of Base.
    const size_t end = std::min(keyword.find('_', second + 1), keyword.size());
    const std::string_view size = keyword.substr(second + 1, end - second - 1);
    if (size.size() < 2)
        return false;
    const std::string_view unit = size.substr(size.size() - 2);
    // Only "in" (2540 hundredths of a millimetre) and "mm" (100) are known; any other unit fails.
    const double perUnit = unit == "in" ? 2540.0 : unit == "mm" ? 100.0 : 0.0;
    const size_t x = size.find('x');
    double width = 0, length = 0;
    // The length is the text between "x" and the two unit letters; both numbers must parse, and
    // their sizes must stay within MaxHmm so the rounded values fit an int32_t.
    if (perUnit == 0 || x == std::string_view::npos || !ParseLength(size.substr(0, x), width) ||
        !ParseLength(size.substr(x + 1, size.size() - 2 - x - 1), length) ||
        width * perUnit > MaxHmm || length * perUnit > MaxHmm)
        return false;
    media.Base = std::string(keyword.substr(0, end));
    media.Name = std::string(keyword.substr(first + 1, second - first - 1));
    media.Size = std::string(size);
    media.Width = static_cast<int32_t>(std::lround(width * perUnit));
    media.Length = static_cast<int32_t>(std::lround(length * perUnit));
    return true;
}

std::string PwgMediaBase(std::string_view keyword)
{
    TPwgMedia media;
    // A keyword that does not parse, such as "A4", comes back as it stands.
    return ParsePwgMedia(keyword, media) ? media.Base : std::string(keyword);
}

std::string PwgMediaDisplayName(const TPwgMedia &media)
{
    // A custom size names itself: "custom_8x12in_8x12in" is "8x12in", not "8x12in 8x12in".
    if (media.Name == media.Size)
        return media.Size;
    // The name part gets MediaSourceDisplayName's word capitals, so "iso_a4_210x297mm" gives "A4
    // 210x297mm".
    return MediaSourceDisplayName(media.Name) + " " + media.Size;
}

int LocalePaperCode()
{
    // The locale's own paper when the locale is installed: its width is 216 mm for Letter.
    if (locale_t locale = ::newlocale(LC_PAPER_MASK, "", static_cast<locale_t>(nullptr))) {
        // _NL_PAPER_WIDTH is a glibc item whose value, in millimetres, comes back in the pointer
        // itself rather than being pointed to.
        const auto width = static_cast<unsigned>(
            reinterpret_cast<uintptr_t>(::nl_langinfo_l(_NL_PAPER_WIDTH, locale)));
        ::freelocale(locale);
        // Any width other than 216 counts as A4.
        return width == 216 ? DMPAPER_LETTER : DMPAPER_A4;
    }
    std::string name;
    // The first non-empty variable of LC_ALL, LC_PAPER and LANG wins, which is the order in which
    // they override one another.
    for (const char *variable : {"LC_ALL", "LC_PAPER", "LANG"})
        if (const char *value = std::getenv(variable); value && *value) {
            name = value;
            break;
        }
    const size_t underscore = name.find('_');
    // Names without a territory, such as "C" or "POSIX", and the empty name when no variable is
    // set, give A4.
    if (underscore == std::string::npos)
        return DMPAPER_A4;
    // Takes the two letters after the underscore: "en_US.UTF-8" gives "US" and so Letter, while
    // "de_DE" gives "DE" and so A4.
    const std::string territory = name.substr(underscore + 1, 2);
    for (const char *letter : {"US", "CA", "MX", "PH", "CL", "CO", "CR", "GT", "NI", "PA", "PR",
                               "SV", "VE"})
        if (territory == letter)
            return DMPAPER_LETTER;
    return DMPAPER_A4;
}

} // namespace qel
