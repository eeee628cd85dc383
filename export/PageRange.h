// Page-range texts of an export: "c" for the current page, or items joined by ",", each a page
// number or two numbers joined by "-" of which either may be missing ("-5" is 1 to 5, "5-" is 5
// to the last page). An empty text means every page.
//
// CheckPageRange is the setter's check; PageInRange answers for one page as the export's page
// loop asks. Pure functions on the text; nothing is owned.
#pragma once

#include "platform/rtl/AnsiString.h"

namespace qel
{

// The text without blanks at either end.
AnsiString TrimPageRange(const AnsiString &pages);

// True when pages (trimmed) is "c" in either case.
bool IsCurrentPageRange(const AnsiString &pages);

// True when the text is a valid page range: empty, "c", or only digits, "," and "-" with no
// lone "-", no "," at either end, every "," after a digit, and every number (as the page test
// reads it) within the range of an integer.
bool CheckPageRange(const AnsiString &pages);

// Whether page lies in the range text of a report of totalPages pages. An empty text or "c"
// answers true. Digits after a second "-" of one item extend its upper number (1-3-5 is 1 to
// 35); a range whose start is above its end selects nothing.
bool PageInRange(const AnsiString &pages, int page, int totalPages);

} // namespace qel
