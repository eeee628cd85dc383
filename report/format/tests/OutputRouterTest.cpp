// The output router and the recording canvas: what each mode does with a run, what the canvas
// records or draws, and how a run ends or is aborted.
#include "report/format/QelOutput.h"
#include "report/format/QelQelFile.h"
#include "report/format/tests/OutputRecords.h"

#include "platform/gdi/Colors.h"
#include "platform/gdi/FontEngine.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/rtl/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace qel;
using namespace qel::test;

namespace
{

// Every router test starts here with fake fonts on, no printer or viewer factory, and a scratch
// directory of its own.
class OutputRouterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetFakeFontsDefault(true);
        // The previous factories are kept here and put back in TearDown, so the test runs with
        // neither factory and leaves the process as it found it.
        FOldPrinter = SetQelOutputPrinterFactory(nullptr);
        FOldViewer = SetQelViewerFactory(nullptr);
        // The directory name joins the process id and the test name, which keeps parallel
        // processes and successive tests apart so FilesLeft counts only this test's output.
        FDir = std::filesystem::temp_directory_path() /
               ("qel_output_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(FDir);
    }
    void TearDown() override
    {
        SetQelOutputPrinterFactory(FOldPrinter);
        SetQelViewerFactory(FOldViewer);
        std::filesystem::remove_all(FDir);
    }
    AnsiString FileIn(const char *name) const { return (FDir / name).string(); }
    // Counts every entry in the scratch directory; a count of zero shows that the run wrote no
    // file.
    size_t FilesLeft() const
    {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(FDir),
                                                 std::filesystem::directory_iterator()));
    }

    static TFont FakeFont(int size)
    {
        TFont font;
        font.SetName(kFakeFontFace);
        font.SetSize(size);
        return font;
    }

    std::filesystem::path FDir;
    TQelOutputPrinterFactory FOldPrinter;
    TQelViewerFactory FOldViewer;
};

// Draws a little of everything through the canvas.
void DrawSome(TQelCanvas &canvas)
{
    // Makes one call of each canvas operation, in the order the document-mode test expects its
    // records.
    canvas.SetTextAlign(TA_CENTER);
    canvas.TextOut(10, 20, "abc");
    canvas.MoveTo(1, 2);
    canvas.LineTo(3, 4);
    canvas.TextRect(Rect(0, 0, 50, 20), 5, 6, "clip");
    canvas.FillRect(Rect(1, 1, 9, 9));
    canvas.ShadeRect(Rect(2, 2, 8, 8), 3);
    canvas.TextRectAligned(Rect(0, 0, 100, 16), 0, 0, "a b", false, Rect(0, 0, 100, 16));
    canvas.BarCode3of9(0, 0, 10, 20, 1, 3, false, false, "AB");
    canvas.BarCode2of5(0, 0, 10, 20, 1, 3, false, true, "12");
}

TEST_F(OutputRouterTest, ModeNoneSwallowsEverythingAndEndDocOnlyFinishesProgress)
{
    TQelOutput out; // no printer and no viewer installed: mode 3 needs neither
    out.SetOutputMode(omNone);
    EXPECT_EQ(out.Canvas().OutputMode(), omNone);
    out.QelFileName = FileIn("none.qel");
    out.BeginDoc();
    TQelCanvas &canvas = out.Canvas();
    canvas.SetFont(FakeFont(10));
    canvas.Pen().SetColor(clRed);
    canvas.Brush().SetStyle(bsSolid);
    canvas.SetFontAngle(90);
    DrawSome(canvas);
    // Progress set before NewPage survives it, and only EndDoc moves it to 100.
    out.PercentDone = 40;
    out.NewPage();
    EXPECT_FLOAT_EQ(out.PercentDone, 40);
    out.EndDoc();

    EXPECT_FLOAT_EQ(out.PercentDone, 100);
    // Mode none keeps no document, device context or printer, and writes nothing even though a
    // file name was set.
    EXPECT_EQ(out.Document(), nullptr);
    EXPECT_EQ(out.Handle(), nullptr);
    EXPECT_EQ(out.Printer(), nullptr);
    EXPECT_EQ(FilesLeft(), 0u);

    out.Abort(); // an abort after the end does nothing more
    EXPECT_FLOAT_EQ(out.PercentDone, 100);
}

