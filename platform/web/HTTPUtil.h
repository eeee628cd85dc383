// Text helpers of the CGI framework: URL decoding and encoding, form-field lists, HTML escaping
// and the host-header check.
//
// All functions are pure; none raises on odd input. A malformed percent escape stays as it was
// sent ("%zz" decodes to "%zz"), so decoding never loses bytes.
#pragma once

#include "platform/rtl/AnsiString.h"

#include <utility>
#include <vector>

namespace qel
{

// Decodes "+" to a blank and "%XX" to its byte; anything else passes unchanged.
AnsiString HTTPDecode(ByteView s);
// Encodes a query value: letters, digits and "-_.~" pass, a blank becomes "+", every other byte
// "%XX" (upper-case hexadecimal).
AnsiString HTTPEncode(ByteView s);
// Escapes the markup characters & < > " ' for text and attribute values.
AnsiString HTMLEncode(ByteView s);

// The fields of a request, in the order they came. Names compare without regard to ASCII case,
// as the class library's string lists do; the first field of a name wins.
class TWebFields
{
public:
    void Add(AnsiString name, AnsiString value);
    bool Has(ByteView name) const;
    AnsiString Value(ByteView name) const; // empty when absent
    size_t Count() const { return FItems.size(); }
    const std::pair<AnsiString, AnsiString> &Item(size_t i) const { return FItems.at(i); }

private:
    std::vector<std::pair<AnsiString, AnsiString>> FItems;
};

// Splits "a=1&b=2" (application/x-www-form-urlencoded) into decoded fields. Empty pieces are
// skipped; a piece without "=" is a field with an empty value.
TWebFields ParseFormFields(ByteView text);

// ASCII case-insensitive equality.
bool SameText(ByteView a, ByteView b);

// True for a host header value fit to be put into a URL and a header: a DNS name or IPv4
// address, or an IPv6 address in brackets, with an optional ":port" of 1 to 5 digits. Blanks,
// control characters, "@", "/" and the like make it invalid; so does an empty value.
bool IsValidHost(ByteView host);

// True when a header value holds no CR, LF or NUL (it cannot break the header block).
bool IsSafeHeaderValue(ByteView value);

} // namespace qel
