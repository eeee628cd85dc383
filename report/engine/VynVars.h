// Update levels and report variables.
//
// A TVynLevel names one point of a page's band order; it may only be placed on a TVynPage
// (another parent raises EAbort and the parent stays) and joins the page's level list there.
// IsHeader levels never take totals. Index is set by the page (RenumberLevels) each pass.
//
// A TVynVar holds a current and a previous TVynData (owned; made by Initialize). Data() runs
// Update when the variable is stale (UpdateState 0) and answers the current value; the page
// marks variables stale, saves and restores previous values around its look-ahead, and sets
// Running for a pass (clearing it initializes the values afresh). Kinds: TVynDBVar (a field of
// a data source, read through a field data link; integer fields keep their 64 bits, and a value
// the field cannot give in its type raises EConvertError from the update), TVynDateTimeVar (the pass's start time),
// TVynPageVar (counts the updates of its level: the page number) and TVynTotalvar (running sums
// of another variable, one slot per level index; reading its Data raises 56415, updating it
// while it updates raises 56413: a circular reference). An integer source is summed exactly in
// 64 bits as well; a sum that leaves that range raises EIntOverflow naming the total.
//
// Stored form: "AutoVar" and "ID" are custom properties always written; UpdateLevel, DataSource
// and Variable are references resolved after loading; Loaded supplies the default level from
// the page (DefaultLevel) when none was stored.
#pragma once

#include "platform/data/DataSet.h"
#include "report/engine/VynControl.h"
#include "report/engine/VynData.h"

#include <memory>
#include <vector>

namespace qel
{

class TVynPage;

class TVynLevel : public TVynControl
{
    QEL_CLASS_INFO()
public:
    explicit TVynLevel(TComponent *owner = nullptr) : TVynControl(owner) {}
    ~TVynLevel() override;
    bool IsHeader = false;
    int Index = 0;
    virtual TVynPage *Page() const;
    void DefineProperties(TFiler &filer) override;

protected:
    bool CanSetParent(TVynControl *parent) override;
    void ParentChanged(TVynControl *oldParent) override;
};

enum TVynVarId : uint8_t { vidAbstract, vidDBVar, vidExprVar, vidTotalVar, vidAutoDataVar, vidDateTimeVar, vidPageVar };
extern const TEnumInfo VynVarIdInfo;

class TVynVar : public TVynControl
{
    QEL_CLASS_INFO()
public:
    explicit TVynVar(TComponent *owner = nullptr);
    ~TVynVar() override;

    //----- conversions of the display value and setters of the value
    virtual AnsiString GetAsString() { return DisplayData().GetAsString(); }
    virtual int32_t GetAsInteger() { return DisplayData().GetAsInteger(); }
    virtual int64_t GetAsLargeInt() { return DisplayData().GetAsLargeInt(); }
    virtual double GetAsFloat() { return DisplayData().GetAsFloat(); }
    virtual TDateTime GetAsDateTime() { return DisplayData().GetAsDateTime(); }
    virtual bool GetAsBoolean() { return DisplayData().GetAsBoolean(); }
    virtual TMemoryStream &GetAsStream() { return DisplayData().GetAsStream(); }
    virtual TStringList &GetAsStrings() { return DisplayData().GetAsStrings(); }
    virtual void SetAsString(const AnsiString &v) { Data().SetAsString(v); }
    virtual void SetAsInteger(int32_t v) { Data().SetAsInteger(v); }
    virtual void SetAsLargeInt(int64_t v) { Data().SetAsLargeInt(v); }
    virtual void SetAsFloat(double v) { Data().SetAsFloat(v); }
    virtual void SetAsDateTime(TDateTime v) { Data().SetAsDateTime(v); }
    virtual void SetAsBoolean(bool v) { Data().SetAsBoolean(v); }
    virtual void SetAsStream(TStream &v) { Data().SetAsStream(v); }
    virtual void SetAsStrings(const TStringList &v) { Data().SetAsStrings(v); }

    virtual TVynDataType DataType() { return DataTypeCode; }
    // The current value, updated first when stale; made by Initialize when there is none yet.
    virtual TVynData &Data();
    virtual TVynData &DisplayData() { return Data(); }
    virtual bool IsValid() { return Valid; }
    virtual void Update();
    virtual void SavePrevious();
    virtual void RestorePrevious();
    virtual void Initialize();
    virtual void Clear() { Data().Clear(); }
    virtual void Reset();

