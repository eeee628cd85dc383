#include "platform/text/RtfReader.h"

#include "platform/gdi/GdiConsts.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/MathUtil.h"
#include "platform/text/RtfLexer.h"
#include "platform/text/RtfWords.h"

#include <algorithm>
#include <map>
#include <string_view>

namespace qel
{

namespace
{

// Past this depth, opening braces only raise FOverflow. Words inside such groups change the
// innermost real state, and those changes are not undone when the groups close.
constexpr size_t kMaxDepth = 512;            // deeper groups share the innermost state
constexpr int32_t kMaxTwips = 1 << 20;       // geometry parameters are clamped to this
constexpr size_t kMaxTabs = 64;              // tab stops kept per paragraph
constexpr int kMaxUnicodeSkip = 64;          // \ucN is clamped to this
constexpr size_t kMaxPictureRtf = 64u << 20; // larger pictures keep their box, not their data
constexpr int32_t kDefaultUpDown = 6;        // \up and \dn without a parameter (half-points)

// dSkip drops every token until its group closes. dObject waits for \result, which turns the group
// back to normal text.
enum TDestination { dNormal, dSkip, dFontTable, dColorTable, dPict, dObject };

int32_t ClampTwips(int32_t v)
{
    return std::clamp(v, -kMaxTwips, kMaxTwips);
}

// "\b" and "\b1" turn the flag on; "\b0" turns it off.
bool FlagOn(const TRtfToken &t)
{
    return !t.HasParam || t.Param != 0;
}

struct TFontEntry {
    std::string Face; // UTF-8
    uint8_t Charset = DEFAULT_CHARSET;
    bool HasCharset = false;
    uint8_t PitchAndFamily = 0;
};

struct TColorEntry {
    bool Auto = true;
    TColorRef Color = 0;
};

// A new group starts as a copy of its parent's state. GroupStart is the offset of the group's '{',
// and OwnsPict marks the group in which \pict appeared.
struct TState {
    TDestination Dest = dNormal;
    TCharFormat Char;        // Mask says what the RTF set
    int32_t FontNumber = -1; // -1: the default font (\deff)
    TParaFormat Para;
    int Uc = 1;
    size_t GroupStart = 0;
    bool OwnsPict = false;
};

// W and H hold the raw \picw and \pich values, GoalW and GoalH are goal sizes in twips, and the
// scales are percentages.
struct TPictInfo {
    int32_t W = 0, H = 0, GoalW = 0, GoalH = 0, ScaleX = 100, ScaleY = 100;
    bool Metafile = false;
};

class TRtfReader
{
public:
    TRtfReader(TRichDocument &doc, ByteView input) : FDoc(doc), FInput(input) {}
    void Run();

private:
    TState &Top() { return FStack.back(); }
    void OpenGroup(size_t offset);
    void CloseGroup(size_t offset, bool closed);
    void HandleWord(const TRtfToken &t);
    void HandleSymbol(char c);
    void HandleByte(uint8_t b, bool escaped);
    void HandleNormalWord(const TRtfToken &t, const TRtfWord &w);
    void HandleFontTableWord(const TRtfToken &t, const TRtfWord &w);
    void AppendChar(char16_t c);
    void EndParagraph();
    void FlushBytes();
    int CodePageOfFont(int32_t number) const;
    int CodePageOfState() { return CodePageOfFont(Top().FontNumber); }
    TCharFormat RunFormat();
    void StartFontEntry(int32_t number);
    void FinishFontEntry();
    void AddColorEntry();
    void AddPicture(size_t start, size_t end, bool closed);
    void SetBackColor(int32_t index);

