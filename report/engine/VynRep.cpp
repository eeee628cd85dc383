/*
 * Runs a report one step at a time and registers the report engine's classes. A TVynReport keeps
 * the TVynPage controls it prints. Run calls StartReport, which takes the first page, saves a copy
 * of its page setup, builds the output, pushes the setup to the printer, prompts, and reads the
 * printer back. Run then calls ProcessStep repeatedly, pumping messages between steps, until
 * Running is cleared. Each step prints the next record while the page is generating, or else
 * closes the finished pass and starts the next or ends the run. EndReport, reached at every ending
 * including FailRun after a throw, restores the saved setup and drops the output.
 */
#include "report/engine/VynRep.h"

#include "platform/classes/Filer.h"
#include "platform/data/Ado.h"
#include "platform/gdi/DeviceContext.h"
#include "report/engine/VynApp.h"
#include "report/engine/VynCtrl.h"
#include "report/engine/VynVars.h"
#include "report/format/QelMessagePump.h"
#include "report/format/QelOutput.h"
#include "report/format/QelOutputHooks.h"
#include "report/format/QelPrinterInfo.h"
#include "report/format/QelQelFile.h"

#include <algorithm>

namespace qel
{

TVynPreviewHook PreviewHook;
// PromptHook is asked only when OnPromptPrint is empty, and StatusHook takes the place of the
// status dialog.
TVynPromptHook PromptHook;
TVynStatusHook StatusHook;

const TClassInfo &TVynReport::StaticClassInfo()
{
    using T = TVynReport;
    // PixelsPerInch, the S and M positions, SAlign and Version are not published here;
    // DefineProperties streams them.
    static const TClassInfo info = TClassBuilder<T>("TVynReport", &TVynControl::StaticClassInfo())
                                       .Creatable()
                                       .Boolean("Minimized", &T::Minimized, &T::Minimized)
                                       .Boolean("Prompt", &T::Prompt, &T::Prompt)
                                       .Boolean("AutoRun", &T::AutoRun, &T::AutoRun)
                                       .Event("OnPromptPrint", &T::OnPromptPrint)
                                       .Event("OnBeforePrint", &T::OnBeforePrint)
                                       .Event("OnAfterPrint", &T::OnAfterPrint)
                                       .Boolean("SuppressStatus", &T::SuppressStatus, &T::SuppressStatus)
                                       .Build();
    return info;
}

// PixelsPerInch starts at the screen's resolution, and a stored value replaces it when the report
// is read.
TVynReport::TVynReport(TComponent *owner) : TVynControl(owner), PixelsPerInch(ScreenPixelsPerInch()) {}

TVynReport::~TVynReport()
{
    // Loops over a copy, so the loop stays valid if detaching a page changes FPages.
    for (TVynPage *page : std::vector<TVynPage *>(FPages))
        page->SetParent(nullptr);
}

void TVynReport::DefineProperties(TFiler &filer)
{
    TVynControl::DefineProperties(filer);
    // The true flag makes each of these always written, whatever its value.
    auto integer = [&](const char *name, int &field) {
        filer.DefineProperty(
            name, [&field](TReader &r) { field = static_cast<int>(r.ReadInteger()); },
            [&field](TWriter &w) { w.WriteInteger(field); }, true);
    };
    integer("PixelsPerInch", PixelsPerInch);
    integer("STop", STop);
    integer("SLeft", SLeft);
    integer("SWidth", SWidth);
    integer("SHeight", SHeight);
    integer("MTop", MTop);
    integer("MLeft", MLeft);
    filer.DefineProperty(
        "SAlign",
        [this](TReader &r) {
            AnsiString v = r.ReadIdent();
            // An unknown name is ignored and SAlign keeps its value; a known one is stored under
            // the name AlignInfo gives its value.
            if (AlignInfo.ValueOf(v) >= 0)
                SAlign = AlignInfo.NameOf(AlignInfo.ValueOf(v));
        },
        [this](TWriter &w) { w.WriteIdent(SAlign); }, true);
    filer.DefineProperty(
        "Version",
        [this](TReader &r) {
            // Only vQel1_0 is recognized and sets Version to 0; any other ident leaves Version
            // unchanged. A Version other than 0 is written as an empty ident.
            if (r.ReadIdent() == "vQel1_0")
                Version = 0;
        },
        [this](TWriter &w) { w.WriteIdent(Version == 0 ? "vQel1_0" : ""); }, true);
}

void TVynReport::AddPage(TVynPage *page)
{
    // A page already present is not added again, so FPages has no duplicates and keeps the order
    // pages were first added.
    if (std::find(FPages.begin(), FPages.end(), page) == FPages.end())
        FPages.push_back(page);
}

void TVynReport::RemovePage(TVynPage *page)
{
    // Removes every occurrence; removing a page not in the list changes nothing.
    FPages.erase(std::remove(FPages.begin(), FPages.end(), page), FPages.end());
}

void TVynReport::Loaded()
{
    TVynControl::Loaded();
    // Rebuilt from the loaded children in control order, so the first page control becomes the
    // page StartReport runs.
    FPages.clear();
    for (TVynControl *c : Controls())
        if (auto *page = dynamic_cast<TVynPage *>(c))
            AddPage(page);
}

void RunAutoReports(TComponent &form)
{
    // Reports are gathered before any of them runs, so a run that changes the form's components
    // cannot disturb the index loop.
    std::vector<TVynReport *> reports;
    for (int i = 0; i < form.ComponentCount(); ++i)
        if (auto *report = dynamic_cast<TVynReport *>(form.Components(i)); report && report->AutoRun)
            reports.push_back(report);
    for (TVynReport *report : reports)
        report->Run();
}

void ReadReportForm(const AnsiString &text, TComponent &form, const TReadOptions &options)
{
    ReadComponentText(text, form, options);
    RunAutoReports(form);
}

//----- the run

void TVynReport::Run()
{
    // A call made during a run returns at once, so handlers that call Run cannot start a nested
    // run.
    if (Running)
        return;
    // Forms released by the run's own handlers (an after-print handler closing the form that
    // holds this report) are freed only after Run has returned.
    QelHoldReleases(true);
    // The guard's destructor lifts the hold on every exit: the early return after a refused start,
    // a normal end, and the rethrow below.
    struct TUnhold {
        ~TUnhold() { QelHoldReleases(false); }
    } unhold;
    // A refused or failed start has already ended the run and reported its error, except a
    // prompt's error, which propagates from here.
    if (!StartReport())
        return;
    try {
        while (Running) {
            ProcessStep();
            // Messages are pumped only while the run goes on, so the application stays responsive
            // between records.
            if (Running)
                VynProcessMessages();
        }
    } catch (...) {
        // FailRun tidies the viewer and output and ends the run before the exception goes on to
        // the caller.
        FailRun(std::current_exception());
        throw;
    }
}

namespace
{
AnsiString MessageOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        return e.what();
    } catch (...) {
        return "Unknown exception";
    }
}
} // namespace

