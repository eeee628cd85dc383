// Text for HTML pages: escaping of report texts and settings, file references as URLs, the
// CSS-safe form of a font name, and the names of the ANSI code pages' encodings.
//
// Text is bytes in the ANSI code page. Every routine walks it by characters (lead-byte test), so
// the trail byte of a double-byte character is never taken for markup. All are pure functions.
#pragma once

#include "platform/rtl/AnsiString.h"

namespace qel
{

// The text with & < > " escaped as character references, for element content and attribute
// values alike. A lead byte of the code page that starts no character (at the end of the text,
// or before a byte that cannot follow it) is dropped: it would take the next byte of the file
// into a character that is none.
AnsiString HtmlEscape(ByteView text);
// Appends the escaped text to out (the hot path of the page writer).
void AppendHtmlEscaped(AnsiString &out, ByteView text);
// As HtmlEscape, with every space written as "&nbsp;" (report texts keep their spacing).
void AppendHtmlEscapedKeepSpaces(AnsiString &out, ByteView text);

// A file name or relative path as a URL path: "/" stays a separator; every byte other than
// ASCII letters, digits and - . _ ~ is percent-encoded, so a "\" (a separator to browsers), "#",
// "?", "%" or a byte of a double-byte name can neither leave the folder nor change the
// reference. The result is safe inside a quoted attribute.
AnsiString HtmlUrlPath(ByteView path);

// A font name as a CSS font family: a string in single quotes (so that names such as
// "Wingdings 2" or "@PMingLiU", which are no identifiers, stay one family), from which every
// character that could end the string, a declaration, a rule, a quoted attribute or a STYLE block
// ({ } ; : " ' < > \ & and control characters) is dropped.
AnsiString CssFontFamily(ByteView name);

// Whole numbers as the writer writes them: rounded to the nearest, halves to even. The second
// form appends to out (the hot path of the page writer).
AnsiString HtmlNumber(double value);
void AppendHtmlNumber(AnsiString &out, double value);

// The name the CHARSET attribute of the head gives a code page (empty for one not listed).
AnsiString CharsetNameForCodePage(int codePage);
// The encoding label browsers read from a content-type declaration: "big5" for 950,
// "windows-1252" for 1252, ...; empty for a code page browsers have no encoding for.
AnsiString HtmlEncodingForCodePage(int codePage);

} // namespace qel
