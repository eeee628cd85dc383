// The paper and bin tables, and how a printer's media and sources become papers and bins.
#include "platform/printing/PaperBins.h"
#include "platform/printing/PaperSizes.h"
#include "platform/printing/PrinterCapabilities.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace qel
{
namespace
{

TEST(PaperTablesTest, PaperSizesByCodeNameAndSize)
{
    const TPaperSizeInfo *a4 = PaperSizeByCode(DMPAPER_A4);
    ASSERT_NE(a4, nullptr);
    EXPECT_STREQ(a4->PwgName, "iso_a4_210x297mm");
    EXPECT_EQ(a4->Width, 2100);
    EXPECT_EQ(a4->Length, 2970);

    // Letter and Note are the same media: a lookup by name or size finds Letter.
    EXPECT_EQ(PaperSizeByPwgName("na_letter_8.5x11in")->Code, DMPAPER_LETTER);
    EXPECT_EQ(PaperSizeBySize(2159, 2794)->Code, DMPAPER_LETTER);
    // Within a millimetre: A4 given in whole points (595 x 842) is still A4.
    EXPECT_EQ(PaperSizeBySize(2099, 2970)->Code, DMPAPER_A4);
    EXPECT_EQ(PaperSizeBySize(2000, 2000), nullptr);
    EXPECT_EQ(PaperSizeByCode(48), nullptr);
    EXPECT_EQ(PaperSizeByCode(DMPAPER_USER), nullptr);
}

TEST(PaperTablesTest, BinsByKeyword)
{
    EXPECT_EQ(PaperBinByKeyword("top")->Code, DMBIN_UPPER);
    EXPECT_EQ(PaperBinByKeyword("manual")->Code, DMBIN_MANUAL);
    EXPECT_STREQ(PaperBinByCode(DMBIN_LOWER)->Keyword, "bottom");
    EXPECT_EQ(PaperBinByKeyword("tray-3"), nullptr);
    EXPECT_EQ(MediaSourceDisplayName("tray-3"), "Tray 3");
    EXPECT_EQ(MediaSourceDisplayName("by-pass-tray"), "By Pass Tray");
}

TEST(PaperTablesTest, PrinterPapersTakeTableCodesOnceAndOwnCodesOtherwise)
{
    TPrinterCapabilities caps;
    TPrinterPaper a4 = AddPrinterPaper(caps, "iso_a4_210x297mm", 20990, 29704);
    EXPECT_EQ(a4.Code, DMPAPER_A4);
    EXPECT_EQ(a4.Name, "A4");
    EXPECT_EQ(a4.Width, 21000); // the exact size, not the rounded one
    EXPECT_EQ(a4.Length, 29700);

    // A second media of A4's size, and a size nobody knows, get codes of their own and names
    // made from their media names.
    TPrinterPaper other = AddPrinterPaper(caps, "custom_a4-ish_210x297mm", 21000, 29700);
    TPrinterPaper odd = AddPrinterPaper(caps, "oe_odd_3x3in", 7620, 7620);
    EXPECT_EQ(other.Code, DMPAPER_USER + 1);
    EXPECT_EQ(other.Name, "A4 Ish 210x297mm");
    EXPECT_EQ(odd.Code, DMPAPER_USER + 2);
    EXPECT_EQ(odd.Name, "Odd 3x3in");
    EXPECT_EQ(odd.Width, 7620);
    EXPECT_EQ(caps.PaperByMediaName("oe_odd_3x3in")->Code, DMPAPER_USER + 2);
}

// CUPS names the media of a driver whose papers have no margins "..._borderless" (and may add
// a source or type after the size): the size in the name decides the paper, the name shown is
// the paper table's, and the media keyword is the name up to its size.
TEST(PaperTablesTest, SelfDescribingNamesMatchBySizeWhateverFollowsIt)
{
    struct Case {
        const char *Media;
        int32_t Width, Length; // as IPP reports them, rounded from points
        int Code;              // 0: a code of the printer's own
        const char *Name;
        const char *Keyword;
    };
    const Case cases[] = {
        {"na_monarch_3.875x7.5in_borderless", 9843, 19050, 37, "Envelope Monarch",
         "na_monarch_3.875x7.5in"},
        {"iso_a4_210x297mm_borderless", 20990, 29704, DMPAPER_A4, "A4", "iso_a4_210x297mm"},
        {"na_letter_8.5x11in_photographic-glossy_borderless", 21590, 27940, DMPAPER_LETTER,
         "Letter", "na_letter_8.5x11in"},
        // Known by size alone: a name the table does not hold for A5's size.
        {"om_small-a5_148x210mm_borderless", 14817, 20990, DMPAPER_A5, "A5",
         "om_small-a5_148x210mm"},
        {"na_govt-letter_8x10in_borderless", 20320, 25400, 0, "Govt Letter 8x10in",
         "na_govt-letter_8x10in"},
        // Not self-describing: kept as it stands, sized as reported.
        {"Postcard", 10160, 15240, 0, "Postcard", "Postcard"},
        // A custom size is named by its size, once.
        {"custom_8x12in_8x12in", 20320, 30480, 0, "8x12in", "custom_8x12in_8x12in"},
    };
    TPrinterCapabilities caps;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Media);
        TPrinterPaper paper = AddPrinterPaper(caps, c.Media, c.Width, c.Length);
        if (c.Code)
            EXPECT_EQ(paper.Code, c.Code);
        else
            EXPECT_GT(paper.Code, DMPAPER_USER);
        EXPECT_EQ(paper.Name, c.Name);
        EXPECT_EQ(paper.MediaName, c.Keyword);
        EXPECT_EQ(caps.PaperByMediaName(c.Media), &caps.Papers.back());
        EXPECT_EQ(caps.PaperByMediaName(c.Keyword), &caps.Papers.back());
    }
    EXPECT_EQ(caps.Papers[4].Width, 20320); // the size the name gives
    EXPECT_EQ(caps.Papers[5].Width, 10160);

    // By size, within a millimetre either way, as the paper is fed or turned.
    EXPECT_EQ(caps.PaperBySize(21000, 29700)->Code, DMPAPER_A4);
    EXPECT_EQ(caps.PaperBySize(21090, 29790)->Code, DMPAPER_A4);
    EXPECT_EQ(caps.PaperBySize(21200, 29700), nullptr);
    EXPECT_EQ(caps.PaperBySize(20320, 25400)->Name, "Govt Letter 8x10in");
}

