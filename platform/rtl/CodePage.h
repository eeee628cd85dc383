// Code pages: the process-wide ANSI code page, the lead-byte test and conversions.
//
// The ANSI code page is 950 (Traditional Chinese, Big5) unless SetAnsiCodePage or the
// environment variable QEL_ANSI_CODEPAGE says otherwise. Conversions go through glibc iconv.
// A code page of 0 in any call means the active ANSI code page.
#pragma once

#include "platform/rtl/AnsiString.h"

#include <string>

namespace qel
{

inline constexpr int CP_ACP = 0;
inline constexpr int CP_OEMCP = 1;
inline constexpr int CP_SYMBOL = 2;
inline constexpr int CP_UTF8 = 65001;

// The active ANSI code page and its setter (process-wide; set it before any work starts).
int AnsiCodePage();
void SetAnsiCodePage(int codePage);

// The code page a font's character-set byte stands for (0 ANSI -> active code page, 2 symbol,
// 128 -> 932, 129 -> 949, 134 -> 936, 136 -> 950, ...; 255 OEM -> 437).
int CharsetToCodePage(uint8_t charset);

// The font character-set byte of a code page's text (950 -> 136, 932 -> 128, 1251 -> 204, ...;
// 1252 and code pages without one -> 0, ANSI_CHARSET); the reverse of CharsetToCodePage.
uint8_t CodePageToCharset(int codePage);

// True when `b` starts a two-byte character in `codePage` (the double-byte code pages 932, 936,
// 949 and 950; every other code page is single-byte).
bool IsLeadByte(uint8_t b, int codePage = CP_ACP);

// Number of bytes of the character that starts at `s[i]` (1 or 2; a lead byte at the end of the
// text counts as 1, so a walk never leaves the string).
size_t CharLength(ByteView s, size_t i, int codePage = CP_ACP);

// The largest prefix length <= maxBytes that does not split a two-byte character.
size_t CharBoundary(ByteView s, size_t maxBytes, int codePage = CP_ACP);

enum TConvertMode {
    cmReplace, // a byte sequence that does not convert becomes U+FFFD ('?' towards a code page)
    cmStrict   // a byte sequence that does not convert raises EConvertError
};

std::string AnsiToUtf8(ByteView s, int codePage = CP_ACP, TConvertMode mode = cmReplace);
AnsiString Utf8ToAnsi(std::string_view s, int codePage = CP_ACP, TConvertMode mode = cmReplace);
std::u16string AnsiToUtf16(ByteView s, int codePage = CP_ACP, TConvertMode mode = cmReplace);
AnsiString Utf16ToAnsi(std::u16string_view s, int codePage = CP_ACP, TConvertMode mode = cmReplace);
std::u32string Utf8ToUtf32(std::string_view s);
std::string Utf32ToUtf8(std::u32string_view s);

} // namespace qel
