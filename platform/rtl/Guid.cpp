/*
 * Makes version-4 GUIDs from kernel random bytes and converts them to and from the braced
 * upper-case text form; GuidToHex32 is GuidToString with its punctuation dropped. D1, D2 and D3
 * take bytes 0–3, 4–5 and 6–7 big-endian, and D4 takes bytes 8–15 in order, so the text shows the
 * 16 bytes in the order they were drawn.
 */
#include "platform/rtl/Guid.h"

#include "platform/rtl/Exceptions.h"

#include <cstdio>
#include <sys/random.h>

namespace qel
{

TGuid NewGuid()
{
    uint8_t b[16];
    size_t got = 0;
    // getrandom may fill fewer bytes than asked, so it is called again until all 16 are set; a
    // zero or failed read raises.
    while (got < sizeof b) {
        ssize_t n = ::getrandom(b + got, sizeof b - got, 0);
        if (n <= 0)
            throw Exception("No random bytes for a new GUID");
        got += static_cast<size_t>(n);
    }
    // Keeps the low nibble and sets the version: 0xA7 becomes 0x47, so the third group of the text
    // always starts with 4.
    b[6] = static_cast<uint8_t>((b[6] & 0x0F) | 0x40); // version 4
    // Sets the top two bits to 10: 0xFF becomes 0xBF.
    b[8] = static_cast<uint8_t>((b[8] & 0x3F) | 0x80); // RFC 4122 variant
    TGuid g;
    g.D1 = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    g.D2 = static_cast<uint16_t>((b[4] << 8) | b[5]);
    g.D3 = static_cast<uint16_t>((b[6] << 8) | b[7]);
    for (int i = 0; i < 8; ++i)
        g.D4[i] = b[8 + i];
    return g;
}

AnsiString GuidToString(const TGuid &g)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.D1, g.D2,
                  g.D3, g.D4[0], g.D4[1], g.D4[2], g.D4[3], g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
    return buf;
}

AnsiString GuidToHex32(const TGuid &g)
{
    AnsiString s = GuidToString(g);
    AnsiString out;
    for (char c : s)
        if (c != '{' && c != '}' && c != '-')
            out.push_back(c);
    return out;
}

TGuid StringToGuid(const AnsiString &s)
{
    unsigned d1, d2, d3, d4[8];
    int used = 0;
    // The length test together with the %n count of 38 requires the pattern to consume the whole
    // text, so nothing may follow the closing brace.
    if (s.size() != 38 ||
        std::sscanf(s.c_str(), "{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}%n", &d1, &d2, &d3, &d4[0],
                    &d4[1], &d4[2], &d4[3], &d4[4], &d4[5], &d4[6], &d4[7], &used) != 11 ||
        used != 38)
        throw EConvertError("'" + s + "' is not a valid GUID value");
    TGuid g;
    g.D1 = d1;
    g.D2 = static_cast<uint16_t>(d2);
    g.D3 = static_cast<uint16_t>(d3);
    for (int i = 0; i < 8; ++i)
        g.D4[i] = static_cast<uint8_t>(d4[i]);
    return g;
}

} // namespace qel
