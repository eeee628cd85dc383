// Report definitions from outside, loaded by the engine's own classes and run: the first report
// of the form runs against small tables into a file of the harness's folder. Whatever the text,
// the outcome is a run or an Exception: never a crash, a hang or another kind of exception.
//
// The definition's outside paths are replaced before the run (every table reads the harness's
// folder, every page writes there, to a file, without prompt or status), so a text cannot reach
// a file or printer of the machine.
#include "platform/classes/Definition.h"
#include "platform/data/Ado.h"
#include "platform/rtl/CodePage.h"
#include "report/engine/VynApp.h"
#include "report/engine/VynCtrl.h"
#include "report/engine/VynRep.h"
#include "platform/printing/FakePrinterBackend.h"
#include "platform/printing/Printer.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <string>

namespace
{

using namespace qel;

class TReportForm : public TComponent
{
    QEL_CLASS_INFO()
public:
    using TComponent::TComponent;
};

const TClassInfo &TReportForm::StaticClassInfo()
{
    static const TClassInfo info =
        TClassBuilder<TReportForm>("TReportForm", &TComponent::StaticClassInfo()).Creatable().Build();
    return info;
}

void Table(const std::string &folder, const std::string &name, const std::string &sql)
{
    sqlite3 *db = nullptr;
    sqlite3_open((folder + name + ".db").c_str(), &db);
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The harness's folder with the tables the seed definitions read, made once per process.
const std::string &Folder()
{
    static const std::string folder = [] {
        std::string f = (std::filesystem::temp_directory_path() / ("qel_engine_fuzz_" + std::to_string(getpid())))
                            .string() + "/";
        std::filesystem::remove_all(f);
        std::filesystem::create_directories(f);
        static const std::string *gone = new std::string(f); // outlives the statics the exit frees
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*gone, ec);
        });
        Table(f, "items",
              "CREATE TABLE items(n INTEGER, name VARCHAR(20), amount FLOAT, d DATE, big BIGINT, notes MEMO, "
              "pic GRAPHIC);"
              "INSERT INTO items VALUES(1, 'one', 1.5, '2026-03-07', 5000000000, 'a' || char(13,10) || 'b', x'00');"
              "INSERT INTO items VALUES(2, 'two', -2.25, 1700000000, -1, NULL, NULL);"
              "INSERT INTO items VALUES(NULL, NULL, NULL, NULL, NULL, NULL, NULL);"
              "INSERT INTO items VALUES(4, 'four', 1e300, 0, 0, 'x', x'0102');");
        Table(f, "lines",
              "CREATE TABLE lines(customer VARCHAR(20), invoice VARCHAR(10), item VARCHAR(20), qty FLOAT,"
              " price FLOAT, amount FLOAT);"
              "INSERT INTO lines VALUES('Acme','A-101','Item 01',3,10.0,30.0);"
              "INSERT INTO lines VALUES('Acme','A-102','Item 02',5,17.5,87.5);"
              "INSERT INTO lines VALUES('Birch','B-201','Item 03',2,7.5,15.0);");
        Table(f, "customers",
              "CREATE TABLE customers(id INTEGER, name VARCHAR(20));"
              "INSERT INTO customers VALUES(1,'Acme');INSERT INTO customers VALUES(2,'Birch');");
        Table(f, "orders",
              "CREATE TABLE orders(customer INTEGER, item VARCHAR(20), qty FLOAT);"
              "INSERT INTO orders VALUES(1,'Bolts',10);INSERT INTO orders VALUES(2,'Nuts',20);");
        Table(f, "notes",
              "CREATE TABLE notes(title VARCHAR(20), body MEMO);"
              "INSERT INTO notes VALUES('Notes', 'one line' || char(13,10) || 'two lines' || char(13,10) || 'three');");
        Table(f, "t", "CREATE TABLE t(idx INTEGER, v FLOAT);"); // no records
        return f;
    }();
    return folder;
}

// The handlers the seed definitions name, doing nothing (a filter accepts every record); a
// definition that names another is refused.
const TMethodTable &Handlers()
{
    static const TMethodTable methods = [] {
        TMethodTable m;
        m.Add("CountBefore", TVynBandPrintEvent([](TVynBand *) {}));
        m.Add("CountAfter", TVynBandPrintEvent([](TVynBand *) {}));
        m.Add("PageOfTotal", TVynLabelPrintEvent([](TVynLabel *) {}));
        m.Add("OrderOfCustomer", TVynDataFilterEvent([](TObject *, bool &result) { result = true; }));
        return m;
    }();
    return methods;
}

// Points everything the form reads or writes at the harness's folder.
void Confine(TComponent &form)
{
    for (int i = 0; i < form.ComponentCount(); ++i) {
        TComponent *c = form.Components(i);
        if (auto *table = dynamic_cast<TADOTable *>(c)) {
            table->SetConnectionString("Data Source=" + Folder() + ";");
        } else if (auto *page = dynamic_cast<TVynPage *>(c)) {
            page->QelFileName = Folder() + "out.qel";
            page->RtfFile = Folder() + "out.rtf";
            page->PageSetup().Destination = destFile;
        } else if (auto *report = dynamic_cast<TVynReport *>(c)) {
            report->Prompt = false;
            report->SuppressStatus = true;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool ready = [] {
        SetAnsiCodePage(950);
        SetPrinterBackend(std::make_unique<TFakePrinterBackend>()); // no printer of the machine
        RegisterVynClasses();
        RegisterClass(TReportForm::StaticClassInfo());
        Folder();
        return true;
    }();
    (void)ready;
    if (size > 32768) // definitions are small; longer texts only slow the search down
        return 0;
    try {
        TReadOptions options;
        options.Methods = &Handlers();
        std::unique_ptr<TComponent> form = CreateFromDefinition(AnsiString(reinterpret_cast<const char *>(data), size),
                                                                options);
        Confine(*form);
        for (int i = 0; i < form->ComponentCount(); ++i)
            if (auto *report = dynamic_cast<TVynReport *>(form->Components(i))) {
                report->Run();
                break;
            }
    } catch (const Exception &) {
    }
    return 0;
}
