/*
 * Builds the report documents the viewer tests show by recording drawing calls into a TQelQelFile
 * between BeginDoc and EndDoc, with NewPage before every page after the first. Small byte writers
 * encode a gradient BMP that the showcase report stretches onto each page. ScriptedTest owns the
 * scripted dialog service for a test's lifetime. TFifo creates a named pipe and a releaser thread
 * that, past a time bound, opens the pipe's write end so a blocked reader gets end of file rather
 * than hanging.
 */
#include "viewer/tests/ViewerFixtures.h"

#include "platform/gdi/Graphics.h"
#include "platform/rtl/CodePage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qel::test
{

namespace
{

// This writes the low byte first (little-endian); 0x1234 becomes 0x34 then 0x12.
void LE16(std::string &s, int v)
{
    s += char(v & 0xFF);
    s += char((v >> 8) & 0xFF);
}
// This writes the low 16 bits first; 54 becomes the bytes 0x36, 0, 0, 0.
void LE32(std::string &s, int v)
{
    LE16(s, v & 0xFFFF);
    LE16(s, (v >> 16) & 0xFFFF);
}

// A w x h 24-bit .bmp file with a colour gradient.
std::string GradientBmp(int w, int h)
{
    // BMP rows are padded to a multiple of 4 bytes: w=5 gives 15 bytes, rounded to 16, while w=96
    // gives 288 unchanged.
    const int stride = (w * 3 + 3) & ~3;
    std::string b = "BM";
    // The total file size is the header plus the padded pixel rows.
    LE32(b, 54 + stride * h);
    LE32(b, 0);
    LE32(b, 54);
    LE32(b, 40);
    LE32(b, w);
    LE32(b, h);
    LE16(b, 1);
    LE16(b, 24);
    LE32(b, 0);
    LE32(b, stride * h);
    LE32(b, 3780);
    LE32(b, 3780);
    LE32(b, 0);
    LE32(b, 0);
    // With a positive height, rows run bottom-up and each pixel is blue, green, red. Blue fades as
    // y grows, red rises with y, and green rises with x.
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            b += char(255 - y * 255 / h);
            b += char(x * 255 / w);
            b += char(y * 255 / h);
        }
        // The padding bytes that close each row.
        b.append(size_t(stride - w * 3), '\0');
    }
    return b;
}

TRect R(int l, int t, int r, int b)
{
    return TRect{l, t, r, b};
}

} // namespace

// The first page is opened by BeginDoc, and later pages by NewPage. The line from x=0 to 816 at
// y=200 spans the full Letter width at 96 per inch.
std::unique_ptr<TQelQelFile> MakeLetterDocument(int count)
{
    auto doc = std::make_unique<TQelQelFile>();
    doc->Description = "Letter pages";
    doc->SetPixelsPerInchX(96);
    doc->SetPixelsPerInchY(96);
    doc->BeginDoc();
    TFont font;
    font.SetName("Arial");
    font.SetSize(12);
    doc->SelectFont(font);
    TPen pen;
    doc->SelectPen(pen);
    for (int page = 1; page <= count; ++page) {
        if (page > 1)
            doc->NewPage();
        doc->WriteTextOut(40, 40, "Page " + std::to_string(page));
        doc->WriteMoveTo(0, 200);
        doc->WriteLineTo(816, 200);
    }
    doc->EndDoc();
    return doc;
}

// The setup is assigned before its page begins, so each page is recorded with its own orientation.
// The font is selected once after BeginDoc and carries over to later pages.
std::unique_ptr<TQelQelFile> MakeOrientedDocument(const std::vector<int> &orientations)
{
    auto doc = std::make_unique<TQelQelFile>();
    doc->Description = "Oriented pages";
    doc->SetPixelsPerInchX(96);
    doc->SetPixelsPerInchY(96);
    for (size_t i = 0; i < orientations.size(); ++i) {
        TQelPrinterSetup setup;
        setup.SetPaperSize(1); // Letter
        setup.SetPaperLength(11.0);
        setup.SetPaperWidth(8.5);
        setup.SetOrientation(orientations[i]);
        doc->AssignPrinterSetup(setup);
        if (i == 0) {
            doc->BeginDoc();
            TFont font;
            font.SetName("Arial");
            font.SetSize(12);
            doc->SelectFont(font);
        } else {
            doc->NewPage();
        }
        doc->WriteTextOut(40, 40, "Page " + std::to_string(i + 1));
    }
    doc->EndDoc();
    return doc;
}