void TVynReport::FailRun(const std::exception_ptr &failure) noexcept
{
    // A run that failed leaves nothing that looks complete: the output is aborted as a cancelled
    // run's is (no file, no document), a viewer window tells why and closes, then the run ends.
    Cancelled = true;
    // Each step swallows its own errors so that EndReport, the last step, always runs.
    if (Page && Page->Viewer) {
        try {
            Page->Viewer->SetAbortHandler(nullptr);
            Page->Viewer->SetGenerating(false);
            Page->Viewer->ShowFailure(MessageOf(failure));
        } catch (...) {
        }
    }
    // Aborting needs the page as well as the output, since FinishCancelledPass closes the page's
    // viewer and clears its canvas.
    if (Output && Page) {
        try {
            FinishCancelledPass();
        } catch (...) {
        }
    }
    EndReport();
}

bool TVynReport::StartReport()
{
    if (Running)
        return false;
    bool answer = true;
    // Running is set before anything can throw, so the catch below can end the run through
    // EndReport.
    Running = true;
    // What the prompt (its handler, the hook, the destination dialog or an override of
    // PromptPrint) throws reaches the caller of Run; the run's own refusals (no page, no
    // printable area, ...) go to the reporter.
    std::exception_ptr promptFailure;
    try {
        // With no pages registered yet, the page controls are gathered here, as Loaded would
        // gather them.
        if (FPages.empty())
            for (TVynControl *c : Controls())
                if (auto *p = dynamic_cast<TVynPage *>(c))
                    AddPage(p);
        Page = FPages.empty() ? nullptr : FPages.front();
        Output.reset();
        Pass = 0;
        Cancelled = false;
        if (!Page)
            throw Exception("The report has no page");
        // A new page setup holding a copy of the page's setup is kept, so EndReport can undo
        // whatever the prompt and the printer read change.
        SavedSetup = std::make_unique<TVynPageSetup>();
        SavedSetup->Assign(Page->PageSetup());
        Passes = Page->TwoPass ? 2 : 1;
        // Checked before any output or printer work, so a setup whose margins cover the paper
        // fails early.
        if (Page->PrintableHeight() <= 0 || Page->PrintableWidth() <= 0)
            throw Exception("The page setup leaves no printable area");
        // Only normal output gets a TQelOutput; other output types run with Output null, and later
        // steps test for that.
        if (Page->OutputType == otNormal) {
            Output = std::make_unique<TQelOutput>();
            Output->PixelsPerInchX = PixelsPerInch;
            Output->PixelsPerInchY = PixelsPerInch;
        }
        RefreshPrinter();
        // The page's setup is pushed to the printer before the prompt, so the destination dialog
        // starts from it.
        Page->PageSetup().ApplyToPrinter();
        if (Prompt) {
            try {
                answer = PromptPrint(Page);
            } catch (...) {
                promptFailure = std::current_exception();
                throw;
            }
        }
        TVynPageSetup &setup = Page->PageSetup();
        // Reading the printer back can turn a custom size into the table size whose code the
        // printer reports, so the custom size and its height and width, taken before the read, are
        // put back.
        const bool custom = setup.Size() == zqCustom;
        const double height = setup.Height(), width = setup.Width();
        setup.ReadFromPrinter();
        if (custom) {
            setup.SetSize(zqCustom);
            setup.SetHeight(height);
            setup.SetWidth(width);
        }
        if (Output) {
            // The output gets its own copy of the page's printer setup and applies it.
            setup.CopyToPrinterSetup(Output->PrinterSetup());
            Output->PrinterSetup().ApplyToPrinter();
        }
        // The printable area is checked again: the destination's choices may have changed it.
        if (Page->PrintableHeight() <= 0 || Page->PrintableWidth() <= 0)
            throw Exception("The page setup leaves no printable area");
        // Rich text output always runs one pass, even for a two-pass page.
        if (Page->OutputType == otRichText)
            Passes = 1;
        // A refused prompt ends the run here, and StartReport returns false, so Run does nothing
        // more.
        if (!answer)
            EndReport();
    } catch (...) {
        // Every failure ends the run first. A prompt's exception is then rethrown; any other
        // failure is reported and StartReport returns false.
        answer = false;
        EndReport();
        if (promptFailure)
            std::rethrow_exception(promptFailure);
        // Rethrowing the current exception inside a nested try lets it be sorted by type.
        try {
            throw;
        } catch (const std::exception &e) {
            VynHandleException(e);
        } catch (...) {
            VynHandleUnknownException();
        }
    }
    return answer;
}

