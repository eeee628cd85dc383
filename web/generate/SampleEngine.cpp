/*
 * Runs the sample report through the banded engine and defines the form class its stored
 * definition names. TEngineSampleReport::Run reads the definition text, binds the form's three
 * handlers by name through a method table, points the table component at the program folder, and
 * runs the report with engine messages and the status hook redirected for the run's length. Both
 * redirections are undone by scope guards, also when the run throws. InstallSampleEngine must run
 * before any run so the definition's classes can be created and CreateSampleReport hands out this
 * runner.
 */
#include "web/generate/SampleEngine.h"

#include "platform/classes/Definition.h"
#include "platform/data/Ado.h"
#include "platform/rtl/Exceptions.h"
#include "report/engine/VynApp.h"
#include "report/engine/VynRep.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

namespace qel
{

namespace
{

AnsiString ReadText(const AnsiString &file)
{
    // Binary mode keeps the definition byte for byte; a file that cannot be opened is reported by
    // name rather than read as empty text.
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw Exception("The sample report definition " + file + " cannot be read.");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class TEngineSampleReport : public TSampleReport
{
public:
    void Run(const AnsiString &programFolder, const AnsiString &qelFileName) override
    {
        AnsiString folder = programFolder;
        // A folder such as "/srv/qel" becomes "/srv/qel/", so the definition is
        // "/srv/qel/Rbio.dfm"; an empty folder stays empty and the file is looked up relative to
        // the current folder.
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        std::vector<std::string> messages;
        // Every message the engine reports during the run is collected instead of going to the
        // previous reporter.
        TVynExceptionReporter previous =
            SetVynExceptionReporter([&](const std::string &m) { messages.push_back(m); });
        // The guard is declared after messages, so it is destroyed first and the collecting lambda
        // is uninstalled before the vector it writes to goes away.
        struct TRestore {
            TVynExceptionReporter &Previous;
            ~TRestore() { SetVynExceptionReporter(std::move(Previous)); }
        } restore{previous};

        TMethodTable methods;
        TMemoReport *form = nullptr;
        // The lambdas capture form by reference and only call through it at run time, after the
        // assignment below has set it.
        methods.Add("TVynBand4PrintWhen",
                    TVynPrintWhenEvent([&form](TVynBand *b, bool &r) { form->TVynBand4PrintWhen(b, r); }));
        methods.Add("rmemoAfterPrint", TVynReportPrintEvent([&form](TVynReport *r) { form->rmemoAfterPrint(r); }));
        methods.Add("FormClose", std::function<void(TObject *, TCloseAction &)>(
                                     [&form](TObject *s, TCloseAction &a) { form->FormClose(s, a); }));
        TReadOptions options;
        options.Methods = &methods;
        auto root = std::make_unique<TMemoReport>();
        // Set before ReadReportForm so that handlers bound during reading reach the form being
        // read.
        form = root.get();
        ReadReportForm(ReadText(folder + SampleDefinitionFile), *root, options);

        // The table is read from the program's folder, whatever the process's current folder is.
        auto *table = dynamic_cast<TADOTable *>(root->FindComponent("biolife"));
        auto *report = dynamic_cast<TVynReport *>(root->FindComponent("rmemo"));
        auto *page = dynamic_cast<TVynPage *>(root->FindComponent("TVynGrouppage1"));
        if (!table || !report || !page)
            throw Exception("The sample report definition lacks its table, report or page.");
        table->SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + folder +
                                   ";Extended Properties=Paradox 4.X");
        page->QelFileName = qelFileName;
        page->PageSetup().Destination = destFile;
        report->Prompt = false;
        // For the run the status hook handles at most one pending message; the guard below puts
        // the previous hook back at scope exit.
        TVynStatusHook previousHook = std::exchange(StatusHook, [](TVynPage *) { ProcessOneMessage(); });
        struct THook {
            TVynStatusHook &Previous;
            ~THook() { StatusHook = std::move(Previous); }
        } hook{previousHook};
        report->Run();
        // The form's FreeRequested flag is not consulted: the form is freed here whatever its
        // after-print handler asked.
        root.reset(); // the form is freed after the run, also when its handler asked during it
        // A run that reported a failure (a table or database that cannot be read, above all)
        // made a report that is not the report: it fails with the first message, the cause.
        if (!messages.empty()) {
            std::error_code ec;
            // The error_code overload keeps a failed or needless removal from throwing and hiding
            // the engine's message.
            std::filesystem::remove(std::string(qelFileName), ec);
            throw Exception(messages.front());
        }
        // Without messages, a run that still left no regular file fails too.
        if (!std::filesystem::is_regular_file(std::string(qelFileName)))
            throw Exception("The report run wrote no report file.");
    }
};
} // namespace

const TClassInfo &TMemoReport::StaticClassInfo()
{
    using T = TMemoReport;
    // The class info is built once, on the first call; the OnClose event is what lets the
    // definition bind FormClose.
    static const TClassInfo info = TClassBuilder<T>("TMemoReport", &TComponent::StaticClassInfo())
                                       .Creatable()
                                       .String("Caption", &T::Caption, &T::Caption)
                                       .Nested("Font", [](T &f) { return &f.FontProperty(); })
                                       .Integer("PixelsPerInch", &T::PixelsPerInch, &T::PixelsPerInch, 96)
                                       .Event("OnClose", &T::OnClose)
                                       .Build();
    return info;
}

void TMemoReport::TVynBand4PrintWhen(TVynBand *, bool &result)
{
    // Always true, so that band prints on every pass.
    result = true;
}

void TMemoReport::rmemoAfterPrint(TVynReport *)
{
    // Closing after print is what, through a bound FormClose, marks the form for freeing.
    Close();
}

void TMemoReport::FormClose(TObject *, TCloseAction &action)
{
    action = caFree;
}

void TMemoReport::Close()
{
    // Without an OnClose handler the action stays caHide and no free is requested.
    TCloseAction action = caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == caFree)
        FreeRequested = true; // freed by its holder once the run has returned
}

void InstallSampleEngine()
{
    // The engine's classes and the form's class are registered before the factory is installed, so
    // a run's definition can create its components.
    RegisterVynClasses();
    RegisterClass(TMemoReport::StaticClassInfo());
    SetSampleReportFactory([] { return std::make_unique<TEngineSampleReport>(); });
}

} // namespace qel
