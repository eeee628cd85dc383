#include "platform/text/TextFonts.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/MathUtil.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_map>

namespace qel
{

namespace
{

constexpr int kHalfPointsPerInch = 144;

// Character sets tried, in order, for a character the preferred one lacks.
constexpr uint8_t kFallbackCharsets[] = {CHINESEBIG5_CHARSET,
                                         GB2312_CHARSET,
                                         SHIFTJIS_CHARSET,
                                         HANGEUL_CHARSET,
                                         162 /* Turkish, nearly all of Western Europe */,
                                         161 /* Greek */,
                                         204 /* Cyrillic */,
                                         238 /* Central Europe */,
                                         186 /* Baltic */,
                                         177 /* Hebrew */,
                                         178 /* Arabic */,
                                         222 /* Thai */,
                                         163 /* Vietnamese */};

int Ppi(int value)
{
    return value > 0 ? value : kDefaultPixelsPerInch;
}

constexpr size_t kEncodeCacheLimit = 1 << 16;

bool Encodes(std::u16string_view ch, uint8_t charset, AnsiString &bytes)
{
    if (charset == SYMBOL_CHARSET)
        return false;
    bytes = Utf16ToAnsi(ch, CharsetToCodePage(charset), cmReplace);
    return !(bytes == "?" && !(ch.size() == 1 && ch[0] == u'?'));
}

uint8_t EncodeUncached(std::u16string_view ch, uint8_t preferred, AnsiString &bytes);

} // namespace

int PixelsPerInchX(const TDeviceContext &dc)
{
    return Ppi(dc.GetDeviceCaps(LOGPIXELSX));
}
int PixelsPerInchY(const TDeviceContext &dc)
{
    return Ppi(dc.GetDeviceCaps(LOGPIXELSY));
}

int TwipsToUnits(int twips, int pixelsPerInch)
{
    return MulDiv(twips, Ppi(pixelsPerInch), kTwipsPerInch);
}
int UnitsToTwips(int units, int pixelsPerInch)
{
    return MulDiv(units, kTwipsPerInch, Ppi(pixelsPerInch));
}

TLogFont LogFontFor(const TCharFormat &format, uint8_t charset, int pixelsPerInchY)
{
    int size = std::clamp(format.Size, kMinFontHalfPoints, kMaxFontHalfPoints);
    if (format.SuperSub != ssNone)
        size = std::max(1, size * 2 / 3);
    TLogFont lf;
    lf.lfHeight = -std::max(1, MulDiv(size, Ppi(pixelsPerInchY), kHalfPointsPerInch));
    lf.lfWeight = format.Bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = format.Italic ? 1 : 0;
    lf.lfUnderline = format.Underline ? 1 : 0;
    lf.lfStrikeOut = format.StrikeOut ? 1 : 0;
    lf.lfCharSet = charset;
    lf.lfPitchAndFamily = format.PitchAndFamily;
    int cp = charset == SYMBOL_CHARSET ? 1252 : CharsetToCodePage(charset);
    AnsiString face = Utf8ToAnsi(format.FaceName, cp, cmReplace);
    lf.lfFaceName = face.substr(0, CharBoundary(face, LF_FACESIZE - 1, cp));
    return lf;
}

int BaselineShift(const TCharFormat &format, int pixelsPerInchY)
{
    int halfPoints = format.Offset;
    if (format.SuperSub == ssSuperscript)
        halfPoints += format.Size / 3;
    else if (format.SuperSub == ssSubscript)
        halfPoints -= format.Size / 6;
    return MulDiv(halfPoints, Ppi(pixelsPerInchY), kHalfPointsPerInch);
}

uint8_t EncodeForFont(std::u16string_view ch, uint8_t preferred, AnsiString &bytes)
{
    // Answers are kept per thread: trying every character set for a character none of them
    // has costs a dozen conversions.
    struct TAnswer {
        uint8_t Charset;
        AnsiString Bytes;
    };
    thread_local std::unordered_map<uint64_t, TAnswer> cache;
    // The ANSI code page is part of the key: ANSI and default charsets follow it.
    uint64_t key = (static_cast<uint64_t>(AnsiCodePage() & 0xFFFF) << 40) |
                   (uint64_t{preferred} << 32) | (uint64_t{ch[0]} << 16) |
                   (ch.size() > 1 ? ch[1] : 0);
    if (auto it = cache.find(key); it != cache.end()) {
        bytes = it->second.Bytes;
        return it->second.Charset;
    }
    if (cache.size() > kEncodeCacheLimit)
        cache.clear();
    uint8_t charset = EncodeUncached(ch, preferred, bytes);
    cache.emplace(key, TAnswer{charset, bytes});
    return charset;
}

namespace
{

uint8_t EncodeUncached(std::u16string_view ch, uint8_t preferred, AnsiString &bytes)
{
    if (preferred == SYMBOL_CHARSET) {
        // Symbol fonts take their bytes as they are; only Latin-1 has a byte.
        if (ch.size() == 1 && ch[0] < 0x100) {
            bytes.assign(1, static_cast<char>(ch[0]));
            return preferred;
        }
    } else if (Encodes(ch, preferred, bytes)) {
        return preferred;
    }
    for (uint8_t cs : kFallbackCharsets)
        if (cs != preferred && Encodes(ch, cs, bytes))
            return cs;
    bytes = "?";
    return preferred;
}

} // namespace

TCharFormat CharFormatFromLogFont(const TLogFont &lf, int pixelsPerInchY, TColorRef color)
{
    TCharFormat f;
    int cp = lf.lfCharSet == SYMBOL_CHARSET ? 1252 : CharsetToCodePage(lf.lfCharSet);
    f.FaceName = AnsiToUtf8(lf.lfFaceName, cp, cmReplace);
    f.Charset = lf.lfCharSet;
    f.PitchAndFamily = lf.lfPitchAndFamily;
    // Negative heights are character heights (the point size); positive ones cell heights,
    // taken as the point size too since the internal leading is not known here.
    int height = std::abs(lf.lfHeight);
    f.Size = height == 0 ? 24
                         : std::clamp(MulDiv(height, kHalfPointsPerInch, Ppi(pixelsPerInchY)),
                                      kMinFontHalfPoints, kMaxFontHalfPoints);
    f.Bold = lf.lfWeight >= FW_SEMIBOLD;
    f.Italic = lf.lfItalic != 0;
    f.Underline = lf.lfUnderline != 0;
    f.StrikeOut = lf.lfStrikeOut != 0;
    f.AutoColor = false;
    f.Color = color;
    f.Mask = cfmAll;
    return f;
}

TCharFormat CharFormatFromFont(const TFont &font)
{
    return CharFormatFromLogFont(font.GetLogFont(), font.PixelsPerInch(), ColorToRGB(font.Color()));
}

} // namespace qel
