// Data sources a report page opens, and the data-source guides of a report definition.
//
// TQelDataSourceManager (one per page) opens data sets on a pass's behalf and, at CloseAll,
// closes exactly those it opened itself: a data set the program had open stays open. At most
// one entry per data source, in order of first use; an entry is not asked to open again until
// CloseAll, even if it failed. Opening failures are swallowed (Failed is set, Error keeps the
// message); RaiseOpenFailure raises that message for a caller that is about to move in the
// closed data set, so what it reports is the real cause. Forget drops every reference to a
// component being freed (the page calls it from its free notification), so nothing dangles.
//
// TVynDSGuide / TVynDataSourceGuide record which data source feeds a page and at which update
// level its variables live; they may only be placed on a TVynGrouppage (elsewhere refused
// silently) and join the page's guide list there.
#pragma once

#include "platform/data/DataSet.h"
#include "report/engine/VynControl.h"

#include <memory>
#include <vector>

namespace qel
{

class TVynLevel;
class TVynPage;
class TVynDSGuide;

class TQelDataSource
{
public:
    explicit TQelDataSource(TDataSource *source) : Source(source) {}
    ~TQelDataSource();
    TQelDataSource(const TQelDataSource &) = delete;
    TQelDataSource &operator=(const TQelDataSource &) = delete;

    bool Open();
    void Close();

    TDataSource *Source; // not owned
    bool Opened = false;
    bool Failed = false;
    AnsiString Error; // why the last attempt to open failed; empty when it did not
};

class TQelDataSourceManager
{
public:
    TQelDataSourceManager() = default;
    ~TQelDataSourceManager() { CloseAll(); }
    TQelDataSourceManager(const TQelDataSourceManager &) = delete;
    TQelDataSourceManager &operator=(const TQelDataSourceManager &) = delete;

    bool Open(TDataSource *source);
    // Raises EDatabaseError with the message of source's failed open; nothing when its entry
    // did not fail (or there is none).
    void RaiseOpenFailure(TDataSource *source) const;
    void CloseAll();
    // Drops a data source (its entry) or a data set (closing nothing) that is being freed.
    void Forget(TComponent *component);
    const std::vector<std::unique_ptr<TQelDataSource>> &Entries() const { return FEntries; }

private:
    std::vector<std::unique_ptr<TQelDataSource>> FEntries;
};

// A data link that knows its guide; its notifications do nothing beyond the default.
class TQelDataLink : public TDataLink
{
public:
    explicit TQelDataLink(TVynDSGuide *guide) : Guide(guide) {}
    TVynDSGuide *Guide;
};

class TVynDSGuide : public TVynControl
{
    QEL_CLASS_INFO()
public:
    explicit TVynDSGuide(TComponent *owner = nullptr);
    ~TVynDSGuide() override;

    virtual void SetUpdateLevel(TVynLevel *level);
    TVynLevel *UpdateLevel() const { return FUpdateLevel; }
    virtual void SetCreateVariables(bool v) { FCreateVariables = v; }
    bool CreateVariables() const { return FCreateVariables; }
    virtual void SetDataSource(TDataSource *source) { FDataLink.SetDataSource(source); }
    virtual TDataSource *GetDataSource() const { return FDataLink.DataSource(); }
    TVynPage *Page() const;

    void Notification(TComponent *component, TOperation operation) override;

protected:
    bool CanSetParent(TVynControl *parent) override;
    void ParentChanged(TVynControl *oldParent) override;

private:
    TQelDataLink FDataLink;
    TVynLevel *FUpdateLevel = nullptr;
    bool FCreateVariables = true;
};

class TVynDataSourceGuide : public TVynDSGuide
{
    QEL_CLASS_INFO()
public:
    using TVynDSGuide::TVynDSGuide;
};

} // namespace qel
