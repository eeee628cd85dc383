#include "export/PageRange.h"

#include <cctype>
#include <cstdint>
#include <limits>

namespace qel
{

namespace
{

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// One item of a range as the scan collects it: digits before the first "-" and after it.
struct TItem {
    AnsiString From;
    AnsiString To;
    bool Dash = false;
};

// The value of a digit text, or -1 when it is beyond an integer. An empty text gives fallback.
int64_t NumberOf(const AnsiString &digits, int64_t fallback)
{
    if (digits.empty())
        return fallback;
    int64_t v = 0;
    for (char c : digits) {
        v = v * 10 + (c - '0');
        if (v > std::numeric_limits<int32_t>::max())
            return -1;
    }
    return v;
}

// Walks the items of a range text, calling visit(item) at every "," and at the end; stops when
// visit answers true. Characters other than digits, "-" and "," are passed over.
template <class F> bool ForEachItem(const AnsiString &pages, F visit)
{
    TItem item;
    for (char c : pages) {
        if (c == ',') {
            if (visit(item))
                return true;
            item = TItem();
        } else if (c == '-') {
            item.Dash = true;
        } else if (IsDigit(c)) {
            (item.Dash ? item.To : item.From) += c;
        }
    }
    return visit(item);
}

} // namespace

AnsiString TrimPageRange(const AnsiString &pages)
{
    size_t b = 0, e = pages.size();
    while (b < e && IsBlank(pages[b]))
        ++b;
    while (e > b && IsBlank(pages[e - 1]))
        --e;
    return pages.substr(b, e - b);
}

bool IsCurrentPageRange(const AnsiString &pages)
{
    AnsiString t = TrimPageRange(pages);
    return t == "c" || t == "C";
}

bool CheckPageRange(const AnsiString &pages)
{
    AnsiString t = TrimPageRange(pages);
    if (t.empty() || t == "c" || t == "C")
        return true;
    if (t == "-" || t.front() == ',' || t.back() == ',')
        return false;
    for (size_t i = 0; i < t.size(); ++i) {
        char c = t[i];
        if (!IsDigit(c) && c != ',' && c != '-')
            return false;
        if (c == ',' && (i == 0 || !IsDigit(t[i - 1])))
            return false;
    }
    // Numbers beyond an integer are refused here, so that the page loop never meets them.
    bool overflow = ForEachItem(t, [](const TItem &item) {
        return NumberOf(item.From, 0) < 0 || NumberOf(item.To, 0) < 0;
    });
    return !overflow;
}

bool PageInRange(const AnsiString &pages, int page, int totalPages)
{
    if (pages.empty() || IsCurrentPageRange(pages))
        return true;
    return ForEachItem(pages, [&](const TItem &item) {
        int64_t from = NumberOf(item.From, 1);
        if (item.Dash) {
            int64_t to = NumberOf(item.To, totalPages);
            return from >= 0 && to >= 0 && from <= page && page <= to;
        }
        // An item without digits (a lone "-" never gets here) matches no page.
        return !item.From.empty() && from == page;
    });
}

} // namespace qel
