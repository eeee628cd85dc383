// The paper and bin tables, and how a printer's media and sources become papers and bins.
#include "platform/printing/PaperBins.h"
#include "platform/printing/PaperSizes.h"
#include "platform/printing/PrinterCapabilities.h"

#include <gtest/gtest.h>

#include <set>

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

    // A second media of A4's size, and a size nobody knows, get codes of their own.
    TPrinterPaper other = AddPrinterPaper(caps, "custom_a4-ish_210x297mm", 21000, 29700);
    TPrinterPaper odd = AddPrinterPaper(caps, "oe_odd_3x3in", 7620, 7620);
    EXPECT_EQ(other.Code, DMPAPER_USER + 1);
    EXPECT_EQ(odd.Code, DMPAPER_USER + 2);
    EXPECT_EQ(odd.Name, "oe_odd_3x3in");
    EXPECT_EQ(odd.Width, 7620);
    EXPECT_EQ(caps.PaperByMediaName("oe_odd_3x3in")->Code, DMPAPER_USER + 2);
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
