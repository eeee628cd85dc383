// The positioned-text model driven by hand: alignment, justified lines, fitting, escapement,
// rich text and which operations flush the pending runs.
#include "FakeWriter.h"

#include "platform/classes/Stream.h"
#include "platform/gdi/GdiConsts.h"
#include "platform/rtl/CodePage.h"
#include "platform/text/RichDocument.h"
#include "platform/text/RtfReader.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qel
{
namespace
{

using testing::TFakeWriter;

// A writer between BeginDoc and EndDoc with a fake font 16 pixels high (8 a character).
struct PositionedText : ::testing::Test {
    TFakeWriter W;
    void SetUp() override
    {
        W.BeginDoc();
        TFont font;
        font.SetHeight(-16);
        W.SetFont(font);
    }
    void TearDown() override { W.EndDoc(); }
    const TZqTextDetails &LastRun() { return W.TextRuns().back(); }
};

TEST_F(PositionedText, TextOutResolvesTheAlignment)
{
    struct TCase {
        uint16_t Align;
        double X, Y;
        uint8_t Flags;
    };
    // "abc" measures 24 by 16.
    const TCase cases[] = {
        {TA_LEFT | TA_TOP, 100, 50, tfLeft | tfTop},
        {TA_CENTER | TA_BASELINE, 88, 42, tfCenter | tfBaseline},
        {TA_RIGHT | TA_BOTTOM, 76, 34, tfRight | tfBottom},
        {TA_RIGHT | TA_BASELINE, 76, 42, tfRight | tfBaseline},
        {TA_CENTER | TA_BOTTOM | TA_UPDATECP, 88, 34, tfCenter | tfBottom},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Align);
        W.SetTextAlign(c.Align);
        W.TextOut(100, 50, "abc");
        const TZqTextDetails &run = LastRun();
        EXPECT_EQ(run.Text, "abc");
        EXPECT_DOUBLE_EQ(run.Width, 24);
        EXPECT_DOUBLE_EQ(run.Height, 16);
        EXPECT_DOUBLE_EQ(run.X, c.X);
        EXPECT_DOUBLE_EQ(run.Y, c.Y);
        EXPECT_EQ(run.Flags, c.Flags);
        EXPECT_EQ(run.Font.Height, -16);
        EXPECT_EQ(run.Font.Size, 12); // 16 pixels at 96 per inch
    }
    EXPECT_TRUE(W.PendingText);
    EXPECT_EQ(W.FlushCount, 0);
}

TEST_F(PositionedText, RunsBeforeAnyAlignmentHaveNoFlags)
{
    W.TextOut(10, 20, "x");
    EXPECT_EQ(LastRun().Flags, 0);
    EXPECT_DOUBLE_EQ(LastRun().X, 10);
    EXPECT_DOUBLE_EQ(LastRun().Y, 20);
}

TEST_F(PositionedText, JustifiedLines)
{
    const TRect clip = Rect(0, 0, 500, 400);
    W.SetTextAlign(TA_LEFT | TA_TOP);
    W.TextRectAligned(Rect(10, 100, 210, 116), 10, 100, "one", false, clip);
    W.TextRectAligned(Rect(10, 116, 210, 132), 10, 116, "two", false, clip);
    W.TextRectAligned(Rect(10, 148, 210, 164), 10, 148, "four", true, clip);
    const TZqTextRuns &runs = W.TextRuns();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].Text, "one");
    EXPECT_EQ(runs[1].Text, "two");
    EXPECT_EQ(runs[2].Text, "\r\nfour\r\n"); // one blank line before, last line of the paragraph
    for (const TZqTextDetails &run : runs) {
        EXPECT_EQ(run.Flags, tfLeft | tfTop | tfJustify);
        EXPECT_DOUBLE_EQ(run.Width, 200);
        EXPECT_DOUBLE_EQ(run.Height, 16);
        EXPECT_EQ(run.ClipRect, clip);
    }

    // Right-aligned lines are not justified and take the text's own extent.
    W.SetTextAlign(TA_RIGHT | TA_TOP);
    W.TextRectAligned(Rect(10, 164, 210, 180), 210, 164, "ab", true, clip);
    EXPECT_EQ(LastRun().Text, "ab\r\n");
    EXPECT_EQ(LastRun().Flags, tfRight | tfTop);
    EXPECT_DOUBLE_EQ(LastRun().Width, 16);
    EXPECT_DOUBLE_EQ(LastRun().X, 194);

    // A line under a run of no height does not divide by it.
    W.SetTextAlign(TA_LEFT | TA_TOP);
    W.TextRectAligned(Rect(10, 300, 210, 300), 10, 300, "flat", false, clip);
    W.TextRectAligned(Rect(10, 350, 210, 366), 10, 350, "next", false, clip);
    EXPECT_EQ(LastRun().Text, "next");
}

