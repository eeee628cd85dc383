/*
 * Formats a value through an edit mask in two passes. First the trailing ";save;blank" fields are
 * cut off and the rest of the mask becomes a list of places: input slots, each carrying the case
 * switch in force, and fixed literals. Then the value is walked against those places, and the save
 * flag decides whether literal places also use up a character of the value. Value characters left
 * after the last place are appended unchanged.
 */
#include "platform/rtl/MaskFormat.h"

#include "platform/rtl/CodePage.h"

#include <vector>

namespace qel
{

namespace
{

enum TCase { caseNone, caseUpper, caseLower };

// One output position: an input slot that takes the next value character, or a literal written as
// is.
struct TMaskPlace {
    bool Input = false;
    char Literal = 0;
    TCase Case = caseNone;
};

} // namespace

AnsiString FormatMaskText(const AnsiString &fullMask, const AnsiString &value,
                          const TFormatSettings &fs)
{
    AnsiString mask = fullMask;
    bool save = true;
    // Trailing fields ";save;blank" (the blank itself is not used by formatting).
    size_t last = mask.rfind(';');
    // A ';' counts as a field separator only when at most one character follows it and it is not
    // escaped. Example "(999);0;_": the tail "_" is cut, then ";0" is found, so save becomes false
    // and the mask is "(999)".
    if (last != AnsiString::npos && last + 2 >= mask.size() && last > 0 && mask[last - 1] != '\\') {
        AnsiString tail = mask.substr(last + 1);
        mask.resize(last);
        size_t prev = mask.rfind(';');
        if (prev != AnsiString::npos && prev + 2 == mask.size() && (prev == 0 || mask[prev - 1] != '\\')) {
            save = mask[prev + 1] != '0';
            mask.resize(prev);
        } else if (tail == "0" || tail == "1") {
            save = tail != "0";
        }
    }
    std::vector<TMaskPlace> places;
    TCase current = caseNone;
    for (size_t i = 0; i < mask.size(); ++i) {
        char c = mask[i];
        TMaskPlace p;
        if (c == '!') {
            continue;
        } else if (c == '<' && i + 1 < mask.size() && mask[i + 1] == '>') {
            current = caseNone;
            ++i;
            continue;
        } else if (c == '>') {
            current = caseUpper;
            continue;
        } else if (c == '<') {
            current = caseLower;
            continue;
        } else if (c == '\\' && i + 1 < mask.size()) {
            p.Literal = mask[++i];
        } else if (c == 'L' || c == 'l' || c == 'A' || c == 'a' || c == 'C' || c == 'c' ||
                   c == '0' || c == '9' || c == '#') {
            p.Input = true;
            p.Case = current;
        } else if (c == ':') {
            p.Literal = fs.TimeSeparator;
        } else if (c == '/') {
            p.Literal = fs.DateSeparator;
        } else if (c == '_') {
            p.Literal = ' ';
        } else {
            p.Literal = c;
        }
        places.push_back(p);
    }
    AnsiString out;
    size_t v = 0;
    for (const TMaskPlace &p : places) {
        // With save on, a literal place skips one value character whatever it is. So "(999)" with
        // "(123)" gives "(123)", and with save off, "123" gives "(123)".
        if (!p.Input) {
            out.push_back(p.Literal);
            if (save && v < value.size())
                ++v;
            continue;
        }
        // Input places past the end of the value become spaces: "999" with "1" gives "1  ".
        if (v >= value.size()) {
            out.push_back(' ');
            continue;
        }
        char c = value[v++];
        // Case is changed only for ASCII letters.
        if (p.Case == caseUpper && c >= 'a' && c <= 'z')
            c = char(c - 32);
        else if (p.Case == caseLower && c >= 'A' && c <= 'Z')
            c = char(c + 32);
        out.push_back(c);
    }
    // Characters past the mask (double-byte text and the like) are kept.
    if (v < value.size())
        out.append(value, v, AnsiString::npos);
    return out;
}

} // namespace qel