std::unique_ptr<TQelQelFile> MakeShowcaseDocument()
{
    auto doc = std::make_unique<TQelQelFile>();
    doc->Description = Utf8ToAnsi("季度銷售報表");
    doc->SetPixelsPerInchX(96);
    doc->SetPixelsPerInchY(96);
    doc->BeginDoc();
    const std::string bmp = GradientBmp(96, 64);
    TBrush clear;
    clear.SetStyle(bsClear);
    TBrush black;
    black.SetColor(clBlack);
    TBrush pale;
    pale.SetColor(0xF0E0C0);
    TPen pen;
    pen.SetColor(clNavy);
    // Each page repeats the same layout with page-dependent amounts and bar code text.
    for (int page = 1; page <= 3; ++page) {
        if (page > 1)
            doc->NewPage();
        TFont title;
        title.SetName(Utf8ToAnsi("標楷體"));
        title.SetSize(20);
        title.SetColor(clNavy);
        doc->SelectFont(title);
        doc->SelectBrush(clear);
        doc->WriteTextOut(60, 40, Utf8ToAnsi("季度銷售報表 第" + std::to_string(page) + "頁"));
        TFont body;
        body.SetName(Utf8ToAnsi("新細明體"));
        body.SetSize(11);
        doc->SelectFont(body);
        doc->SelectPen(pen);
        doc->WriteMoveTo(60, 84);
        doc->WriteLineTo(756, 84);
        const char *rows[] = {"台北門市", "台中門市", "高雄門市", "新竹門市", "台南門市"};
        for (int i = 0; i < 5; ++i) {
            // Rows are 28 pixels apart, and only even rows get the pale fill; row 4 sits at y=212.
            const int y = 100 + i * 28;
            doc->SelectBrush(i % 2 ? clear : pale);
            if (i % 2 == 0)
                doc->WriteFillRect(R(60, y - 4, 756, y + 22));
            doc->SelectBrush(clear);
            doc->WriteTextOut(70, y, Utf8ToAnsi(rows[i]));
            // For example, page 2, row 3 gives 2400 + 951 = 3351.
            doc->WriteTextOut(300, y, std::to_string(1200 * page + 317 * i) + " NT$");
        }
        // The 96 by 64 picture is stretched into a 220 by 140 box.
        doc->WriteStretchBitmap(R(520, 260, 740, 400), bmp);
        doc->SelectBrush(black);
        doc->WriteBarCode3of9(60, 280, 0, 60, 1, 3, false, false,
                              "QEL-" + std::to_string(page));
        doc->WriteBarCode2of5(60, 380, 0, 50, 2, 5, false, false, "20261214" + std::to_string(page));
        doc->SelectBrush(clear);
        doc->WriteTextOut(60, 436, Utf8ToAnsi("條碼: QEL-" + std::to_string(page)));
        doc->WriteRectangle(60, 480, 756, 980);
        doc->WriteEllipse(300, 600, 500, 760);
        doc->WriteTextOut(330, 990, Utf8ToAnsi("第 " + std::to_string(page) + " 頁, 共 3 頁"));
    }
    doc->EndDoc();
    return doc;
}

ScriptedTest::ScriptedTest()
{
    auto script = std::make_unique<TScriptedDialogs>();
    // The raw pointer is taken before the service moves into the scope. The scope owns the service
    // for the fixture's lifetime, so the pointer stays valid.
    FScript = script.get();
    FScope = std::make_unique<TDialogServiceScope>(std::move(script));
}

ScriptedTest::~ScriptedTest() = default;

// An old file at the path is unlinked first so mkfifo can create the pipe. A failure there is
// reported but does not stop the test.
TFifo::TFifo(std::string path, std::chrono::seconds bound) : FPath(std::move(path))
{
    ::unlink(FPath.c_str());
    if (::mkfifo(FPath.c_str(), 0600) != 0)
        ADD_FAILURE() << "mkfifo " << FPath;
    FReleaser = std::thread([this, bound] {
        std::unique_lock lock(FMutex);
        // The wait returns early with true once FStop is set, so a test that ends within the bound
        // leaves without a failure.
        if (FDone.wait_for(lock, bound, [this] { return FStop; }))
            return;
        ADD_FAILURE() << "a reader waited on " << FPath;
        // Opening the write end non-blocking fails while no reader is waiting. When one is
        // waiting, open then close gives it end of file. This retries every 20 ms until stopped.
        while (!FStop) {
            // Succeeds only while a reader waits: it then reads the end of the pipe.
            const int fd = ::open(FPath.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
            FDone.wait_for(lock, std::chrono::milliseconds(20), [this] { return FStop; });
        }
    });
}

TFifo::~TFifo()
{
    {
        std::lock_guard lock(FMutex);
        // FStop is set under the mutex so the releaser cannot check the flag and then miss the
        // notify.
        FStop = true;
    }
    FDone.notify_all();
    // This joins before unlinking, so the releaser never opens a path that is gone.
    FReleaser.join();
    ::unlink(FPath.c_str());
}

} // namespace qel::test
