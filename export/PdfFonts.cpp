/*
 * Collects the fonts a PDF export uses and writes their font objects. FontIndex maps a font's
 * name, bold and italic flags, and whether its text is double-byte, to an entry index. A one-font
 * cache of the last request skips the lookup. A new entry gets two object numbers at once and is
 * measured through the device context. NaturalWidth sizes text from an entry's widths. After all
 * fonts are collected, WriteFontObjects writes each entry as a TrueType font with a descriptor, or
 * as a Type0 font with a CIDFontType2 descendant and a descriptor. Clear empties the entries, the
 * lookup index and the cache.
 */
#include "export/PdfFonts.h"

#include "export/ExportUtils.h"
#include "export/PdfFormat.h"
#include "platform/gdi/DeviceContext.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/MathUtil.h"

#include <cctype>
#include <cstdio>

namespace qel
{

namespace
{

// The face Windows draws Traditional Chinese with when a Latin face lacks the characters.
constexpr const char *CompositeFallbackFace = "MingLiU";
// Appended to a Latin face's key when its text is double-byte, so the composite and simple uses of
// one face get separate entries.
constexpr const char *CompositeMark = "|CJK";

int RoundPoints(double pixels)
{
    return int(RoundHalfEven(PixelsToPoints(pixels)));
}

// Example: bold and italic give ",BoldItalic"; bold alone gives ",Bold"; neither gives an empty
// suffix, so the key is the bare name.
AnsiString StyleSuffix(const TFontStyles &style)
{
    const bool bold = style.Contains(fsBold), italic = style.Contains(fsItalic);
    if (!bold && !italic)
        return {};
    return AnsiString(",") + (bold ? "Bold" : "") + (italic ? "Italic" : "");
}

AnsiString Upper(const AnsiString &s)
{
    AnsiString out = s;
    for (char &c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// A face name whose first byte is a lead byte is itself written in double-byte characters, and
// FontIndex makes such a font composite whatever its text.
bool StartsWithLeadByte(const AnsiString &key)
{
    return !key.empty() && IsLeadByte(static_cast<uint8_t>(key[0]));
}

// Compares only the name and the bold and italic flags. A request differing in size, charset or
// other style still hits the cache, consistent with the key PdfFontKey builds.
bool SameFontKey(const TZqFontAttrib &a, const TZqFontAttrib &b)
{
    return a.Style.Contains(fsBold) == b.Style.Contains(fsBold) &&
           a.Style.Contains(fsItalic) == b.Style.Contains(fsItalic) && a.Name == b.Name;
}

} // namespace

const char *PdfEncodingName(TPDFFontEncoding encoding)
{
    // A simple font names one of the base encodings of text: the expert set holds no letters
    // (MacRoman is its text encoding), and the standard and document encodings are no
    // encoding a font may name (WinAnsi reads their text alike).
    switch (encoding) {
    case feMacRomanEncoding:
    case feMacExpertEncoding:
        return "MacRomanEncoding";
    default:
        return "WinAnsiEncoding";
    }
}

// Example: "Times New Roman" in bold gives "TimesNewRoman,Bold". Case is kept here; FontIndex
// uppercases the key for lookup.
AnsiString PdfFontKey(const TZqFontAttrib &font)
{
    AnsiString key;
    key.reserve(font.Name.size() + 12);
    for (char c : font.Name)
        if (c != ' ')
            key += c;
    return key + StyleSuffix(font.Style);
}

// Any lead byte answers true at once; the trail byte after it is not checked.
bool HasDoubleByteText(ByteView text)
{
    for (char c : text)
        if (IsLeadByte(static_cast<uint8_t>(c)))
            return true;
    return false;
}

// Tests single bits of the GDI pitch-and-family byte. A clear low bit means fixed pitch in GDI
// text metrics. Symbol charset adds 4 and any other adds 32, so exactly one of the two is set.
// Example: low bit set, bit 16 set, ANSI charset, upright gives 2 + 32 = 34.
int PdfFontFlags(uint8_t pitchAndFamily, uint8_t charset, uint8_t italic)
{
    int flags = 0;
    if (!(pitchAndFamily & 1))
        flags += 1;
    if (pitchAndFamily & 16)
        flags += 2;
    if (charset == SYMBOL_CHARSET)
        flags += 4;
    if (pitchAndFamily & 64)
        flags += 8;
    if (charset != SYMBOL_CHARSET)
        flags += 32;
    if (italic)
        flags += 64;
    return flags;
}

void MeasurePdfFont(TZqPDFFontInfo &info, const TZqFontAttrib &attrib, TDeviceContext &dc)
{
    // These defaults stand when the metrics can't be read or the face is not TrueType.
    info.StrikeoutSize = attrib.Size / 20;
    info.StrikeoutPosition = std::abs(attrib.Height) / 5;
    info.UnderlineSize = attrib.Size / 10;
    info.UnderlinePosition = -1;
    info.Widths.fill(600);

    TFont font;
    font.SetCharset(attrib.Charset);
    font.SetName(attrib.Name);
    font.SetPitch(attrib.Pitch);
    font.SetStyle(attrib.Style);
    // Measured at size 1000, the scale NaturalWidth's width × size / 1000 assumes.
    font.SetSize(1000);
    const HFONT previous = dc.SelectFont(font.Handle());
    const int oldMode = dc.SetMapMode(MM_TEXT);
    // The destructor restores the map mode and then the previous font on every exit, an exception
    // included.
    struct TRestore {
        TDeviceContext &DC;
        HFONT Font;
        int Mode;
        ~TRestore()
        {
            DC.SetMapMode(Mode);
            DC.SelectFont(Font);
        }
    } restore{dc, previous, oldMode};

    // One width per byte 32 to 255, each byte measured alone; slot 0 holds byte 32, giving 224
    // slots.
    for (int c = 32; c <= 255; ++c) {
        const char byte = char(c);
        TSize size;
        dc.GetTextExtentPoint32(ByteView(&byte, 1), size);
        info.Widths[size_t(c - 32)] = RoundPoints(size.cx);
    }
    TTextMetric tm;
    if (dc.GetTextMetrics(tm)) {
        info.Flags = PdfFontFlags(tm.tmPitchAndFamily, tm.tmCharSet, tm.tmItalic);
        info.Ascent = RoundPoints(tm.tmAscent);
        // The descent is made negative whatever sign the metrics report.
        info.Descent = RoundPoints(-std::abs(tm.tmDescent));
        info.CapHeight = info.Ascent;
        info.AvgWidth = RoundPoints(tm.tmAveCharWidth);
        info.MaxWidth = RoundPoints(tm.tmMaxCharWidth);
        info.BBoxTop = info.Ascent;
        info.BBoxRight = info.MaxWidth;
        info.BBoxBottom = info.Descent;
        TOutlineTextMetric otm;
        // Outline metrics are measured at size 1000; scale brings them to the font's own size. The
        // italic angle is in tenths of a degree, so integer division turns -120 into -12.
        if ((tm.tmPitchAndFamily & TMPF_TRUETYPE) && dc.GetOutlineTextMetrics(otm)) {
            const double scale = attrib.Size / 1000.0;
            info.ItalicAngle = otm.otmItalicAngle / 10;
            auto at = [&](int32_t v) { return int(RoundHalfEven(PixelsToPoints(v) * scale)); };
            info.StrikeoutSize = at(otm.otmsStrikeoutSize);
            info.StrikeoutPosition = at(otm.otmsStrikeoutPosition);
            info.UnderlineSize = at(otm.otmsUnderscoreSize);
            info.UnderlinePosition = at(otm.otmsUnderscorePosition);
        }
    }
}

void TZqPDFFontTable::Clear()
{
    FEntries.clear();
    FIndex.clear();
    FLastIndex = -1;
}

int TZqPDFFontTable::FontIndex(const TZqFontAttrib &font, bool doubleByte, TDeviceContext &dc,
                               const TAllocator &allocate)
{
    // Cache hit: same name, weight, slant and text kind as the last call.
    if (FLastIndex >= 0 && FLastDoubleByte == doubleByte && SameFontKey(font, FLastFont))
        return FLastIndex;
    AnsiString key = PdfFontKey(font);
    // Example: "Arial" with double-byte text gets the lookup "ARIAL|CJK", is measured as MingLiU
    // and gets the base name "MingLiU" plus its style suffix.
    const bool chineseFace = StartsWithLeadByte(key);
    const bool composite = chineseFace || doubleByte;
    AnsiString lookup = Upper(key);
    if (composite && !chineseFace)
        lookup += CompositeMark;
    int index;
    auto found = FIndex.find(lookup);
    if (found != FIndex.end()) {
        index = found->second;
    } else {
        // Object numbers for the font and its descriptor are drawn once, the first time a key is
        // seen. Later requests with that key reuse them and these measurements.
        auto info = std::make_unique<TZqPDFFontInfo>();
        info->FontObject = allocate();
        info->DescriptorObject = allocate();
        info->Composite = composite;
        TZqFontAttrib measured = font;
        if (composite && !chineseFace) {
            measured.Name = CompositeFallbackFace;
            info->BaseName = CompositeFallbackFace + StyleSuffix(font.Style);
        } else {
            info->BaseName = key;
        }
        MeasurePdfFont(*info, measured, dc);
        index = int(FEntries.size());
        FEntries.push_back(
            TEntry{composite && !chineseFace ? key + CompositeMark : key, std::move(info)});
        // The uppercase lookup lets "arial" and "Arial" share one entry.
        FIndex.emplace(std::move(lookup), index);
    }
    FLastFont = font;
    FLastDoubleByte = doubleByte;
    FLastIndex = index;
    return index;
}

double TZqPDFFontTable::NaturalWidth(int index, ByteView text, int size,
                                     int &spacedCharacters) const
{
    const TZqPDFFontInfo &info = Info(index);
    long long units = 0;
    // Composite widths are fixed, matching the /DW 1000 and /W [1 95 500] written later. Example:
    // "AB" plus one double-byte character gives 500 + 500 + 1000 = 2000 units; at size 10 that is
    // 20.0, with 3 spaced characters.
    if (info.Composite) {
        int characters = 0;
        for (size_t i = 0; i < text.size();) {
            const size_t n = CharLength(text, i);
            const auto b = static_cast<unsigned char>(text[i]);
            units += (n == 1 && b >= 0x20 && b <= 0x7E) ? 500 : 1000;
            ++characters;
            i += n;
        }
        spacedCharacters = characters;
    } else {
        for (char c : text) {
            const auto b = static_cast<unsigned char>(c);
            if (b >= 32) // bytes below the table add nothing: readers draw no glyph for them
                units += info.Widths[b - 32];
        }
        // In a simple font every byte is one character, control bytes included.
        spacedCharacters = int(text.size());
    }
    return double(units) * size / 1000.0;
}

void TZqPDFFontTable::WriteFontObjects(
    TPDFFontEncoding encoding, const TAllocator &allocate,
    const std::function<void(const AnsiString &, int)> &write) const
{
    // The entry at position i is written as /F i, the index FontIndex returned for it.
    for (size_t i = 0; i < FEntries.size(); ++i) {
        const TZqPDFFontInfo &r = *FEntries[i].Info;
        char bbox[80];
        std::snprintf(bbox, sizeof bbox, "/FontBBox [%d %d %d %d]", r.BBoxLeft, r.BBoxBottom,
                      r.BBoxRight, r.BBoxTop);
        AnsiString metrics = AnsiString(bbox) + "\r\n" + "/Ascent " + std::to_string(r.Ascent) +
                             "\r\n" + "/Descent " + std::to_string(r.Descent) + "\r\n" +
                             "/CapHeight " + std::to_string(r.CapHeight) + "\r\n" + "/AvgWidth " +
                             std::to_string(r.AvgWidth) + "\r\n" + "/MaxWidth " +
                             std::to_string(r.MaxWidth) + "\r\n";
        const AnsiString n = std::to_string(i);
        if (r.Composite) {
            const AnsiString name =
                StartsWithLeadByte(r.BaseName) ? PdfName(r.BaseName, true) : PdfName(r.BaseName);
            // The descendant's object number is drawn only now, at writing time, unlike the two
            // drawn in FontIndex.
            const int descendant = allocate();
            write("/Type /Font\r\n/Subtype /Type0\r\n/Name /F" + n + "\r\n" + "/BaseFont /" + name +
                      "\r\n" + "/DescendantFonts  [" + std::to_string(descendant) + " 0 R]" +
                      "\r\n" + "/Encoding /ETenms-B5-H",
                  r.FontObject);
            write("/Type /Font\r\n/Subtype /CIDFontType2\r\n/BaseFont /" + name + "\r\n" +
                      "/FontDescriptor " + std::to_string(r.DescriptorObject) + " 0 R" + "\r\n" +
                      "/CIDSystemInfo\r\n<<\r\n/Registry(Adobe)\r\n/Ordering(CNS1)\r\n"
                      "/Supplement 0\r\n>>\r\n/DW 1000\r\n/W [\r\n1 95 500\r\n]",
                  descendant);
            write("/Type /FontDescriptor\r\n/FontName /" + name + "\r\n" + "/Flags " +
                      std::to_string(r.Flags) + "\r\n" + metrics +
                      "/Leading 197\r\n/XHeight 562\r\n/MissingWidth 1009\r\n/StemV 92\r\n"
                      "/StemH 92\r\n/ItalicAngle " +
                      std::to_string(r.ItalicAngle) + "\r\n" +
                      "/Style\r\n<< /Panose <0A0703000509000000000000>\r\n>>",
                  r.DescriptorObject);
            continue;
        }
        const AnsiString name = PdfName(r.BaseName);
        AnsiString widths;
        // 224 widths, for character codes 32 to 255, the /FirstChar and /LastChar written with
        // them.
        widths.reserve(224 * 4);
        for (size_t w = 0; w < r.Widths.size(); ++w) {
            if (w)
                widths += ' ';
            widths += std::to_string(r.Widths[w]);
        }
        write("/Type /Font\r\n/Subtype /TrueType\r\n/Name /F" + n + "\r\n" + "/BaseFont /" + name +
                  "\r\n" + "/Encoding /" + PdfEncodingName(encoding) + "\r\n" +
                  "/FirstChar 32\r\n/LastChar 255\r\n/Widths [" + widths + "]" + "\r\n" +
                  "/FontDescriptor " + std::to_string(r.DescriptorObject) + " 0 R",
              r.FontObject);
        write("/Type /FontDescriptor\r\n/FontName /" + name + "\r\n" + "/Flags " +
                  std::to_string(r.Flags) + "\r\n" + metrics + "/StemV " + std::to_string(r.StemV) +
                  "\r\n" + "/ItalicAngle " + std::to_string(r.ItalicAngle) + "\r\n",
              r.DescriptorObject);
    }
}

} // namespace qel
