// A document writer for tests: keeps every operation it receives as a line of text and every
// flushed run, and writes one line per page to its output so that files exist to be deleted.
#pragma once

#include "export/ExportDocument.h"
#include "export/ExportUtils.h"
#include "platform/rtl/Files.h"

#include <string>
#include <vector>

namespace qel::testing
{

// Records instead of drawing. Each drawing override appends a line to Calls, and only TextOut also
// reaches the base writer. The document, page and flush overrides still call the base, so its page
// count and text runs stay in step while tests compare Calls with an expected sequence.
class TFakeWriter : public TZqQelExportDocument
{
public:
    // Turns off the setup dialog and the progress window so an export runs with no user
    // interaction.
    explicit TFakeWriter(TComponent *owner = nullptr) : TZqQelExportDocument(owner)
    {
        FileExtension = "*.htm;*.html";
        ShowSetupDialog = false;
        ShowProgress = false;
    }

    std::vector<std::string> Calls;
    std::vector<std::string> Texts; // the text of every TextOut that was not cancelled
    // Compared with PagesExported() as the base BeginPage leaves it, so the error is raised after
    // the base has begun that page and after its BeginPage line is logged.
    int ThrowOnPage = 0;            // BeginPage of this page raises a write error
    bool ExtraFiles = false;        // every page also writes a file of its own
    TZqTextRuns Flushed;            // every run that FlushText received, in order
    // Counts FlushText calls, including calls that find no runs.
    int FlushCount = 0;

    void Log(std::string s) { Calls.push_back(std::move(s)); }

    void BeginDoc() override
    {
        Log("BeginDoc");
        TZqQelExportDocument::BeginDoc();
    }
    void EndDoc() override
    {
        Log("EndDoc");
        TZqQelExportDocument::EndDoc();
    }
    void BeginPage() override
    {
        // The base runs first so that the logged number and the ThrowOnPage check both see the
        // page count as the base leaves it.
        TZqQelExportDocument::BeginPage();
        Log("BeginPage " + std::to_string(PagesExported()));
        if (PagesExported() == ThrowOnPage)
            throw EWriteError("disk full");
    }
    void EndPage() override
    {
        // Pending runs are flushed before the page line and before the base EndPage, so Flushed
        // holds this page's runs before the next page begins.
        if (PendingText)
            FlushText();
        // Nothing is written after cancellation or while no output stream is open. Writing one
        // line per page keeps each output file non-empty.
        if (!Cancelled() && OutputStream)
            WriteString("page " + std::to_string(PagesExported()) + "\n");
        if (!Cancelled() && ExtraFiles) {
            // The extra file's name is built from the output folder plus the page file name with
            // the .part extension, then passed through MakeReportFileName with the page number.
            // The file gets a single byte.
            AnsiString name = ExtractFilePath(OutputFileName) +
                              MakePageFileName(OutputFileName, ".part", PagesExported());
            CreateExportFile(MakeReportFileName(name, PagesExported()))->WriteBuffer("x", 1);
        }
        Log("EndPage");
        TZqQelExportDocument::EndPage();
    }
    void FlushText() override
    {
        ++FlushCount;
        Log("FlushText");
        // Runs are copied out and then cleared, so a later flush does not record them twice.
        for (const TZqTextDetails &run : TextRuns())
            Flushed.push_back(run);
        ClearTextRuns();
    }
    void TextOut(int x, int y, ByteView text) override
    {
        // Returns before logging, so neither Calls nor Texts holds text drawn after cancellation.
        if (Cancelled())
            return;
        Log("TextOut " + std::to_string(x) + "," + std::to_string(y) + " " + std::string(text));
        Texts.emplace_back(text);
        TZqQelExportDocument::TextOut(x, y, text);
    }
    void LineTo(int x, int y) override
    {
        Log("LineTo " + std::to_string(x) + "," + std::to_string(y));
    }
    void Rectangle(int x1, int y1, int x2, int y2) override
    {
        // The pen style is logged as its number so tests can check which pen was selected when the
        // rectangle came.
        Log("Rectangle " + std::to_string(x1) + "," + std::to_string(y1) + "," +
            std::to_string(x2) + "," + std::to_string(y2) + " pen " +
            std::to_string(int(CurrentPen().Style())));
    }
    // The remaining shapes log only their name, or for polygons and polylines the point count, and
    // draw nothing.
    void RoundRect(int, int, int, int, int, int) override { Log("RoundRect"); }
    void Ellipse(int, int, int, int) override { Log("Ellipse"); }
    void DrawGraphic(int, int, TGraphic &) override { Log("DrawGraphic"); }
    void StretchDraw(const TRect &, TGraphic &) override { Log("StretchDraw"); }
    void DrawBitmap(int, int, TStream &) override { Log("DrawBitmap"); }
    void StretchDrawBitmap(const TRect &, TStream &) override { Log("StretchDrawBitmap"); }
    void ShadeRect(const TRect &, uint8_t) override { Log("ShadeRect"); }
    void DrawCheckMark(const TRect &, uint8_t, TColor, int) override { Log("DrawCheckMark"); }
    void BarCode3of9(int, int, int, int, int, int, bool, bool, ByteView) override
    {
        Log("BarCode3of9");
    }
    void BarCode2of5(int, int, int, int, int, int, bool, bool, ByteView) override
    {
        Log("BarCode2of5");
    }
    void Arc(int, int, int, int, int, int, int, int) override { Log("Arc"); }
    void Chord(int, int, int, int, int, int, int, int) override { Log("Chord"); }
    void Pie(int, int, int, int, int, int, int, int) override { Log("Pie"); }
    void Polygon(std::span<const TPoint> p) override { Log("Polygon " + std::to_string(p.size())); }
    void Polyline(std::span<const TPoint> p) override
    {
        Log("Polyline " + std::to_string(p.size()));
    }
};

} // namespace qel::testing
