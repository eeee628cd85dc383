/*
 * Defines the levels and variables of a report page. Each level and each variable adds itself to
 * its parent page's lists when its parent changes, and removes itself from the old page's lists. A
 * variable keeps a current value and a previous value. Its UpdateState is 0 when an update is due,
 * 1 while the update runs and 2 once the update is done, so each value is computed at most once
 * until the state is set back to 0. Field variables read a data set's field, date-time variables
 * hold the time of their initialization, page variables count their updates, and totals keep one
 * running sum per page level, with pending resets and saved copies.
 */
#include "report/engine/VynVars.h"

#include "platform/classes/Filer.h"
#include "platform/data/Ado.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringTable.h"
#include "report/engine/VynPage.h"
#include "report/engine/VynPageSetup.h"
#include "report/engine/VynUtil.h"

#include <algorithm>

namespace qel
{

const TEnumInfo VynVarIdInfo{"TVynVarId", {"vidAbstract", "vidDBVar", "vidExprVar", "vidTotalVar",
                                           "vidAutoDataVar", "vidDateTimeVar", "vidPageVar"}};

namespace
{
// A user text with its "%s" replaced by `arg`.
AnsiString Message(int id, const AnsiString &arg)
{
    // Only the first "%s" is replaced, and a text without one is returned unchanged.
    AnsiString s = LoadStr(id);
    size_t p = s.find("%s");
    if (p != AnsiString::npos)
        s.replace(p, 2, arg);
    return s;
}
} // namespace

//----- levels

const TClassInfo &TVynLevel::StaticClassInfo()
{
    static const TClassInfo info =
        TClassBuilder<TVynLevel>("TVynLevel", &TVynControl::StaticClassInfo()).Creatable().Build();
    return info;
}

TVynLevel::~TVynLevel()
{
    // The level leaves its parent before it is destroyed.
    SetParent(nullptr);
}

TVynPage *TVynLevel::Page() const
{
    return dynamic_cast<TVynPage *>(Parent());
}

bool TVynLevel::CanSetParent(TVynControl *parent)
{
    // Abort raises the silent abort exception, so any parent that is not a page is refused without
    // a message.
    if (!dynamic_cast<TVynPage *>(parent))
        Abort();
    return true;
}

void TVynLevel::ParentChanged(TVynControl *oldParent)
{
    // The old page drops the level before the new page adds it, so the level appears in at most
    // one page's list through this path.
    if (auto *old = dynamic_cast<TVynPage *>(oldParent))
        old->RemoveLevel(this);
    if (TVynPage *page = Page())
        page->AddLevel(this);
}

void TVynLevel::DefineProperties(TFiler &filer)
{
    filer.DefineProperty(
        "IsHeader", [this](TReader &r) { IsHeader = r.ReadBoolean(); },
        [this](TWriter &w) { w.WriteBoolean(IsHeader); }, true);
}

//----- variables

const TClassInfo &TVynVar::StaticClassInfo()
{
    static const TClassInfo info =
        TClassBuilder<TVynVar>("TVynVar", &TVynControl::StaticClassInfo()).Creatable().Build();
    return info;
}

TVynVar::TVynVar(TComponent *owner) : TVynControl(owner)
{
    // Variables hold values and are never drawn.
    Visible = false;
}

TVynVar::~TVynVar()
{
    SetParent(nullptr);
}

TVynPage *TVynVar::Page() const
{
    return dynamic_cast<TVynPage *>(Parent());
}

void TVynVar::ParentChanged(TVynControl *oldParent)
{
    if (auto *old = dynamic_cast<TVynPage *>(oldParent))
        old->RemoveVariable(this);
    if (TVynPage *page = Page())
        page->AddVariable(this);
}

void TVynVar::SetUpdateLevel(TVynLevel *level)
{
    // Free notification on the level lets Notification clear the pointer when the level is
    // destroyed.
    if (level == FUpdateLevel)
        return;
    if (FUpdateLevel)
        RemoveFreeNotification(FUpdateLevel);
    FUpdateLevel = level;
    if (level)
        FreeNotification(level);
}

void TVynVar::Notification(TComponent *component, TOperation operation)
{
    if (operation == opRemove && component == FUpdateLevel)
        FUpdateLevel = nullptr;
}

TVynData &TVynVar::Data()
{
    // The value is created on first use. Data runs an update only when one is due.
    if (!FCurrent)
        Initialize();
    if (UpdateState == 0)
        Update();
    // This fallback makes sure a reference to a value can always be returned.
    if (!FCurrent) // an Update that re-initialized and failed to make a value
        FCurrent = CreateVynData(DataType());
    return *FCurrent;
}

void TVynVar::Update()
{
    if (UpdateState != 0)
        return;
    UpdateState = 1;
    UpdateState = 2;
}

void TVynVar::SavePrevious()
{
    TVynData &d = Data();
    // Calling Data may run a due update first, so the previous value is a copy of the value after
    // that update.
    if (!FPrevious)
        FPrevious = d.Create();
    FPrevious->Assign(d);
}

void TVynVar::RestorePrevious()
{
    if (!FPrevious)
        return;
    // When no previous value was ever saved, the current value is left as it is.
    if (!FCurrent)
        FCurrent = FPrevious->Create();
    FCurrent->Assign(*FPrevious);
}

void TVynVar::Initialize()
{
    FPrevious.reset();
    FCurrent.reset();
    Initialized = true;
    TVynDataType type = DataType();
    FCurrent = CreateVynData(type);
    FPrevious = CreateVynData(type);
    // An unknown type leaves Initialized false, so a total at design time asks the variable to
    // initialize again.
    if (type == dtUnknown)
        Initialized = false;
    // At design time, outside a run, the state goes back to due, so the next Data reads a fresh
    // value.
    if ((ComponentState() & csDesigning) && !Running)
        UpdateState = 0;
}

void TVynVar::Reset()
{
    if (UpdateState != 0)
        return;
    UpdateState = 1;
    if (!FCurrent)
        FCurrent = CreateVynData(DataType());
    FCurrent->Clear();
    // A reset leaves a null, cleared value and counts as this step's update.
    FCurrent->IsNull = true;
    UpdateState = 2;
}

void TVynVar::SetRunning(bool running)
{
    if (running == Running)
        return;
    Running = running;
    // Stopping a run initializes again, which drops the values the run left behind.
    if (!running)
        Initialize();
}

TVynDefaultLevel TVynVar::DefaultLevelKind() const
{
    return dlDetail;
}

void TVynVar::DefineProperties(TFiler &filer)
{
    filer.DefineProperty(
        "AutoVar", [this](TReader &r) { AutoVar = r.ReadBoolean(); },
        [this](TWriter &w) { w.WriteBoolean(AutoVar); }, true);
    filer.DefineProperty(
        "ID",
        [this](TReader &r) {
            AnsiString ident = r.ReadIdent();
            int v = VynVarIdInfo.ValueOf(ident);
            // An identifier not in VynVarIdInfo stops the read instead of being given a default
            // value.
            if (v < 0)
                throw EReadError("Cannot find " + ident + " in TVynVarId");
            ID = static_cast<TVynVarId>(v);
        },
        [this](TWriter &w) { w.WriteIdent(VynVarIdInfo.NameOf(ID)); }, true);
}

void TVynVar::Loaded()
{
    TVynControl::Loaded();
    // An update level read from the stored definition is kept as it is. Otherwise the group page's
    // default level for this kind of variable is used, which is the detail level for a plain
    // variable.
    if (FUpdateLevel)
        return;
    if (auto *page = dynamic_cast<TVynGrouppage *>(Parent()))
        if (TVynLevel *level = page->DefaultLevel(DefaultLevelKind()))
            SetUpdateLevel(level);
}

//----- field variables

const TClassInfo &TVynDBVar::StaticClassInfo()
{
    using T = TVynDBVar;
    static const TClassInfo info = TClassBuilder<T>("TVynDBVar", &TVynVar::StaticClassInfo())
                                       .Creatable()
                                       .String("DataField", &T::DataField, &T::SetDataField)
                                       .Component("DataSource", &T::DataSource, &T::SetDataSource)
                                       .Component("UpdateLevel", &T::UpdateLevel, &T::SetUpdateLevel)
                                       .Build();
    return info;
}

TVynDBVar::TVynDBVar(TComponent *owner) : TVynVar(owner)
{
    ID = vidDBVar;
    // Every change in the data set's active state reaches ActiveChanged.
    FFieldLink.OnActiveChange = [this] { ActiveChanged(); };
}

TVynDBVar::~TVynDBVar()
{
    // The callback is cleared before the link is detached, so detaching does not call back into an
    // object that is being destroyed.
    FFieldLink.OnActiveChange = nullptr;
    FFieldLink.SetDataSource(nullptr);
}

void TVynDBVar::SetDataSource(TDataSource *source)
{
    if (source == DataSource())
        return;
    if (DataSource())
        RemoveFreeNotification(DataSource());
    FFieldLink.SetDataSource(source);
    if (source)
        FreeNotification(source);
}

void TVynDBVar::Notification(TComponent *component, TOperation operation)
{
    TVynVar::Notification(component, operation);
    if (operation == opRemove && component == DataSource()) {
        // The link is detached without running ActiveChanged, and the callback is put back for any
        // data source that is set later.
        FFieldLink.OnActiveChange = nullptr;
        FFieldLink.SetDataSource(nullptr);
        FFieldLink.OnActiveChange = [this] { ActiveChanged(); };
        FieldIndex = -1;
    }
}

TFieldType TVynDBVar::FieldDataType()
{
    if (TField *f = Field())
        return f->DataType();
    try {
        TDataSet *ds = FFieldLink.DataSet();
        // Without a data set or a field name there is no type to find. A closed data set with no
        // field definitions has its definitions loaded first.
        if (!ds || DataField().empty())
            return ftUnknown;
        if (!ds->Active() && ds->FieldDefs().empty())
            ds->UpdateFieldDefs();
        for (const TFieldDef &d : ds->FieldDefs())
            if (SameText(d.Name, DataField()))
                return d.DataType;
    } catch (const Exception &) {
    }
    return ftUnknown;
}

namespace
{
TVynDataType VynTypeOf(TFieldType t)
{
    switch (t) {
    case ftString: case ftFixedChar: return dtString;
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint: return dtInteger;
    case ftBoolean: return dtBoolean;
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: return dtFloat;
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: return dtDateTime;
    case ftBlob: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle: case ftTypedBinary: case ftOraBlob:
    case ftOraClob: return dtBlob;
    case ftMemo: case ftWideString: return dtMemo;
    // Graphic fields get their own type, but Update reads them as a blob, through the stream.
    case ftGraphic: return dtGraphic;
    default: return dtUnknown;
    }
}

// A text-file table of the class library's TTable reads its nulls as ordinary values.
bool IsTextTable(TDataSet *ds)
{
    if (!ds || ds->ClassName() != "TTable")
        return false;
    const TPropInfo *p = ds->ClassInfo()->FindProp("TableType");
    return p && p->Get && p->Get(*ds).Int == 4;
}
} // namespace

TVynDataType TVynDBVar::DataType()
{
    TField *f = Field();
    // Without an open field the type is unknown. FieldDataType answers from field definitions
    // instead.
    return f ? VynTypeOf(f->DataType()) : dtUnknown;
}

void TVynDBVar::Update()
{
    if (UpdateState != 0)
        return;
    UpdateState = 1;
    if (!FCurrent)
        FCurrent = CreateVynData(DataType());
    TVynData &v = *FCurrent;
    TField *f = Field();
    if (!f) {
        // A missing field gives a cleared value, and its IsNull is left as it was.
        v.Clear();
        UpdateState = 2;
        return;
    }
    // A null read from a text table is turned into a value like any other. Every other null gives
    // a null value.
    if (f->IsNull() && !IsTextTable(f->DataSet())) {
        v.Clear();
        v.IsNull = true;
        UpdateState = 2;
        return;
    }
    try {
        v.IsNull = false;
        FDisplayValue = f->Value();
        FDisplayType = f->DataType();
        // The raw value and its type are kept, and DisplayText formats them the first time it is
        // asked after this update.
        FDisplayStale = true;
        switch (f->DataType()) {
        case ftString: case ftFixedChar: v.SetAsString(f->AsString()); break;
        case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
            v.SetAsLargeInt(f->AsLargeInt());
            break;
        case ftBoolean: v.SetAsBoolean(f->AsBoolean()); break;
        case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd: v.SetAsFloat(f->IsNull() ? 0 : f->AsFloat()); break;
        case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
            v.SetAsDateTime(f->IsNull() ? 0 : f->AsDateTime());
            break;
        case ftBlob: case ftFmtMemo: case ftParadoxOle: case ftDBaseOle: case ftTypedBinary: case ftOraBlob:
        case ftOraClob: case ftGraphic:
            v.Clear();
            f->SaveToStream(v.GetAsStream());
            break;
        case ftMemo: case ftWideString: {
            // As a data-aware memo shows the field: its lines, each ended by CR LF.
            // CR LF, a lone CR and a lone LF each end a line; a break at the end adds no line.
            // One pass into one buffer: a memo of megabytes is copied as few times as can be.
            v.Clear();
            const AnsiString text = f->AsString();
            AnsiString lines;
            lines.reserve(text.size() + text.size() / 16 + 2);
            // Tracing "a\rb\r\nc\n": "a" ends at the lone CR, "b" ends at CR LF, which is skipped
            // as one break, and "c" ends at LF, giving "a\r\nb\r\nc\r\n". Text with no final break
            // still gets a CR LF after its last line, and an empty memo writes nothing.
            for (size_t i = 0; i < text.size();) {
                const size_t e = std::min(text.find_first_of("\r\n", i), text.size());
                lines.append(text, i, e - i).append("\r\n");
                i = e + 1;
                if (e < text.size() && text[e] == '\r' && i < text.size() && text[i] == '\n')
                    ++i;
            }
            v.GetAsStream().WriteBuffer(lines.data(), static_cast<int64_t>(lines.size()));
            break;
        }
        default: v.Clear();
        }
    } catch (const EConvertError &) {
        // A value the field cannot give in its type (text in a number column, a date outside
        // the calendar) is an error of the run, never a silent 0 or False.
        v.Clear();
        // The state is set to done before the exception is rethrown, so the variable is never left
        // in the middle of an update.
        UpdateState = 2;
        throw;
    } catch (const Exception &) {
        // Any other failure while reading leaves a cleared, non-null value and lets the run go on.
        v.Clear();
    }
    UpdateState = 2;
}

const AnsiString &TVynDBVar::DisplayText()
{
    if (FDisplayStale) {
        FDisplayText = TField::DisplayTextOf(FDisplayType, FDisplayValue);
        FDisplayStale = false;
    }
    return FDisplayText;
}

void TVynDBVar::Initialize()
{
    Valid = false;
    try {
        TDataSource *source = DataSource();
        if (source && source->DataSet()) {
            TVynPage *page = Page();
            // During a run the page opens the data source. Otherwise a data set counts as valid
            // only if it is already active.
            if (Running && page)
                Valid = page->OpenDataSource(source);
            else
                Valid = source->DataSet()->Active();
            if (Valid) {
                TField *f = source->DataSet()->FindField(DataField());
                // The field is looked up by name. An unknown name leaves FieldIndex at -1 while
                // Valid stays true.
                FieldIndex = f ? f->Index() : -1;
            }
        }
    } catch (const Exception &) {
    }
    TVynVar::Initialize();
}

void TVynDBVar::ActiveChanged()
{
    // A valid variable whose data set changes state drops its field and value. An invalid one
    // tries to initialize again, which can make it valid.
    if (Valid) {
        Valid = false;
        FieldIndex = -1;
        if (FCurrent)
            FCurrent->Clear();
    } else {
        Initialize();
    }
}

//----- date-time and page variables

const TClassInfo &TVynDateTimeVar::StaticClassInfo()
{
    using T = TVynDateTimeVar;
    static const TClassInfo info = TClassBuilder<T>("TVynDateTimeVar", &TVynVar::StaticClassInfo())
                                       .Creatable()
                                       .Component("UpdateLevel", &T::UpdateLevel, &T::SetUpdateLevel)
                                       .Build();
    return info;
}

TVynDateTimeVar::TVynDateTimeVar(TComponent *owner) : TVynVar(owner)
{
    ID = vidDateTimeVar;
}

void TVynDateTimeVar::Update()
{
    // The update reads nothing. The value stays the time taken at Initialize.
    if (UpdateState == 0)
        UpdateState = 2;
}

void TVynDateTimeVar::Initialize()
{
    TVynVar::Initialize();
    FCurrent->SetAsDateTime(Now());
    // The same time is saved as the previous value, so RestorePrevious gives it back unchanged.
    SavePrevious();
}

const TClassInfo &TVynPageVar::StaticClassInfo()
{
    using T = TVynPageVar;
    static const TClassInfo info = TClassBuilder<T>("TVynPageVar", &TVynVar::StaticClassInfo())
                                       .Creatable()
                                       .Component("UpdateLevel", &T::UpdateLevel, &T::SetUpdateLevel)
                                       .Build();
    return info;
}

TVynPageVar::TVynPageVar(TComponent *owner) : TVynVar(owner)
{
    ID = vidPageVar;
}

void TVynPageVar::Update()
{
    if (UpdateState != 0)
        return;
    UpdateState = 1;
    if (!FCurrent)
        FCurrent = CreateVynData(dtInteger);
    // Each update adds one to the current value.
    FCurrent->SetAsInteger(FCurrent->GetAsInteger() + 1);
    UpdateState = 2;
}

//----- totals

const TClassInfo &TVynTotalvar::StaticClassInfo()
{
    using T = TVynTotalvar;
    static const TClassInfo info = TClassBuilder<T>("TVynTotalvar", &TVynVar::StaticClassInfo())
                                       .Creatable()
                                       .Component("Variable", &T::Variable, &T::SetVariable)
                                       .Component("UpdateLevel", &T::UpdateLevel, &T::SetUpdateLevel)
                                       .Boolean("IgnoreNulls", &T::IgnoreNulls, &T::IgnoreNulls, false)
                                       .Build();
    return info;
}

TVynTotalvar::TVynTotalvar(TComponent *owner) : TVynVar(owner)
{
    ID = vidTotalVar;
}

TVynTotalvar::~TVynTotalvar() = default;

void TVynTotalvar::SetVariable(TVynVar *v)
{
    if (v == FVariable)
        return;
    if (FVariable)
        RemoveFreeNotification(FVariable);
    FVariable = v;
    if (v)
        FreeNotification(v);
}

void TVynTotalvar::Notification(TComponent *component, TOperation operation)
{
    TVynVar::Notification(component, operation);
    if (operation == opRemove && component == FVariable)
        FVariable = nullptr;
}

double TVynTotalvar::Total(int level) const
{
    // A level outside the slots answers 0 instead of raising.
    return InSlot(level) ? FTotals[static_cast<size_t>(level)]->Calc().Sum : 0;
}

double TVynTotalvar::SavedTotal(int level) const
{
    return InSlot(level) ? FSavedTotals[static_cast<size_t>(level)]->Calc().Sum : 0;
}

bool TVynTotalvar::IntegerTotal(int level, int64_t &sum) const
{
    if (!InSlot(level))
        return false;
    const TVynCalc &calc = FTotals[static_cast<size_t>(level)]->Calc();
    sum = calc.IntegerSum;
    // The exact integer sum counts only when every value added was an integer and at least one was
    // added.
    return calc.Integral && calc.Count > 0;
}

void TVynTotalvar::BuildLists()
{
    TVynPage *page = Page();
    size_t n = page ? page->Levels().size() : 0;
    FTotals.clear();
    FSavedTotals.clear();
    // There is one running sum and one saved copy for each level of the page. With no page, there
    // are no slots.
    for (size_t i = 0; i < n; ++i) {
        FTotals.push_back(std::make_unique<TVynFloat>());
        FSavedTotals.push_back(std::make_unique<TVynFloat>());
    }
    FResetPending.assign(n, false);
    FSavedResetPending.assign(n, false);
}

void TVynTotalvar::Initialize()
{
    BuildLists();
    if ((ComponentState() & csDesigning) && !Running)
        UpdateState = 0;
    Initialized = true;
}

TVynData &TVynTotalvar::Data()
{
    // Reaching a total while it updates means its source leads back to it.
    if (UpdateState == 1)
        throw Exception(Message(56413, ComponentName(*this)));
    // A total has no single value of its own, so Data always raises. The message says whether the
    // total was reached while it was updating.
    throw Exception(Message(56415, ComponentName(*this)));
}

bool TVynTotalvar::IsValid()
{
    return FVariable && FVariable->IsValid();
}

void TVynTotalvar::ApplyReset(int level)
{
    // A reset is applied lazily. MarkReset only sets a flag, so the old sum is still there to read
    // until the next Update or Reset clears it.
    if (InSlot(level) && FResetPending[static_cast<size_t>(level)]) {
        FTotals[static_cast<size_t>(level)]->Clear();
        FResetPending[static_cast<size_t>(level)] = false;
    }
}

void TVynTotalvar::MarkReset(int level)
{
    if (InSlot(level))
        FResetPending[static_cast<size_t>(level)] = true;
}

void TVynTotalvar::SaveLevel(int level)
{
    if (InSlot(level))
        FSavedTotals[static_cast<size_t>(level)]->Assign(*FTotals[static_cast<size_t>(level)]);
}

void TVynTotalvar::Update()
{
    // Entering Update while already updating means the source leads back to this total, and that
    // is raised as an error instead of recursing.
    if (UpdateState == 1)
        throw Exception(Message(56413, ComponentName(*this)));
    if (UpdateState != 0)
        return;
    UpdateState = 1;
    double amount = 0;
    int64_t whole = 0; // an integer source's value, summed exactly
    bool integer = false;
    bool null = false;
    if (TVynVar *src = FVariable) {
        if ((ComponentState() & csDesigning) && !src->Initialized)
            src->Initialize();
        // At design time a source that is not valid adds 0.
        if ((ComponentState() & csDesigning) && !src->IsValid()) {
            amount = 0;
        } else {
            TVynDataType t = src->DataType();
            // Integer sources are summed exactly as 64-bit integers. Booleans add 1 or 0, and any
            // other type adds 0.
            if (t == dtInteger) {
                whole = src->GetAsLargeInt();
                amount = static_cast<double>(whole);
                integer = true;
            } else if (t == dtFloat) {
                amount = src->GetAsFloat();
            }
            else if (t == dtBoolean)
                amount = src->GetAsBoolean() ? 1.0 : 0.0;
            null = src->IsNull();
        }
    }
    TVynPage *page = Page();
    for (int i = 0; i < SlotCount(); ++i) {
        ApplyReset(i);
        // Levels marked as headers never take values.
        bool header = page && static_cast<size_t>(i) < page->Levels().size() && page->Levels()[static_cast<size_t>(i)]->IsHeader;
        // With IgnoreNulls set, a null source adds nothing at any level.
        if (header || (IgnoreNulls && null))
            continue;
        if (!integer)
            FTotals[static_cast<size_t>(i)]->SetValue(amount);
        else if (!FTotals[static_cast<size_t>(i)]->AddInteger(whole))
            throw EIntOverflow(ComponentTitle("Total", *this) + " leaves the 64-bit integer range");
    }
    UpdateState = 2;
}

void TVynTotalvar::Reset()
{
    if (UpdateState != 0)
        return;
    // A reset step clears the flagged levels but adds no value.
    for (int i = 0; i < SlotCount(); ++i)
        ApplyReset(i);
    UpdateState = 2;
}

void TVynTotalvar::SavePrevious()
{
    for (int i = 0; i < SlotCount(); ++i)
        FSavedTotals[static_cast<size_t>(i)]->Assign(*FTotals[static_cast<size_t>(i)]);
    // The pending flags are saved with the sums, so RestorePrevious rolls both back together.
    FSavedResetPending = FResetPending;
}

void TVynTotalvar::RestorePrevious()
{
    for (int i = 0; i < SlotCount(); ++i)
        FTotals[static_cast<size_t>(i)]->Assign(*FSavedTotals[static_cast<size_t>(i)]);
    FResetPending = FSavedResetPending;
}

} // namespace qel
