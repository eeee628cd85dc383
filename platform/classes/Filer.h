// The reader and writer a class's DefineProperties procedures get for one custom property.
//
// A TReader holds the value the definition gives; its Read calls raise EReadError when the value
// is of another kind (the definition reader adds the line). A TWriter collects the value a write
// procedure gives; exactly one Write call is expected.
#pragma once

#include "platform/classes/PropValue.h"
#include "platform/rtl/Exceptions.h"

#include <cstdint>

namespace qel
{

class TReader
{
public:
    explicit TReader(const TPropValue &value) : FValue(value) {}
    const TPropValue &Value() const { return FValue; }
    int32_t ReadInteger() const; // EReadError also for a value outside the 32-bit range
    double ReadFloat() const; // an integer reads as a float too
    AnsiString ReadString() const;
    AnsiString ReadIdent() const;
    bool ReadBoolean() const;
    const std::vector<TPropValue> &ReadList() const;

private:
    const TPropValue &FValue;
};

class TWriter
{
public:
    void WriteInteger(int64_t v) { FValue = TPropValue::Integer(v); }
    void WriteFloat(double v) { FValue = TPropValue::Double(v); }
    void WriteString(const AnsiString &v) { FValue = TPropValue::String(v); }
    void WriteIdent(const AnsiString &v) { FValue = TPropValue::Ident(v); }
    void WriteBoolean(bool v) { FValue = TPropValue::Boolean(v); }
    void WriteList(std::vector<TPropValue> items)
    {
        FValue = TPropValue();
        FValue.Kind = TPropValue::vaList;
        FValue.List = std::move(items);
    }
    const TPropValue &Value() const { return FValue; }

private:
    TPropValue FValue;
};

} // namespace qel
