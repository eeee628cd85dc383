// The PDF writer's font table: every font a document's text runs use, by font key, with the
// metrics and widths measured once per key on the screen's font engine, and the text of the
// font objects written at the end of the document. Fonts are named, never embedded.
//
// A run's font key is its face name without blanks, then ",Bold", ",Italic" or ",BoldItalic".
// A key whose first byte is a lead byte of the ANSI code page (a Chinese face name) is a
// double-byte font, written as a composite (Type0) font over the Big5 character map. A run
// whose text holds double-byte characters is drawn through a composite font too, whatever its
// face name: a Latin-named face gets a composite entry of its own (the same key marked "|CJK"),
// named after the Chinese face Windows draws such text with.
//
// Order: FontIndex for each run (entries are made and measured on the first use of a key, and
// take their object numbers from the allocator then), then WriteFontObjects once at the end.
// The table owns its entries.
#pragma once

#include "export/ExportDocument.h"

#include <array>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qel
{

class TDeviceContext;

enum TPDFFontEncoding {
    feWinAnsiEncoding,
    feMacRomanEncoding,
    feMacExpertEncoding,
    feStandardEncoding,
    fePDFDocEncoding,
};
// The /Encoding a single-byte font names for the setting: WinAnsiEncoding, or
// MacRomanEncoding for the two Mac settings.
const char *PdfEncodingName(TPDFFontEncoding encoding);

// One font of the table; widths and metrics in thousandths of the font size, decoration values
// in points at the size of the run that created the entry (positions upwards from the baseline).
struct TZqPDFFontInfo {
    int FontObject = 0;
    std::array<int, 224> Widths{}; // bytes 32 to 255
    int DescriptorObject = 0;
    int Flags = 0;
    int BBoxLeft = -250, BBoxTop = -200, BBoxRight = 1000, BBoxBottom = 900;
    int Ascent = 800, Descent = -200, CapHeight = 700, AvgWidth = 600, MaxWidth = 600;
    int StemV = 0;
    int ItalicAngle = 0;
    int StrikeoutSize = 0, StrikeoutPosition = 0, UnderlineSize = 0, UnderlinePosition = -1;
    bool Composite = false; // a Type0 font over the Big5 character map
    AnsiString BaseName;    // the key as written after /BaseFont (style suffix included)
};

// The font key of a run's font: "Times New Roman" bold italic gives TimesNewRoman,BoldItalic.
AnsiString PdfFontKey(const TZqFontAttrib &font);
// True when text holds a double-byte character of the ANSI code page.
bool HasDoubleByteText(ByteView text);

class TZqPDFFontTable
{
public:
    using TAllocator = std::function<int()>; // the writer's NextObjectNumber

    TZqPDFFontTable() = default;
    TZqPDFFontTable(const TZqPDFFontTable &) = delete;
    TZqPDFFontTable &operator=(const TZqPDFFontTable &) = delete;

    void Clear();
    int Count() const { return int(FEntries.size()); }
    bool Empty() const { return FEntries.empty(); }
    const TZqPDFFontInfo &Info(int index) const { return *FEntries[size_t(index)].Info; }
    const AnsiString &Key(int index) const { return FEntries[size_t(index)].Key; }

    // The index of the run's font ("/F" + index), the entry made and measured on a miss with
    // objects from allocate, measured on dc. doubleByte asks for the composite form.
    int FontIndex(const TZqFontAttrib &font, bool doubleByte, TDeviceContext &dc,
                  const TAllocator &allocate);

    // The natural width in points of text in entry index at size points, and the number of
    // characters the character spacing is applied to (bytes of a simple font, characters of a
    // composite one).
    double NaturalWidth(int index, ByteView text, int size, int &spacedCharacters) const;

    // The objects of every font in table order, through write (body, number); a composite font
    // allocates its descendant's number here.
    void WriteFontObjects(TPDFFontEncoding encoding, const TAllocator &allocate,
                          const std::function<void(const AnsiString &, int)> &write) const;

private:
    struct TEntry {
        AnsiString Key;
        std::unique_ptr<TZqPDFFontInfo> Info;
    };
    std::vector<TEntry> FEntries;
    std::unordered_map<AnsiString, int> FIndex; // upper-cased key -> index
    // The last lookup, so that runs in one font find it without building a key.
    TZqFontAttrib FLastFont;
    bool FLastDoubleByte = false;
    int FLastIndex = -1;
};

// Measures a font as the writer's font table does (at 1000 points on dc), for a run of
// pointSize points whose font is font.
void MeasurePdfFont(TZqPDFFontInfo &info, const TZqFontAttrib &font, TDeviceContext &dc);
// Descriptor flags from the text metrics' pitch-and-family byte, charset and italic byte.
int PdfFontFlags(uint8_t pitchAndFamily, uint8_t charset, uint8_t italic);

} // namespace qel
