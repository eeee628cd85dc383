// The report component and the control of a run.
//
// TVynReport holds one or more report pages (children it lists; the form owns them) and Run
// produces the report from the first: it prepares the run (page setup copied, output router made,
// destination asked when Prompt is set), then drives the page engine one record per step,
// pumping window messages between steps, until every pass (one, or two with TwoPass) is done.
// Run is synchronous. A run that fails says so: an exception raised while a pass runs (a data
// set that cannot open or read a record, a data start, skip, first filter or no-data handler, a
// sub-data band's data, a record that cannot print, a hook or window of the run, a report file
// or RTF document that cannot be written at the end) aborts the output as a cancelled run's is
// (no file, no document, an earlier file of that name untouched), shows the failure in a viewer
// window the run opened and closes it, ends the run and leaves Run to its caller as it was
// raised. So does a throw of the prompt (OnPromptPrint, PromptHook or the destination dialog). A
// page that quits for want of data (NoDataQuit) writes nothing and Run returns. The run's own
// refusals before a pass (no page, no printable area) go to the exception reporter and Run
// returns. Exceptions of the author's other handlers (band and label events, a filter on a later
// record, the data finish) go to the exception reporter and the run goes on. Every way out of a
// run ends its output (the document ended or aborted, a cancelled or failed run writing no
// file), frees the router, closes the data sets the pass opened, restores the page setup and
// clears Running; EndReport holds whatever its steps raise.
//
// The hooks let a program without a user replace the engine's windows: PreviewHook (the viewer
// window of the screen destination), PromptHook (the destination dialog) and StatusHook (the
// print-status window). They are plain process-wide function objects, empty at start.
#pragma once

#include "platform/classes/Definition.h"
#include "report/engine/VynPage.h"

#include <exception>
#include <functional>
#include <memory>

namespace qel
{

class TQelOutput;
class TVynReport;

using TVynPromptPrintEvent = std::function<void(TVynPage *page, bool &result)>;
using TVynReportPrintEvent = std::function<void(TVynReport *report)>;

using TVynPreviewHook = std::function<void(TVynPage *page)>;
using TVynPromptHook = std::function<void(TVynPage *page, bool &result)>;
using TVynStatusHook = std::function<void(TVynPage *page)>;
extern TVynPreviewHook PreviewHook;
extern TVynPromptHook PromptHook;
extern TVynStatusHook StatusHook;

class TVynReport : public TVynControl
{
    QEL_CLASS_INFO()
public:
    explicit TVynReport(TComponent *owner = nullptr);
    ~TVynReport() override;

    //----- published
    bool Minimized = false;
    bool Prompt = true;
    bool AutoRun = false;
    bool SuppressStatus = false;
    TVynPromptPrintEvent OnPromptPrint;
    TVynReportPrintEvent OnBeforePrint, OnAfterPrint;
    int PixelsPerInch;
    int STop = 0, SLeft = 0, SWidth = 800, SHeight = 400, MTop = 0, MLeft = 0;
    AnsiString SAlign = "alNone";
    int Version = 0;

    //----- run state
    bool Running = false;
    TVynPage *Page = nullptr;
    std::unique_ptr<TVynPageSetup> SavedSetup;
    std::unique_ptr<TQelOutput> Output;
    int Passes = 1;
    int Pass = 0;
    bool Cancelled = false;
    const std::vector<TVynPage *> &Pages() const { return FPages; }

    void Run();
    virtual bool PromptPrint(TVynPage *page);
    virtual void DoBeforePrint();
    virtual void DoAfterPrint();
    bool StartReport();
    void ProcessStep();
    void StartPass();
    void EndReport() noexcept;

    void AddPage(TVynPage *page);
    void RemovePage(TVynPage *page);
    void Loaded() override;
    void DefineProperties(TFiler &filer) override;

private:
    void ShowStatus();
    void FinishCancelledPass();
    void FailRun(const std::exception_ptr &failure) noexcept;
    std::vector<TVynPage *> FPages;
};

// Runs every report of a form (the components the form owns) whose AutoRun is set, in the order
// the form holds them. The holder of a form read from a stored definition calls it once the whole
// form has loaded: a report's own Loaded comes before its pages and bands have loaded.
void RunAutoReports(TComponent &form);

// Reads a form from its stored definition (ReadComponentText) and, once it has loaded, runs its
// AutoRun reports: how a program loads a form that holds reports.
void ReadReportForm(const AnsiString &text, TComponent &form, const TReadOptions &options = {});

// Registers the engine's stored classes (report, pages, bands, groups, labels, levels, variables,
// guides) and the data classes.
void RegisterVynClasses();

} // namespace qel
