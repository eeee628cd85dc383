// Test helpers of the output router, canvas and memo tests: a reader that turns the records the
// recording canvas writes into text lines, a printer job on a recording device context and a
// viewer that logs what it is told.
#pragma once

#include "platform/gdi/RecordingDC.h"
#include "report/format/QelOutputHooks.h"
#include "report/format/QelQelFile.h"

#include <memory>
#include <string>
#include <vector>

namespace qel::test
{

// The page records of a document being recorded or finished, one line each:
//   Setup, StartPage, EndPage, Select(n), TextAlign(f), TextOut(x,y,"t"), MoveTo(x,y),
//   LineTo(x,y), TextRect(l,t,r,b,x,y,"t"), FillRect(l,t,r,b), ShadeRect(l,t,r,b,s),
//   Justified(l,t,r,b,x,y,"t",last,cl,ct,cr,cb), BarCode44(x,y,len,h,n,w,th,v,"t"), BarCode45(..).
// An unknown code ends the list with a line Unknown(code).
std::vector<std::string> RecordLines(TQelQelFile &document);
// Only the lines that start with prefix.
std::vector<std::string> LinesStarting(const std::vector<std::string> &lines,
                                       const std::string &prefix);

// A printer job whose pages are one recording device context.
class TRecordingPrinter : public TQelOutputPrinter
{
public:
    explicit TRecordingPrinter(const TDeviceCaps &caps) : DC(caps) {}
    void SetTitle(const AnsiString &title) override { Calls.push_back("SetTitle(" + title + ")"); }
    void BeginDoc() override { Calls.push_back("BeginDoc"); }
    void StartPage() override { Calls.push_back("StartPage"); }
    void EndPage() override { Calls.push_back("EndPage"); }
    void EndDoc() override { Calls.push_back("EndDoc"); }
    void Abort() override { Calls.push_back("Abort"); }
    TDeviceContext *Handle() override { return &DC; }

    TRecordingDeviceContext DC;
    std::vector<std::string> Calls;
};

// A printer device: 600 pixels per inch, Letter, a quarter-inch unprintable margin.
TDeviceCaps PrinterCaps600();

// A viewer that logs its calls and keeps the document handed to it.
class TLoggingViewer : public TQelViewerHook
{
public:
    void SetGenerating(bool on) override
    {
        Calls.push_back(on ? "Generating(1)" : "Generating(0)");
    }
    void AttachDocument(TQelQelFile &document) override
    {
        Attached = &document;
        Calls.push_back("Attach");
    }
    void Show() override { Calls.push_back("Show"); }
    void AdoptDocument(std::unique_ptr<TQelQelFile> document) override
    {
        Adopted = std::move(document);
        Calls.push_back("Adopt");
    }
    void DropDocument() override
    {
        Attached = nullptr;
        Calls.push_back("Drop");
    }

    std::vector<std::string> Calls;
    TQelQelFile *Attached = nullptr;
    std::unique_ptr<TQelQelFile> Adopted;
};

} // namespace qel::test
