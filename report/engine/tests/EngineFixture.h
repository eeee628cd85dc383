// Test support for report runs: a report built in code (report, page, the five main bands with
// their levels, an SQLite table behind a data source), a trace of where bands print, and a dump of
// a report document's page records as text.
#pragma once

#include "platform/data/Ado.h"
#include "report/engine/VynCtrl.h"
#include "report/engine/VynRep.h"
#include "report/engine/VynVars.h"
#include "report/format/QelQelFile.h"

#include <memory>
#include <string>
#include <vector>

namespace qel::test
{

// A folder under the build tree for the running test, emptied.
std::string FreshFolder(const std::string &name);
// Creates <folder>/<table>.db from SQL text.
void MakeDatabase(const std::string &folder, const std::string &table, const std::string &sql);

struct TTestReport {
    explicit TTestReport(const std::string &folder = "", const std::string &table = "");
    std::unique_ptr<TComponent> Form;
    TVynReport *Report = nullptr;
    TVynGrouppage *Page = nullptr;
    TVynBand *Head = nullptr, *PageHead = nullptr, *Detail = nullptr, *PageFoot = nullptr, *Foot = nullptr;
    TADOTable *Table = nullptr;
    TDataSource *Source = nullptr;
    std::vector<std::string> Trace; // "page:band@y" per band print, in order

    TVynLevel *NewLevel(const std::string &name, bool header = false);
    TVynBand *NewBand(const std::string &name, int height, TVynLevel *level = nullptr);
    template <class T> T *NewAttached(const std::string &name, TVynBand *to, int height)
    {
        T *b = Form->Create<T>();
        b->SetName(name);
        b->BandName = name;
        b->Height = height;
        b->SetAttachedTo(to);
        b->SetParent(Page);
        Watch(b);
        return b;
    }
    TVynDBVar *NewField(const std::string &name, const std::string &field, TVynLevel *level);
    TVynTextLabel *NewText(TVynBand *band, const std::string &caption, int left = 0, int top = 0);
    TVynvarlabel *NewVarLabel(TVynBand *band, TVynVar *v, int left = 0, int top = 0);
    TVynGroup *NewGroup(const std::string &name, TVynVar *v, TVynBand *header, TVynBand *footer);
    // Records every print of the band in Trace.
    void Watch(TVynBand *band);
    // Runs to the file destination without prompt or status; answers the loaded document.
    std::unique_ptr<TQelQelFile> RunToFile(const std::string &file);
};

// One line per drawing record that matters: text, fills, lines, bar codes; "page n" between pages.
std::string DumpDocument(TQelQelFile &document);

} // namespace qel::test
