#include "platform/rtl/StringTable.h"

#include "platform/rtl/CodePage.h"

#include <algorithm>
#include <iterator>

namespace qel
{

namespace
{

struct TUserText {
    int Id;
    const char8_t *Text;
};

// Sorted by id.
constexpr TUserText UserTexts[] = {
#include "platform/rtl/UserTexts.inc"
};

// Several modules add texts to one table; a text out of order would make lookups miss.
constexpr bool SortedByIdOnce()
{
    for (std::size_t i = 1; i < std::size(UserTexts); ++i)
        if (UserTexts[i - 1].Id >= UserTexts[i].Id)
            return false;
    return true;
}
static_assert(SortedByIdOnce(), "user texts must be sorted by id, each id once");

const TUserText *Find(int id)
{
    auto it = std::lower_bound(std::begin(UserTexts), std::end(UserTexts), id,
                               [](const TUserText &t, int key) { return t.Id < key; });
    return it != std::end(UserTexts) && it->Id == id ? it : nullptr;
}

} // namespace

std::string LoadStrUtf8(int id)
{
    const TUserText *t = Find(id);
    return t ? std::string(reinterpret_cast<const char *>(t->Text)) : std::string();
}

AnsiString LoadStr(int id)
{
    return Utf8ToAnsi(LoadStrUtf8(id));
}

} // namespace qel
