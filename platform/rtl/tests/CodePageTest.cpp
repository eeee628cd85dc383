/*
 * Tests for the code page layer: the default ANSI code page, the charset-to-code-page map,
 * lead-byte detection, walking strings of double-byte characters, conversions among ANSI, UTF-8,
 * UTF-16 and UTF-32, and what happens to bytes that cannot convert. The two shared constants hold
 * one text in two encodings, so conversions can be compared byte for byte. Each TEST stands alone.
 */
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

using namespace qel;

namespace
{

// "中文" in Big5 and UTF-8.
const AnsiString Big5Text = "\xA4\xA4\xA4\xE5";
const std::string Utf8Text = "\xE4\xB8\xAD\xE6\x96\x87";

} // namespace

TEST(CodePage, DefaultIsTraditionalChinese)
{
    EXPECT_EQ(AnsiCodePage(), 950);
    // Charset 0 gives the same 950 as the default code page.
    EXPECT_EQ(CharsetToCodePage(0), 950);
}

TEST(CodePage, CharsetMap)
{
    // Each pair is a charset byte and the code page the map must give. Streaming the charset makes
    // a failure name the entry.
    const std::pair<int, int> cases[] = {
        {2, CP_SYMBOL}, {128, 932},  {129, 949},  {134, 936},  {136, 950}, {161, 1253}, {162, 1254},
        {177, 1255},    {178, 1256}, {186, 1257}, {204, 1251}, {222, 874}, {238, 1250}, {255, 437}};
    for (auto [charset, cp] : cases)
        EXPECT_EQ(CharsetToCodePage(static_cast<uint8_t>(charset)), cp) << charset;
}

TEST(CodePage, Big5LeadBytes)
{
    EXPECT_FALSE(IsLeadByte(0x41, 950));
    // Under 950 the lead bytes run from 0x81 to 0xFE, so 0x80 and 0xFF are the bytes just outside
    // that range. The same byte 0xA4 is no lead byte under 1252, and the 932 checks show that the
    // ranges differ between code pages.
    EXPECT_FALSE(IsLeadByte(0x80, 950));
    EXPECT_TRUE(IsLeadByte(0x81, 950));
    EXPECT_TRUE(IsLeadByte(0xA4, 950));
    EXPECT_TRUE(IsLeadByte(0xFE, 950));
    EXPECT_FALSE(IsLeadByte(0xFF, 950));
    EXPECT_FALSE(IsLeadByte(0xA4, 1252));
    EXPECT_TRUE(IsLeadByte(0xE0, 932));
    EXPECT_FALSE(IsLeadByte(0xA0, 932));
}

TEST(CodePage, CharacterWalkNeverSplitsAPair)
{
    // The string is 'A' at 0, a pair at 1–2, a pair at 3–4 and a lone lead byte at 5, so its size
    // is 6.
    AnsiString s = "A" + Big5Text + "\xA4"; // trailing lone lead byte
    EXPECT_EQ(CharLength(s, 0), 1u);
    EXPECT_EQ(CharLength(s, 1), 2u);
    EXPECT_EQ(CharLength(s, 5), 1u); // lead byte at the end counts as one
    // An offset on a trail byte moves back to its lead: offset 2 gives 1 and offset 4 gives 3. An
    // offset past the end is clamped to the size, 6.
    EXPECT_EQ(CharBoundary(s, 2), 1u);
    EXPECT_EQ(CharBoundary(s, 3), 3u);
    EXPECT_EQ(CharBoundary(s, 4), 3u);
    EXPECT_EQ(CharBoundary(s, 100), s.size());
}

TEST(CodePage, RoundTrips)
{
    // With no code page given, the active one (950) is used.
    EXPECT_EQ(AnsiToUtf8(Big5Text), Utf8Text);
    EXPECT_EQ(Utf8ToAnsi(Utf8Text), Big5Text);
    EXPECT_EQ(AnsiToUtf16(Big5Text), u"中文");
    EXPECT_EQ(Utf16ToAnsi(u"中文"), Big5Text);
    // With 1252 given, the single byte 0xE9 becomes two UTF-8 bytes.
    EXPECT_EQ(AnsiToUtf8("caf\xE9", 1252), "caf\xC3\xA9");
    // A character above U+FFFF is four UTF-8 bytes but one UTF-32 unit.
    EXPECT_EQ(Utf8ToUtf32("a\xF0\x9F\x98\x80"), U"a\U0001F600");
    EXPECT_EQ(Utf32ToUtf8(U"a\U0001F600"), "a\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf16ToAnsi(AnsiToUtf16("abc")), "abc");
}

TEST(CodePage, UnconvertibleBytes)
{
    AnsiString bad = "A\xA4 B"; // a lead byte without a valid trail byte
    // By default the lone lead byte becomes U+FFFD (EF BF BD), and the blank after it is kept.
    // Strict mode raises instead.
    EXPECT_EQ(AnsiToUtf8(bad), "A\xEF\xBF\xBD B");
    EXPECT_THROW(AnsiToUtf8(bad, CP_ACP, cmStrict), EConvertError);
    // A character that the target code page lacks becomes '?'.
    EXPECT_EQ(Utf8ToAnsi("\xC3\xA9", 950), "?"); // é has no Big5 code
    EXPECT_THROW(Utf8ToAnsi("\xC3\xA9", 950, cmStrict), EConvertError);
    // Each bad byte gets its own U+FFFD: 0xFF is never valid, and 0xC3 has no continuation.
    EXPECT_EQ(Utf8ToUtf32("\xFF\xC3"), U"\uFFFD\uFFFD");
    // Overlong forms are refused byte by byte; the shortest forms next to them are kept.
    EXPECT_EQ(Utf8ToUtf32("\xC0\xBC"), U"\uFFFD\uFFFD");
    EXPECT_EQ(Utf8ToUtf32("\xC1\xBF\xC2\x80"), U"\uFFFD\uFFFD\u0080");
    EXPECT_EQ(Utf8ToUtf32("\xE0\x80\xAF\xE0\xA0\x80"), U"\uFFFD\uFFFD\uFFFD\u0800");
    EXPECT_EQ(Utf8ToUtf32("\xF0\x8F\xBF\xBF\xF0\x90\x80\x80"),
              U"\uFFFD\uFFFD\uFFFD\uFFFD\U00010000");
    // Under 1252 each U+FFFD becomes '?', one per refused byte.
    EXPECT_EQ(Utf8ToAnsi("a\xC0\xBC", 1252), "a??");
}
