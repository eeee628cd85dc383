// Where rich text may break between lines: after blanks, around ideographs (except before
// closing and after opening punctuation), after hyphens and dashes between words, after a
// zero-width space. A small rule set in the manner of the rich edit control, not full UAX #14.
#pragma once

namespace qel
{

// Blanks that hang past the right edge at a line end: the space and the ideographic space.
bool IsHangingBlank(char16_t c);

// Characters with no width that are never drawn: the soft hyphen, zero-width spaces, joiners
// and direction marks, the word joiner and the byte order mark.
bool IsZeroWidthChar(char16_t c);

// CJK ideographs, kana, hangul, full-width forms, CJK punctuation, and the lead units of
// surrogate pairs (the supplementary planes are mostly ideographs).
bool IsIdeographic(char16_t c);

// True when a line may end between `before` and `after`.
bool CanBreakBetween(char16_t before, char16_t after);

} // namespace qel
