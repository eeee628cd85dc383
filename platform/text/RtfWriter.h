// Streaming rich text out as RTF.
//
// StreamOutRtf writes a character range of a document as a complete RTF document, laid out as
// a rich edit control writes one, so that later writers can merge such fragments into their
// own documents by plain text search: the header, then the font table ("{\fonttbl{\f0...;}...}"
// with braced entries numbered from 0), then the colour table ("{\colortbl ;\red..;}" whose
// first entry is the automatic colour, so \cfN refers to the N-th "\red" entry), then the text.
// Formats are written as they show (the document's default filled in). The text never holds a
// raw backslash or brace: those and every non-ASCII byte are written as \'hh, characters
// outside the font's code page as \uN with a '?' fallback. Pictures go back as they were read.
// A range that ends with a paragraph end writes it as "\par", which a reader takes as the
// document's last paragraph mark.
#pragma once

#include "platform/rtl/AnsiString.h"
#include "platform/text/RichDocument.h"

namespace qel
{

AnsiString StreamOutRtf(const TRichDocument &doc, TCharRange range = {});

} // namespace qel
