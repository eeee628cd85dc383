// Typed values of report variables, their calculators and their display formats.
//
// A TVynData holds one value of a TVynDataType and converts it to and from text, integers,
// floats, date-times, booleans, streams and string lists; a conversion the class does not offer
// raises EAbstractError, text that is no number or date raises EConvertError (only a string's
// GetAsFloat answers 0 instead). Integers are 64-bit (TVynInteger, GetAsLargeInt and
// SetAsLargeInt); GetAsInteger answers the 32-bit integer and raises EConvertError for a value
// it cannot hold. IsNull is kept by the variable that owns the value: Assign
// copies it, Clear clears it.
//
// A TVynFloat feeds every number it is given to its TVynCalc (sum, count, minimum, maximum,
// last value) and reads as the last one; a total is the sum figure.
//
// TVynRootFormat / TVynFormat turn a value into display text (FormatData): pictures by value
// type (edit mask, number picture or "HH:MM", "true;false" texts, date-time picture), the float
// format with Width as precision otherwise, then the text case. OnChange (the owning label's
// repaint) runs when a property changes. Values and formats are owned by whoever creates them;
// the streams and string lists they answer stay theirs and are overwritten by the next call.
#pragma once

#include "platform/classes/ClassInfo.h"
#include "platform/classes/Stream.h"
#include "platform/classes/StringList.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/NumberFormat.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>

namespace qel
{

class EAbstractError : public Exception
{
public:
    using Exception::Exception;
};

enum TVynDataType : uint8_t { dtUnknown, dtString, dtFloat, dtInteger, dtBoolean, dtDateTime, dtBlob, dtMemo, dtGraphic };

class TVynCalc
{
public:
    TVynCalc() { Reset(); }
    virtual ~TVynCalc() = default;
    void Reset();
    void Add(double v); // stores the last value, then Accumulate
    // An integer: its sum is also kept exact in IntegerSum while every number fed is one.
    // False, with nothing changed, when that sum would leave the 64-bit range.
    bool AddInteger(int64_t v);
    virtual void Accumulate();
    double Average() const { return Count ? Sum / Count : 0; }

    double Last = 0, Sum = 0, Minimum = 0, Maximum = 0;
    int32_t Count = 0;
    bool Integral = true;   // every number fed since the reset was an integer
    int64_t IntegerSum = 0; // their exact sum, while Integral
};

class TVynRootFormat;

// A value of the class's own representation, for SetValue.
using TVynValueRef = std::variant<std::monostate, AnsiString, int64_t, double, bool, TStream *>;

class TVynData
{
public:
    virtual ~TVynData() = default;
    TVynData(const TVynData &) = delete;
    TVynData &operator=(const TVynData &) = delete;

    TVynDataType DataType() const { return FDataType; }
    bool IsNull = false;

