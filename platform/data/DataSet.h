// Data sets, data sources and data links.
//
// A TDataSet holds the records of its source in memory once opened (a static cursor): Open
// reads the field definitions and the rows through the subclass (InternalOpen), binds the
// persistent fields or makes default ones, and places the cursor on the first record. A failed
// open raises and leaves the data set closed with nothing held open. Navigation follows the
// class library: Next past the last record sets Eof and stays on it; an empty data set is at
// Bof and Eof at once; bookmarks are record positions.
//
// A TDataSource connects a data set to data links (the consumers: field links of report
// variables, controls). The data set tells its sources when it opens or closes (ActiveChanged),
// when the cursor moves (DataSetScrolled) and when its records change (DataSetChanged); the
// sources tell their links. Links and sources unhook themselves when destroyed, and a data set
// destroyed before its sources leaves them without one.
//
// Order: set up the source (TADOTable: connection string and table name), point a TDataSource
// at the data set, attach links, Open, First/Next until Eof, Close.
#pragma once

#include "platform/data/Fields.h"

#include <functional>
#include <vector>

namespace qel
{

class TDataSource;
class TDataLink;

using TBookmark = int64_t; // a record position; -1 is none

class TDataSet : public TComponent
{
    QEL_CLASS_INFO()
public:
    explicit TDataSet(TComponent *owner = nullptr);
    ~TDataSet() override;

    //----- state
    bool Active() const { return FActive; }
    void SetActive(bool active); // Open or Close; while loading a definition, opens in Loaded
    void Open();
    void Close();

    //----- fields
    int FieldCount() const { return static_cast<int>(FFields.size()); }
    TField *Fields(int index) const; // raises EListError outside 0..FieldCount-1
    TField *FindField(const AnsiString &name) const; // without case; nothing when absent
    TField *FieldByName(const AnsiString &name) const; // raises EDatabaseError when absent
    // Field definitions as the source gives them: read by Open, or by UpdateFieldDefs while
    // closed (which raises as Open would when the source is missing).
    const std::vector<TFieldDef> &FieldDefs() const { return FFieldDefs; }
    void UpdateFieldDefs();

    //----- navigation
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    int RecordCount() const; // raises EDatabaseError when closed
    int RecNo() const { return FActive && !FRows.empty() ? static_cast<int>(FCursor) + 1 : 0; }
    TBookmark GetBookmark() const { return FActive && !FRows.empty() ? FCursor : -1; }
    bool BookmarkValid(TBookmark b) const { return FActive && b >= 0 && b < static_cast<int64_t>(FRows.size()); }
    void GotoBookmark(TBookmark b); // raises EDatabaseError for a bookmark that is not valid

    void Loaded() override;
    void GetChildren(const std::function<void(TComponent *)> &proc, TComponent *root) override;

protected:
    // Reads the source's field definitions and, when `rows` is given, every record (values in
    // field definition order). Raises EDatabaseError when the source is missing or unreadable.
    virtual void InternalOpen(std::vector<TFieldDef> &defs, std::vector<std::vector<TFieldValue>> *rows) = 0;

private:
    friend class TField;
    friend class TDataSource;
    void AddField(TField *field);
    void RemoveField(TField *field);
    const TFieldValue &CurrentValue(int column) const;
    void Notify(void (TDataLink::*event)());
    void Scrolled();
    void BindFields();

    bool FActive = false;
    bool FOpenWhenLoaded = false;
    std::vector<TField *> FFields;             // persistent and default fields, in order
    std::vector<std::unique_ptr<TField>> FDefaultFields;
    std::vector<TFieldDef> FFieldDefs;
    std::vector<std::vector<TFieldValue>> FRows;
    int64_t FCursor = 0;
    bool FEof = true;
    bool FBof = true;
    std::vector<TDataSource *> FSources;
};

class TDataSource : public TComponent
{
    QEL_CLASS_INFO()
public:
    explicit TDataSource(TComponent *owner = nullptr);
    ~TDataSource() override;

    TDataSet *DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet *dataSet);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool enabled) { FEnabled = enabled; }

private:
    friend class TDataSet;
    friend class TDataLink;
    void Notify(void (TDataLink::*event)());
    TDataSet *FDataSet = nullptr;
    bool FEnabled = true;
    std::vector<TDataLink *> FLinks;
};

// A consumer of a data source. Subclasses override the notifications they need.
class TDataLink
{
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink &) = delete;
    TDataLink &operator=(const TDataLink &) = delete;

    TDataSource *DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }
    bool Active() const { return DataSet() && DataSet()->Active(); }

    //----- notifications
    virtual void ActiveChanged() {}  // the data set opened or closed, or the link moved
    virtual void DataSetChanged() {} // the records changed or the cursor went to the first one
    virtual void DataSetScrolled() {}

private:
    friend class TDataSource;
    TDataSource *FDataSource = nullptr;
};

// A link to one field of a data source, looked up by name whenever the data set opens.
class TFieldDataLink : public TDataLink
{
public:
    const AnsiString &FieldName() const { return FFieldName; }
    void SetFieldName(const AnsiString &name);
    // The field of that name while the data set is open (looked up on each call, so a field
    // freed on close is never answered).
    TField *Field() const;
    std::function<void()> OnActiveChange;
    std::function<void()> OnDataChange;

    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled() override;

private:
    AnsiString FFieldName;
};

} // namespace qel
