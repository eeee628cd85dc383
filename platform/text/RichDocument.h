// The document model of rich text: Unicode characters, character-format runs, paragraphs and
// embedded objects.
//
// Positions count UTF-16 code units from 0, as the rich edit control counts them: a paragraph
// end is one character ('\r'), a soft line break is U+000B, a tab '\t', an embedded picture
// U+FFFC. The last paragraph has no end mark, so an empty document has length 0 and one empty
// paragraph. Readers build a document with the Append operations in text order; afterwards it
// is read through the queries. The document owns everything in it.
#pragma once

#include "platform/rtl/AnsiString.h"
#include "platform/text/TextFormat.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qel
{

inline constexpr char16_t kParagraphEnd = u'\r';
inline constexpr char16_t kLineBreak = 0x000B;
inline constexpr char16_t kObjectChar = 0xFFFC;

// A character range: Min inclusive, Max exclusive; Max -1 means the end of the text.
struct TCharRange {
    int32_t Min = 0;
    int32_t Max = -1;
    bool operator==(const TCharRange &) const = default;
};

// A run of characters sharing one format: it starts at Start and lasts to the next run.
struct TCharRun {
    int32_t Start = 0;
    TCharFormat Format;
};

struct TParagraphInfo {
    int32_t Start = 0; // first character; the paragraph lasts to the next one's start
    TParaFormat Format;
};

// A picture kept as its RTF group; it takes one character and a box in the layout, and is
// written back unchanged when its range is streamed out.
struct TEmbeddedObject {
    int32_t Position = 0;
    int32_t WidthTwips = 0;
    int32_t HeightTwips = 0;
    AnsiString Rtf; // "{\pict ...}" as read
};

class TRichDocument
{
public:
    TRichDocument();

    //----- building
    void Clear(); // empty text, one empty paragraph; the default format and tab width stay
    // Appends characters in one format; '\r' (and "\r\n", "\n") end paragraphs, which then get
    // `para` as their format.
    void AppendText(std::u16string_view text, const TCharFormat &format, const TParaFormat &para);
    // Ends the current paragraph with `para` as its format.
    void AppendParagraphEnd(const TCharFormat &format, const TParaFormat &para);
    void AppendObject(TEmbeddedObject object, const TCharFormat &format);
    // Sets the format of the last (unterminated) paragraph.
    void SetLastParagraphFormat(const TParaFormat &para);
    // Drops a final empty paragraph: its end mark becomes the document's last mark, as the rich
    // edit control does with the last "\par" of a document. The dropped mark's paragraph format
    // is kept for the last paragraph.
    void AbsorbFinalParagraphEnd();

    //----- settings
    const TCharFormat &DefaultCharFormat() const { return FDefault; }
    void SetDefaultCharFormat(const TCharFormat &format); // its mask is ignored
    int DefaultTabTwips() const { return FDefaultTab; }
    void SetDefaultTabTwips(int twips); // a value <= 0 restores 720

    //----- queries
    int32_t TextLength() const { return static_cast<int32_t>(FText.size()); }
    const std::u16string &Text() const { return FText; }
    // Clamps a range to the text: Max -1 (or past the end) -> the length, Min below 0 -> 0,
    // a Max below Min -> an empty range at Min.
    TCharRange Normalize(TCharRange range) const;
    std::u16string TextRange(TCharRange range) const;
    // The range's text in a code page (0: the active ANSI code page); unmappable -> '?'.
    AnsiString TextRangeAnsi(TCharRange range, int codePage = 0) const;

    const std::vector<TCharRun> &Runs() const { return FRuns; }
    size_t RunIndexAt(int32_t pos) const;               // the run holding pos
    int32_t RunEnd(size_t index) const;                 // exclusive end of a run
    const TCharFormat &CharFormatAt(int32_t pos) const; // as stored (with its mask)
    TCharFormat EffectiveCharFormatAt(int32_t pos) const;
    TCharFormat Effective(const TCharFormat &run) const { return ResolveCharFormat(run, FDefault); }

    const std::vector<TParagraphInfo> &Paragraphs() const { return FParas; }
    size_t ParagraphIndexAt(int32_t pos) const;
    int32_t ParagraphEnd(size_t index) const; // exclusive, after its end mark

    const std::vector<TEmbeddedObject> &Objects() const { return FObjects; }
    const TEmbeddedObject *ObjectAt(int32_t pos) const; // null when pos holds no object

private:
    void PushChar(char16_t c, const TCharFormat &format);
    void StartParagraph(const TParaFormat &endedFormat);

    std::u16string FText;
    std::vector<TCharRun> FRuns;        // ascending starts; empty while the text is empty
    std::vector<TParagraphInfo> FParas; // never empty
    std::vector<TEmbeddedObject> FObjects;
    TCharFormat FDefault;
    int FDefaultTab = kDefaultTabTwips;
};

} // namespace qel