    void SetDataType(TVynDataType type) { DataTypeCode = type; }
    void SetRunning(bool running);
    bool IsNull() { return Data().IsNull; }
    TVynPage *Page() const;
    TVynLevel *UpdateLevel() const { return FUpdateLevel; }
    void SetUpdateLevel(TVynLevel *level);

    TVynData *Previous() const { return FPrevious.get(); }
    TVynData *Current() const { return FCurrent.get(); }
    bool AutoVar = false;
    TVynDataType DataTypeCode = dtUnknown;
    uint8_t UpdateState = 2; // 0 stale, 1 updating, 2 up to date
    TVynVarId ID = vidAbstract;
    bool Valid = true;
    bool Initialized = false;
    bool Running = false;

    void DefineProperties(TFiler &filer) override;
    void Loaded() override;
    void Notification(TComponent *component, TOperation operation) override;

protected:
    void ParentChanged(TVynControl *oldParent) override;
    virtual TVynDefaultLevel DefaultLevelKind() const;
    std::unique_ptr<TVynData> FPrevious;
    std::unique_ptr<TVynData> FCurrent;

private:
    TVynLevel *FUpdateLevel = nullptr;
};

class TVynDBVar : public TVynVar
{
    QEL_CLASS_INFO()
public:
    explicit TVynDBVar(TComponent *owner = nullptr);
    ~TVynDBVar() override;

    const AnsiString &DataField() const { return FFieldLink.FieldName(); }
    void SetDataField(const AnsiString &name) { FFieldLink.SetFieldName(name); }
    TDataSource *DataSource() const { return FFieldLink.DataSource(); }
    void SetDataSource(TDataSource *source);
    // The platform type of the bound field, else of the field definition named DataField, else 0.
    virtual TFieldType FieldDataType();
    TField *Field() const { return FieldIndex >= 0 ? FFieldLink.Field() : nullptr; }

    int FieldIndex = -1;
    // The field's display text as it was at the last update that read a value (formatted when
    // first asked, not at every update).
    const AnsiString &DisplayText();

    TVynDataType DataType() override;
    void Update() override;
    void Initialize() override;
    void Notification(TComponent *component, TOperation operation) override;

private:
    void ActiveChanged();
    TFieldDataLink FFieldLink;
    TFieldValue FDisplayValue; // the field's value at the last update, for DisplayText
    TFieldType FDisplayType = ftUnknown;
    bool FDisplayStale = false;
    AnsiString FDisplayText;
};

class TVynDateTimeVar : public TVynVar
{
    QEL_CLASS_INFO()
public:
    explicit TVynDateTimeVar(TComponent *owner = nullptr);
    TVynDataType DataType() override { return dtDateTime; }
    void Update() override;
    void Initialize() override;

protected:
    TVynDefaultLevel DefaultLevelKind() const override { return dlHead; }
};

class TVynPageVar : public TVynVar
{
    QEL_CLASS_INFO()
public:
    explicit TVynPageVar(TComponent *owner = nullptr);
    TVynDataType DataType() override { return dtInteger; }
    void Update() override;

protected:
    TVynDefaultLevel DefaultLevelKind() const override { return dlPageHead; }
};

class TVynTotalvar : public TVynVar
{
    QEL_CLASS_INFO()
public:
    explicit TVynTotalvar(TComponent *owner = nullptr);
    ~TVynTotalvar() override;

    TVynVar *Variable() const { return FVariable; }
    void SetVariable(TVynVar *v);
    bool IgnoreNulls = false;

    // The figures of one level slot (0 outside the lists).
    double Total(int level) const;
    double SavedTotal(int level) const;
    // The exact sum of a slot whose numbers were all integers (an integer source): false when
    // the slot holds none or any other number.
    bool IntegerTotal(int level, int64_t &sum) const;
    int SlotCount() const { return static_cast<int>(FTotals.size()); }

    void ApplyReset(int level);
    void MarkReset(int level);
    void SaveLevel(int level);
    void BuildLists();

    TVynDataType DataType() override { return dtFloat; }
    TVynData &Data() override;
    bool IsValid() override;
    void Update() override;
    void Reset() override;
    void SavePrevious() override;
    void RestorePrevious() override;
    void Initialize() override;
    void Clear() override {}
    void Notification(TComponent *component, TOperation operation) override;

private:
    bool InSlot(int level) const { return level >= 0 && level < SlotCount(); }
    TVynVar *FVariable = nullptr;
    std::vector<std::unique_ptr<TVynFloat>> FTotals, FSavedTotals;
    std::vector<bool> FResetPending, FSavedResetPending;
};

// Registers the engine's stored classes (levels, variables, guides, pages) and the data classes.
void RegisterVynClasses();

} // namespace qel
