/*
 * Holds text lines in a vector. Text and SetText convert to and from one string, and stream
 * loading and saving go through them. DefineProperties streams the lines as the list property
 * "Strings", one quoted string per line, and skips it for an empty list.
 */
#include "platform/classes/StringList.h"

#include "platform/classes/Filer.h"

namespace qel
{

const TClassInfo &TStringList::StaticClassInfo()
{
    static const TClassInfo info =
        TClassBuilder<TStringList>("TStringList", &TPersistent::StaticClassInfo()).Build();
    return info;
}

const AnsiString &TStringList::operator[](int index) const
{
    if (index < 0 || index >= Count())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FLines[static_cast<size_t>(index)];
}

AnsiString TStringList::Text() const
{
    AnsiString s;
    for (const AnsiString &l : FLines)
        s += l + "\r\n";
    return s;
}

void TStringList::SetText(const AnsiString &text)
{
    FLines.clear();
    size_t i = 0;
    while (i < text.size()) {
        // Any single CR or LF ends a line, and a CR directly followed by LF counts as one break.
        // "a\r\nb\rc\n" gives a, b and c. A final break adds no empty line, because the loop ends
        // at the text's end, but "a\n\nb" keeps the empty line between.
        size_t e = text.find_first_of("\r\n", i);
        if (e == AnsiString::npos) {
            FLines.push_back(text.substr(i));
            break;
        }
        FLines.push_back(text.substr(i, e - i));
        i = e + 1;
        if (text[e] == '\r' && i < text.size() && text[i] == '\n')
            ++i;
    }
}

void TStringList::LoadFromStream(TStream &stream)
{
    // Reads only from the current position to the end. An empty rest of the stream clears the
    // list.
    int64_t n = stream.Remaining();
    AnsiString s(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        stream.ReadBuffer(s.data(), n);
    SetText(s);
}

void TStringList::SaveToStream(TStream &stream) const
{
    AnsiString s = Text();
    stream.WriteBuffer(s.data(), static_cast<int64_t>(s.size()));
}

void TStringList::Assign(const TPersistent &source)
{
    if (const auto *other = dynamic_cast<const TStringList *>(&source)) {
        FLines = other->FLines;
        return;
    }
    TPersistent::Assign(source);
}

void TStringList::DefineProperties(TFiler &filer)
{
    filer.DefineProperty(
        "Strings",
        [this](TReader &r) {
            // Reading replaces the lines rather than appending to them.
            FLines.clear();
            for (const TPropValue &v : r.ReadList())
                FLines.push_back(TReader(v).ReadString());
        },
        [this](TWriter &w) {
            std::vector<TPropValue> items;
            for (const AnsiString &l : FLines)
                items.push_back(TPropValue::String(l));
            w.WriteList(std::move(items));
        },
        !FLines.empty());
}

} // namespace qel
