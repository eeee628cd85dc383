/*
 * Lays document ranges out into lines and draws them. Layout visits each paragraph the range
 * overlaps. TParagraphLayout::Build classifies its characters, groups drawn ones into segments of
 * one run and one encoded character set, and measures them with fonts cached in TImpl. Run then
 * fills lines greedily at break opportunities, and MakeLine aligns each line, sizes it and cuts it
 * into drawable runs. DrawLayout takes that result, in the measuring context's units, and scales
 * it to the drawing context's pixels per inch.
 */
#include "platform/text/RichLayout.h"

#include "platform/graphics/RtfPicture.h"

#include "platform/rtl/MathUtil.h"
#include "platform/text/LineBreak.h"
#include "platform/text/TextFonts.h"

#include <algorithm>
#include <climits>
#include <functional>

namespace qel
{

namespace
{

enum TCharKind : uint8_t {
    ckText,
    ckSpace, // a blank that hangs at a line end
    ckTab,
    ckLineBreak, // ends the line
    ckParaEnd,   // ends the line and the paragraph
    ckObject,
    ckInvisible, // hidden text and zero-width characters: no width, not drawn
    ckTrail      // the second unit of a surrogate pair
};

bool IsDrawnKind(TCharKind k)
{
    return k == ckText || k == ckSpace;
}

// The order of these tests matters. Paragraph and line ends are tested before hidden, so hidden
// text still ends lines. Tabs and objects are tested after it, so hidden ones become invisible.
// Any other control code below 0x20 is invisible.
TCharKind Classify(char16_t c, bool hidden)
{
    if (c == kParagraphEnd)
        return ckParaEnd;
    if (c == kLineBreak)
        return ckLineBreak;
    if (hidden || IsZeroWidthChar(c))
        return ckInvisible;
    if (c == u'\t')
        return ckTab;
    if (c == kObjectChar)
        return ckObject;
    if (IsHangingBlank(c))
        return ckSpace;
    if (c < 0x20)
        return ckInvisible;
    return ckText;
}

struct TFontEntry {
    TLogFont Log;
    // Font created for Log. Ascent and Descent are read from the measuring context's metrics, or
    // Ascent is the absolute lfHeight when the metrics call fails.
    HFONT Font;
    int Ascent = 0;
    int Descent = 0;
};

// A piece of a paragraph measured with one font: a run of text in one character set, or one
// special character with its run's font (for the line height it gives).
struct TSegment {
    TCharFormat Format;
    uint8_t Charset = 0;
    // Index into TImpl::Fonts.
    size_t Font = 0;
    int Ascent = 0;
    int Descent = 0;
    // Raises the text by this much: a line's ascent grows by it, its descent shrinks by it, and
    // drawing lifts the baseline by it.
    int Shift = 0;
    // False for invisible characters, so they do not affect line height.
    bool GivesHeight = true;
    bool Text = false;
    // Encoded bytes of every character in a text segment; empty for special characters.
    AnsiString Bytes;
};

// Parallel per-character arrays indexed by position minus From, rebuilt for each paragraph piece.
struct TParagraphChars {
    int32_t From = 0; // document position of entry 0
    std::vector<TCharKind> Kind;
    std::vector<int> Advance;
    std::vector<uint32_t> Segment;
    // ByteStart and ByteCount locate a character's bytes in its segment's Bytes. A trail unit has
    // count 0 because its bytes are counted on the lead unit.
    std::vector<uint32_t> ByteStart; // in the segment's bytes
    std::vector<uint32_t> ByteCount;
    std::vector<TSegment> Segments;
};

} // namespace

struct TRichLayout::TImpl {
    std::vector<TFontEntry> Fonts;

    // Linear search over fonts created earlier in this layout. Each distinct TLogFont is created
    // once and reused by later paragraphs. Selecting it into dc to read metrics is undone by
    // Layout's RestoreDC.
    size_t FontIndex(TDeviceContext &dc, const TLogFont &lf)
    {
        for (size_t i = 0; i < Fonts.size(); ++i)
            if (Fonts[i].Log == lf)
                return i;
        TFontEntry e;
        e.Log = lf;
        e.Font = CreateFontIndirect(lf);
        dc.SelectFont(e.Font);
        TTextMetric tm;
        if (dc.GetTextMetrics(tm)) {
            e.Ascent = tm.tmAscent;
            e.Descent = tm.tmDescent;
        } else {
            e.Ascent = std::abs(lf.lfHeight);
        }
        Fonts.push_back(std::move(e));
        return Fonts.size() - 1;
    }
};

namespace
{

class TParagraphLayout
{
public:
    TParagraphLayout(const TRichDocument &doc, TDeviceContext &dc, int ppiX, int ppiY,
                     std::vector<TFontEntry> &fonts,
                     std::function<size_t(const TLogFont &)> fontIndex)
        : FDoc(doc), FDC(dc), FPpiX(ppiX), FPpiY(ppiY), FFonts(fonts),
          FFontIndex(std::move(fontIndex))
    {
    }

