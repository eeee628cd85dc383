// The two seams of the output router: the printer it prints on in printer mode, and the viewer
// window that shows a document live while it is recorded.
//
// TQelOutputPrinter is the print job of one router: the router calls BeginDoc, then
// StartPage/EndPage pairs, then EndDoc or Abort, and draws on Handle() between BeginDoc and
// EndDoc. The factory makes a job on the process's printer unless another was installed
// (QelSystemPrinter.h); when it is removed, or makes none because no printer is installed,
// printer mode raises EQelNoPrinter at BeginDoc.
//
// TQelViewerHook is the viewer window that shows a report while it is recorded: that of
// live-preview mode, or the one the engine opens for its screen destination and gives the
// router (TQelOutput::SetViewer). The viewer module installs a factory; without one live preview
// records exactly like document mode. The router holds the hook with a shared pointer (the
// application may hold the window too, and the engine the hook). The document goes from
// recorder to viewer one way only, through the router: it attaches the document it records
// (the viewer shows it, the router still owns it), and either hands it over with AdoptDocument
// when the document ends, or makes the viewer drop it (DropDocument) before it lets go of it
// any other way; so the document has one owner at every moment.
#pragma once

#include "platform/rtl/AnsiString.h"
#include "platform/rtl/Exceptions.h"

#include <functional>
#include <memory>

namespace qel
{

class TDeviceContext;
class TQelQelFile;

// Printer mode was asked for, but no printer can be reached.
class EQelNoPrinter : public Exception
{
public:
    using Exception::Exception;
};

class TQelOutputPrinter
{
public:
    virtual ~TQelOutputPrinter() = default;

    //----- the job
    virtual void SetTitle(const AnsiString &title) = 0; // job title, set before BeginDoc
    virtual void BeginDoc() = 0;                        // starts the job and its first page
    virtual void StartPage() = 0;                       // a new page after EndPage
    virtual void EndPage() = 0;
    virtual void EndDoc() = 0; // ends the last page and the job
    virtual void Abort() = 0;  // cancels the job; nothing is printed

    //----- drawing
    // The device context of the current page; valid from BeginDoc to EndDoc or Abort. It keeps
    // no selected objects or mapping across StartPage.
    virtual TDeviceContext *Handle() = 0;
};

using TQelOutputPrinterFactory = std::function<std::unique_ptr<TQelOutputPrinter>()>;

// Installs the maker of printer jobs (an empty function removes it); returns the previous one.
TQelOutputPrinterFactory SetQelOutputPrinterFactory(TQelOutputPrinterFactory factory);
// A new printer job from the installed factory; raises EQelNoPrinter when there is none.
std::unique_ptr<TQelOutputPrinter> CreateQelOutputPrinter();

class TQelViewerHook
{
public:
    virtual ~TQelViewerHook() = default;

    // A report is (true) or is no longer (false) being generated into the attached document.
    virtual void SetGenerating(bool generating) = 0;
    // Shows the document while it is recorded; the router still owns it.
    virtual void AttachDocument(TQelQelFile &document) = 0;
    virtual void Show() = 0;
    // Hands the finished document over to the viewer, which owns it from now on.
    virtual void AdoptDocument(std::unique_ptr<TQelQelFile> document) = 0;
    // The attached document is about to be freed or taken elsewhere: stop showing it now.
    virtual void DropDocument() = 0;

    //----- the engine's calls (a live preview of the router alone makes none)
    // The zoom to start with, a TQelZoom ordinal.
    virtual void SetZoomIndex(int) {}
    // Page number, progress and caption after a page.
    virtual void UpdatePageInfo() {}
    // What the viewer's Stop command, and closing it while the report is generated, call to stop
    // the run; an empty handler removes it (nothing can be stopped then).
    virtual void SetAbortHandler(std::function<void()>) {}
    // The run failed: tells the user why (text in the ANSI code page) before the window closes.
    virtual void ShowFailure(const AnsiString &) {}
    // Closes the window (a cancelled or failed run leaves nothing to show).
    virtual void Close() {}
};

using TQelViewerFactory = std::function<std::shared_ptr<TQelViewerHook>()>;

// Installs the maker of live-preview viewer windows (an empty function removes it); returns the
// previous one.
TQelViewerFactory SetQelViewerFactory(TQelViewerFactory factory);
// A new viewer from the installed factory, or null when there is none.
std::shared_ptr<TQelViewerHook> CreateQelViewer();

} // namespace qel
