// The paper bin table.
#include "platform/printing/PaperBins.h"

#include "platform/printing/PrinterCodes.h"

#include <array>
#include <cctype>

namespace qel
{

namespace
{

// PaperBinByCode and PaperBinByKeyword search this table linearly in this order; keywords are
// compared exactly, case included.
constexpr std::array<TPaperBinInfo, 7> BinTable{{
    {DMBIN_UPPER, "Upper", "top"},
    {DMBIN_LOWER, "Lower", "bottom"},
    {DMBIN_MIDDLE, "Middle", "middle"},
    {DMBIN_MANUAL, "Manual", "manual"},
    {DMBIN_ENVELOPE, "Envelope", "envelope"},
    {DMBIN_AUTO, "Auto", "auto"},
    {DMBIN_LARGECAPACITY, "Large Capacity", "large-capacity"},
}};

} // namespace

const TPaperBinInfo *PaperBinByCode(int code)
{
    for (const TPaperBinInfo &b : BinTable)
        if (b.Code == code)
            return &b;
    return nullptr;
}

const TPaperBinInfo *PaperBinByKeyword(std::string_view keyword)
{
    for (const TPaperBinInfo &b : BinTable)
        if (keyword == b.Keyword)
            return &b;
    return nullptr;
}

std::string MediaSourceDisplayName(std::string_view keyword)
{
    std::string name;
    bool wordStart = true;
    // Each dash or underscore becomes a space and starts a new word whose first letter is
    // uppercased; other letters stay as they are, so "large_capacity-2" gives "Large Capacity 2".
    for (char c : keyword) {
        if (c == '-' || c == '_') {
            name += ' ';
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
        wordStart = false;
    }
    return name;
}

} // namespace qel