TEST_F(PositionedText, BlankLinesOnlyBetweenLinesOfOneParagraph)
{
    // A line that starts a paragraph is placed at its own position: the gap to a run before it
    // (a plain text, or a line of another paragraph) is no blank line of the paragraph.
    W.SetTextAlign(TA_LEFT | TA_TOP);
    W.TextOut(10, 20, "title");
    W.TextRectAligned(Rect(10, 100, 210, 116), 10, 100, "first", true, Rect(10, 100, 210, 116));
    EXPECT_EQ(LastRun().Text, "first\r\n");
    W.TextRectAligned(Rect(10, 300, 210, 316), 10, 300, "other", false, Rect(10, 300, 210, 400));
    EXPECT_EQ(LastRun().Text, "other");
    W.TextRectAligned(Rect(10, 348, 210, 364), 10, 348, "same", false, Rect(10, 300, 210, 400));
    EXPECT_EQ(LastRun().Text, "\r\n\r\nsame") << "two blank lines within the paragraph";
}

TEST(PositionedTextPages, BlankLinesOfAPageReachNoFurtherThanThePage)
{
    // The lines of one paragraph alternating between the far top and the far bottom of the
    // coordinate range: every gap would be 65,534 blank lines; a page's blank lines together
    // cover at most the page's height, on every page anew.
    TFakeWriter w;
    TMemoryStream out;
    TZqDocumentInfo info;
    info.PageWidth = 816;
    info.PageHeight = 1056;
    w.StartManualExport(out, info, 2);
    w.BeginDoc();
    const TRect clip = Rect(0, -32768, 100, 32767);
    for (int page = 1; page <= 2; ++page) {
        w.BeginPage();
        w.SetTextAlign(TA_LEFT | TA_TOP);
        size_t breaks = 0;
        for (int i = 0; i < 200; ++i) {
            const int y = i % 2 ? 32766 : -32768;
            w.TextRectAligned(Rect(0, y, 100, y + 1), 0, y, "x", false, clip);
            const AnsiString &text = w.TextRuns().back().Text;
            breaks += size_t(std::count(text.begin(), text.end(), '\n'));
        }
        EXPECT_EQ(breaks, 1056u) << "page " << page;
        w.EndPage();
    }
    w.EndDoc();
}

TEST_F(PositionedText, TextRectFitsWholeCharacters)
{
    TFont font;
    font.SetHeight(-20); // 10 pixels a character
    W.SetFont(font);
    W.TextRect(Rect(0, 0, 50, 20), 0, 0, "0123456789");
    EXPECT_EQ(LastRun().Text, "01234");
    W.TextRect(Rect(0, 0, 100, 20), 0, 0, "0123456789");
    EXPECT_EQ(LastRun().Text, "0123456789");
    // Big5 characters are 20 pixels; 30 pixels of 80 keep 3 of 8 bytes: one whole character.
    const AnsiString big5 = Utf8ToAnsi("中文報表", 950);
    W.TextRect(Rect(0, 0, 30, 20), 0, 0, big5);
    EXPECT_EQ(LastRun().Text, big5.substr(0, 2));
    // Counted text records pass exactly their characters.
    const char counted[] = "abcdef";
    W.ExtTextOut(5, 6, 0, Rect(0, 0, 100, 20), counted, 3);
    EXPECT_EQ(LastRun().Text, "abc");
    W.TextOutLen(5, 6, counted, 4);
    EXPECT_EQ(LastRun().Text, "abcd");
    W.TextOutLen(5, 6, counted, -1);
    EXPECT_EQ(LastRun().Text, "");
}

TEST_F(PositionedText, EscapementAndStylesOfTheFontRecord)
{
    struct TCase {
        uint16_t Escapement;
        int Angle;
    };
    const TCase cases[] = {{0, 0}, {450, 45}, {3600, 0}, {3599, 359}, {9000, 180}, {65535, 73}};
    TFont font;
    for (const TCase &c : cases) {
        TQelFontRecord record;
        record.Escapement = c.Escapement;
        W.SelectFont(font, record);
        EXPECT_EQ(W.FontAngle(), c.Angle) << c.Escapement;
    }
    TQelFontRecord record;
    record.Weight = 700;
    record.Italic = 1;
    record.StrikeOut = 1;
    W.SelectFont(font, record);
    EXPECT_EQ(W.CurrentFont().Style(), TFontStyles({fsBold, fsItalic, fsStrikeOut}));
    W.TextOut(0, 0, "a");
    EXPECT_EQ(LastRun().Font.Style, TFontStyles({fsBold, fsItalic, fsStrikeOut}));
}

