/*
 * Checks the RTF writer on its own: a document is built through font, paragraph, tab, border and
 * text calls, nothing appears under its name until Close, and the result is compared byte for byte
 * with expected RTF. Each test gets its own emptied folder, so counting regular files there shows
 * whether a working or half-written file stayed behind. A last test has LibreOffice read the
 * document back when it is installed.
 */
#include "report/engine/VynRtf.h"

#include "platform/gdi/GdiConsts.h"
#include "platform/rtl/CodePage.h"
#include "report/format/tests/TestPrinters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace qel;
namespace fs = std::filesystem;

namespace
{

struct Rtf : ::testing::Test {
    void SetUp() override
    {
        SetAnsiCodePage(950);
        test::InstallFakePrinters();
        // Each test writes into a folder named after itself, removed and made afresh, so the file
        // counts below see only what this test left.
        Dir = fs::path(QEL_BINARY_DIR) / "rtf_tests" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    std::string Path(const char *name) const { return (Dir / name).string(); }
    static std::string Read(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }
    static TFont Font(const char *name, int size, bool bold = false, uint8_t charset = DEFAULT_CHARSET)
    {
        TFont f;
        f.SetName(name);
        f.SetSize(size);
        if (bold)
            f.SetStyle({fsBold});
        f.SetCharset(charset);
        return f;
    }
    fs::path Dir;
};

// What Close writes when nothing was added: a font table with only the first font, 720-twip
// margins, and one plain paragraph in that font at \fs16.
const char *const EmptyDocument = "{\\rtf1\\ansi {\\fonttbl{\\f1\\fnil\\fcharset136\\fprq0 MS Sans Serif;}}"
                                  "\\margl720\\margr720\\margt720\\margb720 \\pard\\plain \\f1\\fs16 }";

} // namespace

TEST_F(Rtf, RunWithoutBandsWritesTheBareDocument)
{
    TVynRtfFile rtf(Path("empty.rtf"));
    TVynPageSetup setup;
    rtf.SetPageSetup(setup);
    EXPECT_FALSE(fs::exists(Path("empty.rtf")));
    rtf.Close();
    EXPECT_EQ(Read(Path("empty.rtf")), EmptyDocument);
    int files = 0;
    for (auto &e : fs::directory_iterator(Dir))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1); // no temporary file left
}

TEST_F(Rtf, FontsShareEntriesByFaceAndCharacterSet)
{
    TVynRtfFile rtf(Path("fonts.rtf"));
    rtf.SetFont(Font("Arial", 10));
    rtf.WriteText("a");
    rtf.SetFont(Font("Arial", 12, true));
    rtf.WriteText("b");
    rtf.SetFont(Font("Arial", 12, true)); // the same font: nothing written
    rtf.SetFont(Font("Arial", 10, false, ANSI_CHARSET));
    rtf.Close();
    std::string doc = Read(Path("fonts.rtf"));
    // Arial in the default character set and Arial in ANSI_CHARSET get separate entries, f2 and
    // f3, after the first font f1; size and bold add no entry.
    EXPECT_NE(doc.find("{\\f2\\fnil\\fcharset136\\fprq0 Arial;}{\\f3\\fnil\\fcharset0\\fprq0 Arial;}"), std::string::npos) << doc;
    // Sizes are written in half-points, 10 as \fs20 and 12 as \fs24, bold as \b; the last font
    // change still opens a group though no text follows it.
    EXPECT_NE(doc.find("{\\f2\\fs20 a}{\\f2\\fs24\\b b}{\\f3\\fs20 }"), std::string::npos) << doc;
    ASSERT_EQ(rtf.FontTable().size(), 3u);
}

TEST_F(Rtf, PaperAndMargins)
{
    TVynRtfFile rtf(Path("paper.rtf"));
    TVynPageSetup setup;
    setup.SetOrientation(poLandscape);
    setup.SetSize(zqLegal);
    setup.SetLeftMargin(0);
    setup.SetTopMargin(0.25);
    setup.ApplyToPrinter();
    rtf.SetPageSetup(setup);
    rtf.Close();
    std::string doc = Read(Path("paper.rtf"));
    // Legal in landscape swaps the sides: 14 in × 1440 = 20160 twips wide and 8.5 in × 1440 =
    // 12240 high; the 0.25 top margin gives 360 twips.
    EXPECT_NE(doc.find("}\\paperh12240\\paperw20160\\psz5\\margl\\margr720\\margt360\\margb720\\landscape \\pard"),
              std::string::npos)
        << doc;
    TVynRtfFile custom(Path("custom.rtf"));
    TVynPageSetup cs;
    cs.SetUnits(unitMiliMeters);
    cs.SetSize(zqCustom);
    cs.SetWidth(100);
    cs.SetHeight(50.8);
    cs.ApplyToPrinter();
    custom.SetPageSetup(cs);
    custom.Close();
    // Millimetres become twips: 100 mm / 25.4 × 1440 ≈ 5669.3, written as 5669, and 50.8 mm = 2 in
    // = 2880; a custom size is written as \psz256.
    EXPECT_NE(Read(Path("custom.rtf")).find("\\paperw5669\\paperh2880\\psz256"), std::string::npos);
}

