// Fields of a data set: one column of the current record, read by type.
//
// A field belongs to its data set: default fields are made by the data set when it opens (and
// freed when it closes); persistent fields are components of a stored definition, nested in
// their data set (SetParentComponent adds them to its field list) and bound to the column of
// the same FieldName, compared without case, each time the data set opens.
//
// Values: text is bytes in the ANSI code page; integers are 64-bit (AsLargeInt; AsInteger only
// for those a 32-bit integer holds); dates are TDateTime; blobs and memos are bytes. A null value
// reads as empty text, 0, False or an empty blob. Reading a value that cannot be given in the
// type asked for raises EConvertError.
#pragma once

#include "platform/classes/ClassInfo.h"
#include "platform/classes/Component.h"
#include "platform/classes/Stream.h"
#include "platform/rtl/DateTime.h"

namespace qel
{

class TDataSet;

// Field types, in the class library's order (ordinals are what definitions and callers see).
enum TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
    ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
    ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
    ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
    ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd
};
extern const TEnumInfo FieldTypeInfo;

// One stored value of a record.
struct TFieldValue {
    enum TKind { fvNull, fvInteger, fvFloat, fvText, fvBytes };
    TKind Kind = fvNull;
    int64_t Int = 0;
    double Float = 0;
    AnsiString Bytes; // text (ANSI code page) or blob bytes
};

class EDatabaseError : public Exception
{
public:
    using Exception::Exception;
};

class TField : public TComponent
{
    QEL_CLASS_INFO()
public:
    explicit TField(TComponent *owner = nullptr, TFieldType type = ftUnknown);
    ~TField() override;

    const AnsiString &FieldName() const { return FFieldName; }
    void SetFieldName(const AnsiString &name);
    TFieldType DataType() const { return FDataType; }
    int Size() const { return FSize; }
    void SetSize(int size) { FSize = size; }
    TDataSet *DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet *dataSet); // joins (or leaves) the data set's field list
    int Index() const;                  // position in the data set's field list, -1 without one

    bool IsNull() const;
    AnsiString AsString() const;
    AnsiString DisplayText() const { return DisplayTextOf(FDataType, Value()); }
    // The display text a field of `type` shows for `value` (a copy of Value taken earlier); a
    // binary field (blob, graphic, bytes) shows none.
    static AnsiString DisplayTextOf(TFieldType type, const TFieldValue &value);
    // The current record's value as stored; valid until the data set moves.
    const TFieldValue &Value() const;
    int32_t AsInteger() const;   // EConvertError for a value outside the 32-bit range
    int64_t AsLargeInt() const;  // the whole 64-bit value
    double AsFloat() const;
    bool AsBoolean() const;
    TDateTime AsDateTime() const;
    // Writes the value's bytes (blob, memo or text) to the stream at its position.
    void SaveToStream(TStream &stream) const;

    TComponent *GetParentComponent() const override;
    void SetParentComponent(TComponent *parent) override;

protected:
    void SetDataType(TFieldType type) { FDataType = type; }

private:
    friend class TDataSet;
    AnsiString FFieldName;
    TFieldType FDataType;
    int FSize = 0;
    TDataSet *FDataSet = nullptr;
    int FColumn = -1; // column of the open data set's records
};

// The typed field classes persistent field lists name.
#define QEL_FIELD_CLASS(Name, Type)                                                                \
    class Name : public TField                                                                     \
    {                                                                                              \
        QEL_CLASS_INFO()                                                                           \
    public:                                                                                        \
        explicit Name(TComponent *owner = nullptr) : TField(owner, Type) {}                       \
    };
QEL_FIELD_CLASS(TStringField, ftString)
QEL_FIELD_CLASS(TWideStringField, ftWideString)
QEL_FIELD_CLASS(TSmallintField, ftSmallint)
QEL_FIELD_CLASS(TIntegerField, ftInteger)
QEL_FIELD_CLASS(TWordField, ftWord)
QEL_FIELD_CLASS(TAutoIncField, ftAutoInc)
QEL_FIELD_CLASS(TLargeintField, ftLargeint)
QEL_FIELD_CLASS(TBooleanField, ftBoolean)
QEL_FIELD_CLASS(TFloatField, ftFloat)
QEL_FIELD_CLASS(TCurrencyField, ftCurrency)
QEL_FIELD_CLASS(TDateField, ftDate)
QEL_FIELD_CLASS(TTimeField, ftTime)
QEL_FIELD_CLASS(TDateTimeField, ftDateTime)
QEL_FIELD_CLASS(TBlobField, ftBlob)
QEL_FIELD_CLASS(TMemoField, ftMemo)
QEL_FIELD_CLASS(TGraphicField, ftGraphic)
#undef QEL_FIELD_CLASS

// The field class for a type (TField for types without one of their own).
std::unique_ptr<TField> CreateField(TFieldType type, TComponent *owner);

// A field definition: what the data set's source says a column is.
struct TFieldDef {
    AnsiString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0;
};

} // namespace qel