TEST_F(OutputRouterTest, DocumentModeRecordsEveryCanvasCall)
{
    TQelOutput out;
    out.SetOutputMode(omDocument);
    out.BeginDoc();
    ASSERT_NE(out.Document(), nullptr);
    EXPECT_TRUE(out.Document()->Recording());
    EXPECT_EQ(out.Handle(), nullptr);
    DrawSome(out.Canvas());
    out.EndDoc();

    // BeginDoc gives Setup and StartPage, and EndDoc the closing EndPage. Each canvas call in
    // between gives one record, and TextRectAligned shows its false flag as 0 followed by its
    // second rectangle.
    const std::vector<std::string> expected = {
        "Setup",
        "StartPage",
        "TextAlign(6)",
        "TextOut(10,20,\"abc\")",
        "MoveTo(1,2)",
        "LineTo(3,4)",
        "TextRect(0,0,50,20,5,6,\"clip\")",
        "FillRect(1,1,9,9)",
        "ShadeRect(2,2,8,8,3)",
        "Justified(0,0,100,16,0,0,\"a b\",0,0,0,100,16)",
        "BarCode44(0,0,10,20,1,3,0,0,\"AB\")",
        "BarCode45(0,0,10,20,1,3,0,1,\"12\")",
        "EndPage",
    };
    EXPECT_EQ(RecordLines(*out.Document()), expected);
    // Ending the run also sets the document's own progress to 100.
    EXPECT_FLOAT_EQ(out.Document()->PercentDone, 100);
}

TEST_F(OutputRouterTest, DocumentModeWithoutFileNameRecordsButWritesNoFile)
{
    TQelOutput out;
    out.SetOutputMode(omDocument);
    out.AutoSave = true;
    out.QelFileName = "";
    out.BeginDoc();
    // AutoSave is asked for, but the document's flag stays off because there is no name to save
    // under.
    EXPECT_FALSE(out.Document()->AutoSave);
    out.Canvas().TextOut(1, 1, "x");
    out.EndDoc();

    EXPECT_EQ(out.Document()->PageCount(), 1);
    EXPECT_EQ(LinesStarting(RecordLines(*out.Document()), "TextOut").size(), 1u);
    EXPECT_EQ(FilesLeft(), 0u);
    // The caller can save it itself.
    out.Document()->SaveToFile(FileIn("later.qel"));
    EXPECT_TRUE(FileExists(FileIn("later.qel")));
}

TEST_F(OutputRouterTest, DocumentModeWritesTheFileOnlyWithAutoSave)
{
    // Both settings record the same two pages, and only whether the file exists differs.
    for (bool autoSave : {true, false}) {
        SCOPED_TRACE(autoSave);
        const AnsiString name = FileIn(autoSave ? "saved.qel" : "kept.qel");
        TQelOutput out;
        out.SetOutputMode(omDocument);
        out.AutoSave = autoSave;
        out.QelFileName = name;
        out.Description = "Monthly sales";
        out.BeginDoc();
        out.Canvas().TextOut(1, 1, "page 1");
        out.NewPage();
        out.Canvas().TextOut(1, 1, "page 2");
        out.EndDoc();
        ASSERT_EQ(FileExists(name), autoSave);
        if (autoSave) {
            TQelQelFile loaded;
            loaded.LoadFromFile(name);
            EXPECT_EQ(loaded.PageCount(), 2);
            EXPECT_EQ(loaded.Description, "Monthly sales");
        }
        // An abort after the end neither ends the document again nor writes the file again.
        DeleteFile(name);
        // The file was deleted first, so a second write would show up as the file reappearing.
        out.Abort();
        EXPECT_FALSE(FileExists(name));
    }
}

