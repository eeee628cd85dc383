// PDF pages written through the device context, checked by qpdf and poppler.
#include "platform/classes/Stream.h"
#include "platform/gdi/PdfDC.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/MathUtil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <string>

namespace qel
{
namespace
{

// Runs the command through the shell with its error output merged into the output, and returns
// everything it printed, read in 4096-byte pieces. If `popen` fails, the result is empty and
// `status` is left as the caller set it. Otherwise `status` gets `pclose`'s wait status, which is
// 0 only for a normal exit with code 0.
std::string RunCommand(const std::string &command, int *status = nullptr)
{
    std::string out;
    FILE *p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    int rc = pclose(p);
    if (status != nullptr)
        *status = rc;
    return out;
}

// The folder under the build tree is created first, but a subfolder inside `name` is not. That is
// why `OutputFile("no-such-folder/x.pdf")` names a path whose folder is missing.
std::string OutputFile(const char *name)
{
    std::string dir = std::string(QEL_BINARY_DIR) + "/test-output/gdi/";
    ForceDirectories(dir);
    return dir + name;
}

void DrawSamplePage(TPdfDeviceContext &dc, const char *label)
{
    // A negative height asks for that character height in pixels. At 300 pixels per inch, 12
    // points give MulDiv(12, 300, 72) = 50, so the font is -50.
    dc.SelectObject(CreateFont(-MulDiv(12, dc.GetDeviceCaps(LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL,
                               false, false, false, 0, 0, 0, 0, 0, "Arial"));
    dc.SetBkMode(TRANSPARENT);
    dc.TextOut(100, 100, label);
    dc.SelectObject(CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 255)));
    // The rectangle and ellipse are filled with the blue cross hatch and outlined by a 6-pixel red
    // pen. The closing line uses a dashed black pen of width 0.
    dc.SelectObject(CreatePen(PS_SOLID, 6, RGB(255, 0, 0)));
    dc.Rectangle(100, 300, 1200, 900);
    dc.Ellipse(1300, 300, 2000, 900);
    dc.SelectObject(CreatePen(PS_DASH, 0, 0));
    dc.MoveToEx(100, 1000);
    dc.LineTo(2000, 1000);
}

// Page sizes are given in points and turned into pixels at 300 per inch. A4 gives 595.28 / 72 *
// 300 ≈ 2480 pixels wide. Landscape Letter gives 792 / 72 * 300 = 3300 by 612 / 72 * 300 = 2550.
// The 75-pixel margin on each side takes 150 from HORZRES and VERTRES.
TEST(PdfPages, EachPageHasItsOwnSize)
{
    std::string file = OutputFile("pages.pdf");
    {
        TPdfDeviceContext dc(file, 300, 300);
        dc.SetTitle("Page sizes");
        dc.SetUnprintableMargins(75, 75, 75, 75);
        dc.StartPage(595.28, 841.89); // A4 portrait
        EXPECT_EQ(dc.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
        EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 300);
        EXPECT_EQ(dc.GetDeviceCaps(PHYSICALWIDTH), 2480);
        EXPECT_EQ(dc.GetDeviceCaps(PHYSICALOFFSETX), 75);
        EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 2480 - 150);
        DrawSamplePage(dc, "Hello A4");
        dc.EndPage();
        dc.StartPage(792, 612); // Letter landscape
        EXPECT_EQ(dc.GetDeviceCaps(PHYSICALWIDTH), 3300);
        EXPECT_EQ(dc.GetDeviceCaps(VERTRES), 2550 - 150);
        DrawSamplePage(dc, "Hello Letter");
        dc.SelectObject(CreateFont(-50, 0, 0, 0, FW_NORMAL, false, false, false,
                                   CHINESEBIG5_CHARSET, 0, 0, 0, 0, "MingLiU"));
        dc.TextOut(100, 1200, "\xA4\xA4\xA4\xE5\xB3\xF8\xAA\xED"); // 中文報表
        // Close finishes the file before the checks. The context is also destroyed at the end of
        // the block, before qpdf and poppler read the file.
        dc.Close();
        EXPECT_EQ(dc.PageCount(), 2);
    }
    // Starts at -1 so that a command that could not be started counts as a failure.
    int status = -1;
    std::string check = RunCommand("qpdf --check '" + file + "'", &status);
    EXPECT_EQ(status, 0) << check;
    std::string info = RunCommand("pdfinfo -f 1 -l 2 '" + file + "'", &status);
    ASSERT_EQ(status, 0) << info;
    EXPECT_THAT(info, ::testing::ContainsRegex("Pages: +2\n"));
    // The A4 size is written with decimals, so the pattern takes any further digits after 595.2
    // and 841.8.
    EXPECT_THAT(info, ::testing::ContainsRegex("Page +1 size: +595\\.2[0-9]* x 841\\.8[0-9]* pts"));
    EXPECT_THAT(info, ::testing::ContainsRegex("Page +2 size: +792 x 612 pts"));
    EXPECT_THAT(info, ::testing::ContainsRegex("Title: +Page sizes"));
    std::string text = RunCommand("pdftotext -f 2 -l 2 '" + file + "' -");
    EXPECT_THAT(text, ::testing::HasSubstr("Hello Letter"));
    EXPECT_THAT(text, ::testing::HasSubstr("\xE4\xB8\xAD\xE6\x96\x87\xE5\xA0\xB1\xE8\xA1\xA8"));
}

// A stream that takes a few bytes and then fails, like a full disk.
class TFailingStream : public TMemoryStream
{
public:
    // Refuses any write that would take the stream past 200 bytes in all, and reports 0 bytes
    // written. For example, with 180 bytes held, a 30-byte write would reach 210, so it writes
    // nothing. Smaller writes go through to the memory stream.
    int64_t Write(const void *buffer, int64_t count) override
    {
        if (Size() + count > 200)
            return 0;
        return TMemoryStream::Write(buffer, count);
    }
};

TEST(PdfPages, AWriteFailureIsReportedAndAFailedFileRemoved)
{
    TFailingStream stream;
    TPdfDeviceContext dc(stream, 300, 300);
    dc.StartPage(612, 792);
    DrawSamplePage(dc, "lost");
    // Drawing does not throw here. The failed write is only reported when Close writes the file.
    EXPECT_THROW(dc.Close(), EWriteError);

    std::string file = OutputFile("abandoned.pdf");
    {
        TPdfDeviceContext job(file, 300, 300);
        job.StartPage(612, 792);
        // The context is abandoned and then destroyed at the end of the block; after that the file
        // must not exist.
        job.Abandon();
    }
    EXPECT_FALSE(FileExists(file));
    EXPECT_THROW(TPdfDeviceContext(OutputFile("no-such-folder/x.pdf"), 300, 300), EFCreateError);
    // A resolution refused leaves no file behind.
    std::string refused = OutputFile("refused.pdf");
    // The file is removed first, so that its absence afterwards shows the refused constructor
    // created nothing.
    DeleteFile(refused);
    EXPECT_THROW(TPdfDeviceContext(refused, 0, 300), EOutOfResources);
    EXPECT_FALSE(FileExists(refused));
}

// A rectangle, ellipse or rounded rectangle drawn 2,000 times at one place with nothing between
// is printed once: the file is the size of the page that draws it once, and poppler shows the
// same pixels at the page's resolution (the top left corner, with edges, curves and hatch).
TEST(PdfPages, AFigureDrawnAgainAsItWasIsPrintedOnce)
{
    // Prints one Letter page at 300 pixels per inch, with a transparent blue hatch and a red pen
    // of width 0. It calls `draw` `times` times and returns the file's path.
    auto print = [](const std::string &name, const std::function<void(TDeviceContext &)> &draw,
                    int times) {
        const std::string file = OutputFile(name.c_str());
        TPdfDeviceContext dc(file, 300, 300);
        dc.StartPage(612, 792);
        dc.SetBkMode(TRANSPARENT);
        dc.SelectObject(CreateHatchBrush(HS_DIAGCROSS, RGB(0, 0, 255)));
        dc.SelectObject(CreatePen(PS_SOLID, 0, RGB(255, 0, 0)));
        for (int i = 0; i < times; ++i)
            draw(dc);
        dc.Close();
        return file;
    };
    auto pixels = [](const std::string &file) {
        int status = -1;
        // Renders the page at 300 dpi with anti-aliasing off, keeping only the 400×400 top-left
        // corner. Because of `-singlefile`, the image is written to the PDF's path plus ".ppm".
        RunCommand("pdftoppm -r 300 -aa no -aaVector no -x 0 -y 0 -W 400 -H 400 -singlefile '" +
                       file + "' '" + file + "'",
                   &status);
        EXPECT_EQ(status, 0);
        std::ifstream in(file + ".ppm", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // The coordinates are device pixels, inside the 2550 × 3300 pixels of the page.
    const std::pair<const char *, std::function<void(TDeviceContext &)>> figures[] = {
        {"rectangle", [](TDeviceContext &dc) { dc.Rectangle(100, 100, 2400, 3200); }},
        {"ellipse", [](TDeviceContext &dc) { dc.Ellipse(100, 100, 2400, 3200); }},
        {"round-rectangle",
         [](TDeviceContext &dc) { dc.RoundRect(100, 100, 2400, 3200, 300, 300); }},
    };
    for (const auto &[name, draw] : figures) {
        SCOPED_TRACE(name);
        const std::string once = print(std::string("once-") + name + ".pdf", draw, 1);
        const std::string repeated = print(std::string("repeated-") + name + ".pdf", draw, 2000);
        // Equal sizes show that the 1,999 repeated calls added nothing to the file.
        EXPECT_EQ(FileSize(repeated), FileSize(once));
        const std::string shown = pixels(once);
        // Guards against a missing or empty image, since two empty strings would also compare
        // equal.
        EXPECT_GT(shown.size(), 1000u);
        // Using == inside EXPECT_TRUE keeps a failure from printing both images.
        EXPECT_TRUE(pixels(repeated) == shown);
    }
}

} // namespace
} // namespace qel