bool TVynReport::PromptPrint(TVynPage *page)
{
    // What the handler or the hook raises reaches the caller of Run, as the dialog's throw does:
    // the run ends before any pass, and the caller learns why.
    bool result = false;
    if (OnPromptPrint) {
        OnPromptPrint(page, result);
        return result;
    }
    if (PromptHook) {
        PromptHook(page, result);
        return result;
    }
    if (VynDialogs().Destination)
        return VynDialogs().Destination(page->PageSetup());
    // With no handler, hook or dialog, the run goes ahead.
    return true;
}

void TVynReport::ProcessStep()
{
    if (!Running)
        return;
    // One record per call while the page is generating; otherwise the call closes the previous
    // pass and then starts the next one or ends the run.
    if (Page->Generating) {
        Page->PrintNextRecord(); // what it raises fails the run (Run)
        return;
    }
    // Pass is 0 only before the first pass, so there is nothing to close then.
    if (Pass > 0) {
        Page->FinishPass();
        if (Cancelled && Output)
            FinishCancelledPass();
        else
            Page->FinishOutput();
        Page->UpdateStatus(vsFinished);
        Page->RestoreUnits();
        // A cancelled pass forces Pass to 2, which is at least Passes, so no further pass starts:
        // cancelling pass 1 of a two-pass run ends the run instead of running pass 2.
        if (Cancelled)
            Pass = 2;
        DoAfterPrint();
    }
    if (Pass < Passes)
        StartPass();
    else
        EndReport();
}

void TVynReport::FinishCancelledPass()
{
    // A cancelled run keeps nothing: no file under the report's name, the document dropped.
    if (TQelQelFile *document = Output->Document())
        document->AutoSave = false;
    Output->Abort();
    Page->CloseViewer(); // with what it was shown
    // The document is detached after the viewer closes, and the canvas is cleared, so the page
    // keeps no pointer into the aborted output.
    Output->DetachDocument();
    Page->Canvas = nullptr;
}

