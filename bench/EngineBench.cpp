// The banded engine: a grouped report over an SQLite table of 10,000, 100,000 and 1,000,000
// rows, recorded into a report file (each group starts a page: 20 rows a group, so 100,000 rows
// make 5,000 pages). Pages per second on one core (run under `taskset -c N`), time per row (the
// three sizes should agree: the run is linear in rows) and the peak resident size of the run
// itself (the peak is reset before each run, so one process can run every size). A second case
// lays the same report out twice (two passes, the first without recording), so that recording
// and the file are split off the layout.
//
// Long texts and big definitions: one record whose memo of 1 and 4 MB runs over many pages
// (pages per second; 4 MB should cost about four times 1 MB), and a definition of a chain of
// 20,000 and 100,000 sub bands (each attached to the one before) or of 20,000 and 100,000
// overlays, loaded from its text and run: load and run each under a second at 100,000, and five
// times the bands cost about five times the time (load_s and run_s apart, freeing the form
// counted with the load; the _cpu_s counters are the process's processor time).
#include "platform/classes/Definition.h"
#include "platform/data/Ado.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/tests/PeakMemory.h"
#include "platform/rtl/Files.h"
#include "report/engine/VynCtrl.h"
#include "report/engine/VynRep.h"
#include "report/engine/VynVars.h"
#include "report/format/QelQelFile.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

using namespace qel;

