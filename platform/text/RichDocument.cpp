/*
 * Builds and queries the document model: all text lives in one UTF-16 string, character formats in
 * runs keyed by start position, paragraphs keyed by their first character, and objects by
 * position. Every append goes through PushChar, which opens a new run only when the format
 * changes. StartParagraph stamps the ended paragraph's format and opens the next paragraph at the
 * current length. Queries binary-search these sorted starts, so appends must come in text order.
 */
#include "platform/text/RichDocument.h"

#include "platform/rtl/CodePage.h"

#include <algorithm>

namespace qel
{

TRichDocument::TRichDocument()
{
    Clear();
}

void TRichDocument::Clear()
{
    FText.clear();
    FRuns.clear();
    // One empty paragraph at start 0 keeps FParas never empty. The default format and tab width
    // are not touched.
    FParas.assign(1, TParagraphInfo{});
    FObjects.clear();
}

void TRichDocument::SetDefaultCharFormat(const TCharFormat &format)
{
    FDefault = format;
    // The mask becomes cfmAll so that every attribute of the default can fill in what a run leaves
    // unset when it is resolved.
    FDefault.Size = std::clamp(FDefault.Size, kMinFontHalfPoints, kMaxFontHalfPoints);
    FDefault.Mask = cfmAll;
}

void TRichDocument::SetDefaultTabTwips(int twips)
{
    FDefaultTab = twips > 0 ? twips : kDefaultTabTwips;
}

void TRichDocument::PushChar(char16_t c, const TCharFormat &format)
{
    // A character extends the last run when the formats compare equal. Otherwise it opens a run at
    // its own position, so run starts are strictly ascending.
    if (FRuns.empty() || !(FRuns.back().Format == format))
        FRuns.push_back(TCharRun{TextLength(), format});
    FText.push_back(c);
}

void TRichDocument::StartParagraph(const TParaFormat &endedFormat)
{
    // The ended format is stored on the closed paragraph and also copied to the new one, which
    // keeps it until SetLastParagraphFormat or the next end replaces it.
    FParas.back().Format = endedFormat;
    FParas.push_back(TParagraphInfo{TextLength(), endedFormat});
}

void TRichDocument::AppendText(std::u16string_view text, const TCharFormat &format,
                               const TParaFormat &para)
{
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'\n' || c == u'\r') {
            // "\r\n" counts as one paragraph end, as does a lone '\r' or '\n'. For example,
            // "a\r\nb" becomes text "a\rb" with paragraphs starting at 0 and 2.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            AppendParagraphEnd(format, para);
            continue;
        }
        PushChar(c, format);
    }
}

void TRichDocument::AppendParagraphEnd(const TCharFormat &format, const TParaFormat &para)
{
    PushChar(kParagraphEnd, format);
    StartParagraph(para);
}

void TRichDocument::AppendObject(TEmbeddedObject object, const TCharFormat &format)
{
    // Position is the index the object character is about to take. Because objects are appended in
    // text order, FObjects stays sorted, which ObjectAt's lower_bound needs.
    object.Position = TextLength();
    PushChar(kObjectChar, format);
    FObjects.push_back(std::move(object));
}

void TRichDocument::SetLastParagraphFormat(const TParaFormat &para)
{
    FParas.back().Format = para;
}

void TRichDocument::AbsorbFinalParagraphEnd()
{
    // This acts only on a final empty paragraph that follows a mark. For example, "a\r" has
    // paragraphs at 0 and 2; afterwards the text is "a" with one paragraph.
    if (FText.empty() || FText.back() != kParagraphEnd || FParas.size() < 2 ||
        FParas.back().Start != TextLength())
        return;
    FParas.pop_back();
    FText.pop_back();
    // If the removed mark had opened a run of its own, that run now starts at the text length and
    // is empty, so it goes too.
    if (!FRuns.empty() && FRuns.back().Start >= TextLength())
        FRuns.pop_back();
}

TCharRange TRichDocument::Normalize(TCharRange range) const
{
    int32_t len = TextLength();
    int32_t lo = std::clamp(range.Min, 0, len);
    // For example, with length 10, {3,-1} becomes {3,10} and {12,20} becomes {10,10}.
    int32_t hi = range.Max < 0 ? len : std::min(range.Max, len);
    if (hi < lo)
        hi = lo;
    return TCharRange{lo, hi};
}

std::u16string TRichDocument::TextRange(TCharRange range) const
{
    TCharRange r = Normalize(range);
    return FText.substr(static_cast<size_t>(r.Min), static_cast<size_t>(r.Max - r.Min));
}

AnsiString TRichDocument::TextRangeAnsi(TCharRange range, int codePage) const
{
    return Utf16ToAnsi(TextRange(range), codePage, cmReplace);
}

size_t TRichDocument::RunIndexAt(int32_t pos) const
{
    // upper_bound finds the first run starting after pos, so the run before it holds pos. With
    // starts 0, 5 and 9, pos 7 gives index 1. An empty run list also gives 0, so callers check for
    // that first.
    auto it = std::upper_bound(FRuns.begin(), FRuns.end(), pos,
                               [](int32_t p, const TCharRun &r) { return p < r.Start; });
    return it == FRuns.begin() ? 0 : static_cast<size_t>(it - FRuns.begin()) - 1;
}

int32_t TRichDocument::RunEnd(size_t index) const
{
    return index + 1 < FRuns.size() ? FRuns[index + 1].Start : TextLength();
}

const TCharFormat &TRichDocument::CharFormatAt(int32_t pos) const
{
    // Returned when there are no runs, which is when the text is empty.
    static const TCharFormat kNone{};
    if (FRuns.empty())
        return kNone;
    return FRuns[RunIndexAt(pos)].Format;
}

TCharFormat TRichDocument::EffectiveCharFormatAt(int32_t pos) const
{
    return Effective(CharFormatAt(pos));
}

size_t TRichDocument::ParagraphIndexAt(int32_t pos) const
{
    // Same scheme as RunIndexAt. FParas is never empty and starts at 0, so the index is always
    // valid.
    auto it = std::upper_bound(FParas.begin(), FParas.end(), pos,
                               [](int32_t p, const TParagraphInfo &r) { return p < r.Start; });
    return it == FParas.begin() ? 0 : static_cast<size_t>(it - FParas.begin()) - 1;
}

int32_t TRichDocument::ParagraphEnd(size_t index) const
{
    return index + 1 < FParas.size() ? FParas[index + 1].Start : TextLength();
}

const TEmbeddedObject *TRichDocument::ObjectAt(int32_t pos) const
{
    // Only an object at exactly pos counts. A position between objects gives null.
    auto it = std::lower_bound(FObjects.begin(), FObjects.end(), pos,
                               [](const TEmbeddedObject &o, int32_t p) { return o.Position < p; });
    return it != FObjects.end() && it->Position == pos ? &*it : nullptr;
}

} // namespace qel
