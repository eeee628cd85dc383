// The report page's page setup and its bookkeeping of update levels, variables, totals, data-source guides and
// the data sources a pass opens.
//
// Levels, variables and guides join these lists when their parent becomes the page and leave
// them when they leave it or are freed; the page owns none of them (the form does). The page
// owns its TQelDataSourceManager and keeps it clear of data sources and data sets being freed.
//
// DefaultLevel answers the update level of the page's detail, report header or page header
// band; variables and guides without a level take it. This class has no bands, so it answers
// none; a page with bands overrides it. The band engine drives the levels and variables of a
// pass through these lists: RenumberLevels, then variable initialisation, updates and totals.
#pragma once

#include "report/engine/VynControl.h"
#include "report/engine/VynDS.h"
#include "report/engine/VynPageSetup.h"

#include <vector>

namespace qel
{

class TVynLevel;
class TVynVar;
class TVynTotalvar;

class TVynPage : public TVynControl
{
    QEL_CLASS_INFO()
public:
    explicit TVynPage(TComponent *owner = nullptr);
    ~TVynPage() override;

    const std::vector<TVynLevel *> &Levels() const { return FLevels; }
    const std::vector<TVynVar *> &Variables() const { return FVariables; }
    const std::vector<TVynTotalvar *> &Totals() const { return FTotals; }
    const std::vector<TVynDSGuide *> &Guides() const { return FGuides; }
    TQelDataSourceManager &DataSourceManager() { return FDataSourceManager; }
    // The page's own page setup (its Page is this page), streamed as "PageSetup.*".
    TVynPageSetup &PageSetup() { return *FPageSetup; }

    virtual TVynLevel *DefaultLevel(TVynDefaultLevel) const { return nullptr; }
    void RenumberLevels(); // Index := 0, 1, 2, ... in list order
    bool EndOfData = false;
    bool Destroying() const { return FDestroying; }

    // Opens a data source through the manager, watching it and its data set for their end.
    bool OpenDataSource(TDataSource *source);

    //----- list membership (called by levels, variables and guides)
    void AddLevel(TVynLevel *level);
    void RemoveLevel(TVynLevel *level);
    void AddVariable(TVynVar *variable);
    void RemoveVariable(TVynVar *variable);
    void AddGuide(TVynDSGuide *guide);
    void RemoveGuide(TVynDSGuide *guide);

    void Notification(TComponent *component, TOperation operation) override;

private:
    std::vector<TVynLevel *> FLevels;
    std::vector<TVynVar *> FVariables;
    std::vector<TVynTotalvar *> FTotals;
    std::vector<TVynDSGuide *> FGuides;
    TQelDataSourceManager FDataSourceManager;
    std::unique_ptr<TVynPageSetup> FPageSetup;
    bool FDestroying = false;
};

// The page class report definitions contain.
class TVynGrouppage : public TVynPage
{
    QEL_CLASS_INFO()
public:
    using TVynPage::TVynPage;
};

} // namespace qel
