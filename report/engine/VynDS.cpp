/*
 * Keeps the data sets a report opens in one list, so each data source is opened at most once, and
 * defines the hidden guide that ties a data source to a group page and an update level. Open
 * records a failed open and its exception message, which RaiseOpenFailure can throw later as a
 * database error; Forget and CloseAll drop sources. A guide joins its page's guide list when
 * parented, and falls back to the page's detail default level whenever its level is cleared or
 * freed.
 */
#include "report/engine/VynDS.h"

#include "report/engine/VynPage.h"
#include "report/engine/VynVars.h"

#include <algorithm>

namespace qel
{

//----- one data source

TQelDataSource::~TQelDataSource()
{
    Close();
}

bool TQelDataSource::Open()
{
    if (!Source || !Source->DataSet())
        return false;
    TDataSet *ds = Source->DataSet();
    // A data set that is already active is left alone and Opened stays false, so Close will not
    // close a data set this entry did not open.
    if (ds->Active())
        return true;
    try {
        ds->Open();
        Opened = ds->Active();
        Failed = !Opened;
    } catch (const Exception &e) {
        // The message is kept so RaiseOpenFailure can rethrow it once the caller decides to.
        Failed = true;
        Error = e.Message();
        return false;
    }
    return Opened;
}

void TQelDataSource::Close()
{
    if (Opened && Source && Source->DataSet() && Source->DataSet()->Active()) {
        Source->DataSet()->Close();
        Opened = false;
    }
    Failed = false;
    Error.clear();
}

//----- the manager

bool TQelDataSourceManager::Open(TDataSource *source)
{
    if (!source)
        return false;
    // A known source is not opened again; the answer is only whether its data set is active now,
    // even after an earlier failed attempt.
    for (const auto &e : FEntries)
        if (e->Source == source)
            return source->DataSet() && source->DataSet()->Active();
    FEntries.push_back(std::make_unique<TQelDataSource>(source));
    return FEntries.back()->Open();
}

void TQelDataSourceManager::RaiseOpenFailure(TDataSource *source) const
{
    // Only a failed entry with a message throws; an Open that ran without raising but left the
    // data set inactive has no message and raises nothing here.
    for (const auto &e : FEntries)
        if (source && e->Source == source && e->Failed && !e->Error.empty())
            throw EDatabaseError(e->Error);
}

void TQelDataSourceManager::CloseAll()
{
    for (auto &e : FEntries) {
        e->Close();
        e.reset();
    }
    FEntries.clear();
}

void TQelDataSourceManager::Forget(TComponent *component)
{
    for (auto &e : FEntries)
        if (e->Source == component) {
            // The entry stays in the list without a source, so its Close does nothing and no later
            // Open can match it.
            e->Source = nullptr;
            e->Opened = false;
        }
}

//----- guides

const TClassInfo &TVynDSGuide::StaticClassInfo()
{
    using T = TVynDSGuide;
    static const TClassInfo info = TClassBuilder<T>("TVynDSGuide", &TVynControl::StaticClassInfo())
                                       .Component("DataSource", &T::GetDataSource, &T::SetDataSource)
                                       .Component("UpdateLevel", &T::UpdateLevel, &T::SetUpdateLevel)
                                       .Boolean("CreateVariables", &T::CreateVariables, &T::SetCreateVariables, true)
                                       .Build();
    return info;
}

const TClassInfo &TVynDataSourceGuide::StaticClassInfo()
{
    static const TClassInfo info =
        TClassBuilder<TVynDataSourceGuide>("TVynDataSourceGuide", &TVynDSGuide::StaticClassInfo()).Creatable().Build();
    return info;
}

TVynDSGuide::TVynDSGuide(TComponent *owner) : TVynControl(owner), FDataLink(this)
{
    Visible = false;
}

TVynDSGuide::~TVynDSGuide()
{
    SetParent(nullptr);
}

TVynPage *TVynDSGuide::Page() const
{
    return dynamic_cast<TVynPage *>(Parent());
}

bool TVynDSGuide::CanSetParent(TVynControl *parent)
{
    // Only a group page may hold a guide, though Page() casts to the wider TVynPage.
    return dynamic_cast<TVynGrouppage *>(parent) != nullptr;
}

void TVynDSGuide::ParentChanged(TVynControl *oldParent)
{
    if (auto *old = dynamic_cast<TVynPage *>(oldParent))
        old->RemoveGuide(this);
    if (TVynPage *page = Page())
        page->AddGuide(this);
}

void TVynDSGuide::SetUpdateLevel(TVynLevel *level)
{
    // Setting the same non-null level again does nothing; null always goes on, so it can be
    // replaced by the default.
    if (level == FUpdateLevel && level)
        return;
    if (FUpdateLevel)
        RemoveFreeNotification(FUpdateLevel);
    FUpdateLevel = level;
    TVynPage *page = Page();
    // While the page is being destroyed the level stays null instead of taking a default level
    // that may be going away too.
    if (!level && page && !page->Destroying())
        FUpdateLevel = page->DefaultLevel(dlDetail);
    if (FUpdateLevel)
        FreeNotification(FUpdateLevel);
}

void TVynDSGuide::Notification(TComponent *component, TOperation operation)
{
    if (operation == opRemove && component == FUpdateLevel) {
        FUpdateLevel = nullptr;
        TVynPage *page = Page();
        // Outside page destruction a freed level is replaced by the page's default detail level.
        if (page && !page->Destroying())
            SetUpdateLevel(nullptr);
    }
}

} // namespace qel