TEST_F(PositionedText, WhichOperationsFlush)
{
    TQelFontRecord record;
    TFont font;
    TPen pen;
    TBrush brush;
    const TPoint points[] = {{0, 0}, {10, 0}, {10, 10}};
    struct TCase {
        const char *Name;
        std::function<void()> Call;
        bool Flushes;
    };
    const TCase cases[] = {
        {"SelectFont", [&] { W.SelectFont(font, record); }, false},
        {"SetFont", [&] { W.SetFont(font); }, false},
        {"SetTextAlign", [&] { W.SetTextAlign(TA_CENTER); }, false},
        {"SetBkColor", [&] { W.SetBkColor(clRed); }, false},
        {"TextOut", [&] { W.TextOut(0, 0, "more"); }, false},
        {"ArcShape", [&] { W.ArcShape(0, 0, 0, 10, 10, 0, 0, 10, 10); }, false},
        {"SelectPen", [&] { W.SelectPen(&pen); }, true},
        {"SelectPen none", [&] { W.SelectPen(nullptr); }, true},
        {"SelectBrush", [&] { W.SelectBrush(&brush); }, true},
        {"MoveTo", [&] { W.MoveTo(3, 4); }, true},
        {"PolyShape", [&] { W.PolyShape(1, points); }, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        W.TextOut(0, 0, "pending");
        int before = W.FlushCount;
        c.Call();
        EXPECT_EQ(W.FlushCount - before, c.Flushes ? 1 : 0);
        EXPECT_EQ(W.PendingText, !c.Flushes);
        W.FlushText();
    }
    // The flush comes before the change it guards.
    W.TextOut(0, 0, "x");
    W.Calls.clear();
    W.PolyShape(0, points);
    EXPECT_EQ(W.Calls, (std::vector<std::string>{"FlushText", "Polygon 3"}));
    EXPECT_EQ(W.CurrentX, 3);
    EXPECT_EQ(W.CurrentY, 4);
}

TEST_F(PositionedText, ShapesAreHandedOn)
{
    W.Calls.clear();
    for (uint8_t kind = 0; kind < 5; ++kind)
        W.ArcShape(kind, 0, 0, 10, 10, 0, 0, 10, 10);
    EXPECT_EQ(W.Calls, (std::vector<std::string>{"Arc", "Chord", "Pie"}));
    W.Calls.clear();
    TPen dashed;
    dashed.SetStyle(psDash);
    W.SelectPen(&dashed);
    W.FillRect(Rect(1, 2, 3, 4));
    EXPECT_EQ(W.Calls.back(), "Rectangle 1,2,3,4 pen 5"); // drawn without the pen ...
    EXPECT_EQ(W.CurrentPen().Style(), psDash);            // ... which is then restored
    W.SelectBrush(nullptr);
    EXPECT_EQ(W.CurrentBrush().Style(), bsClear);
}

TEST_F(PositionedText, RichTextBecomesPlainRunsPerLine)
{
    TMemoryStream rtf;
    const std::string text = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 aaaa bbbb cccc\\par\\par "
                             "dd}";
    rtf.WriteBuffer(text.data(), int64_t(text.size()));
    W.SetTextAlign(TA_RIGHT | TA_BOTTOM);
    // 80 pixels wide: "aaaa bbbb " fits (80), so the first paragraph breaks after bbbb.
    W.DrawRichText(Rect(10, 20, 89, 200), rtf, 0, -1, 1);
    std::vector<std::string> lines;
    std::vector<double> ys;
    for (const TZqTextDetails &run : W.TextRuns()) {
        lines.push_back(run.Text);
        ys.push_back(run.Y);
        EXPECT_EQ(run.Flags, 0);
        EXPECT_DOUBLE_EQ(run.X, 10);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"aaaa bbbb ", "cccc", "", "dd"}));
    EXPECT_EQ(ys, (std::vector<double>{20, 36, 52, 68}));
    EXPECT_EQ(W.TextAlignment(), tfRight | tfBottom); // restored

    // A character range of the rich text.
    W.FlushText();
    W.DrawRichText(Rect(10, 20, 200, 200), rtf, 5, 9, 1);
    ASSERT_EQ(W.TextRuns().size(), 1u);
    EXPECT_EQ(W.TextRuns()[0].Text, "bbbb");

    W.FlushText();
    W.IncludeRichText = false;
    W.DrawRichText(Rect(10, 20, 200, 200), rtf, 0, -1, 1);
    EXPECT_TRUE(W.TextRuns().empty());
}