void TVynReport::ShowStatus()
{
    // A hook takes the dialog's place entirely. After the dialog, messages are pumped so it can
    // appear before the pass goes on.
    if (StatusHook) {
        StatusHook(Page);
        return;
    }
    if (VynDialogs().ShowStatus) {
        VynDialogs().ShowStatus(*Page);
        VynProcessMessages();
    }
}

void TVynReport::StartPass()
{
    ++Pass;
    DoBeforePrint();
    TVynPageSetup &setup = Page->PageSetup();
    // Status is shown for rich text, printer and file output, for modal screen previews, and for
    // the first pass of a two-pass run; SuppressStatus turns it off in every case.
    if (!SuppressStatus &&
        (Page->OutputType == otRichText || setup.Destination == destPrinter ||
         (setup.Destination == destScreen && setup.PreviewSettings().ModalPreview == mpModal) ||
         (Passes == 2 && Pass == 1) || setup.Destination == destFile))
        ShowStatus();
    // The page writes to this report's output, or to none when the output type has none.
    Page->Output = Output.get();
    Cancelled = false;
    if (Output)
        Output->SetOutputMode(Passes == 2 && Pass == 1 ? omNone : omDocument);
    // A page that refuses to begin ends the run at once, and the after-print handler is still
    // called.
    if (Page->BeginPass()) {
        Page->BeginOutput();
        Page->PrintFirstPage();
    } else {
        Page->UpdateStatus(vsFinished);
        Page->RestoreUnits();
        DoAfterPrint();
        EndReport();
        Running = false;
    }
}

void TVynReport::EndReport() noexcept
{
    try {
        // The saved setup is put back first, undoing the prompt's and the printer's changes to the
        // page setup. Each step catches its own errors so the later ones still run.
        if (SavedSetup && Page)
            Page->PageSetup().Assign(*SavedSetup);
    } catch (const std::exception &e) {
        VynHandleException(e);
    } catch (...) {
        VynHandleUnknownException();
    }
    SavedSetup.reset();
    if (Page) {
        try {
            Page->EndPass();
        } catch (const std::exception &e) {
            VynHandleException(e);
        } catch (...) {
            VynHandleUnknownException();
        }
        // Pointers into the output are cleared before Output is reset below.
        Page->Output = nullptr;
        Page->Canvas = nullptr;
        Page->Generating = false;
    }
    if (Output) {
        // A document still held here was never finished: it is dropped without a file.
        if (TQelQelFile *document = Output->Document(); document && document->Recording()) {
            document->AutoSave = false;
            try {
                Output->Abort();
            } catch (...) {
            }
        }
    }
    Output.reset();
    // Running is cleared last, which ends the loop in Run.
    Running = false;
}

void TVynReport::DoBeforePrint()
{
    // Called at the start of every pass, so a two-pass run calls it twice.
    if (OnBeforePrint)
        VynCall([this] { OnBeforePrint(this); });
}

void TVynReport::DoAfterPrint()
{
    // Called after each finished pass and when a page refuses to begin.
    if (OnAfterPrint)
        VynCall([this] { OnAfterPrint(this); });
}

//----- registration

void RegisterVynClasses()
{
    // The data classes are registered before the report engine's own classes.
    RegisterDataClasses();
    for (const TClassInfo *c :
         {&TVynReport::StaticClassInfo(), &TVynGrouppage::StaticClassInfo(), &TVynLevel::StaticClassInfo(),
          &TVynVar::StaticClassInfo(), &TVynDBVar::StaticClassInfo(), &TVynDateTimeVar::StaticClassInfo(),
          &TVynPageVar::StaticClassInfo(), &TVynTotalvar::StaticClassInfo(),
          &TVynDataSourceGuide::StaticClassInfo(), &TVynBand::StaticClassInfo(), &TVynSubBand::StaticClassInfo(),
          &TVynOverlayBand::StaticClassInfo(), &TVynSubDataBand::StaticClassInfo(),
          &TVynDataHeadBand::StaticClassInfo(), &TVynDataFootBand::StaticClassInfo(),
          &TVynGroup::StaticClassInfo(), &TVynTextLabel::StaticClassInfo(), &TVynvarlabel::StaticClassInfo(),
          &TVynBarCodeLabel::StaticClassInfo(), &TVynVerticalDivider::StaticClassInfo()})
        RegisterClass(*c);
}

} // namespace qel