    virtual AnsiString GetAsString() const;
    virtual int32_t GetAsInteger() const;
    virtual int64_t GetAsLargeInt() const { return GetAsInteger(); }
    virtual double GetAsFloat() const { return 0; }
    virtual TDateTime GetAsDateTime() const;
    virtual bool GetAsBoolean() const { return false; }
    virtual TMemoryStream &GetAsStream(); // the value's own stream at position 0
    virtual TStringList &GetAsStrings();  // the value's own list
    virtual void SetAsString(const AnsiString &v);
    virtual void SetAsInteger(int32_t v);
    virtual void SetAsLargeInt(int64_t v);
    virtual void SetAsFloat(double v);
    virtual void SetAsDateTime(TDateTime v);
    virtual void SetAsBoolean(bool v);
    virtual void SetAsStream(TStream &v);
    virtual void SetAsStrings(const TStringList &v);
    virtual std::unique_ptr<TVynData> Create() const = 0; // a new cleared value of the same class
    virtual void SetValue(const TVynValueRef &) {}
    virtual void Assign(const TVynData &) {}
    virtual void Clear() { IsNull = false; }
    AnsiString Format(const TVynRootFormat &format) const;

protected:
    explicit TVynData(TVynDataType type) : FDataType(type) {}
    [[noreturn]] static void Abstract();
    TMemoryStream &OwnStream();

private:
    TVynDataType FDataType;
    std::unique_ptr<TMemoryStream> FStream;
    TStringList FStrings;
};

class TVynString : public TVynData
{
public:
    TVynString() : TVynData(dtString) {}
    AnsiString GetAsString() const override { return FValue; }
    int32_t GetAsInteger() const override;
    int64_t GetAsLargeInt() const override;
    double GetAsFloat() const override;
    TDateTime GetAsDateTime() const override;
    bool GetAsBoolean() const override;
    void SetAsString(const AnsiString &v) override { FValue = v; }
    void SetAsInteger(int32_t v) override;
    void SetAsLargeInt(int64_t v) override;
    void SetAsFloat(double v) override;
    void SetAsDateTime(TDateTime v) override;
    void SetAsBoolean(bool v) override;
    std::unique_ptr<TVynData> Create() const override { return std::make_unique<TVynString>(); }
    void SetValue(const TVynValueRef &v) override;
    void Assign(const TVynData &source) override;
    void Clear() override;

private:
    AnsiString FValue;
};

class TVynInteger : public TVynData
{
public:
    TVynInteger() : TVynData(dtInteger) {}
    AnsiString GetAsString() const override;
    int32_t GetAsInteger() const override;
    int64_t GetAsLargeInt() const override { return FValue; }
    double GetAsFloat() const override { return static_cast<double>(FValue); }
    bool GetAsBoolean() const override { return FValue != 0; }
    void SetAsString(const AnsiString &v) override;
    void SetAsInteger(int32_t v) override { FValue = v; }
    void SetAsLargeInt(int64_t v) override { FValue = v; }
    void SetAsFloat(double v) override;
    void SetAsBoolean(bool v) override { FValue = v ? 1 : 0; }
    std::unique_ptr<TVynData> Create() const override { return std::make_unique<TVynInteger>(); }
    void SetValue(const TVynValueRef &v) override;
    void Assign(const TVynData &source) override;
    void Clear() override;

private:
    int64_t FValue = 0;
};

class TVynFloat : public TVynData
{
public:
    TVynFloat() : TVynData(dtFloat) {}
    // The figure Kind selects: 0 sum, 1 count, 2 maximum, 3 minimum, 4 average, 5 last value.
    double Value() const;
    void Add(double v) { FCalc.Add(v); }
    bool AddInteger(int64_t v) { return FCalc.AddInteger(v); } // false: the exact sum overflows
    const TVynCalc &Calc() const { return FCalc; }
    uint8_t Kind = 5;