TEST_F(Rtf, BordersAndParagraphs)
{
    TVynRtfFile rtf(Path("borders.rtf"));
    rtf.BeginBorder();
    for (int row = 0; row < 2; ++row) {
        rtf.NewParagraph();
        // The second argument picks the tab's alignment: 2 comes out as \tqr here and 1 as \tqc
        // below.
        rtf.AddTabStop(1440, 2);
        rtf.WriteTab();
        rtf.WriteText("r");
        rtf.EndParagraph();
    }
    rtf.EndBorder();
    // With UnderlineOnly the next bordered paragraph gets only a bottom rule, \brdrb, and
    // PageBreak puts \page before it.
    rtf.UnderlineOnly = true;
    rtf.PageBreak = true;
    rtf.BeginBorder();
    rtf.NewParagraph();
    rtf.AddTabStop(720, 1);
    rtf.EndParagraph();
    rtf.EndBorder();
    rtf.Close();
    std::string doc = Read(Path("borders.rtf"));
    const char *body = "\\pard\\box\\brdrs \\f1\\fs16 \\tqr\\tx1440 \\tab r\\par "
                       "\\pard\\box\\brdrs \\f1\\fs16 \\tqr\\tx1440 \\tab r\\par "
                       "\\pard\\f1\\fs16 \\par "
                       "\\pard \\page\\brdrb\\brdrs \\f1\\fs16 \\tqc\\tx720 \\par }";
    EXPECT_NE(doc.find(body), std::string::npos) << doc;
}

TEST_F(Rtf, TextIsEscaped)
{
    TVynRtfFile rtf(Path("escape.rtf"));
    rtf.WriteText("{a}\\b \xE9");
    rtf.WriteText("\xA5\x5C\xA6\x7B"); // two Big5 characters whose trail bytes are '\' and '{'
    TMemoryStream s;
    s.WriteBuffer("x}y", 3);
    rtf.WriteStream(s);
    rtf.Close();
    std::string doc = Read(Path("escape.rtf"));
    // Braces and backslashes get a backslash and every byte from 0x80 up becomes \'hh; both bytes
    // of a double-byte character are written in hex, so trail bytes 0x5C and 0x7B cannot act as
    // RTF specials, and WriteStream escapes the same way.
    EXPECT_NE(doc.find("\\{a\\}\\\\b \\'e9\\'a5\\'5c\\'a6\\'7bx\\}y}"), std::string::npos) << doc;
}

TEST_F(Rtf, FailuresAreReportedAndLeaveNoFile)
{
    // A folder that does not exist fails already in the constructor.
    EXPECT_THROW(TVynRtfFile(Path("missing/folder.rtf")), EFCreateError);
    {
        TVynRtfFile dropped(Path("dropped.rtf"));
        dropped.WriteText("never written");
    }
    // A writer destroyed without Close leaves nothing behind.
    EXPECT_TRUE(fs::is_empty(Dir));
    fs::create_directories(Path("taken.rtf")); // the name is a folder: no document can take it
    TVynRtfFile rtf(Path("taken.rtf"));
    // Close fails when a folder holds the document's name, and no regular file is left in the
    // folder afterwards.
    EXPECT_THROW(rtf.Close(), EFCreateError);
    int files = 0;
    for (auto &e : fs::directory_iterator(Dir))
        files += e.is_regular_file();
    EXPECT_EQ(files, 0);
}

// The document read by a real reader: LibreOffice converts it to text equal to what was written.
TEST_F(Rtf, LibreOfficeReadsLatinAndBig5Text)
{
    if (std::system("command -v libreoffice >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "libreoffice is not installed";
    TVynRtfFile rtf(Path("mixed.rtf"));
    TVynPageSetup setup;
    setup.SetSize(zqA4);
    setup.ApplyToPrinter();
    rtf.SetPageSetup(setup);
    const char *rows[][2] = {{"Species", "{braces} and \\backslash\\"},
                             {"魚類", "功能許蓋"}, // trail bytes 0x5C and 0x5C, 0x7B...
                             {"Cafe", "新細明體 100%"}};
    for (auto &row : rows) {
        rtf.NewParagraph();
        rtf.AddTabStop(0, 0);
        rtf.AddTabStop(2880, 0);
        rtf.SetFont(Font("Arial", 10));
        rtf.WriteText(Utf8ToAnsi(row[0]));
        rtf.WriteTab();
        rtf.SetFont(Font("\xB7\x73\xB2\xD3\xA9\xFA\xC5\xE9", 12, true, CHINESEBIG5_CHARSET));
        rtf.WriteText(Utf8ToAnsi(row[1]));
        rtf.EndParagraph();
    }
    rtf.Close();
    // HOME points into the test folder so LibreOffice keeps its profile there, timeout stops a
    // hung conversion after 180 seconds, and the text is written to mixed.txt as UTF-8.
    std::string cmd = "cd '" + Dir.string() + "' && HOME='" + Dir.string() +
                      "' timeout 180 libreoffice --headless --convert-to 'txt:Text (encoded):UTF8' mixed.rtf "
                      ">/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string text = Read(Path("mixed.txt"));
    // The text filter may begin the file with a UTF-8 byte order mark, which is dropped.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    std::string expected;
    for (auto &row : rows)
        expected += std::string(row[0]) + "\t" + row[1] + "\n";
    // Trailing line ends are trimmed, CRs dropped and the expected text loses its last newline, so
    // only the rows themselves are compared.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    std::string cleaned;
    for (char c : text)
        if (c != '\r')
            cleaned += c;
    expected.pop_back();
    EXPECT_EQ(cleaned, expected);
}