TEST(TextRuns, RichTextRangeIsTheRtfOfTheRange)
{
    TMemoryStream rtf;
    const std::string text = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}"
                             "{\\colortbl ;\\red255\\green0\\blue0;}"
                             "\\f0 aaaa \\f1\\cf1\\b bbbb\\b0  cccc\\par}";
    rtf.WriteBuffer(text.data(), int64_t(text.size()));
    const AnsiString range = TZqQelExportDocument::RichTextRange(rtf, 5, 9);
    // A complete document a writer can merge: its own tables and the range's formats.
    EXPECT_EQ(range.rfind("{\\rtf1", 0), 0u) << range;
    EXPECT_NE(range.find("Courier New"), AnsiString::npos) << range;
    EXPECT_NE(range.find("\\red255\\green0\\blue0"), AnsiString::npos) << range;
    EXPECT_NE(range.find("\\b"), AnsiString::npos) << range;
    EXPECT_NE(range.find("bbbb"), AnsiString::npos) << range;
    EXPECT_EQ(range.find("aaaa"), AnsiString::npos) << range;
    EXPECT_EQ(range.find("cccc"), AnsiString::npos) << range;
    EXPECT_EQ(range[range.find_last_not_of("\r\n")], '}'); // the document ends there
    // Read back, it holds just the range.
    TMemoryStream again;
    again.WriteBuffer(range.data(), int64_t(range.size()));
    const AnsiString whole = TZqQelExportDocument::RichTextRange(again, 0, -1);
    TRichDocument doc;
    LoadRtf(doc, whole);
    EXPECT_EQ(doc.TextRangeAnsi(TCharRange{0, -1}).substr(0, 4), "bbbb");
}

TEST(TextRuns, AddRunSortedKeepsReadingOrder)
{
    TZqTextRuns runs;
    auto add = [&](double x, double y, const char *text) {
        TZqTextDetails run;
        run.X = x;
        run.Y = y;
        run.Text = text;
        TZqQelExportDocument::AddRunSorted(run, runs);
    };
    add(50, 10, "b");
    add(10, 10, "a");
    add(10, 5, "top");
    add(50, 10, "b2"); // same place: after the earlier one
    add(0, 30, "last");
    std::vector<std::string> order;
    for (const TZqTextDetails &r : runs)
        order.push_back(r.Text);
    EXPECT_EQ(order, (std::vector<std::string>{"top", "a", "b", "b2", "last"}));
}

TEST(TextRuns, SortRunsMatchesInsertionOrderWhateverTheArrival)
{
    // Runs arriving in reverse, shuffled and with ties: one sort gives what inserting them one
    // by one gives, equal positions in their order of arrival.
    std::vector<TZqTextDetails> arrivals;
    for (int i = 0; i < 500; ++i) {
        TZqTextDetails run;
        run.Y = double((i * 7919) % 37);
        run.X = double((i * 104729) % 11);
        run.Text = std::to_string(i);
        arrivals.push_back(run);
    }
    for (int reversed = 0; reversed < 2; ++reversed) {
        if (reversed)
            std::reverse(arrivals.begin(), arrivals.end());
        TZqTextRuns inserted, sorted;
        for (const TZqTextDetails &run : arrivals) {
            TZqQelExportDocument::AddRunSorted(run, inserted);
            sorted.push_back(run);
        }
        TZqQelExportDocument::SortRuns(sorted);
        ASSERT_EQ(inserted.size(), sorted.size());
        for (size_t i = 0; i < sorted.size(); ++i)
            EXPECT_EQ(inserted[i].Text, sorted[i].Text) << i;
        for (size_t i = 1; i < sorted.size(); ++i)
            EXPECT_TRUE(sorted[i - 1].Y < sorted[i].Y ||
                        (sorted[i - 1].Y == sorted[i].Y && sorted[i - 1].X <= sorted[i].X));
    }
}

TEST(TextRuns, NumberAndEncodeDefaults)
{
    TFakeWriter w;
    AnsiString s;
    w.NumberToText(s, 2.5);
    EXPECT_EQ(s, "2");
    w.NumberToText(s, -3.5);
    EXPECT_EQ(s, "-4");
    w.EncodeText("<a&b>", s);
    EXPECT_EQ(s, "<a&b>");
    EXPECT_EQ(w.Creator, "Qel Reporter");
    EXPECT_EQ(w.ImagePixelFormat, pf24bit);
    EXPECT_EQ(w.BackgroundImageDisplayType, dtCenter);
}

TEST(TextRuns, BackgroundDisplayTypesInTheDialogsOrder)
{
    const TZqBackgroundDisplayType order[] = {
        dtTile,   dtTopLeft,     dtTopCenter,  dtTopRight,     dtCenterLeft,
        dtCenter, dtCenterRight, dtBottomLeft, dtBottomCenter, dtBottomRight};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(int(order[i]), i);
}

} // namespace
} // namespace qel