    // Lays out [from, to) of paragraph `para`; appends lines while they fit.
    bool Run(size_t para, int32_t from, int32_t to, int width, int maxHeight, TLayoutResult &out);

private:
    void Build(int32_t from, int32_t to);
    void MeasureSegment(uint32_t seg, size_t firstChar, size_t endChar);
    int TabAdvance(int x, const TParaFormat &pf) const;
    TLayoutLine MakeLine(size_t lineStart, size_t lineEnd, int x0, int right, const TParaFormat &pf,
                         bool lastOfParagraph);

    const TRichDocument &FDoc;
    TDeviceContext &FDC;
    int FPpiX, FPpiY;
    std::vector<TFontEntry> &FFonts;
    std::function<size_t(const TLogFont &)> FFontIndex;
    TParagraphChars P;
};

void TParagraphLayout::Build(int32_t from, int32_t to)
{
    const std::u16string &text = FDoc.Text();
    size_t n = static_cast<size_t>(to - from);
    P = TParagraphChars{};
    P.From = from;
    P.Kind.resize(n);
    P.Advance.assign(n, 0);
    P.Segment.assign(n, 0);
    P.ByteStart.assign(n, 0);
    P.ByteCount.assign(n, 0);
    const auto &runs = FDoc.Runs();
    size_t runIndex = FDoc.RunIndexAt(from);
    int32_t runEnd = runs.empty() ? FDoc.TextLength() : FDoc.RunEnd(runIndex);
    TCharFormat format = FDoc.EffectiveCharFormatAt(from);
    size_t segRun = SIZE_MAX; // the run and character set of the open text segment
    uint8_t segCharset = 0;
    bool segOpen = false;
    size_t segFirst = 0;
    for (size_t k = 0; k < n; ++k) {
        int32_t pos = from + static_cast<int32_t>(k);
        // Skip past every run ending at or before pos, then resolve the new run's format against
        // the document default.
        if (pos >= runEnd && runIndex + 1 < runs.size()) {
            while (pos >= runEnd && runIndex + 1 < runs.size())
                runEnd = FDoc.RunEnd(++runIndex);
            format = FDoc.Effective(runs[runIndex].Format);
        }
        char16_t c = text[static_cast<size_t>(pos)];
        // A low surrogate after a high surrogate is a trail unit, unless that high unit was itself
        // already used as a trail. It shares the lead's segment, and its bytes follow the lead's,
        // with count 0.
        if (c >= 0xDC00 && c < 0xE000 && k > 0 && P.Kind[k - 1] != ckTrail &&
            text[static_cast<size_t>(pos - 1)] >= 0xD800 &&
            text[static_cast<size_t>(pos - 1)] < 0xDC00) {
            P.Kind[k] = ckTrail;
            P.Segment[k] = P.Segment[k - 1];
            P.ByteStart[k] = P.ByteStart[k - 1] + P.ByteCount[k - 1];
            continue;
        }
        TCharKind kind = Classify(c, format.Hidden);
        P.Kind[k] = kind;
        if (IsDrawnKind(kind)) {
            // A lead surrogate is encoded together with its trail when the trail is inside the
            // piece. An unpaired unit is encoded alone.
            size_t len = c >= 0xD800 && c < 0xDC00 && k + 1 < n ? 2 : 1;
            AnsiString bytes;
            // EncodeForFont reports the character set it used, which may differ from the format's.
            // A change of set or of run closes the open segment and measures it.
            uint8_t charset =
                EncodeForFont(std::u16string_view(text.data() + pos, len), format.Charset, bytes);
            if (!segOpen || segRun != runIndex || segCharset != charset) {
                if (segOpen)
                    MeasureSegment(static_cast<uint32_t>(P.Segments.size() - 1), segFirst, k);
                TSegment s;
                s.Format = format;
                s.Charset = charset;
                s.Text = true;
                P.Segments.push_back(std::move(s));
                segOpen = true;
                segRun = runIndex;
                segCharset = charset;
                segFirst = k;
            }
            TSegment &s = P.Segments.back();
            P.Segment[k] = static_cast<uint32_t>(P.Segments.size() - 1);
            P.ByteStart[k] = static_cast<uint32_t>(s.Bytes.size());
            P.ByteCount[k] = static_cast<uint32_t>(bytes.size());
            s.Bytes += bytes;
            continue;
        }
        // A character that is not drawn closes the open text segment and gets a one-character
        // segment with its run's font. That segment gives the line its height, except for
        // invisible characters.
        if (segOpen)
            MeasureSegment(static_cast<uint32_t>(P.Segments.size() - 1), segFirst, k);
        segOpen = false;
        TSegment s;
        s.Format = format;
        s.Charset = format.Charset;
        s.Font = FFontIndex(LogFontFor(format, format.Charset, FPpiY));
        s.Ascent = FFonts[s.Font].Ascent;
        s.Descent = FFonts[s.Font].Descent;
        s.Shift = BaselineShift(format, FPpiY);
        s.GivesHeight = kind != ckInvisible;
        if (kind == ckObject) {
            const TEmbeddedObject *o = FDoc.ObjectAt(pos);
            // A picture's width comes from its twips. Its ascent becomes its height, so a tall
            // picture deepens the line. A missing object takes no width.
            P.Advance[k] = o ? std::max(0, TwipsToUnits(o->WidthTwips, FPpiX)) : 0;
            if (o) {
                s.Ascent = std::max(0, TwipsToUnits(o->HeightTwips, FPpiY));
                s.Descent = 0;
            }
        }
        P.Segment[k] = static_cast<uint32_t>(P.Segments.size());
        P.Segments.push_back(std::move(s));
    }
    if (segOpen)
        MeasureSegment(static_cast<uint32_t>(P.Segments.size() - 1), segFirst, n);
}

// The font is chosen here, once the segment's character set is known. Partial extents are
// cumulative per byte, so a character's advance is the extent after its last byte minus the
// previous one. For example, cumulative [5,12,12,20] with byte counts 1, 2 and 1 gives advances 5,
// 7 and 8.
void TParagraphLayout::MeasureSegment(uint32_t seg, size_t firstChar, size_t endChar)
{
    TSegment &s = P.Segments[seg];
    s.Font = FFontIndex(LogFontFor(s.Format, s.Charset, FPpiY));
    s.Ascent = FFonts[s.Font].Ascent;
    s.Descent = FFonts[s.Font].Descent;
    s.Shift = BaselineShift(s.Format, FPpiY);
    FDC.SelectFont(FFonts[s.Font].Font);
    std::vector<int> partial;
    TSize size;
    int fit = 0;
    bool ok = FDC.GetTextExtentExPoint(s.Bytes, INT_MAX, &fit, &partial, size) &&
              partial.size() >= s.Bytes.size();
    int previous = 0;
    for (size_t k = firstChar; k < endChar; ++k) {
        // Trail units keep advance 0.
        if (P.ByteCount[k] == 0)
            continue;
        int after;
        if (ok) {
            after = partial[P.ByteStart[k] + P.ByteCount[k] - 1];
        } else {
            TSize one;
            FDC.GetTextExtentPoint32(ByteView(s.Bytes).substr(P.ByteStart[k], P.ByteCount[k]), one);
            after = previous + one.cx;
        }
        // A negative difference (kerning) is clamped to 0.
        P.Advance[k] = std::max(0, after - previous);
        previous = after;
    }
}

int TParagraphLayout::TabAdvance(int x, const TParaFormat &pf) const
{
    // The first listed stop right of x wins. A stop at exactly x does not count.
    for (int tab : pf.Tabs) {
        int stop = TwipsToUnits(tab, FPpiX);
        if (stop > x)
            return stop - x;
    }
    int d = std::max(1, TwipsToUnits(FDoc.DefaultTabTwips(), FPpiX));
    // Otherwise the next multiple of the default tab. With d 48 and x 50, next is 96 and the
    // advance 46. With x 96, next is 144, so a tab at a stop moves a whole step.
    int64_t next = (static_cast<int64_t>(x) / d + 1) * d;
    if (x < 0)
        next = std::max<int64_t>(next - d, x + 1);
    // A tab always advances at least one unit.
    return static_cast<int>(std::max<int64_t>(1, next - x));
}

TLayoutLine TParagraphLayout::MakeLine(size_t lineStart, size_t lineEnd, int x0, int right,
                                       const TParaFormat &pf, bool lastOfParagraph)
{
    TLayoutLine line;
    line.Start = P.From + static_cast<int32_t>(lineStart);
    line.End = P.From + static_cast<int32_t>(lineEnd);
    line.LastOfParagraph = lastOfParagraph;

    // The visible part: without hanging blanks and end marks.
    size_t visEnd = lineEnd;
    // Trailing blanks, end marks and invisible characters are left out of the width used for
    // alignment, so they hang past the right edge.
    while (visEnd > lineStart) {
        TCharKind k = P.Kind[visEnd - 1];
        if (k == ckSpace || k == ckLineBreak || k == ckParaEnd || k == ckInvisible)
            --visEnd;
        else
            break;
    }
    // A local copy, so that justification does not change P.Advance.
    std::vector<int> adv(P.Advance.begin() + static_cast<ptrdiff_t>(lineStart),
                         P.Advance.begin() + static_cast<ptrdiff_t>(lineEnd));
    int64_t contentRight = x0;
    for (size_t k = lineStart; k < visEnd; ++k)
        contentRight += adv[k - lineStart];
    // Room is 0 when the content overflows, so right and center alignment never shift it left of
    // x0.
    int room = static_cast<int>(std::max<int64_t>(0, right - contentRight));
    int offset = 0;
    bool spaced = false;
    switch (pf.Alignment) {
    case paRight:
        offset = room;
        break;
    case paCenter:
        offset = room / 2;
        break;
    case paJustify: {
        bool hardEnd = lineEnd > lineStart && (P.Kind[lineEnd - 1] == ckLineBreak);
        // No justification for a paragraph's last line, a line ended by a soft break, or a line
        // with no room.
        if (lastOfParagraph || hardEnd || room == 0)
            break;
        std::vector<size_t> gaps; // characters that take a share of the room
        for (size_t k = lineStart; k < visEnd; ++k)
            if (P.Kind[k] == ckSpace)
                gaps.push_back(k);
        // The last visible character is excluded, so the spread room stays between characters.
        if (gaps.empty()) // no blanks (ideographs): spread between the characters
            for (size_t k = lineStart; k + 1 < visEnd; ++k)
                if (P.Kind[k] == ckText || P.Kind[k] == ckObject)
                    gaps.push_back(k);
        if (gaps.empty())
            break;
        // For example, room 10 over 3 gaps gives 4, 3 and 3.
        int share = room / static_cast<int>(gaps.size());
        int extra = room % static_cast<int>(gaps.size());
        for (size_t g = 0; g < gaps.size(); ++g)
            adv[gaps[g] - lineStart] += share + (static_cast<int>(g) < extra ? 1 : 0);
        spaced = true;
        break;
    }
    default:
        break;
    }

    // Height: the tallest ascent and descent of what the line holds.
    int ascent = 0, descent = 0;
    bool any = false;
    // Height covers the whole line, hanging blanks included, but invisible segments are skipped.
    for (size_t k = lineStart; k < lineEnd; ++k) {
        const TSegment &s = P.Segments[P.Segment[k]];
        if (!s.GivesHeight)
            continue;
        ascent = std::max(ascent, s.Ascent + s.Shift);
        descent = std::max(descent, s.Descent - s.Shift);
        any = true;
    }
    // A line of only invisible characters takes its first character's metrics, so it is not zero
    // high.
    if (!any && lineEnd > lineStart) {
        const TSegment &s = P.Segments[P.Segment[lineStart]];
        ascent = s.Ascent;
        descent = s.Descent;
    }
    int natural = ascent + descent;
    int height = natural;
    // A multiple is in 240ths of single spacing: 360 gives 1.5 times natural. A positive exact
    // value is a minimum, and a negative one is an exact height.
    if (pf.LineSpacing != 0) {
        int sl = TwipsToUnits(std::abs(pf.LineSpacing), FPpiY);
        if (pf.LineSpacingMultiple)
            height = MulDiv(natural, std::abs(pf.LineSpacing), 240);
        else if (pf.LineSpacing > 0)
            height = std::max(natural, sl);
        else
            height = sl;
    }
    line.Height = std::max(0, height);
    // When the height is cut below natural, the ascent shrinks in proportion. For example, ascent
    // 16 of natural 20 at height 10 becomes 8.
    line.Ascent = natural > 0 && height < natural ? MulDiv(ascent, height, natural) : ascent;

    // Runs: consecutive visible characters of one segment.
    int64_t x = static_cast<int64_t>(x0) + offset;
    for (size_t k = lineStart; k < visEnd;) {
        uint32_t seg = P.Segment[k];
        const TSegment &s = P.Segments[seg];
        TCharKind kind = P.Kind[k];
        // Tabs and other characters outside text segments advance x but make no run.
        if (!(s.Text || kind == ckObject)) {
            x += adv[k - lineStart];
            ++k;
            continue;
        }
        TLayoutRun run;
        run.Start = P.From + static_cast<int32_t>(k);
        run.X = static_cast<int>(x);
        run.Format = s.Format;
        run.Charset = s.Charset;
        run.Ascent = s.Ascent;
        run.Shift = s.Shift;
        run.Object = kind == ckObject;
        run.Spaced = spaced;
        size_t e = k;
        if (run.Object) {
            run.Advances.push_back(adv[k - lineStart]);
            e = k + 1;
        } else {
            // A run spans its segment's consecutive characters, trail units included. Invisible
            // characters have their own segments, so they split runs.
            while (e < visEnd && P.Segment[e] == seg)
                ++e;
            uint32_t b0 = P.ByteStart[k];
            uint32_t b1 = P.ByteStart[e - 1] + P.ByteCount[e - 1];
            run.Bytes = s.Bytes.substr(b0, b1 - b0);
            run.ByteAdvances.assign(run.Bytes.size(), 0);
            for (size_t j = k; j < e; ++j) {
                int a = adv[j - lineStart];
                run.Advances.push_back(a);
                // Each character's advance goes on its first byte and later bytes stay 0, so
                // per-byte drawing offsets add up per character.
                if (P.ByteCount[j] > 0)
                    run.ByteAdvances[P.ByteStart[j] - b0] = a;
            }
        }
        run.End = P.From + static_cast<int32_t>(e);
        for (int a : run.Advances)
            run.Width += a;
        x += run.Width;
        line.Runs.push_back(std::move(run));
        k = e;
    }
    return line;
}

bool TParagraphLayout::Run(size_t para, int32_t from, int32_t to, int width, int maxHeight,
                           TLayoutResult &out)
{
    const TParaFormat &pf = FDoc.Paragraphs()[para].Format;
    const std::u16string &text = FDoc.Text();
    // The first-line indent and space before apply only when the piece starts at the paragraph's
    // start.
    bool paragraphStart = from == FDoc.Paragraphs()[para].Start;
    bool paragraphEnds = to == FDoc.ParagraphEnd(para);
    Build(from, to);
    size_t n = P.Kind.size();
    int li = TwipsToUnits(pf.LeftIndent, FPpiX);
    int fi = TwipsToUnits(pf.FirstIndent, FPpiX);
    int right = width - TwipsToUnits(pf.RightIndent, FPpiX);
    size_t pos = 0;
    bool first = paragraphStart;
    while (pos < n) {
        int x0 = std::max(0, li + (first ? fi : 0));
        int64_t x = x0;
        // A break never falls on the line's start, so 0 can mean none.
        size_t lastBreak = 0; // 0: none (a break never falls on the line's start)
        size_t lineEnd = n;
        for (size_t k = pos; k < n; ++k) {
            TCharKind kind = P.Kind[k];
            // A hard break ends the line with its mark included.
            if (kind == ckLineBreak || kind == ckParaEnd) {
                lineEnd = k + 1;
                break;
            }
            if (kind == ckTrail)
                continue;
            // A tab's width depends on x, so it is computed here and stored for MakeLine.
            int w = kind == ckTab ? TabAdvance(static_cast<int>(x), pf) : P.Advance[k];
            if (kind == ckTab)
                P.Advance[k] = w;
            bool hangs = kind == ckSpace || kind == ckTab;
            // When a character overflows, the line ends at the last break opportunity. Failing
            // that, it ends before this character. If the line holds nothing yet, it takes this
            // character and its trail anyway, so every line advances.
            if (!hangs && w > 0 && x + w > right) {
                if (lastBreak > pos)
                    lineEnd = lastBreak;
                else if (k > pos)
                    lineEnd = k; // a word wider than the line: split between characters
                else
                    lineEnd = k + 1 < n && P.Kind[k + 1] == ckTrail ? k + 2 : k + 1;
                // Blanks and tabs right after the break stay on this line.
                while (lineEnd < n && (P.Kind[lineEnd] == ckSpace || P.Kind[lineEnd] == ckTab))
                    ++lineEnd; // blanks after it hang on its line
                break;
            }
            x += w;
            if (k + 1 < n && P.Kind[k + 1] != ckTrail) {
                size_t at = static_cast<size_t>(P.From) + k;
                // The line may end around an object, after a tab, or wherever CanBreakBetween
                // allows.
                if (kind == ckObject || P.Kind[k + 1] == ckObject || kind == ckTab ||
                    CanBreakBetween(text[at], text[at + 1]))
                    lastBreak = k + 1;
            } else if (k + 2 < n && P.Kind[k + 1] == ckTrail) {
                // after a surrogate pair: ideographs of the supplementary planes
                size_t at = static_cast<size_t>(P.From) + k;
                // Here k is a lead unit. The pair is tested against the character after its trail.
                if (CanBreakBetween(text[at], text[at + 2]))
                    lastBreak = k + 2;
            }
        }
        // A line is the paragraph's last only when the range reaches the paragraph's end.
        bool last = lineEnd == n && paragraphEnds;
        TLayoutLine line = MakeLine(pos, lineEnd, x0, right, pf, last);
        line.FirstOfParagraph = first;
        int before = first ? TwipsToUnits(pf.SpaceBefore, FPpiY) : 0;
        int top = out.Height + before;
        // A line that does not fit stops everything at its start, and false ends Layout's
        // paragraph loop. A negative maxHeight has no limit.
        if (maxHeight >= 0 && static_cast<int64_t>(top) + line.Height > maxHeight) {
            out.Stop = line.Start;
            return false;
        }
        line.Top = top;
        out.Height = top + line.Height;
        if (last)
            out.Height += TwipsToUnits(pf.SpaceAfter, FPpiY);
        out.Stop = line.End;
        out.Lines.push_back(std::move(line));
        pos = lineEnd;
        first = false;
    }
    return true;
}

} // namespace

TRichLayout::TRichLayout(const TRichDocument &doc, TDeviceContext &measure)
    : FDoc(doc), FMeasure(measure), FPpiX(qel::PixelsPerInchX(measure)),
      FPpiY(qel::PixelsPerInchY(measure)), FImpl(std::make_unique<TImpl>())
{
}

TRichLayout::~TRichLayout() = default;

TLayoutResult TRichLayout::Layout(TCharRange range, int width, int maxHeight)
{
    TCharRange r = FDoc.Normalize(range);
    TLayoutResult out;
    // Stop starts at Min, so an empty range answers Min.
    out.Stop = r.Min;
    if (r.Min >= r.Max)
        return out;
    // Font selection during measuring changes the context, so its state is saved and restored.
    int saved = FMeasure.SaveDC();
    TParagraphLayout para(FDoc, FMeasure, FPpiX, FPpiY, FImpl->Fonts,
                          [this](const TLogFont &lf) { return FImpl->FontIndex(FMeasure, lf); });
    // Each paragraph is clipped to the range. Only the font cache in FImpl carries over between
    // paragraphs.
    for (size_t p = FDoc.ParagraphIndexAt(r.Min); p < FDoc.Paragraphs().size(); ++p) {
        int32_t from = std::max(r.Min, FDoc.Paragraphs()[p].Start);
        int32_t to = std::min(r.Max, FDoc.ParagraphEnd(p));
        if (from >= r.Max)
            break;
        if (from < to && !para.Run(p, from, to, width, maxHeight, out))
            break;
    }
    FMeasure.RestoreDC(saved);
    return out;
}

namespace
{

// Scales layout units to the drawing device's units.
struct TScale {
    int FromX, FromY, ToX, ToY;
    bool Identity() const { return FromX == ToX && FromY == ToY; }
    // Maps a layout value to device units as v * To / From, passing it through unchanged when they
    // are equal.
    int X(int v) const { return FromX == ToX ? v : MulDiv(v, ToX, FromX); }
    int Y(int v) const { return FromY == ToY ? v : MulDiv(v, ToY, FromY); }
};

} // namespace

void DrawLayout(TDeviceContext &dc, const TLayoutResult &layout, int layoutPpiX, int layoutPpiY,
                TPoint origin, const TRect &clip, const TRichDocument *doc)
{
    if (layout.Lines.empty())
        return;
    // Layout pixels per inch of 0 or less count as the default.
    TScale scale{layoutPpiX > 0 ? layoutPpiX : kDefaultPixelsPerInch,
                 layoutPpiY > 0 ? layoutPpiY : kDefaultPixelsPerInch, PixelsPerInchX(dc),
                 PixelsPerInchY(dc)};
    // Everything changed below is undone by the final RestoreDC.
    int saved = dc.SaveDC();
    dc.SetBkMode(TRANSPARENT);
    // Baseline alignment makes the y of each ExtTextOut the baseline.
    dc.SetTextAlign(TA_LEFT | TA_BASELINE | TA_NOUPDATECP);
    // These fonts are built at the drawing context's pixels per inch, apart from the layout's
    // cache.
    std::vector<std::pair<TLogFont, HFONT>> fonts;
    const TGdiFont *selected = nullptr;
    TColorRef color = CLR_INVALID;
    for (const TLayoutLine &line : layout.Lines) {
        int top = origin.y + scale.Y(line.Top);
        int baseline = origin.y + scale.Y(line.Top + line.Ascent);
        int bottom = origin.y + scale.Y(line.Top + line.Height);
        for (const TLayoutRun &run : line.Runs) {
            int x = origin.x + scale.X(run.X);
            int right = origin.x + scale.X(run.X + run.Width);
            if (run.Object) {
                // A picture stands on the baseline, as high as its run's ascent.
                const TEmbeddedObject *object = doc ? doc->ObjectAt(run.Start) : nullptr;
                if (object) {
                    const int pictureSaved = dc.SaveDC();
                    // The picture's clip is set inside its own save, so it does not carry over to
                    // the text, which clips through ETO_CLIPPED.
                    dc.IntersectClipRect(clip.Left, clip.Top, clip.Right, clip.Bottom);
                    DrawRtfPicture(dc, TRect{x, baseline - scale.Y(run.Ascent), right, baseline},
                                   object->Rtf);
                    dc.RestoreDC(pictureSaved);
                }
                continue;
            }
            // The background fills the line's full height over the run's width, cut to the clip.
            if (!run.Format.AutoBackColor) {
                HBRUSH brush = CreateSolidBrush(run.Format.BackColor);
                TRect box{x, top, right, bottom};
                TRect shown;
                if (IntersectRect(shown, box, clip))
                    dc.FillRect(shown, brush);
            }
            TLogFont lf = LogFontFor(run.Format, run.Charset, scale.ToY);
            auto it = std::find_if(fonts.begin(), fonts.end(),
                                   [&](const auto &f) { return f.first == lf; });
            if (it == fonts.end()) {
                fonts.emplace_back(lf, CreateFontIndirect(lf));
                it = fonts.end() - 1;
            }
            // A font or colour is set only when it changes from the previous run's.
            if (selected != it->second.get()) {
                dc.SelectFont(it->second);
                selected = it->second.get();
            }
            TColorRef c = TextColorOf(run.Format);
            if (c != color) {
                dc.SetTextColor(c);
                color = c;
            }
            std::vector<int> dx;
            // Offsets come from scaled cumulative positions, so rounding does not pile up along
            // the run. Bytes after a character's first get the difference of equal positions,
            // which is 0.
            if (run.Spaced || !scale.Identity()) {
                // Positions from the layout, each advance the difference of scaled positions.
                dx.resize(run.ByteAdvances.size());
                int sum = 0, last = 0;
                for (size_t b = 0; b < dx.size(); ++b) {
                    sum += run.ByteAdvances[b];
                    int at = scale.X(run.X + sum) - scale.X(run.X);
                    dx[b] = at - last;
                    last = at;
                }
            }
            // The baseline is lifted by the run's scaled shift.
            dc.ExtTextOut(x, baseline - scale.Y(run.Shift), ETO_CLIPPED, &clip, run.Bytes,
                          dx.empty() ? nullptr : dx.data());
        }
    }
    dc.RestoreDC(saved);
}

} // namespace qel
