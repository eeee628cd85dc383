// TQelPrinter: the page target that prints pages of a report document on the process's printer.
//
// A user (preview, viewer control, engine) makes one per print command, sets OnPrintPage and
// UseChosenSetup, and sends it a document: document.SendRange(printer, first, last), SendPage
// or SendAll. The range becomes one print job (one job per copy when collated copies go to a
// duplex printer, so that each copy starts on a fresh sheet). Every page gets the setup it was
// recorded with; a page whose paper, orientation, bin or duplex differ from the previous page's
// has that setup applied to the printer before it starts. Copies are made by printing pages
// again: the printer itself always prints one copy.
//
// OnPrintPage fires before the job, before every page (CurrentPage tells which) and after the
// job; the handler may set Stopped (the job ends normally after the pages printed so far) or
// Aborted (the job is cancelled). Pending messages are handled once per page
// (QelMessagePump.h). The document is left as it was: its setup, zoom and printing state are
// restored, also when printing fails; a failure cancels the job and goes to the caller.
#pragma once

#include "report/format/QelFile.h"

#include <cstdint>
#include <functional>

namespace qel
{

class TQelPrinter : public TQelFile
{
public:
    using TPrintPageEvent = std::function<void(TQelPrinter &printer)>;

    // All pages of the document.
    void PrintAll(TQelQelFile &source) override;
    // One page, clamped to the document's pages.
    void PrintPage(TQelQelFile &source, int page) override;
    // Pages first to last with the copies and collation of the first page's setup (or of the
    // printer, with UseChosenSetup). Last is clamped to the page count (to the finished pages
    // while the document is recording), first to at least 1; an empty range prints nothing and
    // fires no event. Raises EQelNoPrinter without a printer and passes printer errors on.
    void PrintRange(TQelQelFile &source, int first, int last) override;
    // Opens the file read-only; a printer target reads nothing from it.
    void LoadFromFile(const AnsiString &fileName) override;

    bool Aborted = false; // set by the page event: cancel the job
    bool Stopped = false; // set by the page event: end the job after the pages printed
    TPrintPageEvent OnPrintPage;
    int32_t CurrentPage = 0;
    // The job's name where the document has no description (the viewer gives the file's name).
    AnsiString JobName;
};

} // namespace qel
