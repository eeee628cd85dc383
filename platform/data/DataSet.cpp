/*
 * Implements the data set, data source and data links. A TDataSet opens a TDataCursor through
 * InternalOpen, keeps the current record in FRow, and reads each move into the scratch FNextRow.
 * The buffers are swapped only when the read succeeds, so a failed move keeps the current record.
 * Fields are either persistent (added with AddField and bound to columns by name on Open) or
 * defaults made from the field definitions on Open and dropped on Close. Events go from the data
 * set to its TDataSource objects and then to their TDataLink objects. FieldsStamp changes whenever
 * the field list changes, which lets a TFieldDataLink cache its field lookup.
 */
#include "platform/data/DataSet.h"

#include <algorithm>

namespace qel
{

namespace
{
// Two names match when their TPropValue::Ident forms are equal and their lengths are equal.
bool SameName(const AnsiString &a, const AnsiString &b)
{
    return TPropValue::Ident(a) == TPropValue::Ident(b) && a.size() == b.size();
}
} // namespace

//----- data set

const TClassInfo &TDataSet::StaticClassInfo()
{
    static const TClassInfo info = TClassBuilder<TDataSet>("TDataSet", &TComponent::StaticClassInfo())
                                       .Boolean("Active", &TDataSet::Active, &TDataSet::SetActive, false)
                                       .Build();
    return info;
}

namespace
{
// The counter starts at 0 and is incremented before it is returned, so no stamp is ever 0.
// TFieldDataLink relies on this when it resets its stamp to 0.
uint64_t NewStamp()
{
    static uint64_t last = 0;
    return ++last;
}
} // namespace

TDataSet::TDataSet(TComponent *owner) : TComponent(owner), FFieldsStamp(NewStamp()) {}

// Persistent fields may outlive the data set, so each is unhooked from it and its column. Sources
// are detached and told about the change, so their links stop reaching this object.
TDataSet::~TDataSet()
{
    FActive = false;
    FCursor.reset();
    FRow.clear();
    for (TField *f : FFields)
        f->FDataSet = nullptr, f->FColumn = -1;
    FFields.clear();
    FDefaultFields.clear();
    for (TDataSource *s : FSources) {
        s->FDataSet = nullptr;
        s->Notify(&TDataLink::ActiveChanged);
    }
}

// While the component is loading, Active is only recorded, and Loaded opens the data set once
// every property has been read.
void TDataSet::SetActive(bool active)
{
    if (ComponentState() & csLoading) {
        FOpenWhenLoaded = active;
        return;
    }
    if (active)
        Open();
    else
        Close();
}

void TDataSet::Loaded()
{
    TComponent::Loaded();
    if (FOpenWhenLoaded)
        Open();
}

void TDataSet::FieldsChanged()
{
    FFieldsStamp = NewStamp();
}

// Nothing is stored in the data set's state until the cursor, the first record and the field
// binding have all succeeded. If any step throws, the local cursor and row are released and the
// data set stays closed.
void TDataSet::Open()
{
    if (FActive)
        return;
    std::vector<TFieldDef> defs;
    std::unique_ptr<TDataCursor> cursor = InternalOpen(defs, true);
    FFieldDefs = std::move(defs);
    std::vector<TFieldValue> row(FFieldDefs.size());
    const bool any = cursor->First(row); // a first record that cannot be read fails the open
    try {
        BindFields();
    } catch (...) {
        FDefaultFields.clear();
        throw;
    }
    FCursor = std::move(cursor);
    FRow = std::move(row);
    // The scratch buffer gets one empty value per column, ready for the first move.
    FNextRow.assign(FFieldDefs.size(), TFieldValue());
    FHasRecord = any;
    FActive = true;
    FBof = true;
    FEof = !any;
    FieldsChanged();
    Notify(&TDataLink::ActiveChanged);
}

// With persistent fields, each is bound by name to its column, a later matching definition
// overriding an earlier one, and a field with no column fails the open. Without them, one default
// field per definition is made in column order. FDefaultFields owns these fields, and FFields
// lists them.
void TDataSet::BindFields()
{
    if (!FFields.empty()) { // persistent fields: bind each to its column
        for (TField *f : FFields) {
            f->FColumn = -1;
            for (size_t i = 0; i < FFieldDefs.size(); ++i)
                if (SameName(FFieldDefs[i].Name, f->FieldName()))
                    f->FColumn = static_cast<int>(i);
            if (f->FColumn < 0)
                throw EDatabaseError(Name() + ": Field '" + f->FieldName() + "' not found");
        }
        return;
    }
    for (size_t i = 0; i < FFieldDefs.size(); ++i) {
        std::unique_ptr<TField> f = CreateField(FFieldDefs[i].DataType, nullptr);
        f->SetFieldName(FFieldDefs[i].Name);
        f->SetSize(FFieldDefs[i].Size);
        f->FColumn = static_cast<int>(i);
        f->FDataSet = this;
        FFields.push_back(f.get());
        FDefaultFields.push_back(std::move(f));
    }
}

// Listeners hear ActiveChanged while the default fields still exist. After that the defaults are
// dropped, and persistent fields stay but lose their columns.
void TDataSet::Close()
{
    if (!FActive)
        return;
    FActive = false;
    FEof = FBof = true;
    FCursor.reset(); // closes the source
    FRow.clear();
    FNextRow.clear();
    FHasRecord = false;
    Notify(&TDataLink::ActiveChanged);
    for (const auto &f : FDefaultFields)
        FFields.erase(std::remove(FFields.begin(), FFields.end(), f.get()), FFields.end());
    for (const auto &f : FDefaultFields)
        f->FDataSet = nullptr;
    FDefaultFields.clear();
    for (TField *f : FFields)
        f->FColumn = -1;
    FieldsChanged();
}

// Calls InternalOpen only to fill the field definitions (cursor false) and discards what it
// returns. This works whether or not the data set is open.
void TDataSet::UpdateFieldDefs()
{
    std::vector<TFieldDef> defs;
    InternalOpen(defs, false);
    FFieldDefs = std::move(defs);
}

// Rejects an out-of-range index with EListError rather than reading past the vector.
TField *TDataSet::Fields(int index) const
{
    if (index < 0 || index >= FieldCount())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FFields[static_cast<size_t>(index)];
}

TField *TDataSet::FindField(const AnsiString &name) const
{
    for (TField *f : FFields)
        if (SameName(f->FieldName(), name))
            return f;
    return nullptr;
}

TField *TDataSet::FieldByName(const AnsiString &name) const
{
    if (TField *f = FindField(name))
        return f;
    throw EDatabaseError(Name() + ": Field '" + name + "' not found");
}

// Fields can only be added while closed, since binding to columns happens on Open.
void TDataSet::AddField(TField *field)
{
    if (FActive)
        throw EDatabaseError(Name() + ": Cannot perform this operation on an open dataset");
    FFields.push_back(field);
    field->FDataSet = this;
    FieldsChanged();
}

void TDataSet::RemoveField(TField *field)
{
    FFields.erase(std::remove(FFields.begin(), FFields.end(), field), FFields.end());
    field->FDataSet = nullptr;
    field->FColumn = -1;
    FieldsChanged();
}

// With no record, or with a column of -1 (an unbound field) or past the row, this returns a shared
// empty value instead of failing.
const TFieldValue &TDataSet::CurrentValue(int column) const
{
    static const TFieldValue null;
    if (!FHasRecord || column < 0 || static_cast<size_t>(column) >= FRow.size())
        return null;
    return FRow[static_cast<size_t>(column)];
}

void TDataSet::CheckActive() const
{
    if (!FActive)
        throw EDatabaseError(Name() + ": Cannot perform this operation on a closed dataset");
}

// After the swap, the old record's buffer becomes the scratch for the next read, so no buffer is
// allocated per move.
void TDataSet::Moved()
{
    FRow.swap(FNextRow);
    FHasRecord = true;
}

// On an empty source both Bof and Eof end up true. Listeners get DataSetChanged rather than a
// scroll.
void TDataSet::First()
{
    CheckActive();
    if (FCursor->First(FNextRow))
        Moved();
    else
        FHasRecord = false; // the source has no record (any more)
    FBof = true;
    FEof = !FHasRecord;
    Notify(&TDataLink::DataSetChanged);
}

// At Eof or without a record nothing is read. A failed read only sets Eof and leaves the current
// record and FHasRecord as they were.
void TDataSet::Next()
{
    CheckActive();
    if (!FEof && FHasRecord && FCursor->Next(FNextRow)) {
        Moved();
        FBof = false;
        Scrolled();
    } else {
        FEof = true;
    }
}

// Unlike Next, this does not stop at Bof: it asks the cursor each time, and a failed read sets Bof
// and keeps the current record.
void TDataSet::Prior()
{
    CheckActive();
    if (FHasRecord && FCursor->Prior(FNextRow)) {
        Moved();
        FEof = false;
        Scrolled();
    } else {
        FBof = true;
    }
}

// On an empty source the record is gone, so Bof and Eof are both true.
void TDataSet::Last()
{
    CheckActive();
    if (FCursor->Last(FNextRow))
        Moved();
    else
        FHasRecord = false;
    FEof = true;
    FBof = !FHasRecord;
    Notify(&TDataLink::DataSetChanged);
}

// Counts above INT32_MAX are clamped so the int return cannot overflow.
int TDataSet::RecordCount() const
{
    CheckActive();
    return static_cast<int>(std::min<int64_t>(FCursor->RecordCount(), INT32_MAX));
}

// Returns 0 when closed or when there is no current record.
int TDataSet::RecNo() const
{
    if (!FActive || !FHasRecord)
        return 0;
    return static_cast<int>(std::min<int64_t>(FCursor->Position(), INT32_MAX));
}

TBookmark TDataSet::GetBookmark() const
{
    if (!FActive || !FHasRecord)
        return std::nullopt;
    return FCursor->Key();
}

bool TDataSet::BookmarkValid(const TBookmark &b) const
{
    return FActive && b && FCursor->Exists(*b);
}

// An invalid bookmark or a failed seek throws and leaves the current record untouched, because
// FNextRow is swapped in only after a successful seek.
void TDataSet::GotoBookmark(const TBookmark &b)
{
    if (!BookmarkValid(b) || !FCursor->Seek(*b, FNextRow))
        throw EDatabaseError(Name() + ": Record not found");
    Moved();
    FBof = FEof = false;
    Scrolled();
}

void TDataSet::Scrolled()
{
    Notify(&TDataLink::DataSetScrolled);
}

// Walks a copy, so a handler that detaches a source does not disturb the loop.
void TDataSet::Notify(void (TDataLink::*event)())
{
    std::vector<TDataSource *> sources = FSources;
    for (TDataSource *s : sources)
        s->Notify(event);
}

// Only persistent fields owned by root (and having an owner at all) are reported here, ahead of
// the component's other children.
void TDataSet::GetChildren(const std::function<void(TComponent *)> &proc, TComponent *root)
{
    // Persistent fields are written nested in their data set.
    for (TField *f : FFields)
        if (f->Owner() == root && f->Owner())
            proc(f);
    TComponent::GetChildren(proc, root);
}

//----- data source

const TClassInfo &TDataSource::StaticClassInfo()
{
    static const TClassInfo info = TClassBuilder<TDataSource>("TDataSource", &TComponent::StaticClassInfo())
                                       .Creatable()
                                       .Component("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet)
                                       .Boolean("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled, true)
                                       .Build();
    return info;
}

TDataSource::TDataSource(TComponent *owner) : TComponent(owner) {}

TDataSource::~TDataSource()
{
    SetDataSet(nullptr);
    for (TDataLink *l : FLinks)
        l->FDataSource = nullptr;
}

// Moves this source from the old data set's FSources to the new one's, then tells the links that
// the active state may have changed.
void TDataSource::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == FDataSet)
        return;
    if (FDataSet)
        FDataSet->FSources.erase(std::remove(FDataSet->FSources.begin(), FDataSet->FSources.end(), this),
                                 FDataSet->FSources.end());
    FDataSet = dataSet;
    if (FDataSet)
        FDataSet->FSources.push_back(this);
    Notify(&TDataLink::ActiveChanged);
}

// A disabled source drops events. The loop walks a copy and checks each link is still listed, so a
// link removed by an earlier handler is not called.
void TDataSource::Notify(void (TDataLink::*event)())
{
    if (!FEnabled)
        return;
    std::vector<TDataLink *> links = FLinks;
    for (TDataLink *l : links)
        if (std::find(FLinks.begin(), FLinks.end(), l) != FLinks.end())
            (l->*event)();
}

//----- data links

TDataLink::~TDataLink()
{
    // The destroyed link takes itself out of its source's list, so the source never calls it
    // again.
    if (FDataSource)
        FDataSource->FLinks.erase(std::remove(FDataSource->FLinks.begin(), FDataSource->FLinks.end(), this),
                                  FDataSource->FLinks.end());
}

// Re-registers with the new source and raises ActiveChanged on this link itself, since its data
// set may now differ.
void TDataLink::SetDataSource(TDataSource *source)
{
    if (source == FDataSource)
        return;
    if (FDataSource)
        FDataSource->FLinks.erase(std::remove(FDataSource->FLinks.begin(), FDataSource->FLinks.end(), this),
                                  FDataSource->FLinks.end());
    FDataSource = source;
    if (FDataSource)
        FDataSource->FLinks.push_back(this);
    ActiveChanged();
}

// Resetting the stamp to 0, which NewStamp never returns, forces the next Field() call to look the
// name up again.
void TFieldDataLink::SetFieldName(const AnsiString &name)
{
    if (name == FFieldName)
        return;
    FFieldName = name;
    FStamp = 0;
    ActiveChanged();
}

// Returns nullptr when there is no data set, when it is closed, or when no name is set. Otherwise
// it repeats FindField only when the data set's FieldsStamp differs from the one cached with
// FField.
TField *TFieldDataLink::Field() const
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active() || FFieldName.empty())
        return nullptr;
    if (FStamp != ds->FieldsStamp()) {
        FField = ds->FindField(FFieldName);
        FStamp = ds->FieldsStamp();
    }
    return FField;
}

void TFieldDataLink::ActiveChanged()
{
    if (OnActiveChange)
        OnActiveChange();
}

void TFieldDataLink::DataSetChanged()
{
    if (OnDataChange)
        OnDataChange();
}

// A scroll is reported through OnDataChange, the same handler as a data change.
void TFieldDataLink::DataSetScrolled()
{
    if (OnDataChange)
        OnDataChange();
}

} // namespace qel
