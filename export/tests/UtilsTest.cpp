// Paper geometry, unit conversions, file names and folders, text fitting and rotated-text boxes.
#include "export/ExportUtils.h"
#include "export/PaperGeometry.h"

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace qel
{
namespace
{

// Each case pairs an orientation and paper code with the expected width and height in the
// requested units; the codes 27, 0 and 256 must give 0 x 0.
TEST(PaperGeometry, SizesByCodeAndOrientation)
{
    struct TCase {
        int Orientation, Code, Units;
        double Width, Height;
    };
    const TCase cases[] = {
        {1, 9, puInches, 210 / 25.4, 297 / 25.4}, // A4 portrait
        {2, 9, puInches, 297 / 25.4, 210 / 25.4}, // A4 landscape
        {1, 1, puMillimetres, 215.9, 279.4},      // Letter in millimetres
        {1, 4, puInches, 17, 11},                 // Ledger is stored short side first
        {2, 4, puInches, 11, 17},
        {1, 8, puMillimetres, 297, 420}, // A3 stays in millimetres
        {1, 20, puInches, 4.125, 9.5},
        {1, 26, puInches, 34, 44},
        {1, 27, puInches, 0, 0},
        {1, 0, puInches, 0, 0},
        {2, 256, puMillimetres, 0, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.Code << " orientation " << c.Orientation);
        // Starting at -1 makes a call that leaves the outputs untouched fail, even for the 0 x 0
        // cases.
        double w = -1, h = -1;
        PaperDimensions(c.Orientation, c.Code, w, h, c.Units);
        EXPECT_NEAR(w, c.Width, 1e-9);
        EXPECT_NEAR(h, c.Height, 1e-9);
    }
    // 210 / 25.4 is 8.26771... and 297 / 25.4 is 11.69291..., so the rounded figures hold within
    // 1e-4.
    double w, h;
    PaperSizeInches(1, 9, w, h);
    EXPECT_NEAR(w, 8.2677, 1e-4);
    EXPECT_NEAR(h, 11.6929, 1e-4);
}

TEST(ExportUtils, Conversions)
{
    // The conversions below assume 96 pixels an inch, so another screen stops the test here: 96
    // pixels is one inch or 72 points, and 48 pixels is half an inch, 720 twips at 1440 twips an
    // inch.
    ASSERT_EQ(ScreenPixelsPerInch(), 96);
    EXPECT_DOUBLE_EQ(PixelsToPoints(96), 72);
    EXPECT_DOUBLE_EQ(PixelsToTwips(48), 720);
    EXPECT_DOUBLE_EQ(InchesToMillimetres(1), 25.4);
    EXPECT_DOUBLE_EQ(MillimetresToInches(254), 10);
    EXPECT_NEAR(RadToDeg(DegToRad(45)), 45, 1e-12);
    EXPECT_EQ(MinFloat(2, -1), -1);
    EXPECT_EQ(MaxFloat(2, -1), 2);
}

TEST(ExportUtils, FileNames)
{
    // The folder is dropped and only the last extension is replaced, with or without its dot; page
    // -1 adds no number, others are padded to four digits, and 12345 shows a longer number is not
    // cut.
    EXPECT_EQ(MakePageFileName("/out/rep.pdf", ".pdf", -1), "rep.pdf");
    EXPECT_EQ(MakePageFileName("/out/rep.pdf", ".pdf", 3), "rep0003.pdf");
    EXPECT_EQ(MakePageFileName("/out/rep.pdf", "htm", 12), "rep0012.htm");
    EXPECT_EQ(MakePageFileName("/out/rep.pdf", "htm", 12345), "rep12345.htm");
    EXPECT_EQ(MakePageFileName("/out/a.b.txt", ".txt", 0), "a.b0000.txt");
    EXPECT_EQ(MakePageFileName("rep", ".txt", -1), "rep.txt");
    // Image names put "_I" before the four-digit number.
    EXPECT_EQ(MakeImageFileName("/out/rep.htm", "jpg", 1), "rep_I0001.jpg");
    // The delimiter is added only when missing, never doubled.
    EXPECT_EQ(IncludeBackslash("/out"), "/out/");
    EXPECT_EQ(IncludeBackslash("/out/"), "/out/");
}

TEST(ExportUtils, ResolveFolderKeepsTheCurrentFolder)
{
    // The process id keeps parallel runs apart; the folders are removed deepest first at the end,
    // as rmdir takes only empty folders.
    AnsiString base = IncludeTrailingPathDelimiter(TempFolder()) + "qel_export_resolve_" +
                      std::to_string(::getpid()) + "/";
    // The working directory is recorded to prove that creating and resolving folders does not
    // change it.
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);

    // An empty name gives the base; a relative name is resolved against the base, its folders are
    // made, and ".." and "." are collapsed, while an absolute name ignores the base.
    EXPECT_EQ(ResolveFolder("", base), base);
    EXPECT_EQ(ResolveFolder("sub/deeper/out.txt", base), base + "sub/deeper/");
    EXPECT_TRUE(DirectoryExists(base + "sub/deeper"));
    EXPECT_EQ(ResolveFolder("sub/../other/./x.txt", base), base + "other/");
    EXPECT_EQ(ResolveFolder("/tmp/x.txt", base), "/tmp/");

    char after[4096];
    ASSERT_NE(::getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(before, after);
    ::rmdir((base + "sub/deeper").c_str());
    ::rmdir((base + "sub").c_str());
    ::rmdir((base + "other").c_str());
    ::rmdir(base.c_str());
}

TEST(ExportUtils, TextRoutines)
{
    // Positions are one-based and 0 means not found: "b" from 3 in abcabc skips the b at 2 and
    // finds the one at 5; a start past the end gives 0.
    EXPECT_EQ(PosFrom("b", "abcabc", 1), 2);
    EXPECT_EQ(PosFrom("b", "abcabc", 3), 5);
    EXPECT_EQ(PosFrom("x", "abcabc", 1), 0);
    EXPECT_EQ(PosFrom("a", "abc", 9), 0);
    // Matching ignores case and every occurrence is replaced.
    EXPECT_EQ(ReplaceText("A-b-A", "a", "x"), "x-b-x");
    EXPECT_EQ(ReplaceText("Page PAGE page", "page", "P"), "P P P");
    // Red sits in the low byte, so 0x123456 (red 56, green 34, blue 12) prints as 563412.
    EXPECT_EQ(ColorToHtmlHex(0x0000FF), "FF0000");
    EXPECT_EQ(ColorToHtmlHex(0x123456), "563412");
}

TEST(ExportUtils, FitTextCutsWholeCharacters)
{
    const AnsiString ten = "0123456789";
    // The kept share is width over total: 50 of 100 keeps 5 of ten bytes; a share of one or more
    // keeps all, zero or less keeps nothing, and a total of 0 leaves the text whole.
    EXPECT_EQ(FitText(ten, 50, 100), "01234");
    EXPECT_EQ(FitText(ten, 100, 100), ten);
    EXPECT_EQ(FitText(ten, 120, 100), ten);
    EXPECT_EQ(FitText(ten, 0, 100), "");
    EXPECT_EQ(FitText(ten, -5, 100), "");
    EXPECT_EQ(FitText(ten, 50, 0), ten); // an unmeasured text is not cut
    // Big5: four characters of two bytes; half of eight bytes would split nothing, three
    // eighths (3 bytes) would split the second character and is cut back to two bytes.
    const AnsiString big5 = Utf8ToAnsi("中文報表", 950);
    // The size check proves each character took two bytes; the Big5 cases only hold where the
    // process's code page is 950.
    ASSERT_EQ(big5.size(), 8u);
    ASSERT_EQ(AnsiCodePage(), 950);
    EXPECT_EQ(FitText(big5, 50, 100), big5.substr(0, 4));
    EXPECT_EQ(FitText(big5, 3, 8), big5.substr(0, 2));
    // A trail byte that looks like a lowercase letter is not matched as one.
    const AnsiString ji = Utf8ToAnsi("功", 950); // A5 5C
    // Only the backslash appended after the character is replaced; the character's own two bytes
    // must come through unchanged, so the match has to step over whole characters rather than
    // single bytes.
    EXPECT_EQ(ReplaceText(ji + "\\", "\\", "/"), ji + "/");
}

TEST(ExportUtils, RotatedTextBox)
{
    // With fake fonts the extent is exact: 4 characters x 8 pixels = 32 wide, 16 high.
    auto dc = CreateScreenDC();
    dc->SetFakeFonts(true);
    TFont font;
    font.SetHeight(-16); // fake font: 8 pixels a character, 16 high
    TSize extent = GetTextSize(*dc, font, "abcd");
    ASSERT_EQ(extent.cx, 32);
    ASSERT_EQ(extent.cy, 16);

    // At 90 and 270 degrees width and height swap, and Origin is the corner the text starts from:
    // (0, 32) bottom-left at 90, (32, 16) bottom-right at 180, (16, 0) top-right at 270.
    TZqRotatedBox box = RotatedTextBox(*dc, font, 0, "abcd");
    EXPECT_EQ(box.Width, 32);
    EXPECT_EQ(box.Height, 16);
    EXPECT_EQ(box.Origin, Point(0, 0));
    box = RotatedTextBox(*dc, font, 90, "abcd");
    EXPECT_EQ(box.Width, 16);
    EXPECT_EQ(box.Height, 32);
    EXPECT_EQ(box.Origin, Point(0, 32));
    box = RotatedTextBox(*dc, font, 180, "abcd");
    EXPECT_EQ(box.Width, 32);
    EXPECT_EQ(box.Height, 16);
    EXPECT_EQ(box.Origin, Point(32, 16));
    box = RotatedTextBox(*dc, font, 270, "abcd");
    EXPECT_EQ(box.Width, 16);
    EXPECT_EQ(box.Height, 32);
    EXPECT_EQ(box.Origin, Point(16, 0));
    // Escapement is in tenths of a degree, so 45 degrees gives 450.
    EXPECT_EQ(RotatedLogFont(font, 45).lfEscapement, 450);
}

} // namespace
} // namespace qel
