#include "platform/text/RtfWriter.h"
#include "platform/text/RtfReader.h"

#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

using namespace qel;

namespace
{

std::string Utf8(const std::u16string &s)
{
    return Utf16ToAnsi(s, CP_UTF8);
}

TRichDocument Load(std::string_view rtf)
{
    TRichDocument doc;
    LoadRtf(doc, rtf);
    return doc;
}

const char *kSample =
    R"({\rtf1\ansi\ansicpg950\deff0{\fonttbl{\f0\fswiss\fcharset0 Arial;}{\f1\fnil\fcharset136 )"
    R"(\'b7\'73\'b2\'d3\'a9\'fa\'c5\'e9;}{\f2\froman\fprq2\fcharset0 Times;}})"
    R"({\colortbl ;\red255\green0\blue0;\red0\green128\blue0;})"
    R"(\pard\qc\li360\sb60 Title {\b\fs28 bold}\par)"
    R"(\pard\tx720 a\tab{\f1 \'a4\'a4\'a4\'e5}{\cf2\i green}\line{\f2\ul x\\y\{z\}}\par)"
    R"(\pard\qr {\cf1\highlight2 red} caf\u233? \u-10179?\u-8704? end})";

// The text and effective formats of [from, to) of a against the whole of b.
void ExpectSameContent(const TRichDocument &a, TCharRange range, const TRichDocument &b)
{
    TCharRange r = a.Normalize(range);
    ASSERT_EQ(Utf8(a.TextRange(r)), Utf8(b.Text()));
    for (int32_t i = r.Min; i < r.Max; ++i) {
        SCOPED_TRACE(i);
        TCharFormat fa = a.EffectiveCharFormatAt(i), fb = b.EffectiveCharFormatAt(i - r.Min);
        EXPECT_EQ(fa, fb);
        EXPECT_EQ(a.Paragraphs()[a.ParagraphIndexAt(i)].Format,
                  b.Paragraphs()[b.ParagraphIndexAt(i - r.Min)].Format);
    }
}

} // namespace

TEST(RtfWriter, WholeDocumentReloadsToTheSameTextAndFormats)
{
    TRichDocument doc = Load(kSample);
    AnsiString rtf = StreamOutRtf(doc);
    TRichDocument again = Load(rtf);
    ExpectSameContent(doc, {0, -1}, again);
    // Writing what was read again gives the same bytes.
    EXPECT_EQ(StreamOutRtf(again), rtf);
}

TEST(RtfWriter, RangesReloadToTheSameTextAndFormats)
{
    TRichDocument doc = Load(kSample);
    const TCharRange ranges[] = {{0, 5}, {6, 10}, {3, 20}, {12, 16}, {20, -1}, {7, 7}};
    for (TCharRange r : ranges) {
        SCOPED_TRACE(testing::Message() << r.Min << ".." << r.Max);
        TRichDocument part = Load(StreamOutRtf(doc, r));
        // A range ending with a paragraph end reads back without it (the document's last mark).
        TCharRange shown = doc.Normalize(r);
        if (shown.Max > shown.Min && doc.Text()[static_cast<size_t>(shown.Max - 1)] == u'\r')
            --shown.Max;
        ExpectSameContent(doc, shown, part);
    }
}

TEST(RtfWriter, FragmentLayoutThatMergingWritersRelyOn)
{
    TRichDocument doc = Load(kSample);
    AnsiString rtf = StreamOutRtf(doc, {6, -1});
    // Header, then the font table with braced entries from \f0, closed by ";}}".
    size_t fonts = rtf.find("{\\fonttbl{\\f0");
    ASSERT_NE(fonts, AnsiString::npos);
    size_t fontsEnd = rtf.find(";}}");
    ASSERT_NE(fontsEnd, AnsiString::npos);
    EXPECT_LT(fonts, fontsEnd);
    // The colour table follows; its first entry is automatic and its first '}' closes it.
    size_t colors = rtf.find("\\colortbl");
    ASSERT_NE(colors, AnsiString::npos);
    EXPECT_GT(colors, fontsEnd);
    EXPECT_EQ(rtf.substr(colors, 11), "\\colortbl ;");
    size_t colorsEnd = rtf.find('}', colors);
    std::string table = rtf.substr(colors, colorsEnd - colors);
    EXPECT_EQ(table, "\\colortbl ;\\red0\\green128\\blue0;\\red255\\green0\\blue0;");
    // Text uses \cf1 for green, the first "\red" entry.
    EXPECT_NE(rtf.find("\\i\\cf1 green"), AnsiString::npos);
    // After the tables the text holds no raw backslash that is not a control word, and no
    // "\f<digit>" can be confused with text.
    std::string body = rtf.substr(colorsEnd + 1);
    EXPECT_EQ(body.find("\\\\"), std::string::npos);
    EXPECT_NE(body.find("x\\'5cy\\'7bz\\'7d"), std::string::npos);
    // Chinese text in a Big5 font goes as bytes; text in ANSI fonts outside ASCII as \u.
    EXPECT_NE(body.find("\\'a4\\'a4\\'a4\\'e5"), std::string::npos);
    EXPECT_NE(body.find("caf\\u233?"), std::string::npos);
    EXPECT_NE(body.find("\\u-10179?\\u-8704?"), std::string::npos);
    EXPECT_EQ(rtf.substr(rtf.size() - 3), "}\r\n");
}

TEST(RtfWriter, EmptyRangeIsAValidDocument)
{
    TRichDocument empty;
    AnsiString rtf = StreamOutRtf(empty);
    EXPECT_NE(rtf.find("{\\fonttbl{\\f0"), AnsiString::npos);
    EXPECT_NE(rtf.find("{\\colortbl ;}"), AnsiString::npos);
    TRichDocument again = Load(rtf);
    EXPECT_EQ(again.TextLength(), 0);
}

TEST(RtfWriter, PicturesGoBackAsRead)
{
    const char *pict = R"({\pict\wmetafile8\picw100\pich100\picwgoal300\pichgoal300 0102ff})";
    TRichDocument doc = Load(std::string("{\\rtf1 a") + pict + "b}");
    AnsiString rtf = StreamOutRtf(doc);
    EXPECT_NE(rtf.find(pict), AnsiString::npos);
    TRichDocument again = Load(rtf);
    ASSERT_EQ(again.Objects().size(), 1u);
    EXPECT_EQ(again.Objects()[0].WidthTwips, 300);
}

// What we stream out, opened by a real reader: LibreOffice converts it to text.
TEST(RtfWriter, LibreOfficeReadsTheStreamOut)
{
    if (std::system("command -v libreoffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "libreoffice is not installed; the RTF is not checked by a real reader";
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("qel_text_lo_" + std::to_string(getpid()));
    fs::create_directories(dir);
    TRichDocument doc = Load(kSample);
    AnsiString rtf = StreamOutRtf(doc, {0, -1});
    std::ofstream(dir / "range.rtf", std::ios::binary)
        .write(rtf.data(), std::streamsize(rtf.size()));
    std::string cmd = "cd '" + dir.string() + "' && HOME='" + dir.string() +
                      "' timeout 180 libreoffice --headless --convert-to 'txt:Text (encoded):UTF8' "
                      "range.rtf >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir / "range.txt", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    fs::remove_all(dir);
    for (const char *part : {"Title bold", "a\t中文green", "x\\y{z}", "red café 😀 end"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
}
