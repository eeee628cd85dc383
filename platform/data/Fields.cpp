/*
 * Turns the current record's stored value into the type a caller asks for, and registers the field
 * classes that stored definitions name. A field reads its value through its data set's
 * CurrentValue at the column index FColumn. A field with no data set or no bound column reads as a
 * null value, so every As* method then answers its empty result. Renaming a field, or moving it
 * between data sets, goes through the data set's FieldsChanged, AddField and RemoveField, so links
 * that cached the field look it up again.
 */
#include "platform/data/Fields.h"

#include "platform/data/DataSet.h"
#include "platform/rtl/NumberFormat.h"

#include <cmath>

namespace qel
{

// Names listed in TFieldType's ordinal order, so a name's index is the enum value; the two lists
// must match entry for entry.
const TEnumInfo FieldTypeInfo{
    "TFieldType",
    {"ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat", "ftCurrency",
     "ftBCD", "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes", "ftAutoInc", "ftBlob", "ftMemo",
     "ftGraphic", "ftFmtMemo", "ftParadoxOle", "ftDBaseOle", "ftTypedBinary", "ftCursor", "ftFixedChar",
     "ftWideString", "ftLargeint", "ftADT", "ftArray", "ftReference", "ftDataSet", "ftOraBlob",
     "ftOraClob", "ftVariant", "ftInterface", "ftIDispatch", "ftGuid", "ftTimeStamp", "ftFMTBcd"}};

namespace
{
// Value returns this by reference for an unbound field, so it must live for the whole program; a
// static null keeps that reference valid.
const TFieldValue NullValue;

bool IsTextType(TFieldType t)
{
    return t == ftString || t == ftFixedChar || t == ftWideString || t == ftMemo || t == ftFmtMemo;
}
bool IsDateType(TFieldType t)
{
    return t == ftDate || t == ftTime || t == ftDateTime || t == ftTimeStamp;
}
} // namespace

// FieldName and Size are the properties a stored definition can set on any field.
const TClassInfo &TField::StaticClassInfo()
{
    static const TClassInfo info = TClassBuilder<TField>("TField", &TComponent::StaticClassInfo())
                                       .String("FieldName", &TField::FieldName, &TField::SetFieldName)
                                       .Integer("Size", &TField::Size, &TField::SetSize, 0)
                                       .Build();
    return info;
}

// Each typed field class registers under its own name with TField as its parent and is marked
// creatable, so a stored definition that names, say, TIntegerField can make one.
#define QEL_FIELD_INFO(Name)                                                                       \
    const TClassInfo &Name::StaticClassInfo()                                                      \
    {                                                                                              \
        static const TClassInfo info = TClassBuilder<Name>(#Name, &TField::StaticClassInfo()).Creatable().Build(); \
        return info;                                                                               \
    }
QEL_FIELD_INFO(TStringField)
QEL_FIELD_INFO(TWideStringField)
QEL_FIELD_INFO(TSmallintField)
QEL_FIELD_INFO(TIntegerField)
QEL_FIELD_INFO(TWordField)
QEL_FIELD_INFO(TAutoIncField)
QEL_FIELD_INFO(TLargeintField)
QEL_FIELD_INFO(TBooleanField)
QEL_FIELD_INFO(TFloatField)
QEL_FIELD_INFO(TCurrencyField)
QEL_FIELD_INFO(TDateField)
QEL_FIELD_INFO(TTimeField)
QEL_FIELD_INFO(TDateTimeField)
QEL_FIELD_INFO(TBlobField)
QEL_FIELD_INFO(TMemoField)
QEL_FIELD_INFO(TGraphicField)
#undef QEL_FIELD_INFO

std::unique_ptr<TField> CreateField(TFieldType type, TComponent *owner)
{
    // A type without a class of its own (ftBCD, ftFixedChar, ftTimeStamp and others) gets a plain
    // TField that carries the type, so DataType and DisplayTextOf still go by it; an ftTimeStamp
    // value still shows as a date.
    switch (type) {
    case ftString: return std::make_unique<TStringField>(owner);
    case ftWideString: return std::make_unique<TWideStringField>(owner);
    case ftSmallint: return std::make_unique<TSmallintField>(owner);
    case ftInteger: return std::make_unique<TIntegerField>(owner);
    case ftWord: return std::make_unique<TWordField>(owner);
    case ftAutoInc: return std::make_unique<TAutoIncField>(owner);
    case ftLargeint: return std::make_unique<TLargeintField>(owner);
    case ftBoolean: return std::make_unique<TBooleanField>(owner);
    case ftFloat: return std::make_unique<TFloatField>(owner);
    case ftCurrency: return std::make_unique<TCurrencyField>(owner);
    case ftDate: return std::make_unique<TDateField>(owner);
    case ftTime: return std::make_unique<TTimeField>(owner);
    case ftDateTime: return std::make_unique<TDateTimeField>(owner);
    case ftBlob: return std::make_unique<TBlobField>(owner);
    case ftMemo: return std::make_unique<TMemoField>(owner);
    case ftGraphic: return std::make_unique<TGraphicField>(owner);
    default: return std::make_unique<TField>(owner, type);
    }
}

TField::TField(TComponent *owner, TFieldType type) : TComponent(owner), FDataType(type) {}

TField::~TField()
{
    // Leaves the data set's field list before the field goes away, so the list holds no pointer to
    // a freed field.
    SetDataSet(nullptr);
}

void TField::SetFieldName(const AnsiString &name)
{
    // An unchanged name skips FieldsChanged, so links keep the field they already found.
    if (name == FFieldName)
        return;
    FFieldName = name;
    if (FDataSet)
        FDataSet->FieldsChanged(); // links that found this field by its old name look again
}

void TField::SetDataSet(TDataSet *dataSet)
{
    if (dataSet == FDataSet)
        return;
    if (FDataSet)
        FDataSet->RemoveField(this);
    // Cleared before AddField sets it again; with a null argument the field ends up with no data
    // set.
    FDataSet = nullptr;
    if (dataSet)
        dataSet->AddField(this); // sets FDataSet
}

int TField::Index() const
{
    if (!FDataSet)
        return -1;
    // A linear search through the field list; a field that points at a data set but is not in its
    // list also gives -1.
    for (int i = 0; i < FDataSet->FieldCount(); ++i)
        if (FDataSet->Fields(i) == this)
            return i;
    return -1;
}

TComponent *TField::GetParentComponent() const
{
    return FDataSet;
}

void TField::SetParentComponent(TComponent *parent)
{
    // A parent that is not a data set is ignored, and the field keeps its current data set.
    if (auto *ds = dynamic_cast<TDataSet *>(parent))
        SetDataSet(ds);
}

const TFieldValue &TField::Value() const
{
    // FColumn stays -1 until the field is bound, so a field with no matching column reads as null
    // rather than reading a wrong column.
    if (!FDataSet || FColumn < 0)
        return NullValue;
    return FDataSet->CurrentValue(FColumn);
}

bool TField::IsNull() const
{
    return Value().Kind == TFieldValue::fvNull;
}

AnsiString TField::AsString() const
{
    return DisplayTextOf(FDataType, Value());
}

AnsiString TField::DisplayTextOf(TFieldType type, const TFieldValue &v)
{
    // The stored kind is tested first and the field type second. For example, Int 1 in an
    // ftBoolean field shows "True", and an integer in a date field counts as whole days.
    switch (v.Kind) {
    case TFieldValue::fvNull: return AnsiString();
    case TFieldValue::fvInteger:
        if (type == ftBoolean)
            return v.Int ? "True" : "False";
        if (IsDateType(type))
            return DateTimeToStr(static_cast<double>(v.Int));
        return IntToStr(v.Int);
    case TFieldValue::fvFloat:
        if (IsDateType(type))
            return type == ftTime ? FormatDateTime("tt", v.Float) : DateTimeToStr(v.Float);
        return FloatToStr(v.Float);
    default:
        switch (type) {
        case ftBytes: case ftVarBytes: case ftBlob: case ftGraphic: case ftParadoxOle: case ftDBaseOle:
        case ftTypedBinary: case ftOraBlob:
            return AnsiString(); // binary data has no text to show
        // Text, and bytes in non-binary types such as memos, show as they are stored.
        default: return v.Bytes;
        }
    }
}

int32_t TField::AsInteger() const
{
    // Goes through the 64-bit reading, so text and floats follow its rules. Any value outside the
    // 32-bit range raises: 3000000000 fails here but not in AsLargeInt.
    const int64_t v = AsLargeInt();
    if (v < INT32_MIN || v > INT32_MAX)
        throw EConvertError("'" + AsString() + "' is not a valid integer value");
    return static_cast<int32_t>(v);
}

int64_t TField::AsLargeInt() const
{
    const TFieldValue &v = Value();
    switch (v.Kind) {
    case TFieldValue::fvNull: return 0;
    case TFieldValue::fvInteger: return v.Int;
    case TFieldValue::fvFloat: {
        // Only values that round into the range: 2^63 itself is a double but no int64.
        double r = std::round(v.Float);
        // std::round rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The negated
        // range test also rejects NaN, because every comparison with NaN is false.
        if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
            throw EConvertError("'" + AsString() + "' is not a valid integer value");
        return static_cast<int64_t>(r);
    }
    default: {
        int64_t n = 0;
        // Text that TryStrToInt64 refuses raises, and the message quotes the raw text.
        if (!TryStrToInt64(v.Bytes, n))
            throw EConvertError("'" + v.Bytes + "' is not a valid integer value");
        return n;
    }
    }
}

double TField::AsFloat() const
{
    const TFieldValue &v = Value();
    switch (v.Kind) {
    case TFieldValue::fvNull: return 0;
    case TFieldValue::fvInteger: return static_cast<double>(v.Int);
    case TFieldValue::fvFloat: return v.Float;
    // Text goes through StrToFloat, which has no message of its own here, unlike AsLargeInt.
    default: return StrToFloat(v.Bytes);
    }
}

bool TField::AsBoolean() const
{
    const TFieldValue &v = Value();
    switch (v.Kind) {
    case TFieldValue::fvNull: return false;
    case TFieldValue::fvInteger: return v.Int != 0;
    // Any nonzero number is true, 0.5 included.
    case TFieldValue::fvFloat: return v.Float != 0;
    default:
        // Only the words True and False are accepted, without regard to case; the text "1" raises
        // here, even though an integer 1 reads as true.
        if (SameText(v.Bytes, "True"))
            return true;
        if (SameText(v.Bytes, "False"))
            return false;
        throw EConvertError("'" + v.Bytes + "' is not a valid boolean value");
    }
}

TDateTime TField::AsDateTime() const
{
    const TFieldValue &v = Value();
    switch (v.Kind) {
    case TFieldValue::fvNull: return 0;
    // An integer value counts as a whole number of days.
    case TFieldValue::fvInteger: return static_cast<double>(v.Int);
    case TFieldValue::fvFloat: return v.Float;
    default: return StrToDateTime(v.Bytes);
    }
}

void TField::SaveToStream(TStream &stream) const
{
    const TFieldValue &v = Value();
    // Text and blob bytes are written raw; numbers and dates are written as their display text, so
    // an integer 42 writes the two bytes "42". A null value writes nothing.
    AnsiString bytes = v.Kind == TFieldValue::fvText || v.Kind == TFieldValue::fvBytes ? v.Bytes : AsString();
    if (!bytes.empty())
        stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    (void)IsTextType;
}

} // namespace qel
