/*
 * Gives TReader its typed reads. Each checks the kind of the held value and returns its payload,
 * or raises EReadError "Invalid property value" through Invalid.
 */
#include "platform/classes/Filer.h"

#include "platform/classes/ClassInfo.h"

namespace qel
{

namespace
{
[[noreturn]] void Invalid()
{
    throw EReadError("Invalid property value");
}
} // namespace

int32_t TReader::ReadInteger() const
{
    if (FValue.Kind != TPropValue::vaInteger)
        Invalid();
    return detail::InRangeOf<int32_t>(FValue.Int);
}

double TReader::ReadFloat() const
{
    if (FValue.Kind == TPropValue::vaInteger)
        return static_cast<double>(FValue.Int);
    if (FValue.Kind != TPropValue::vaFloat)
        Invalid();
    return FValue.Float;
}

AnsiString TReader::ReadString() const
{
    if (FValue.Kind != TPropValue::vaString)
        Invalid();
    return FValue.Str;
}

AnsiString TReader::ReadIdent() const
{
    if (FValue.Kind != TPropValue::vaIdent)
        Invalid();
    return FValue.Str;
}

// Only values equal to what TPropValue::Boolean gives for true or false are accepted; any other
// value raises.
bool TReader::ReadBoolean() const
{
    if (FValue == TPropValue::Boolean(true))
        return true;
    if (FValue == TPropValue::Boolean(false))
        return false;
    // Invalid never returns, so no return statement is needed after it.
    Invalid();
}

const std::vector<TPropValue> &TReader::ReadList() const
{
    if (FValue.Kind != TPropValue::vaList)
        Invalid();
    return FValue.List;
}

} // namespace qel
