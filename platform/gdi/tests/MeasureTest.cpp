// Measuring through the per-instance advance tables gives what laying the text out gives.
#include "platform/gdi/MemoryDC.h"
#include "platform/rtl/CodePage.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace qel
{
namespace
{

HFONT Font(int height, const AnsiString &face, uint8_t charset)
{
    return CreateFont(height, 0, 0, 0, FW_NORMAL, false, false, false, charset, 0, 0, 0, 0, face);
}

// Texts that reach every table path: each byte alone, mixed Latin and Big5, lead bytes at the
// end or before bytes that are no trail, and random bytes.
std::vector<AnsiString> Texts()
{
    std::vector<AnsiString> texts = {"", "Customer 12345", "Region 7 \x80\x81\x9f\xa0\xff",
                                     std::string("nul\0byte", 8)};
    for (int b = 0; b < 256; ++b)
        texts.push_back(AnsiString(1, char(b)));
    AnsiString big5 = Utf8ToAnsi("客戶名稱 12 銷售報表", 950);
    texts.push_back(big5);
    texts.push_back(big5 + "\xa4");       // a lead byte at the end
    texts.push_back("\xa4\x20\xa4\x7f");  // lead bytes before a blank and a DEL
    texts.push_back("\xf9\xfe\xc6\xa1!"); // rarely used Big5 rows
    std::mt19937 random(12345);
    for (int i = 0; i < 400; ++i) {
        AnsiString s;
        size_t n = random() % 24;
        for (size_t k = 0; k < n; ++k)
            s.push_back(char(random() % 2 ? random() % 128 : random() % 256));
        texts.push_back(s);
    }
    return texts;
}

class MeasureTables : public ::testing::Test
{
protected:
    void SetUp() override { SetAnsiCodePage(950); }
};

TEST_F(MeasureTables, AdvancesAreThoseOfTheLayout)
{
    struct TCase {
        const char *face;
        uint8_t charset;
        bool fake;
    };
    const TCase cases[] = {
        {"Arial", ANSI_CHARSET, false},          {"Arial", ANSI_CHARSET, true},
        {"MingLiU", CHINESEBIG5_CHARSET, false}, {"MingLiU", CHINESEBIG5_CHARSET, true},
        {"Courier New", DEFAULT_CHARSET, false}, {"Symbol", SYMBOL_CHARSET, false},
        {"MS Gothic", SHIFTJIS_CHARSET, false}};
    const std::vector<AnsiString> texts = Texts();
    for (const TCase &c : cases) {
        auto dc = CreateScreenDC();
        dc->SetFakeFonts(c.fake);
        dc->SelectFont(Font(-12, c.face, c.charset));
        TFontInstancePtr font = dc->CurrentFontInstance();
        std::vector<TFontInstance::TCharAdvance> got;
        // Twice: once while the tables fill, once from them.
        for (int pass = 0; pass < 2; ++pass)
            for (const AnsiString &text : texts) {
                font->Advances(text, got);
                std::vector<TFontChar> want = font->Layout(text);
                ASSERT_EQ(got.size(), want.size()) << c.face << " " << int(c.charset);
                for (size_t i = 0; i < want.size(); ++i) {
                    EXPECT_EQ(got[i].ByteIndex, want[i].ByteIndex);
                    EXPECT_EQ(got[i].ByteCount, want[i].ByteCount);
                    EXPECT_EQ(got[i].Advance, want[i].Advance)
                        << c.face << " " << int(c.charset) << " byte " << want[i].ByteIndex;
                }
            }
    }
}

// The whole extent alone (no fit, no partial extents) equals the extent computed per character,
// at one pixel per unit and through a scaling map mode with character spacing.
TEST_F(MeasureTables, WholeExtentEqualsTheExtentPerCharacter)
{
    const std::vector<AnsiString> texts = Texts();
    for (int mode : {MM_TEXT, MM_LOMETRIC})
        for (int extra : {0, 3}) {
            auto dc = CreateScreenDC();
            dc->SetMapMode(mode);
            dc->SetTextCharacterExtra(extra);
            dc->SelectFont(Font(mode == MM_TEXT ? -12 : -42, "MingLiU", CHINESEBIG5_CHARSET));
            for (const AnsiString &text : texts) {
                TSize whole, each;
                int fit = -1;
                std::vector<int> partial;
                ASSERT_TRUE(dc->GetTextExtentPoint32(text, whole));
                ASSERT_TRUE(dc->GetTextExtentExPoint(text, 1 << 30, &fit, &partial, each));
                EXPECT_EQ(whole, each) << mode << " " << extra;
                EXPECT_EQ(fit, int(text.size()));
                if (!text.empty()) {
                    EXPECT_EQ(partial.back(), each.cx);
                }
            }
        }
}

} // namespace
} // namespace qel