TEST_F(OutputRouterTest, PagesCarryTheSetupAndProgressOfTheirStart)
{
    TQelOutput out;
    out.SetOutputMode(omDocument);
    out.BeginDoc();
    // The orientation changes after page 1 has started, so it belongs to page 2 only. NewPage
    // stamps the new page with the current setup and progress.
    out.PrinterSetup().SetOrientation(2);
    out.PercentDone = 50;
    out.NewPage();
    EXPECT_FLOAT_EQ(out.Document()->PercentDone, 50);
    EXPECT_EQ(out.Document()->PrinterSetup().Orientation(), 2);
    EXPECT_EQ(out.Document()->PageCount(), 2);
    out.EndDoc();
    // Each page's own setup record holds the setup in force when the page began.
    TQelPrinterSetup page;
    out.Document()->ReadPageSetup(page, 1);
    EXPECT_EQ(page.Orientation(), 1);
    out.Document()->ReadPageSetup(page, 2);
    EXPECT_EQ(page.Orientation(), 2);
}

TEST_F(OutputRouterTest, ChangingTheFontOnceAddsOneEntryAndTwoSelects)
{
    TQelOutput out;
    out.SetOutputMode(omDocument);
    out.BeginDoc();
    TQelQelFile &doc = *out.Document();
    // The new font entry is appended, so its index is the count taken before the change.
    const int32_t before = doc.ObjectCount();
    const size_t selectsBefore = LinesStarting(RecordLines(doc), "Select").size();

    out.Canvas().Font().SetSize(14); // a direct change of the canvas font

    EXPECT_EQ(doc.ObjectCount(), before + 1);
    const auto selects = LinesStarting(RecordLines(doc), "Select");
    // The two new Select records name the same object.
    ASSERT_EQ(selects.size(), selectsBefore + 2);
    EXPECT_EQ(selects[selectsBefore], selects[selectsBefore + 1]);
    const auto &body = std::get<TQelFontBody>(doc.Objects(before).Entry().Body);
    EXPECT_EQ(body.Size, 14);

    // SetFont with another font: again one entry, two selects.
    out.Canvas().SetFont(FakeFont(20));
    EXPECT_EQ(doc.ObjectCount(), before + 2);
    EXPECT_EQ(LinesStarting(RecordLines(doc), "Select").size(), selectsBefore + 4);
    out.EndDoc();
}

