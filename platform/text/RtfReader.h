// Loading rich text: RTF documents and plain text into a TRichDocument.
//
// LoadRtf reads what word processors and rich edit controls write: groups, the font and colour
// tables, code pages (\ansicpg, a font's \fcharset), \'hh bytes, \uN with \ucN, character and
// paragraph formatting, special characters, fields (their result), pictures (kept as objects).
// What it does not know it passes over: unknown control words are ignored, ignorable (\*) and
// unshown destinations (headers, footnotes, style sheet, info, ...) are skipped, unbalanced
// braces are tolerated. It never raises on malformed input. Both loaders replace the document's
// content and keep its default character format.
#pragma once

#include "platform/rtl/AnsiString.h"
#include "platform/text/RichDocument.h"

namespace qel
{

// True when the bytes start (after blanks and line ends) with "{\rtf".
bool LooksLikeRtf(ByteView bytes);

void LoadRtf(TRichDocument &doc, ByteView rtf);

// Text in a code page (0: the active ANSI code page); CR LF, LF and CR end paragraphs.
void LoadPlainText(TRichDocument &doc, ByteView text, int codePage = 0);

} // namespace qel
