// Data sets, data sources and data links.
//
// A TDataSet walks the records of its source through a cursor (TDataCursor) that the subclass
// makes when the data set opens (InternalOpen): only the current record is held, so memory does
// not grow with the number of records. Open reads the field definitions, binds the persistent
// fields or makes default ones, and reads the first record. A failed open raises and leaves the
// data set closed with nothing held open. Navigation follows the class library: Next past the
// last record sets Eof and stays on it; an empty data set is at Bof and Eof at once. A record
// that cannot be read (a value that does not convert to its column's type) raises from the move
// that reaches it, naming the field and the record, and the data set stays where it was.
// RecordCount asks the source (a count, not a walk); bookmarks are the source's record keys.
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
#include <memory>
#include <optional>
#include <vector>

namespace qel
{

class TDataSource;
class TDataLink;

// A record's key in its source (a table row's rowid; the position of a record where the source
// has no rowid); empty is none.
using TBookmark = std::optional<int64_t>;

// The source's side of an open data set: a cursor over its records, owned by the data set.
// Each move reads the record it reaches into `row` (one value per field definition, in their
// order) and answers whether there was one; when there was none, `row` is left as it was and
// the cursor stays on its record. A value that does not convert raises EConvertError (or
// EDatabaseError for dates) naming the field and the record.
class TDataCursor
{
public:
    virtual ~TDataCursor() = default;
    virtual bool First(std::vector<TFieldValue> &row) = 0;
    virtual bool Next(std::vector<TFieldValue> &row) = 0;
    virtual bool Prior(std::vector<TFieldValue> &row) = 0;
    virtual bool Last(std::vector<TFieldValue> &row) = 0;
    virtual bool Seek(int64_t key, std::vector<TFieldValue> &row) = 0; // false: no such record
    virtual bool Exists(int64_t key) = 0;
    virtual int64_t Key() const = 0;      // key of the current record
    virtual int64_t Position() const = 0; // 1-based position of the current record
    virtual int64_t RecordCount() = 0;
};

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
    int RecordCount() const; // raises EDatabaseError when closed; held to the int range
    int RecNo() const;       // 1-based; 0 when closed or empty
    TBookmark GetBookmark() const;
    bool BookmarkValid(const TBookmark &b) const;
    void GotoBookmark(const TBookmark &b); // raises EDatabaseError for a bookmark that is not valid

    // Changes whenever the field list or its binding changes (open, close, a field added,
    // removed or renamed); unique across data sets, so links can keep the field they found.
    uint64_t FieldsStamp() const { return FFieldsStamp; }

    void Loaded() override;
    void GetChildren(const std::function<void(TComponent *)> &proc, TComponent *root) override;

protected:
    // Reads the source's field definitions and, when `cursor` is set, answers a cursor over
    // its records (before the first; nothing otherwise). Raises EDatabaseError when the source
    // is missing or unreadable, leaving nothing open.
    virtual std::unique_ptr<TDataCursor> InternalOpen(std::vector<TFieldDef> &defs, bool cursor) = 0;

private:
    friend class TField;
    friend class TDataSource;
    void AddField(TField *field);
    void RemoveField(TField *field);
    const TFieldValue &CurrentValue(int column) const;
    void Notify(void (TDataLink::*event)());
    void Scrolled();
    void BindFields();
    void FieldsChanged();
    void CheckActive() const;
    void Moved(); // takes the record the cursor read

    bool FActive = false;
    bool FOpenWhenLoaded = false;
    std::vector<TField *> FFields;             // persistent and default fields, in order
    std::vector<std::unique_ptr<TField>> FDefaultFields;
    std::vector<TFieldDef> FFieldDefs;
    std::unique_ptr<TDataCursor> FCursor;
    std::vector<TFieldValue> FRow, FNextRow; // the current record; the one being read
    bool FHasRecord = false;
    uint64_t FFieldsStamp;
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

// A link to one field of a data source, found by name.
class TFieldDataLink : public TDataLink
{
public:
    const AnsiString &FieldName() const { return FFieldName; }
    void SetFieldName(const AnsiString &name);
    // The field of that name while the data set is open. The field found is kept until the data
    // set's fields change (FieldsStamp), so a field freed on close is never answered.
    TField *Field() const;
    std::function<void()> OnActiveChange;
    std::function<void()> OnDataChange;

    void ActiveChanged() override;
    void DataSetChanged() override;
    void DataSetScrolled() override;

private:
    AnsiString FFieldName;
    mutable TField *FField = nullptr;
    mutable uint64_t FStamp = 0; // the data set's FieldsStamp when FField was found
};

} // namespace qel
