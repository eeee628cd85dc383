// The printer page target: a range of a document's pages as print jobs, with copies,
// collation and the setup of every page.
#include "report/format/QelPrinter.h"

#include "platform/classes/Stream.h"
#include "report/format/QelMessagePump.h"
#include "report/format/QelOutput.h"
#include "report/format/QelQelFile.h"

#include <algorithm>
#include <climits>

namespace qel
{

namespace
{

void CopyMargins(TQelPrinterSetup &to, const TQelPrinterSetup &from)
{
    to.SetUnprintableMargins(from.UnprintableLeft(), from.UnprintableTop(), from.UnprintableRight(),
                             from.UnprintableBottom());
}

// Keeps what printing changes on a document (its setup, which page playback reads setup
// records into, its zoom and its printing state) and puts it back on the way out.
class TDocumentStateKeeper
{
public:
    explicit TDocumentStateKeeper(TQelQelFile &document)
        : FDocument(document), FZoomX(document.ZoomX), FZoomY(document.ZoomY),
          FPrinting(document.Printing)
    {
        FSetup.Assign(document.PrinterSetup());
        CopyMargins(FSetup, document.PrinterSetup());
    }
    ~TDocumentStateKeeper()
    {
        FDocument.PrinterSetup().Assign(FSetup);
        CopyMargins(FDocument.PrinterSetup(), FSetup);
        FDocument.ZoomX = FZoomX;
        FDocument.ZoomY = FZoomY;
        FDocument.Printing = FPrinting;
    }
    TDocumentStateKeeper(const TDocumentStateKeeper &) = delete;
    TDocumentStateKeeper &operator=(const TDocumentStateKeeper &) = delete;

private:
    TQelQelFile &FDocument;
    TQelPrinterSetup FSetup;
    int32_t FZoomX, FZoomY;
    bool FPrinting;
};

// One print command: the router in printer mode, the setup of the page being printed and that
// of the page before, and the place in the range and among the copies.
class TRangePrint
{
public:
    TRangePrint(TQelPrinter &target, TQelQelFile &source, int first, int last)
        : FTarget(target), FSource(source), FFirst(first), FLast(last)
    {
        FRouter.SetOutputMode(omPrinter);
        FRouter.Description = source.Description.empty() ? target.JobName : source.Description;
        FSetup.Assign(source.PrinterSetup());
    }

    void Run();

private:
    bool Halted() const { return FTarget.Aborted || FTarget.Stopped; }
    void TakeCopiesAndCollation();
    void BeginJob();
    void PrintPage();
    void PrepareNextPage();
    void Advance();
    void RestartJobForCopy();
    void GiveRouterTheSetup();