TEST(PaperTablesTest, PwgMediaNames)
{
    TPwgMedia media;
    ASSERT_TRUE(ParsePwgMedia("na_number-10_4.125x9.5in_borderless", media));
    EXPECT_EQ(media.Base, "na_number-10_4.125x9.5in");
    EXPECT_EQ(media.Name, "number-10");
    EXPECT_EQ(media.Width, 10478); // 4.125 in
    EXPECT_EQ(media.Length, 24130);
    ASSERT_TRUE(ParsePwgMedia("iso_a4_210x297mm", media));
    EXPECT_EQ(media.Width, 21000);
    EXPECT_EQ(media.Length, 29700);
    for (const char *notOne : {"", "A4", "iso_a4", "iso_a4_210x297", "iso_a4_x297mm",
                               "iso_a4_210x297cm", "iso_a4_210.x297mm", "na_huge_99999999x1in"})
        EXPECT_FALSE(ParsePwgMedia(notOne, media)) << notOne;
    EXPECT_EQ(PwgMediaBase("iso_a4_210x297mm_borderless"), "iso_a4_210x297mm");
    EXPECT_EQ(PwgMediaBase("Letter.Borderless"), "Letter.Borderless");
}

TEST(PaperTablesTest, TheLocalePaperIsLetterOrA4)
{
    struct Case {
        const char *Locale;
        int Code;
    };
    // Locales this machine may lack go by their territory.
    const Case cases[] = {{"C", DMPAPER_A4},          {"POSIX", DMPAPER_A4},
                          {"de_DE.UTF-8", DMPAPER_A4}, {"zh_TW.UTF-8", DMPAPER_A4},
                          {"en_US.UTF-8", DMPAPER_LETTER}, {"fr_CA", DMPAPER_LETTER},
                          {"es_MX.UTF-8@euro", DMPAPER_LETTER}};
    const char *saved = std::getenv("LC_ALL");
    std::string keep = saved ? saved : "";
    for (const Case &c : cases) {
        ::setenv("LC_ALL", c.Locale, 1);
        EXPECT_EQ(LocalePaperCode(), c.Code) << c.Locale;
    }
    if (saved)
        ::setenv("LC_ALL", keep.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
}

TEST(PaperTablesTest, EveryBinThePrinterReportsIsKept)
{
    TPrinterCapabilities caps;
    AddPrinterBin(caps, "top");
    for (int i = 1; i <= 300; ++i)
        AddPrinterBin(caps, "tray-" + std::to_string(i));
    AddPrinterBin(caps, "top"); // listed twice: the second one gets a code of its own

    ASSERT_EQ(caps.Bins.size(), 302u);
    std::set<int> codes;
    for (const TPrinterBin &b : caps.Bins)
        codes.insert(b.Code);
    EXPECT_EQ(codes.size(), 302u);
    EXPECT_EQ(caps.Bins[0].Code, DMBIN_UPPER);
    EXPECT_EQ(caps.Bins[1].Code, DMBIN_USER);
    EXPECT_EQ(caps.Bins[300].Name, "Tray 300");
    EXPECT_EQ(caps.BinByKeyword("tray-300")->Code, DMBIN_USER + 299);
}

} // namespace
} // namespace qel