    TRichDocument &FDoc;
    ByteView FInput;
    std::vector<TState> FStack;
    size_t FOverflow = 0; // groups opened beyond kMaxDepth
    int FSkipChars = 0;   // fallback characters after \uN still to skip
    AnsiString FPending;  // text bytes not yet decoded
    int FPendingCodePage = 0;
    int FDocCodePage = 0; // 0: the active ANSI code page
    bool FHasAnsiCpg = false;
    int32_t FDefaultFont = -1;
    TParaFormat FLastPara; // the format of the paragraph text went into last
    std::map<int32_t, TFontEntry> FFonts;
    std::vector<TColorEntry> FColors;
    // the font table entry being read
    int32_t FEntryNumber = -1;
    TFontEntry FEntry;
    AnsiString FEntryBytes;
    std::u16string FEntryName;
    // the colour table entry being read
    TColorEntry FColor;
    bool FColorHasPart = false;
    // the picture being read
    TPictInfo FPict;
};

void TRtfReader::Run()
{
    FDoc.Clear();
    FStack.reserve(64);
    FStack.push_back(TState{});
    TRtfLexer lex(FInput);
    // Once the outermost group has opened and closed again, the loop stops.
    bool seenGroup = false;
    for (;;) {
        TRtfToken t = lex.Next();
        if (t.Kind == rtkEnd)
            break;
        switch (t.Kind) {
        case rtkGroupOpen:
            OpenGroup(t.Offset);
            seenGroup = true;
            break;
        case rtkGroupClose:
            // Closing an overflowed group only lowers the count. No state is popped, because none
            // was pushed.
            if (FOverflow > 0) {
                FlushBytes();
                FSkipChars = 0;
                --FOverflow;
            } else if (FStack.size() > 1) {
                CloseGroup(t.Offset, true);
            }
            break; // a stray closing brace at the top is ignored
        case rtkWord:
            HandleWord(t);
            break;
        case rtkSymbol:
            HandleSymbol(t.Symbol);
            break;
        case rtkHex:
            HandleByte(t.Byte, true);
            break;
        case rtkBinary:
            if (FSkipChars > 0)
                --FSkipChars;
            break; // binary data only appears in pictures and objects, which are not decoded
        case rtkText:
            for (char c : t.Text)
                HandleByte(static_cast<uint8_t>(c), false);
            break;
        case rtkEnd:
            break;
        }
        // The document ends with its outermost group; anything after it is not read.
        if (seenGroup && FStack.size() == 1 && FOverflow == 0)
            break;
    }
    while (FStack.size() > 1) // a truncated document: close what is open
        CloseGroup(FInput.size(), false);
    FlushBytes();
    // The final paragraph takes the format of the paragraph that text last went into.
    FDoc.SetLastParagraphFormat(FLastPara);
    FDoc.AbsorbFinalParagraphEnd();
}

void TRtfReader::OpenGroup(size_t offset)
{
    // Pending bytes are flushed under the outer group's format before the new state exists.
    FlushBytes();
    FSkipChars = 0;
    if (FStack.size() >= kMaxDepth) {
        ++FOverflow;
        return;
    }
    TState s = Top();
    s.GroupStart = offset;
    // Only the group in which \pict itself appears will append the picture, not its subgroups.
    s.OwnsPict = false;
    FStack.push_back(std::move(s));
}

void TRtfReader::CloseGroup(size_t offset, bool closed)
{
    FlushBytes();
    FSkipChars = 0;
    const TState &s = Top();
    // Callers close only when the stack holds at least two states, so the parent exists.
    TDestination parent = FStack[FStack.size() - 2].Dest;
    // The current entry is finished when the font table group itself closes, or when a nested
    // entry group closes with name text that no ';' ended, as in "{\f1 Times}".
    if (s.Dest == dFontTable && FEntryNumber >= 0 &&
        (parent != dFontTable || !FEntryName.empty() || !FEntryBytes.empty()))
        FinishFontEntry();
    // A colour entry is added here only at the table's own close, and only when a red, green or
    // blue part was given without a closing ';'.
    if (s.Dest == dColorTable && parent != dColorTable && FColorHasPart)
        AddColorEntry();
    // A picture whose group sits inside a skipped or other non-normal destination leaves no
    // object.
    if (s.OwnsPict && parent == dNormal)
        AddPicture(s.GroupStart, offset, closed);
    FStack.pop_back();
}

void TRtfReader::HandleWord(const TRtfToken &t)
{
    FlushBytes();
    if (FSkipChars > 0) {
        --FSkipChars;
        return;
    }
    TRtfWord w = LookUpRtfWord(t.Text);
    TState &s = Top();
    switch (s.Dest) {
    case dNormal:
        HandleNormalWord(t, w);
        break;
    case dFontTable:
        HandleFontTableWord(t, w);
        break;
    case dColorTable:
        // Each part overwrites one channel of the entry being built, and a missing parameter gives
        // 0. For example, "\red255\green0\blue0;" yields RGB(255,0,0).
        if (w.Id == rwRed || w.Id == rwGreen || w.Id == rwBlue) {
            uint8_t v = static_cast<uint8_t>(std::clamp(t.Param, 0, 255));
            uint8_t r = GetRValue(FColor.Color), g = GetGValue(FColor.Color),
                    b = GetBValue(FColor.Color);
            (w.Id == rwRed ? r : w.Id == rwGreen ? g : b) = v;
            FColor.Color = RGB(r, g, b);
            FColor.Auto = false;
            FColorHasPart = true;
        }
        break;
    case dPict:
        switch (w.Id) {
        case rwPicw:
            FPict.W = ClampTwips(t.Param);
            break;
        case rwPich:
            FPict.H = ClampTwips(t.Param);
            break;
        case rwPicwgoal:
            FPict.GoalW = ClampTwips(t.Param);
            break;
        case rwPichgoal:
            FPict.GoalH = ClampTwips(t.Param);
            break;
        case rwPicscalex:
            FPict.ScaleX = std::clamp(t.Param, 0, 10000);
            break;
        case rwPicscaley:
            FPict.ScaleY = std::clamp(t.Param, 0, 10000);
            break;
        case rwPicMetafile:
            FPict.Metafile = true;
            break;
        case rwPicBitmap:
            FPict.Metafile = false;
            break;
        default:
            break;
        }
        break;
    case dObject:
        if (w.Id == rwResult)
            s.Dest = dNormal;
        break;
    case dSkip:
        break;
    }
}

void TRtfReader::HandleNormalWord(const TRtfToken &t, const TRtfWord &w)
{
    TState &s = Top();
    TCharFormat &cf = s.Char;
    TParaFormat &pf = s.Para;
    switch (w.Id) {
    case rwUnknown:
        break;
    case rwAnsi:
        break;
    case rwMac:
        // \mac, \pc and \pca take effect only before \ansicpg has been seen; a later \ansicpg
        // overrides them.
        FDocCodePage = FHasAnsiCpg ? FDocCodePage : 10000;
        break;
    case rwPc:
        FDocCodePage = FHasAnsiCpg ? FDocCodePage : 437;
        break;
    case rwPca:
        FDocCodePage = FHasAnsiCpg ? FDocCodePage : 850;
        break;
    case rwAnsicpg:
        if (t.HasParam && t.Param > 0) {
            FDocCodePage = t.Param;
            FHasAnsiCpg = true;
        }
        break;
    case rwDeff:
        FDefaultFont = t.Param;
        break;
    case rwDeftab:
        FDoc.SetDefaultTabTwips(ClampTwips(t.Param));
        break;
    case rwUc:
        s.Uc = std::clamp(t.Param, 0, kMaxUnicodeSkip);
        break;
    case rwU: {
        // Values above 32767 are written as negatives, so -4064 becomes 61472.
        int32_t v = t.Param < 0 ? t.Param + 65536 : t.Param;
        // Code points below 0x20 other than tab are dropped, but the fallback skip still applies.
        if (v >= 0x20 && v <= 0xFFFF)
            AppendChar(static_cast<char16_t>(v));
        else if (v == '\t')
            AppendChar(u'\t');
        FSkipChars = s.Uc;
        break;
    }
    case rwFonttbl:
        s.Dest = dFontTable;
        // With no entry started, name bytes that appear before the first \f are not collected.
        FEntryNumber = -1;
        break;
    case rwColortbl:
        s.Dest = dColorTable;
        FColor = {};
        FColorHasPart = false;
        break;
    case rwPict:
        s.Dest = dPict;
        s.OwnsPict = true;
        FPict = {};
        break;
    case rwObject:
        s.Dest = dObject;
        break;
    case rwResult:
        break;
    case rwSkipDest:
        s.Dest = dSkip;
        break;
    case rwChar:
        AppendChar(w.Value);
        break;
    case rwTab:
    case rwCell:
        AppendChar(u'\t');
        break;
    case rwLine:
        AppendChar(kLineBreak);
        break;
    case rwRow:
    case rwPar:
        EndParagraph();
        break;
    case rwBreak: {
        // A page or section break ends the paragraph unless one has just ended.
        const std::u16string &text = FDoc.Text();
        if (!text.empty() && text.back() != kParagraphEnd)
            EndParagraph();
        break;
    }
    case rwF: {
        s.FontNumber = t.Param;
        // An unknown font number clears the face. RunFormat then gives no face either, because
        // FontNumber is no longer negative.
        auto it = FFonts.find(t.Param);
        if (it != FFonts.end()) {
            cf.FaceName = it->second.Face;
            cf.Charset = it->second.Charset;
            cf.PitchAndFamily = it->second.PitchAndFamily;
            cf.Mask |= cfmFace;
        } else {
            cf.Mask &= ~cfmFace;
        }
        break;
    }
    case rwFs:
        // A missing or zero size falls back to 24 half-points, which is 12 points.
        cf.Size = t.HasParam && t.Param > 0
                      ? std::clamp(t.Param, kMinFontHalfPoints, kMaxFontHalfPoints)
                      : 24;
        cf.Mask |= cfmSize;
        break;
    case rwB:
        cf.Bold = FlagOn(t);
        cf.Mask |= cfmBold;
        break;
    case rwI:
        cf.Italic = FlagOn(t);
        cf.Mask |= cfmItalic;
        break;
    case rwUl:
        cf.Underline = FlagOn(t);
        cf.Mask |= cfmUnderline;
        break;
    case rwUlnone:
        cf.Underline = false;
        cf.Mask |= cfmUnderline;
        break;
    case rwStrike:
        cf.StrikeOut = FlagOn(t);
        cf.Mask |= cfmStrikeOut;
        break;
    case rwCf: {
        // A negative index is clamped only to keep i in range; such an index, like one past the
        // table or an auto entry, gives the automatic colour.
        size_t i = static_cast<size_t>(std::max(t.Param, 0));
        bool valid = t.Param >= 0 && i < FColors.size() && !FColors[i].Auto;
        cf.AutoColor = !valid;
        cf.Color = valid ? FColors[i].Color : 0;
        cf.Mask |= cfmColor;
        break;
    }
    case rwHighlight:
        SetBackColor(t.Param);
        break;
    case rwPlain:
        cf = TCharFormat{};
        s.FontNumber = -1;
        break;
    case rwSuper:
        cf.SuperSub = ssSuperscript;
        cf.Offset = 0;
        cf.Mask |= cfmSuperSub;
        break;
    case rwSub:
        cf.SuperSub = ssSubscript;
        cf.Offset = 0;
        cf.Mask |= cfmSuperSub;
        break;
    case rwNosupersub:
        cf.SuperSub = ssNone;
        cf.Offset = 0;
        cf.Mask |= cfmSuperSub;
        break;
    case rwUp:
    case rwDn: {
        int32_t v = std::clamp(t.HasParam ? t.Param : kDefaultUpDown, 0, kMaxFontHalfPoints);
        cf.SuperSub = ssNone;
        cf.Offset = w.Id == rwUp ? v : -v;
        cf.Mask |= cfmSuperSub;
        break;
    }
    case rwV:
        cf.Hidden = FlagOn(t);
        cf.Mask |= cfmHidden;
        break;
    case rwPard:
        pf = TParaFormat{};
        break;
    case rwQl:
        pf.Alignment = paLeft;
        break;
    case rwQr:
        pf.Alignment = paRight;
        break;
    case rwQc:
        pf.Alignment = paCenter;
        break;
    case rwQj:
        pf.Alignment = paJustify;
        break;
    case rwLi:
        pf.LeftIndent = ClampTwips(t.Param);
        break;
    case rwRi:
        pf.RightIndent = ClampTwips(t.Param);
        break;
    case rwFi:
        pf.FirstIndent = ClampTwips(t.Param);
        break;
    case rwSb:
        pf.SpaceBefore = std::max(0, ClampTwips(t.Param));
        break;
    case rwSa:
        pf.SpaceAfter = std::max(0, ClampTwips(t.Param));
        break;
    case rwSl:
        pf.LineSpacing = ClampTwips(t.Param);
        break;
    case rwSlmult:
        pf.LineSpacingMultiple = t.HasParam && t.Param != 0;
        break;
    case rwTx: {
        int32_t x = ClampTwips(t.Param);
        // Tab stops are kept sorted, positive and unique, with at most kMaxTabs of them.
        // "\tx720\tx360\tx720" gives {360, 720}.
        auto it = std::lower_bound(pf.Tabs.begin(), pf.Tabs.end(), x);
        if (x > 0 && (it == pf.Tabs.end() || *it != x) && pf.Tabs.size() < kMaxTabs)
            pf.Tabs.insert(it, x);
        break;
    }
    default:
        break; // font and colour table words outside their tables
    }
}

void TRtfReader::HandleFontTableWord(const TRtfToken &t, const TRtfWord &w)
{
    switch (w.Id) {
    case rwF:
        // A new \f finishes the previous entry if it gathered name text without a ';'.
        StartFontEntry(t.Param);
        break;
    case rwFcharset:
        FEntry.Charset = static_cast<uint8_t>(std::clamp(t.Param, 0, 255));
        FEntry.HasCharset = true;
        break;
    case rwFamily:
        // The family bits replace the high nibble, and the pitch in the low nibble is kept.
        FEntry.PitchAndFamily = static_cast<uint8_t>((FEntry.PitchAndFamily & 0x0F) | w.Value);
        break;
    case rwFprq:
        FEntry.PitchAndFamily =
            static_cast<uint8_t>((FEntry.PitchAndFamily & 0xF0) | (std::clamp(t.Param, 0, 2)));
        break;
    case rwU: {
        int32_t v = t.Param < 0 ? t.Param + 65536 : t.Param;
        if (FEntryNumber >= 0 && v >= 0x20 && v <= 0xFFFF) {
            FEntryName += AnsiToUtf16(FEntryBytes, CodePageOfFont(FEntryNumber));
            FEntryBytes.clear();
            FEntryName.push_back(static_cast<char16_t>(v));
        }
        FSkipChars = Top().Uc;
        break;
    }
    case rwSkipDest:
        Top().Dest = dSkip;
        break;
    default:
        break;
    }
}

void TRtfReader::HandleSymbol(char c)
{
    if (c == '*') { // an ignorable destination follows
        FlushBytes();
        Top().Dest = dSkip;
        return;
    }
    // Escaped braces and backslashes are text bytes. Passing escaped as true keeps them from
    // ending table entries.
    if (c == '\\' || c == '{' || c == '}') {
        HandleByte(static_cast<uint8_t>(c), true);
        return;
    }
    FlushBytes();
    if (FSkipChars > 0) {
        --FSkipChars;
        return;
    }
    // Other symbols produce characters only in normal text.
    if (Top().Dest != dNormal)
        return;
    switch (c) {
    case '~':
        AppendChar(0x00A0);
        break;
    case '-':
        AppendChar(0x00AD);
        break;
    case '_':
        AppendChar(0x2011);
        break;
    case '\t':
        AppendChar(u'\t');
        break;
    default:
        break; // \| \: and broken escapes carry nothing to show
    }
}

void TRtfReader::HandleByte(uint8_t b, bool escaped)
{
    // Each byte, raw or \'hh, counts as one fallback character.
    if (FSkipChars > 0) {
        --FSkipChars;
        return;
    }
    TState &s = Top();
    switch (s.Dest) {
    case dNormal: {
        if (b < 0x20) {
            if (b == '\t') {
                FlushBytes();
                AppendChar(u'\t');
            }
            return; // other control bytes are noise
        }
        int cp = CodePageOfState();
        // Bytes typed under fonts with different character sets are flushed separately, so each
        // run is decoded with a single code page.
        if (!FPending.empty() && cp != FPendingCodePage)
            FlushBytes();
        FPendingCodePage = cp;
        FPending.push_back(static_cast<char>(b));
        break;
    }
    case dFontTable:
        // Only an unescaped ';' ends an entry; "\'3b" becomes part of the name instead.
        if (b == ';' && !escaped)
            FinishFontEntry();
        else if (b >= 0x20 && FEntryNumber >= 0)
            FEntryBytes.push_back(static_cast<char>(b));
        break;
    case dColorTable:
        if (b == ';' && !escaped)
            AddColorEntry();
        break;
    default:
        break;
    }
}

void TRtfReader::FlushBytes()
{
    if (FPending.empty())
        return;
    std::u16string text = AnsiToUtf16(FPending, FPendingCodePage, cmReplace);
    FPending.clear();
    // FLastPara tracks the paragraph the text went into, for the final paragraph's format.
    FLastPara = Top().Para;
    FDoc.AppendText(text, RunFormat(), Top().Para);
}

void TRtfReader::AppendChar(char16_t c)
{
    FlushBytes();
    if (Top().Dest != dNormal)
        return;
    FLastPara = Top().Para;
    FDoc.AppendText(std::u16string_view(&c, 1), RunFormat(), Top().Para);
}

void TRtfReader::EndParagraph()
{
    FlushBytes();
    FDoc.AppendParagraphEnd(RunFormat(), Top().Para);
    FLastPara = Top().Para;
}

TCharFormat TRtfReader::RunFormat()
{
    const TState &s = Top();
    TCharFormat f = s.Char;
    // The \deff font supplies the face only when the state sets no face and no \f is in effect.
    if (!(f.Mask & cfmFace) && s.FontNumber < 0) {
        auto it = FFonts.find(FDefaultFont);
        if (it != FFonts.end()) {
            f.FaceName = it->second.Face;
            f.Charset = it->second.Charset;
            f.PitchAndFamily = it->second.PitchAndFamily;
            f.Mask |= cfmFace;
        }
    }
    return f;
}

int TRtfReader::CodePageOfFont(int32_t number) const
{
    // A negative number stands for the \deff font.
    auto it = FFonts.find(number < 0 ? FDefaultFont : number);
    if (it != FFonts.end() && it->second.HasCharset) {
        uint8_t cs = it->second.Charset;
        // An ANSI charset reads with the document's \ansicpg if one was given, and with 1252
        // otherwise.
        if (cs == ANSI_CHARSET)
            return FHasAnsiCpg ? FDocCodePage : 1252;
        if (cs != DEFAULT_CHARSET)
            return CharsetToCodePage(cs);
    }
    // With no entry, no \fcharset or DEFAULT_CHARSET, the document code page is used, where 0
    // means the active ANSI code page.
    return FDocCodePage;
}

void TRtfReader::StartFontEntry(int32_t number)
{
    if (FEntryNumber >= 0 && (!FEntryName.empty() || !FEntryBytes.empty()))
        FinishFontEntry();
    FEntryNumber = number;
    FEntry = TFontEntry{};
    FEntryBytes.clear();
    FEntryName.clear();
}

void TRtfReader::FinishFontEntry()
{
    if (FEntryNumber < 0)
        return;
    // The entry's own charset decides how its name's bytes read.
    FFonts[FEntryNumber] = FEntry;
    FEntryName += AnsiToUtf16(FEntryBytes, CodePageOfFont(FEntryNumber));
    // Blanks around the name are trimmed at both ends.
    while (!FEntryName.empty() && FEntryName.back() == u' ')
        FEntryName.pop_back();
    while (!FEntryName.empty() && FEntryName.front() == u' ')
        FEntryName.erase(0, 1);
    FFonts[FEntryNumber].Face = Utf16ToAnsi(FEntryName, CP_UTF8);
    // Resetting the number stops name bytes from being collected until the next \f.
    FEntryNumber = -1;
    FEntryBytes.clear();
    FEntryName.clear();
}

void TRtfReader::AddColorEntry()
{
    // Each ';' appends one entry. An entry with no parts stays Auto, so the leading ';' in
    // "{\colortbl;\red0\green0\blue0;}" makes index 0 automatic.
    FColors.push_back(FColor);
    FColor = {};
    FColorHasPart = false;
}

void TRtfReader::SetBackColor(int32_t index)
{
    TCharFormat &cf = Top().Char;
    size_t i = static_cast<size_t>(std::max(index, 0));
    // Unlike \cf, index 0 never gives a colour here; it always means the automatic background.
    bool valid = index > 0 && i < FColors.size() && !FColors[i].Auto;
    cf.AutoBackColor = !valid;
    cf.BackColor = valid ? FColors[i].Color : 0;
    cf.Mask |= cfmBackColor;
}

void TRtfReader::AddPicture(size_t start, size_t end, bool closed)
{
    // Without a goal size, a bitmap extent counts 15 twips per unit and a metafile extent counts
    // hundredths of a millimetre. So \picw100 gives 1500 twips, and a metafile's \picw2540 gives
    // one inch. A scale of 50 halves the result; a scale of 0 counts as 100.
    auto twips = [](int32_t goal, int32_t extent, bool metafile, int32_t scale) {
        int32_t t = goal > 0 ? goal : metafile ? MulDiv(extent, kTwipsPerInch, 2540) : extent * 15;
        if (scale <= 0)
            scale = 100;
        return std::clamp(MulDiv(t, scale, 100), 0, kMaxTwips);
    };
    TEmbeddedObject o;
    o.WidthTwips =
        twips(FPict.GoalW, std::clamp(FPict.W, 0, kMaxTwips / 15), FPict.Metafile, FPict.ScaleX);
    o.HeightTwips =
        twips(FPict.GoalH, std::clamp(FPict.H, 0, kMaxTwips / 15), FPict.Metafile, FPict.ScaleY);
    // The RTF keeps the picture's group bytes, from '{' to '}' inclusive, only if the group really
    // closed and fits under kMaxPictureRtf; otherwise only the box is kept.
    if (closed && end < FInput.size() && end >= start && end - start + 1 <= kMaxPictureRtf)
        o.Rtf.assign(FInput.substr(start, end - start + 1));
    FDoc.AppendObject(std::move(o), RunFormat());
}

} // namespace

// Leading blanks, tabs and line ends are skipped, so "  {\rtf1" matches.
bool LooksLikeRtf(ByteView bytes)
{
    size_t i = 0;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return bytes.substr(i, 5) == "{\\rtf";
}

void LoadRtf(TRichDocument &doc, ByteView rtf)
{
    TRtfReader reader(doc, rtf);
    reader.Run();
}

void LoadPlainText(TRichDocument &doc, ByteView text, int codePage)
{
    // The document is cleared first, and the whole text then goes in as a single run with default
    // formats.
    doc.Clear();
    doc.AppendText(AnsiToUtf16(text, codePage, cmReplace), TCharFormat{}, TParaFormat{});
}

} // namespace qel