    TQelPrinter &FTarget;
    TQelQelFile &FSource;
    const int FFirst, FLast;
    TQelOutput FRouter;
    TQelPrinterSetup FSetup;    // the page being printed
    TQelPrinterSetup FPrevious; // the page before it
    int FCopies = 1;
    bool FCollated = false;
    int FPage = 0; // j: the page
    int FCopy = 0; // i: the copy of the range (collated) or of the page (uncollated)
    bool FJobFirstPage = true;
};

void TRangePrint::TakeCopiesAndCollation()
{
    if (!FTarget.UseChosenSetup) {
        FCopies = FSetup.Copies();
        FCollated = FSetup.Collate() != 0;
        FSetup.SetCopies(1);
        FSetup.ApplyToPrinter(); // reads the printer back
        return;
    }
    // The print dialog has set the printer: its choices count.
    FSetup.ReadFromPrinter();
    FCopies = FSetup.Copies();
    FCollated = FSetup.Collate() != 0;
    if (FCopies > 1) {
        FSetup.SetCopies(1);
        FSetup.ApplyToPrinter();
    }
}

// The router's own copy of the setup gives the viewport its margins; Assign leaves them out.
void TRangePrint::GiveRouterTheSetup()
{
    FRouter.AssignPrinterSetup(FSetup);
    CopyMargins(FRouter.PrinterSetup(), FSetup);
}

void TRangePrint::BeginJob()
{
    GiveRouterTheSetup();
    FRouter.BeginDoc(); // applies the setup, starts the job and its first page
    FSetup.ReadFromPrinter();
    FJobFirstPage = true;
}

// Applies the coming page's setup when it needs another device mode than the page before.
void TRangePrint::PrepareNextPage()
{
    if (!FTarget.UseChosenSetup && (FCopy == 0 || FCollated)) {
        FSetup.SetCopies(FCopies);
        FSource.ReadPageSetup(FSetup, FPage);
        bool differs = FPage == FFirst;
        if (FPage > FFirst) {
            FSource.ReadPageSetup(FPrevious, FPage - 1);
            FPrevious.SetCopies(1);
            differs = !FSetup.IsSamePage(FPrevious);
        }
        if (differs) {
            if (!FCollated)
                FCopies = FSetup.Copies();
            FSetup.SetCopies(1);
            FSetup.ApplyToPrinter();
        }
    }
    FSetup.ReadFromPrinter();
    GiveRouterTheSetup();
    FRouter.StartPage();
}

void TRangePrint::PrintPage()
{
    if (!FJobFirstPage)
        PrepareNextPage();
    FJobFirstPage = false;
    TDeviceContext *dc = FRouter.Handle();
    if (dc != nullptr)
        FSource.PlayPage(*dc, FPage);
    FRouter.EndPage();
}

// Each later copy of a collated range on a duplex printer is a job of its own, so that it
// starts on a fresh sheet; it begins with the setup of the range's first page (with the chosen
// setup, with the printer's).
void TRangePrint::RestartJobForCopy()
{
    FRouter.EndDoc();
    if (!FTarget.UseChosenSetup) {
        FSetup.SetCopies(FCopies);
        FSource.ReadPageSetup(FSetup, FFirst);
    }
    FSetup.SetCopies(1);
    BeginJob();
}

void TRangePrint::Advance()
{
    if (FCopies > 1 && FCollated) {
        if (++FPage > FLast && ++FCopy < FCopies) {
            FPage = FFirst;
            if (FSetup.Duplex() != 1)
                RestartJobForCopy();
        }
    } else if (FCopies > 1) {
        if (++FCopy >= FCopies) {
            FCopy = 0;
            ++FPage;
        }
    } else {
        ++FPage;
    }
}

void TRangePrint::Run()
{
    FSource.ReadPageSetup(FSetup, FFirst);
    TakeCopiesAndCollation();
    FPrevious.Assign(FSetup);

    FTarget.CurrentPage = FFirst;
    if (FTarget.OnPrintPage)
        FTarget.OnPrintPage(FTarget);
    BeginJob();
    FSource.ZoomX = FSource.ZoomY = 100;
    FSource.Printing = true;
    try {
        FPage = FFirst;
        FCopy = 0;
        while (FPage <= FLast) {
            FTarget.CurrentPage = FPage;
            if (FTarget.OnPrintPage)
                FTarget.OnPrintPage(FTarget);
            if (Halted())
                break;
            PrintPage();
            QelProcessMessages();
            if (Halted())
                break;
            Advance();
        }
    } catch (...) {
        FSource.Printing = false;
        FRouter.Abort();
        throw;
    }
    FSource.Printing = false;
    if (FTarget.Aborted)
        FRouter.Abort();
    else
        FRouter.EndDoc();
    if (FTarget.OnPrintPage)
        FTarget.OnPrintPage(FTarget);
}

} // namespace

void TQelPrinter::PrintAll(TQelQelFile &source)
{
    PrintRange(source, 1, INT_MAX);
}

void TQelPrinter::PrintPage(TQelQelFile &source, int page)
{
    page = ClampTargetPage(source, page);
    PrintRange(source, page, page);
}

void TQelPrinter::PrintRange(TQelQelFile &source, int first, int last)
{
    Aborted = false;
    Stopped = false;
    const int count = source.PageCount();
    last = std::min(last, source.Recording() ? count - 1 : count);
    first = std::max(first, 1);
    if (first > last)
        return;
    TDocumentStateKeeper keep(source);
    TRangePrint(*this, source, first, last).Run();
}

void TQelPrinter::LoadFromFile(const AnsiString &fileName)
{
    TFileStream file(fileName, fmOpenRead);
    LoadFromStream(file);
}

} // namespace qel
