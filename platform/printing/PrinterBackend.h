// The print system behind the printer object: which printers there are, what each can do, and
// where finished jobs go.
//
// The printer object owns its backend (CupsPrinterBackend.h for CUPS, FakePrinterBackend.h
// for tests). It draws a job itself, page by page into one PDF file, and hands the finished
// file to SubmitJob with the settings of every page; an aborted job is only reported to
// JobAborted, nothing is printed. Every call may raise EPrinter.
#pragma once

#include "platform/printing/DeviceMode.h"
#include "platform/printing/PrinterCapabilities.h"
#include "platform/rtl/AnsiString.h"

#include <vector>

namespace qel
{

struct TPrinterDestination {
    AnsiString Name;
    bool IsDefault = false;
    AnsiString DeviceUri;    // where the print system sends the printer's jobs
    AnsiString MakeAndModel; // the driver
};

// One page of a job: the settings it was started with and its size as drawn.
struct TPrintedPage {
    TDeviceMode Mode;
    double WidthPt = 0; // the PDF page, in points, as the page is seen (landscape is wide)
    double HeightPt = 0;
};

struct TPrintJob {
    AnsiString Printer;
    AnsiString Title;
    AnsiString DocumentFile; // the job's PDF; the printer object deletes it after the call
    TDeviceMode Mode;        // the job's settings: those of its first page
    std::vector<TPrintedPage> Pages;
};

class TPrinterBackend
{
public:
    virtual ~TPrinterBackend() = default;

    //----- printers
    // The printers there are, in the print system's order; an empty list when there is none.
    virtual std::vector<TPrinterDestination> Destinations() = 0;
    // What the named printer can do and its own settings.
    virtual TPrinterCapabilities Capabilities(const AnsiString &printer) = 0;

    //----- jobs
    // Sends a finished job; returns the print system's job number.
    virtual int SubmitJob(const TPrintJob &job) = 0;
    // A job that was aborted before it was finished; nothing reached the print system.
    virtual void JobAborted(const TPrintJob &) {}
};

} // namespace qel