TEST_F(OutputRouterTest, PenAndBrushSelectsPerChange)
{
    // Each case pairs a change with the number of Select records it must add. Direct changes
    // select once, SetPen and SetBrush twice.
    struct Case {
        const char *what;
        std::function<void(TQelCanvas &)> change;
        size_t selects;
    };
    TPen red;
    red.SetColor(clRed);
    TBrush blue;
    blue.SetColor(clBlue);
    const Case cases[] = {
        {"direct pen change", [](TQelCanvas &c) { c.Pen().SetWidth(3); }, 1},
        {"direct brush change", [](TQelCanvas &c) { c.Brush().SetStyle(bsCross); }, 1},
        {"SetPen", [&](TQelCanvas &c) { c.SetPen(red); }, 2},
        {"SetBrush", [&](TQelCanvas &c) { c.SetBrush(blue); }, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh router per case keeps one case's counts out of the next.
        TQelOutput out;
        out.SetOutputMode(omDocument);
        out.BeginDoc();
        const size_t before = LinesStarting(RecordLines(*out.Document()), "Select").size();
        c.change(out.Canvas());
        EXPECT_EQ(LinesStarting(RecordLines(*out.Document()), "Select").size(), before + c.selects);
        out.EndDoc();
    }
}

TEST_F(OutputRouterTest, FontAngleRecordsTheEscapement)
{
    TQelOutput out;
    out.SetOutputMode(omDocument);
    out.BeginDoc();
    out.Canvas().SetFont(FakeFont(12));
    TQelQelFile &doc = *out.Document();
    const size_t selects = LinesStarting(RecordLines(doc), "Select").size();

    // Turning the font adds a single Select. The current record font gets escapement 900, tenths
    // of a degree for 90 degrees, and its size is unchanged.
    out.Canvas().SetFontAngle(90);

    EXPECT_EQ(LinesStarting(RecordLines(doc), "Select").size(), selects + 1);
    const auto &body = std::get<TQelFontBody>(doc.Objects(doc.RecordFont()).Entry().Body);
    EXPECT_EQ(body.Escapement, 900);
    EXPECT_EQ(body.Size, 12);
    EXPECT_EQ(out.Canvas().LogFont().lfEscapement, 900);
    out.EndDoc();
}

TEST_F(OutputRouterTest, AbortInDocumentModeWritesThePartialDocument)
{
    const AnsiString name = FileIn("partial.qel");
    TQelOutput out;
    out.SetOutputMode(omDocument);
    out.QelFileName = name;
    out.AutoSave = true;
    out.BeginDoc();
    out.Canvas().TextOut(1, 1, "first");
    out.NewPage();
    out.Canvas().TextOut(1, 1, "second, cut short");
    out.Abort();

    // An abort stops recording and completes progress as EndDoc does. With AutoSave and a name it
    // saves the pages so far, including the cut-short second one.
    EXPECT_FLOAT_EQ(out.PercentDone, 100);
    EXPECT_FALSE(out.Document()->Recording());
    ASSERT_TRUE(FileExists(name));
    TQelQelFile loaded;
    loaded.LoadFromFile(name);
    EXPECT_EQ(loaded.PageCount(), 2);
}

TEST_F(OutputRouterTest, CoordinatesBeyondSixteenBitsAreRefusedNotWrapped)
{
    TQelOutput out;
    out.SetOutputMode(omDocument);
    out.BeginDoc();
    // Record operands are signed 16-bit, from -32768 to 32767. 70000, a right edge of 40000 and
    // -32769 fall outside that range and throw rather than wrap.
    EXPECT_THROW(out.Canvas().TextOut(70000, 0, "x"), EQelDocumentError);
    EXPECT_THROW(out.Canvas().FillRect(Rect(0, 0, 40000, 10)), EQelDocumentError);
    EXPECT_THROW(out.Canvas().LineTo(0, -32769), EQelDocumentError);
    out.Canvas().LineTo(-32768, 32767); // the edges still fit
    // The refused LineTo left no record; only the one at the edges was recorded.
    EXPECT_EQ(LinesStarting(RecordLines(*out.Document()), "LineTo"),
              std::vector<std::string>{"LineTo(-32768,32767)"});
    out.EndDoc();
}

//----- live preview

TEST_F(OutputRouterTest, LivePreviewWithoutViewerRecordsLikeDocumentMode)
{
    // Without a viewer factory, preview mode records like document mode but does not save, so the
    // file named here never appears.
    const AnsiString name = FileIn("preview.qel");
    TQelOutput out;
    out.SetOutputMode(omPreview);
    out.QelFileName = name;
    out.BeginDoc();
    EXPECT_EQ(out.Viewer(), nullptr);
    EXPECT_FALSE(out.Document()->AutoSave); // only document mode saves by itself
    out.Canvas().TextOut(5, 5, "live");
    out.EndDoc();
    ASSERT_NE(out.Document(), nullptr);
    EXPECT_FALSE(out.Document()->Recording());
    EXPECT_EQ(LinesStarting(RecordLines(*out.Document()), "TextOut").size(), 1u);
    EXPECT_FALSE(FileExists(name));
}

TEST_F(OutputRouterTest, LivePreviewShowsTheDocumentAndHandsItOverAtTheEnd)
{
    auto viewer = std::make_shared<TLoggingViewer>();
    // The factory hands out the one shared viewer, so the test can read its log once the router is
    // done with it.
    SetQelViewerFactory([viewer] { return viewer; });
    TQelOutput out;
    out.SetOutputMode(omPreview);
    out.BeginDoc();
    EXPECT_EQ(out.Viewer(), viewer.get());
    EXPECT_EQ(viewer->Attached, out.Document());
    // BeginDoc turns generating on, attaches the recording document and shows the viewer, in that
    // order.
    EXPECT_EQ(viewer->Calls, (std::vector<std::string>{"Generating(1)", "Attach", "Show"}));
    out.Canvas().TextOut(5, 5, "live");
    out.EndDoc();

    EXPECT_EQ(out.Document(), nullptr); // the router forgot it
    ASSERT_NE(viewer->Adopted, nullptr);
    EXPECT_FALSE(viewer->Adopted->Recording());
    // At the end the viewer takes ownership before generating is turned off, and the adopted
    // document has stopped recording.
    EXPECT_EQ(viewer->Calls, (std::vector<std::string>{"Generating(1)", "Attach", "Show", "Adopt",
                                                       "Generating(0)"}));
}

// A viewer given to the router (the engine's screen destination) shows the document while it is
// recorded and gets it once at EndDoc; a document that goes any other way is dropped from it first.
TEST_F(OutputRouterTest, AGivenViewerGetsTheDocumentAtTheEndOrDropsItFirst)
{
    // Each case ends a run a different way. Ended and aborted runs hand the document to the
    // viewer, and the other three cases drop it.
    struct TCase {
        const char *Name;
        std::function<void(TQelOutput &)> End;
        std::vector<std::string> Calls;
    };
    const TCase cases[] = {
        {"ended", [](TQelOutput &out) { out.EndDoc(); }, {"Attach", "Adopt"}},
        {"aborted", [](TQelOutput &out) { out.Abort(); }, {"Attach", "Adopt"}},
        {"detached", [](TQelOutput &out) { EXPECT_NE(out.DetachDocument(), nullptr); }, {"Attach", "Drop"}},
        {"router freed", [](TQelOutput &) {}, {"Attach", "Drop"}},
        {"begun again", [](TQelOutput &out) { out.BeginDoc(); }, {"Attach", "Drop"}},
    };
    for (const TCase &c : cases) {
        auto viewer = std::make_shared<TLoggingViewer>();
        {
            TQelOutput out;
            out.SetOutputMode(omDocument);
            out.BeginDoc();
            // A viewer set after BeginDoc is attached at once. It gets no Generating or Show
            // calls, only the attach and then the hand-over or drop.
            out.SetViewer(viewer);
            EXPECT_EQ(viewer->Attached, out.Document()) << c.Name;
            out.Canvas().TextOut(5, 5, "shown");
            c.End(out);
        }
        EXPECT_EQ(viewer->Calls, c.Calls) << c.Name;
        if (c.Calls.back() == "Adopt") {
            ASSERT_NE(viewer->Adopted, nullptr) << c.Name;
            EXPECT_FALSE(viewer->Adopted->Recording());
        }
    }
}

//----- printer mode

TEST_F(OutputRouterTest, PrinterModeWithoutPrinterRaises)
{
    TQelOutput out;
    // With no printer set and no factory, BeginDoc in the default mode throws. A factory that
    // returns an empty pointer counts as no printer.
    EXPECT_THROW(out.BeginDoc(), EQelNoPrinter);
    SetQelOutputPrinterFactory([] { return std::unique_ptr<TQelOutputPrinter>(); });
    EXPECT_THROW(out.BeginDoc(), EQelNoPrinter);
}

class PrinterModeTest : public OutputRouterTest
{
protected:
    // Starts a printer-mode run on a 600-dpi recording printer.
    TRecordingPrinter &Begin(TQelOutput &out)
    {
        // The reference is taken before ownership moves into the router, and it stays valid as
        // long as out lives.
        auto printer = std::make_unique<TRecordingPrinter>(PrinterCaps600());
        TRecordingPrinter &ref = *printer;
        out.SetPrinter(std::move(printer));
        out.Description = "Job";
        // Margins of a quarter and a half inch are 150 and 300 pixels at 600 dpi, giving the
        // viewport origin -150,-300 checked below. The vertical 300 comes from these margins, not
        // from the device's offset of 150.
        out.PrinterSetup().SetUnprintableMargins(0.25, 0.5, 0.25, 0.25);
        out.BeginDoc();
        return ref;
    }
};

TEST_F(PrinterModeTest, ViewportCountsFromThePapersCorner)
{
    TQelOutput out;
    TRecordingPrinter &printer = Begin(out);
    EXPECT_EQ(printer.Calls, (std::vector<std::string>{"SetTitle(Job)", "BeginDoc"}));
    EXPECT_EQ(out.Handle(), &printer.DC);
    EXPECT_EQ(out.Canvas().DC(), &printer.DC);
    EXPECT_EQ(out.PixelsPerInchX, 600);
    EXPECT_EQ(out.Canvas().PixelsPerInchY, 600);
    const auto &log = printer.DC.Log();
    EXPECT_EQ(log, (std::vector<std::string>{"SetMapMode(8)", "SetViewportOrgEx(-150,-300)",
                                             "TextOut(100,400,\"\")"}));
    // x = 150 lands on the first printable pixel.
    EXPECT_EQ(printer.DC.LPtoDP(Point(150, 300)), Point(0, 0));

    printer.DC.ClearLog();
    // NewPage ends one printer page and starts the next, then sets the same viewport again.
    out.NewPage();
    EXPECT_EQ(printer.Calls.back(), "StartPage");
    EXPECT_EQ(LinesStarting(printer.DC.Log(), "SetViewportOrgEx"),
              std::vector<std::string>{"SetViewportOrgEx(-150,-300)"});
    // The page's device context keeps no objects: font, pen and brush are selected again.
    for (const char *select : {"SelectFont(", "SelectPen(", "SelectBrush("})
        EXPECT_EQ(LinesStarting(printer.DC.Log(), select).size(), 1u) << select;
    out.EndDoc();
    EXPECT_EQ(printer.Calls, (std::vector<std::string>{"SetTitle(Job)", "BeginDoc", "EndPage",
                                                       "StartPage", "EndDoc"}));
    // After EndDoc the canvas holds no device context.
    EXPECT_EQ(out.Canvas().DC(), nullptr);
}

TEST_F(PrinterModeTest, CanvasMakesTheGdiCalls)
{
    TQelOutput out;
    TRecordingPrinter &printer = Begin(out);
    TQelCanvas &canvas = out.Canvas();
    TRecordingDeviceContext &dc = printer.DC;

    // The brush hook selects the brush and sets background colour and mode. (A colour given to
    // a clear brush makes it solid.)
    dc.ClearLog();
    canvas.Brush().SetColor(clRed);
    const std::string redBrush = "Brush(0,0x0000FF,0)";
    // Colours are logged as 0x00BBGGRR, so red is 0x0000FF. The solid brush sets background mode
    // 2, and the hatched one below sets mode 1.
    EXPECT_EQ(dc.Log(), (std::vector<std::string>{"SelectBrush(" + redBrush + ")",
                                                  "SetBkColor(0x0000FF)", "SetBkMode(2)"}))
        << dc.LogText();
    dc.ClearLog();
    canvas.Brush().SetStyle(bsCross);
    const std::vector<std::string> hatched = {
        "SelectBrush(Brush(1,0x000000,0))", // the stock null brush before the new one
        "SelectBrush(Brush(2,0x0000FF,4))", "SetBkColor(0x0000FF)", "SetBkMode(1)"};
    EXPECT_EQ(dc.Log(), hatched) << dc.LogText();
    canvas.Brush().SetStyle(bsSolid);

    // FillRect with the cached brush; TextRect clipped and opaque with a solid brush.
    dc.ClearLog();
    canvas.FillRect(Rect(1, 2, 30, 40));
    canvas.TextRect(Rect(0, 0, 50, 20), 5, 6, "clip");
    // Flag 0x6 combines clipping with opaque filling. The clear brush below leaves only 0x4, the
    // clip.
    EXPECT_EQ(dc.Log(), (std::vector<std::string>{"FillRect(1,2,30,40," + redBrush + ")",
                                                  "ExtTextOut(5,6,0x6,0,0,50,20,\"clip\",null)"}))
        << dc.LogText();

    // With a clear brush TextRect only clips; the background goes transparent.
    dc.ClearLog();
    canvas.Brush().SetStyle(bsClear);
    canvas.TextRect(Rect(0, 0, 50, 20), 5, 6, "clip");
    ASSERT_GE(dc.Log().size(), 2u);
    EXPECT_EQ(dc.Log()[dc.Log().size() - 2], "SetBkMode(1)");
    EXPECT_EQ(dc.Log().back(), "ExtTextOut(5,6,0x4,0,0,50,20,\"clip\",null)");

    // The font hook selects the font (twice) and sets the text colour.
    dc.ClearLog();
    TFont font = FakeFont(12);
    font.SetColor(clBlue);
    canvas.SetFont(font);
    // Size 12 at 600 dpi gives the height -100 (-12 x 600 / 72). Each of the two selects comes
    // with its own text colour, with blue logged as 0xFF0000.
    const auto fonts = LinesStarting(dc.Log(), "SelectFont(Font(-100,");
    EXPECT_EQ(fonts.size(), 2u) << dc.LogText();
    EXPECT_EQ(LinesStarting(dc.Log(), "SetTextColor(0xFF0000)").size(), 2u);

    // Plain calls pass their values through unchanged, also beyond 16 bits.
    dc.ClearLog();
    canvas.SetTextAlign(TA_RIGHT);
    canvas.TextOut(70000, 20, "far");
    canvas.MoveTo(1, 2);
    canvas.LineTo(-40000, 4);
    // Document mode throws for these values, but the device path keeps 70000 and -40000 as they
    // are.
    EXPECT_EQ(dc.Log(), (std::vector<std::string>{"SetTextAlign(0x2)", "TextOut(70000,20,\"far\")",
                                                  "MoveToEx(1,2)", "LineTo(-40000,4)"}))
        << dc.LogText();
    out.EndDoc();
}

TEST_F(PrinterModeTest, BarCodesShadesAndAngledFontsDrawOnTheDevice)
{
    TQelOutput out;
    TRecordingPrinter &printer = Begin(out);
    TQelCanvas &canvas = out.Canvas();
    TRecordingDeviceContext &dc = printer.DC;
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(clBlack);

    dc.ClearLog();
    canvas.BarCode2of5(200, 400, 0, 30, 1, 3, false, false, "12");
    // start 0101, pair 1/2, stop 210: the first bar is narrow at x = 200 (within the page's clip
    // region, which leaves out the unprintable margins: the painter paints only what it shows).
    const auto bars = LinesStarting(dc.Log(), "FillRect(");
    ASSERT_FALSE(bars.empty()) << dc.LogText();
    // The narrow width of 1 and the height of 30 make the first bar span 200 to 201 across and 400
    // to 430 down.
    EXPECT_EQ(bars.front(), "FillRect(200,400,201,430,Brush(0,0x000000,0))");

    canvas.SetFont(FakeFont(12));
    dc.ClearLog();
    canvas.SetFontAngle(90);
    const auto fonts = LinesStarting(dc.Log(), "SelectFont(");
    ASSERT_EQ(fonts.size(), 2u) << dc.LogText(); // the stock font first, then the new one
    // The stock system font is selected before the turned font, which carries height -100 and
    // escapement 900.
    EXPECT_EQ(fonts.front(),
              "SelectFont(" + LogFontText(GetStockFont(SYSTEM_FONT)->LogFont()) + ")");
    EXPECT_NE(fonts.back().find("Font(-100,0,900,"), std::string::npos) << fonts.back();
    out.EndDoc();
}

TEST_F(PrinterModeTest, AbortCancelsTheJob)
{
    TQelOutput out;
    TRecordingPrinter &printer = Begin(out);
    // Abort reaches the printer job and releases the device context, and printer mode leaves no
    // document behind.
    out.Abort();
    EXPECT_EQ(printer.Calls.back(), "Abort");
    EXPECT_EQ(out.Canvas().DC(), nullptr);
    EXPECT_EQ(out.Document(), nullptr);
}

} // namespace