    AnsiString GetAsString() const override;
    int32_t GetAsInteger() const override;
    int64_t GetAsLargeInt() const override;
    double GetAsFloat() const override { return Value(); }
    bool GetAsBoolean() const override { return Value() != 0; }
    void SetAsString(const AnsiString &v) override;
    void SetAsInteger(int32_t v) override { Add(v); }
    void SetAsLargeInt(int64_t v) override { Add(static_cast<double>(v)); }
    void SetAsFloat(double v) override { Add(v); }
    void SetAsBoolean(bool v) override { Add(v ? 1.0 : 0.0); }
    std::unique_ptr<TVynData> Create() const override { return std::make_unique<TVynFloat>(); }
    void SetValue(const TVynValueRef &v) override;
    void Assign(const TVynData &source) override;
    void Clear() override;

private:
    TVynCalc FCalc;
};

class TVynDateTime : public TVynData
{
public:
    TVynDateTime() : TVynData(dtDateTime) {}
    AnsiString GetAsString() const override;
    double GetAsFloat() const override { return FValue; }
    TDateTime GetAsDateTime() const override { return FValue; }
    void SetAsString(const AnsiString &v) override;
    void SetAsFloat(double v) override { FValue = v; }
    void SetAsDateTime(TDateTime v) override { FValue = v; }
    std::unique_ptr<TVynData> Create() const override { return std::make_unique<TVynDateTime>(); }
    void SetValue(const TVynValueRef &v) override;
    void Assign(const TVynData &source) override;
    void Clear() override;

private:
    TDateTime FValue = 0;
};

class TVynBoolean : public TVynData
{
public:
    TVynBoolean() : TVynData(dtBoolean) {}
    AnsiString GetAsString() const override { return FValue ? "True" : "False"; }
    int32_t GetAsInteger() const override { return FValue ? 1 : 0; }
    double GetAsFloat() const override { return FValue ? 1.0 : 0.0; }
    bool GetAsBoolean() const override { return FValue; }
    void SetAsString(const AnsiString &v) override;
    void SetAsInteger(int32_t v) override { FValue = v != 0; }
    void SetAsLargeInt(int64_t v) override { FValue = v != 0; }
    void SetAsFloat(double v) override { FValue = v != 0; }
    void SetAsBoolean(bool v) override { FValue = v; }
    std::unique_ptr<TVynData> Create() const override { return std::make_unique<TVynBoolean>(); }
    void SetValue(const TVynValueRef &v) override;
    void Assign(const TVynData &source) override;
    void Clear() override;

private:
    bool FValue = false;
};

// Stream values: blobs, memos, graphics and values of an unknown type.
class TVynBlob : public TVynData
{
public:
    TVynBlob() : TVynData(dtBlob) {}
    AnsiString GetAsString() const override;
    TMemoryStream &GetAsStream() override;
    void SetAsString(const AnsiString &v) override;
    void SetAsStream(TStream &v) override;
    std::unique_ptr<TVynData> Create() const override { return std::make_unique<TVynBlob>(); }
    void SetValue(const TVynValueRef &v) override;
    void Assign(const TVynData &source) override;
    void Clear() override;
    const TMemoryStream &Stream() const { return FData; }

protected:
    explicit TVynBlob(TVynDataType type) : TVynData(type) {}
    TMemoryStream FData;
};

class TVynMemo : public TVynBlob
{
public:
    TVynMemo() : TVynBlob(dtMemo) {}
    AnsiString GetAsString() const override;
    TStringList &GetAsStrings() override;
    void SetAsStrings(const TStringList &v) override;
    std::unique_ptr<TVynData> Create() const override { return std::make_unique<TVynMemo>(); }
};

class TVynGraphic : public TVynBlob
{
public:
    TVynGraphic() : TVynBlob(dtGraphic) {}
    std::unique_ptr<TVynData> Create() const override { return std::make_unique<TVynGraphic>(); }
};

class TVynUnknown : public TVynBlob
{
public:
    TVynUnknown() : TVynBlob(dtUnknown) {}
    AnsiString GetAsString() const override { return "Unknown type, check to see if field exists."; }
    std::unique_ptr<TVynData> Create() const override { return std::make_unique<TVynUnknown>(); }
};

// A new value of the class that matches a data type.
std::unique_ptr<TVynData> CreateVynData(TVynDataType type);

//----- formats

enum TVynTextCase { tcNone, tcUpper, tcLower };
extern const TEnumInfo VynTextCaseInfo;
extern const TEnumInfo FloatFormatInfo;

class TVynRootFormat : public TPersistent
{
    QEL_CLASS_INFO()
public:
    const AnsiString &DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const AnsiString &v) { Change(FDisplayFormat, v); }
    int Width() const { return FWidth; }
    void SetWidth(int v) { Change(FWidth, v); }
    TVynTextCase TextCase() const { return FTextCase; }
    void SetTextCase(TVynTextCase v) { Change(FTextCase, v); }
    bool SuppressNulls() const { return FSuppressNulls; }
    void SetSuppressNulls(bool v) { Change(FSuppressNulls, v); }
    bool UseCurrencyDecimals() const { return FUseCurrencyDecimals; }
    void SetUseCurrencyDecimals(bool v) { Change(FUseCurrencyDecimals, v); }
    TFloatFormat FloatFormat() const { return FFloatFormat; }
    void SetFloatFormat(TFloatFormat v) { Change(FFloatFormat, v); }
    int Digits() const { return FDigits; }
    void SetDigits(int v) { Change(FDigits, v); }

    std::function<void()> OnChange; // the owning label repaints

    AnsiString FormatData(const TVynData &value) const;
    // The display text's bytes in the format's own stream, at position 0.
    TMemoryStream &FormatToStream(const TVynData &value);
    void Assign(const TPersistent &source) override;

private:
    template <class T> void Change(T &field, const T &v)
    {
        if (field == v)
            return;
        field = v;
        if (OnChange)
            OnChange();
    }
    AnsiString FDisplayFormat;
    int FWidth = 15;
    TVynTextCase FTextCase = tcNone;
    bool FSuppressNulls = false;
    bool FUseCurrencyDecimals = false;
    TFloatFormat FFloatFormat = ffGeneral;
    int FDigits = 0;
    std::unique_ptr<TMemoryStream> FStream;
};

class TVynFormat : public TVynRootFormat
{
    QEL_CLASS_INFO()
};

} // namespace qel