namespace
{

std::string Folder()
{
    static std::string folder = [] {
        std::string f = std::filesystem::temp_directory_path().string() + "/qel_engine_bench/";
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

// items(grp, item, qty, amount) with `rows` rows, 20 a group; made once per size.
std::string Table(int rows)
{
    const std::string name = "items" + std::to_string(rows);
    const std::string file = Folder() + name + ".db";
    if (std::filesystem::exists(file))
        return name;
    sqlite3 *db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, ("CREATE TABLE " + name + "(grp VARCHAR(10), item VARCHAR(20), qty FLOAT, amount FLOAT); BEGIN;").c_str(),
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, ("INSERT INTO " + name + " VALUES(?,?,?,?)").c_str(), -1, &st, nullptr);
    for (int i = 0; i < rows; ++i) {
        std::string grp = "G" + std::to_string(i / 20), item = "Item " + std::to_string(i);
        sqlite3_bind_text(st, 1, grp.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, item.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(st, 3, i % 7 + 1);
        sqlite3_bind_double(st, 4, (i % 13) * 2.5);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return name;
}

// The root of the reports built here, so that a definition can name its class.
class TBenchForm : public TComponent
{
    QEL_CLASS_INFO()
public:
    using TComponent::TComponent;
};

const TClassInfo &TBenchForm::StaticClassInfo()
{
    static const TClassInfo info =
        TClassBuilder<TBenchForm>("TBenchForm", &TComponent::StaticClassInfo()).Creatable().Build();
    return info;
}

struct TBenchReport {
    std::unique_ptr<TComponent> Form = std::make_unique<TBenchForm>();
    TVynReport *Report;
    TVynGrouppage *Page;

    TVynLevel *Level(bool header = false)
    {
        auto *l = Form->Create<TVynLevel>();
        l->IsHeader = header;
        l->SetParent(Page);
        return l;
    }
    TVynBand *Band(int height, TVynLevel *level)
    {
        auto *b = Form->Create<TVynBand>();
        b->Height = height;
        b->SetUpdatelevel(level);
        b->SetParent(Page);
        return b;
    }
    TVynDBVar *Field(TDataSource *source, const char *name, TVynLevel *level)
    {
        auto *v = Form->Create<TVynDBVar>();
        v->SetDataSource(source);
        v->SetDataField(name);
        v->SetUpdateLevel(level);
        v->SetParent(Page);
        return v;
    }
    void Label(TVynBand *band, TVynVar *v, int left)
    {
        auto *l = Form->Create<TVynvarlabel>();
        l->SetVariable(v);
        l->Left = left;
        l->Width = 150;
        l->SetParent(band);
    }

    TBenchReport(const std::string &table, const std::string &file)
    {
        Report = Form->Create<TVynReport>();
        Report->PixelsPerInch = 96;
        Report->Prompt = false;
        Report->SuppressStatus = true;
        Page = Form->Create<TVynGrouppage>();
        Page->SetParent(Report);
        Page->PageSetup().Destination = destFile;
        Page->QelFileName = file;
        auto *t = Form->Create<TADOTable>();
        t->SetConnectionString("Data Source=" + Folder() + ";");
        t->SetTableName(table);
        auto *source = Form->Create<TDataSource>();
        source->SetDataSet(t);
        Page->SetDataSource(source);
        TVynLevel *detail = Level();
        Page->Head = Band(0, Level(true));
        Page->Head->Visible = false;
        Page->PageHead = Band(20, Level(true));
        Page->Detail = Band(18, detail);
        Page->PageFoot = Band(20, Level());
        Page->Foot = Band(20, Level());
        TVynDBVar *grp = Field(source, "grp", detail), *item = Field(source, "item", detail),
                  *qty = Field(source, "qty", detail), *amount = Field(source, "amount", detail);
        Label(Page->Detail, item, 20);
        Label(Page->Detail, qty, 200);
        Label(Page->Detail, amount, 380);
        auto *total = Form->Create<TVynTotalvar>();
        total->SetVariable(amount);
        total->SetUpdateLevel(detail);
        total->SetParent(Page);
        auto *pageNo = Form->Create<TVynPageVar>();
        pageNo->SetUpdateLevel(Page->PageHead->Updatelevel());
        pageNo->SetParent(Page);
        Label(Page->PageFoot, pageNo, 500);
        TVynBand *header = Band(22, Level(true)), *footer = Band(22, Level());
        header->NewPage = true;
        Label(header, grp, 10);
        Label(footer, total, 380);
        auto *group = Form->Create<TVynGroup>();
        group->SetParent(Page);
        group->SetVariable(grp);
        group->SetHeader(header);
        group->SetFooter(footer);
        Label(Page->Foot, total, 380);
    }
};

void Run(benchmark::State &state, bool record)
{
    SetAnsiCodePage(950);
    RegisterVynClasses();
    const int rows = static_cast<int>(state.range(0));
    const std::string table = Table(rows);
    const std::string file = Folder() + "out.qel";
    int pages = 0;
    qel::test::TPeakMemory peak;
    for (auto _ : state) {
        TBenchReport r(table, file);
        if (!record)
            r.Page->TwoPass = true; // pass 1 lays out without recording; pass 2 is timed apart below
        r.Report->Run();
        pages = r.Page->TotalPages;
    }
    state.counters["pages"] = pages;
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    // Seconds per row (shown as "24u" for 24 microseconds).
    state.counters["s/row"] = benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The highest resident size since the peak was reset before the runs.
    state.counters["peak_MiB"] = double(qel::test::TPeakMemory::Status("VmHWM:")) / 1048576.0;
    state.counters["file_MiB"] = record ? double(std::filesystem::file_size(file)) / 1048576.0 : 0;
}

void BM_GroupedReportToFile(benchmark::State &state)
{
    Run(state, true);
}

// Two passes: the first lays out without recording, the second records; the difference to the
// one-pass run is the cost of layout alone.
void BM_GroupedReportTwoPass(benchmark::State &state)
{
    Run(state, false);
}

// One record with a memo of `bytes` bytes: lines of words, a paragraph every 40 lines or so.
std::string MemoTable(int64_t bytes)
{
    const std::string name = "memo" + std::to_string(bytes);
    const std::string file = Folder() + name + ".db";
    if (std::filesystem::exists(file))
        return name;
    static const char *const words[] = {"report", "band", "page", "memo", "wrapped", "line", "of", "text",
                                        "engine", "record", "field", "the", "a", "column", "total"};
    std::string text;
    text.reserve(static_cast<size_t>(bytes) + 16);
    for (size_t w = 0; text.size() < static_cast<size_t>(bytes); ++w) {
        text += words[(w * 7 + w / 13) % 15];
        text += w % 400 == 399 ? "\r\n" : " ";
    }
    sqlite3 *db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, ("CREATE TABLE " + name + "(notes MEMO)").c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, ("INSERT INTO " + name + " VALUES(?)").c_str(), -1, &st, nullptr);
    sqlite3_bind_text(st, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return name;
}

void BM_LongMemo(benchmark::State &state)
{
    SetAnsiCodePage(950);
    RegisterVynClasses();
    const std::string table = MemoTable(state.range(0));
    const std::string file = Folder() + "memo.qel";
    int pages = 0;
    qel::test::TPeakMemory peak;
    for (auto _ : state) {
        TBenchReport r(table, file);
        r.Page->Detail->Stretch = true;
        auto *notes = r.Field(r.Page->DataSource(), "notes", r.Page->Detail->Updatelevel());
        auto *label = r.Form->Create<TVynvarlabel>();
        label->SetVariable(notes);
        label->Width = 600;
        label->SetWrapText(true);
        label->SetParent(r.Page->Detail);
        r.Report->Run();
        pages = r.Page->TotalPages;
    }
    state.counters["pages"] = pages;
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(pages) * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
    state.counters["peak_MiB"] = double(qel::test::TPeakMemory::Status("VmHWM:")) / 1048576.0;
}

// The text of the grouped report with `count` more bands: a chain of sub bands below the detail
// (each attached to the one before) over one row, or overlays on every page over 100 rows.
AnsiString AttachedDefinition(bool overlays, int count)
{
    RegisterClass(TBenchForm::StaticClassInfo());
    TBenchReport r(Table(overlays ? 100 : 1), Folder() + "attached.qel");
    r.Form->SetName("BenchForm");
    std::vector<TComponent *> parts;
    for (int i = 0; i < r.Form->ComponentCount(); ++i)
        parts.push_back(r.Form->Components(i));
    int n = 0;
    for (TComponent *c : parts)
        if (c->Name().empty())
            c->SetName("Part" + std::to_string(++n));
    TVynBand *to = r.Page->Detail;
    for (int i = 0; i < count; ++i) {
        if (overlays) {
            auto *o = r.Form->Create<TVynOverlayBand>();
            o->SetName("Overlay" + std::to_string(i));
            o->Height = 4;
            o->SetParent(r.Page);
        } else {
            auto *b = r.Form->Create<TVynSubBand>();
            b->SetName("Sub" + std::to_string(i));
            b->Height = 2;
            b->SetAttachedTo(to);
            b->SetParent(r.Page);
            to = b;
        }
    }
    return WriteComponentText(*r.Form);
}

void RunAttached(benchmark::State &state, bool overlays)
{
    SetAnsiCodePage(950);
    RegisterVynClasses();
    const AnsiString text = AttachedDefinition(overlays, static_cast<int>(state.range(0)));
    int pages = 0;
    // Wall time, and the process's processor time beside it (on a busy machine the wall time
    // waits for a core).
    double load = 0, run = 0, loadCpu = 0, runCpu = 0;
    struct TStart {
        std::chrono::steady_clock::time_point Wall = std::chrono::steady_clock::now();
        std::clock_t Cpu = std::clock();
        void Add(double &wall, double &cpu) const
        {
            wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - Wall).count();
            cpu += static_cast<double>(std::clock() - Cpu) / CLOCKS_PER_SEC;
        }
    };
    for (auto _ : state) {
        TStart start;
        std::unique_ptr<TComponent> form = CreateFromDefinition(text);
        start.Add(load, loadCpu);
        TVynGrouppage *page = nullptr;
        TVynReport *report = nullptr;
        for (int i = 0; i < form->ComponentCount(); ++i) {
            if (auto *p = dynamic_cast<TVynGrouppage *>(form->Components(i)))
                page = p;
            if (auto *rep = dynamic_cast<TVynReport *>(form->Components(i)))
                report = rep;
        }
        if (!page || !report) {
            state.SkipWithError("the definition lost its report");
            return;
        }
        page->PageSetup().Destination = destFile;
        page->QelFileName = Folder() + "attached.qel";
        report->Prompt = false;
        report->SuppressStatus = true;
        start = TStart();
        report->Run();
        start.Add(run, runCpu);
        pages = page->TotalPages;
        start = TStart();
        form.reset();
        start.Add(load, loadCpu);
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["pages"] = pages;
    state.counters["load_s"] = load / n;
    state.counters["run_s"] = run / n;
    state.counters["load_cpu_s"] = loadCpu / n;
    state.counters["run_cpu_s"] = runCpu / n;
}

void BM_SubBandChain(benchmark::State &state)
{
    RunAttached(state, false);
}

void BM_Overlays(benchmark::State &state)
{
    RunAttached(state, true);
}

} // namespace

BENCHMARK(BM_LongMemo)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SubBandChain)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Overlays)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroupedReportToFile)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroupedReportToFile)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroupedReportToFile)->Arg(1000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroupedReportTwoPass)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
