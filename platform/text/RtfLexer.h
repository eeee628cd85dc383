// The tokens of RTF: group braces, control words with their parameter, control symbols, hex
// bytes (\'hh), binary data (\binN) and plain text bytes.
//
// The lexer reads a byte view it does not own; the view must outlive it. It never fails: a
// malformed escape is returned as what it most plausibly is, and the end of the bytes is the
// end of the token stream. Carriage returns and line feeds between tokens are dropped, as RTF
// says; a backslash before a line end is the control word "par".
#pragma once

#include "platform/rtl/AnsiString.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qel
{

enum TRtfTokenKind {
    rtkEnd,        // no more bytes
    rtkGroupOpen,  // '{'
    rtkGroupClose, // '}'
    rtkWord,       // \name or \nameN
    rtkSymbol,     // \ followed by one non-letter (not '\''), e.g. \~ \- \_ \* \{ \}
    rtkHex,        // \'hh: one byte in Byte
    rtkBinary,     // \binN: the N raw bytes in Text
    rtkText        // a run of text bytes in Text (no braces, backslashes, CR or LF)
};

struct TRtfToken {
    TRtfTokenKind Kind = rtkEnd;
    std::string_view Text; // the word's name, the text run or the binary data
    bool HasParam = false;
    int32_t Param = 0; // saturated to the 32-bit range
    char Symbol = 0;
    uint8_t Byte = 0;
    size_t Offset = 0; // where the token starts in the input
};

class TRtfLexer
{
public:
    explicit TRtfLexer(ByteView input) : FInput(input) {}
    TRtfToken Next();
    size_t Position() const { return FPos; }

private:
    TRtfToken ReadControl(size_t start);

    ByteView FInput;
    size_t FPos = 0;
};

} // namespace qel
