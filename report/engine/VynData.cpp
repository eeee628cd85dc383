/*
 * Implements the typed report values: each class converts its one stored representation into the
 * others. Conversions a class does not override reach the base, which raises EAbstractError, and
 * text or numbers that do not fit raise EConvertError. TVynFloat holds no single value but a
 * TVynCalc, so every setter feeds the calculator and every getter reads the figure Kind selects.
 * Blob, memo, graphic and unknown values share TVynBlob's memory stream.
 * TVynRootFormat::FormatData picks a formatting path by the value's DataType and applies the text
 * case last; FormatToStream and the base GetAsStream and GetAsStrings each reuse one buffer per
 * object, so each call overwrites what the previous one answered.
 */
#include "report/engine/VynData.h"

#include "platform/rtl/MaskFormat.h"
#include "platform/rtl/MathUtil.h"

#include <cmath>
#include <limits>

namespace qel
{

//----- calculator

void TVynCalc::Reset()
{
    // Minimum and Maximum start at 0 but the first Accumulate overwrites them, because Count is 0
    // then; Integral starts true so the exact integer sum is kept until a double arrives.
    Last = Sum = Minimum = Maximum = 0;
    Count = 0;
    Integral = true;
    IntegerSum = 0;
}

void TVynCalc::Add(double v)
{
    Last = v;
    // Any double ends exact integer summing until the next Reset, because AddInteger never sets
    // Integral back to true.
    Integral = false;
    Accumulate();
}

bool TVynCalc::AddInteger(int64_t v)
{
    int64_t sum = IntegerSum;
    // Once Integral is false the addition is skipped and IntegerSum stays at its last exact value;
    // while Integral, an overflow (IntegerSum at INT64_MAX - 1 plus 2) returns false before
    // anything is stored.
    if (Integral && __builtin_add_overflow(IntegerSum, v, &sum))
        return false;
    IntegerSum = sum;
    Last = static_cast<double>(v);
    Accumulate();
    return true;
}

void TVynCalc::Accumulate()
{
    double v = Last;
    Sum += v;
    // The first value sets both bounds, so feeding 5 then 7 gives Minimum 5 and Maximum 7, never
    // the reset's 0.
    if (Count == 0) {
        Minimum = v;
        Maximum = v;
    }
    if (v > Maximum)
        Maximum = v;
    // Because the test is a negated >=, a NaN, which compares false with everything, becomes the
    // minimum.
    if (!(v >= Minimum))
        Minimum = v;
    ++Count;
}

//----- base

namespace
{
// Truncation into the integer range; a value outside it is a conversion error, not a wrap.
int32_t TruncToInt(double v)
{
    double t = std::trunc(v);
    // The negated range test also rejects NaN, whose comparisons are all false: 3e9 or NaN throws,
    // while -2.7 truncates to -2.
    if (!(t >= std::numeric_limits<int32_t>::min() && t <= std::numeric_limits<int32_t>::max()))
        throw EConvertError("'" + FloatToStr(v) + "' is not a valid integer value");
    return static_cast<int32_t>(t);
}

// The same into the 64-bit range (2^63 itself is a double but no 64-bit integer).
int64_t TruncToLargeInt(double v)
{
    double t = std::trunc(v);
    // NaN fails this test too; the lower bound is inclusive because -2^63 is a valid int64_t.
    if (!(t >= -9223372036854775808.0 && t < 9223372036854775808.0))
        throw EConvertError("'" + FloatToStr(v) + "' is not a valid integer value");
    return static_cast<int64_t>(t);
}

// A 64-bit integer as the 32-bit integer it must fit.
int32_t ToInt(int64_t v)
{
    // For example, 3000000000 throws rather than wrapping to a negative 32-bit value.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw EConvertError("'" + IntToStr(v) + "' is not a valid integer value");
    return static_cast<int32_t>(v);
}

int64_t TextToLargeInt(const AnsiString &text)
{
    int64_t v = 0;
    if (!TryStrToInt64(text, v))
        throw EConvertError("'" + text + "' is not a valid integer value");
    return v;
}

[[noreturn]] void InvalidCast()
{
    throw EConvertError("Invalid class typecast");
}
} // namespace

// Abstract never returns, so the base getters below need no return statement; a subclass that does
// not override a conversion ends here.
void TVynData::Abstract()
{
    throw EAbstractError("Abstract Error");
}

AnsiString TVynData::GetAsString() const
{
    Abstract();
}
int32_t TVynData::GetAsInteger() const
{
    Abstract();
}
TDateTime TVynData::GetAsDateTime() const
{
    Abstract();
}
void TVynData::SetAsString(const AnsiString &)
{
    Abstract();
}
void TVynData::SetAsInteger(int32_t)
{
    Abstract();
}
void TVynData::SetAsLargeInt(int64_t)
{
    Abstract();
}
void TVynData::SetAsFloat(double)
{
    Abstract();
}
void TVynData::SetAsDateTime(TDateTime)
{
    Abstract();
}
void TVynData::SetAsBoolean(bool)
{
    Abstract();
}
void TVynData::SetAsStream(TStream &)
{
    Abstract();
}
void TVynData::SetAsStrings(const TStringList &)
{
    Abstract();
}

TMemoryStream &TVynData::OwnStream()
{
    // The stream is created on first use and then kept, so every GetAsStream caller shares one
    // buffer that the next call clears.
    if (!FStream)
        FStream = std::make_unique<TMemoryStream>();
    return *FStream;
}

TMemoryStream &TVynData::GetAsStream()
{
    TMemoryStream &s = OwnStream();
    s.Clear();
    AnsiString text = GetAsString();
    // A non-stream value is streamed as its text: an integer 42 yields the two bytes '4' and '2',
    // and the position is rewound so the caller reads from the start.
    s.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    s.SetPosition(0);
    return s;
}

TStringList &TVynData::GetAsStrings()
{
    // FStrings is reused: the previous list is dropped and replaced by one entry holding the whole
    // text.
    FStrings.Clear();
    FStrings.Add(GetAsString());
    return FStrings;
}

AnsiString TVynData::Format(const TVynRootFormat &format) const
{
    return format.FormatData(*this);
}

//----- string

int32_t TVynString::GetAsInteger() const
{
    // StrToInt raises EConvertError on text that is no 32-bit integer, unlike GetAsFloat below.
    return StrToInt(FValue);
}

int64_t TVynString::GetAsLargeInt() const
{
    return TextToLargeInt(FValue);
}

double TVynString::GetAsFloat() const
{
    double v = 0;
    // Text that is no number, such as 'abc', reads as 0 instead of raising.
    return TryStrToFloat(FValue, v) ? v : 0;
}

TDateTime TVynString::GetAsDateTime() const
{
    return StrToDateTime(FValue);
}

bool TVynString::GetAsBoolean() const
{
    // Only the first character counts, T or Y in either case: 'yes' and 'True' are true, while
    // 'no', '1' and empty text are false.
    return !FValue.empty() && (FValue[0] == 'T' || FValue[0] == 'Y' || FValue[0] == 't' || FValue[0] == 'y');
}

void TVynString::SetAsInteger(int32_t v)
{
    FValue = IntToStr(v);
}

void TVynString::SetAsLargeInt(int64_t v)
{
    FValue = IntToStr(v);
}

void TVynString::SetAsFloat(double v)
{
    // The value is kept to fifteen significant digits in general format, so 0.1 is stored as the
    // text '0.1'.
    FValue = FloatToStrF(v, ffGeneral, 15, 0);
}

void TVynString::SetAsDateTime(TDateTime v)
{
    FValue = DateToStr(v);
}

void TVynString::SetAsBoolean(bool v)
{
    // Both texts round-trip: GetAsBoolean checks the first letter, and TVynBoolean::SetAsString
    // compares with 'True'.
    FValue = v ? "True" : "False";
}

void TVynString::SetValue(const TVynValueRef &v)
{
    // Only the AnsiString alternative is taken; any other alternative leaves the value unchanged
    // and raises nothing.
    if (auto *s = std::get_if<AnsiString>(&v))
        FValue = *s;
}

void TVynString::Assign(const TVynData &source)
{
    // Any source class works through its GetAsString, but a blob or graphic source raises
    // EConvertError there.
    FValue = source.GetAsString();
    IsNull = source.IsNull;
}

void TVynString::Clear()
{
    FValue.clear();
    IsNull = false;
}

//----- integer

AnsiString TVynInteger::GetAsString() const
{
    return IntToStr(FValue);
}

int32_t TVynInteger::GetAsInteger() const
{
    // 3000000000 is held fine in 64 bits but raises here; GetAsLargeInt answers it.
    return ToInt(FValue);
}

void TVynInteger::SetAsString(const AnsiString &v)
{
    // Parsing with the 64-bit parser lets text beyond the 32-bit range survive.
    FValue = TextToLargeInt(v);
}

void TVynInteger::SetAsFloat(double v)
{
    // Truncates toward zero, so 2.9 becomes 2 and -2.9 becomes -2; NaN or a value beyond 64 bits
    // raises.
    FValue = TruncToLargeInt(v);
}

void TVynInteger::SetValue(const TVynValueRef &v)
{
    if (auto *i = std::get_if<int64_t>(&v))
        FValue = *i;
}

void TVynInteger::Assign(const TVynData &source)
{
    // Reading through GetAsLargeInt means a float source is truncated and a string source parsed,
    // and the base default falls back to GetAsInteger.
    FValue = source.GetAsLargeInt();
    IsNull = source.IsNull;
}

void TVynInteger::Clear()
{
    FValue = 0;
    IsNull = false;
}

//----- float

double TVynFloat::Value() const
{
    // A Kind outside 0 to 5 falls back to the sum.
    switch (Kind) {
    case 0: return FCalc.Sum;
    case 1: return FCalc.Count;
    case 2: return FCalc.Maximum;
    case 3: return FCalc.Minimum;
    case 4: return FCalc.Average();
    case 5: return FCalc.Last;
    default: return FCalc.Sum;
    }
}

AnsiString TVynFloat::GetAsString() const
{
    return FloatToStrF(Value(), ffGeneral, 15, 0);
}

int32_t TVynFloat::GetAsInteger() const
{
    // Truncates whichever figure Kind selects; a sum beyond the 32-bit range raises rather than
    // wrapping.
    return TruncToInt(Value());
}

int64_t TVynFloat::GetAsLargeInt() const
{
    return TruncToLargeInt(Value());
}

void TVynFloat::SetAsString(const AnsiString &v)
{
    // Setting text adds rather than replaces: setting '2' then '3' reads 5 with Kind 0 and 3 with
    // Kind 5.
    Add(StrToFloat(v));
}

void TVynFloat::SetValue(const TVynValueRef &v)
{
    if (auto *d = std::get_if<double>(&v))
        Add(*d);
}

void TVynFloat::Assign(const TVynData &source)
{
    // Only another TVynFloat can be copied, because the whole calculator is taken (count, bounds,
    // both sums), not one figure; any other class raises EConvertError.
    auto *f = dynamic_cast<const TVynFloat *>(&source);
    if (!f)
        InvalidCast();
    FCalc = f->FCalc;
    IsNull = source.IsNull;
}

void TVynFloat::Clear()
{
    FCalc.Reset();
    IsNull = false;
}

//----- date-time

AnsiString TVynDateTime::GetAsString() const
{
    // A zero date-time reads as empty text, just as a null one does.
    if (FValue == 0 || IsNull)
        return AnsiString();
    return DateToStr(FValue);
}

void TVynDateTime::SetAsString(const AnsiString &v)
{
    FValue = StrToDateTime(v);
}

void TVynDateTime::SetValue(const TVynValueRef &v)
{
    if (auto *d = std::get_if<double>(&v))
        FValue = *d;
}

void TVynDateTime::Assign(const TVynData &source)
{
    FValue = source.GetAsDateTime();
    IsNull = source.IsNull;
}

void TVynDateTime::Clear()
{
    FValue = 0;
    IsNull = false;
}

//----- boolean

void TVynBoolean::SetAsString(const AnsiString &v)
{
    // Only 'True', in any case, gives true; 'Yes', 'T' and '1' give false, though
    // TVynString::GetAsBoolean accepts 'Yes'.
    FValue = SameText(v, "True");
}

void TVynBoolean::SetValue(const TVynValueRef &v)
{
    if (auto *b = std::get_if<bool>(&v))
        FValue = *b;
}

void TVynBoolean::Assign(const TVynData &source)
{
    FValue = source.GetAsBoolean();
    IsNull = source.IsNull;
}

void TVynBoolean::Clear()
{
    FValue = false;
    IsNull = false;
}

//----- stream values

AnsiString TVynBlob::GetAsString() const
{
    // Blob and graphic values refuse to be read as text; TVynMemo overrides this to read its bytes
    // as text.
    throw EConvertError("I am not allowing blob or graphic value AsString.");
}

TMemoryStream &TVynBlob::GetAsStream()
{
    // Returns the value's own stream, rewound and not copied, so a caller that writes to it
    // changes the value.
    FData.SetPosition(0);
    return FData;
}

void TVynBlob::SetAsString(const AnsiString &v)
{
    FData.Clear();
    FData.WriteBuffer(v.data(), static_cast<int64_t>(v.size()));
}

void TVynBlob::SetAsStream(TStream &v)
{
    // A blob streamed into itself must be skipped, because clearing FData first would erase the
    // source before CopyFrom reads it.
    if (&v == &FData)
        return;
    FData.Clear();
    FData.CopyFrom(v, 0);
}

void TVynBlob::SetValue(const TVynValueRef &v)
{
    // A null stream pointer is ignored, as is any other alternative.
    if (auto *s = std::get_if<TStream *>(&v); s && *s)
        SetAsStream(**s);
}

void TVynBlob::Assign(const TVynData &source)
{
    // The source must be a stream value (blob, memo, graphic or unknown); self-assignment keeps
    // the bytes and copies only IsNull.
    auto *b = dynamic_cast<const TVynBlob *>(&source);
    if (!b)
        InvalidCast();
    if (b != this) {
        FData.Clear();
        const auto &bytes = b->FData.Bytes();
        FData.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    }
    IsNull = source.IsNull;
}

void TVynBlob::Clear()
{
    FData.Clear();
    IsNull = false;
}

AnsiString TVynMemo::GetAsString() const
{
    const auto &bytes = FData.Bytes();
    // The raw bytes become the text unchanged, so line breaks written by SetAsStrings remain in
    // it.
    return AnsiString(bytes.begin(), bytes.end());
}

TStringList &TVynMemo::GetAsStrings()
{
    // The base call fills the shared FStrings through GetAsString; the list is then cleared and
    // refilled line by line, so text with one line break gives two entries.
    TStringList &list = TVynData::GetAsStrings();
    list.Clear();
    list.SetText(GetAsString());
    return list;
}

void TVynMemo::SetAsStrings(const TStringList &v)
{
    FData.Clear();
    // SaveToStream writes the list as text with one line per entry, so GetAsString later sees the
    // entries joined by line breaks.
    v.SaveToStream(FData);
}

std::unique_ptr<TVynData> CreateVynData(TVynDataType type)
{
    // Any type not listed, dtUnknown included, yields a TVynUnknown, so callers always get a value
    // object.
    switch (type) {
    case dtString: return std::make_unique<TVynString>();
    case dtFloat: return std::make_unique<TVynFloat>();
    case dtInteger: return std::make_unique<TVynInteger>();
    case dtBoolean: return std::make_unique<TVynBoolean>();
    case dtDateTime: return std::make_unique<TVynDateTime>();
    case dtBlob: return std::make_unique<TVynBlob>();
    case dtMemo: return std::make_unique<TVynMemo>();
    case dtGraphic: return std::make_unique<TVynGraphic>();
    default: return std::make_unique<TVynUnknown>();
    }
}

//----- formats

const TEnumInfo VynTextCaseInfo{"TVynTextCase", {"tcNone", "tcUpper", "tcLower"}};
const TEnumInfo FloatFormatInfo{"TFloatFormat", {"ffGeneral", "ffExponent", "ffFixed", "ffNumber", "ffCurrency"}};

const TClassInfo &TVynRootFormat::StaticClassInfo()
{
    // Registers the properties with their defaults; Width's 15 and TextCase's tcNone match the
    // field initialisers.
    static const TClassInfo info =
        TClassBuilder<TVynRootFormat>("TVynRootFormat", &TPersistent::StaticClassInfo())
            .String("DisplayFormat", &TVynRootFormat::DisplayFormat, &TVynRootFormat::SetDisplayFormat)
            .Integer("Width", &TVynRootFormat::Width, &TVynRootFormat::SetWidth, 15)
            .Enum("TextCase", &TVynRootFormat::TextCase, &TVynRootFormat::SetTextCase, VynTextCaseInfo, tcNone)
            .Boolean("SuppressNulls", &TVynRootFormat::SuppressNulls, &TVynRootFormat::SetSuppressNulls, false)
            .Boolean("UseCurrencyDecimals", &TVynRootFormat::UseCurrencyDecimals,
                     &TVynRootFormat::SetUseCurrencyDecimals, false)
            .Build();
    return info;
}

const TClassInfo &TVynFormat::StaticClassInfo()
{
    // Adds FloatFormat and Digits to the root's properties; their fields already live in
    // TVynRootFormat, where FormatData reads them.
    static const TClassInfo info =
        TClassBuilder<TVynFormat>("TVynFormat", &TVynRootFormat::StaticClassInfo())
            .Enum("FloatFormat", &TVynFormat::FloatFormat, &TVynFormat::SetFloatFormat, FloatFormatInfo, ffGeneral)
            .Integer("Digits", &TVynFormat::Digits, &TVynFormat::SetDigits, 0)
            .Build();
    return info;
}

void TVynRootFormat::Assign(const TPersistent &source)
{
    // A source that is not a format goes to TPersistent::Assign. Otherwise every setting is copied
    // directly, bypassing Change, so OnChange fires once even when nothing differs, and OnChange
    // itself is not copied.
    auto *f = dynamic_cast<const TVynRootFormat *>(&source);
    if (!f) {
        TPersistent::Assign(source);
        return;
    }
    FDisplayFormat = f->FDisplayFormat;
    FWidth = f->FWidth;
    FTextCase = f->FTextCase;
    FSuppressNulls = f->FSuppressNulls;
    FUseCurrencyDecimals = f->FUseCurrencyDecimals;
    FFloatFormat = f->FFloatFormat;
    FDigits = f->FDigits;
    if (OnChange)
        OnChange();
}

namespace
{
AnsiString HoursAndMinutes(double days)
{
    // Rounds to whole minutes first: 0.1 day becomes 144 minutes, which is 2 hours and 0.4 of an
    // hour and shows as '02:24', and 1.5 days shows as '36:00'.
    double minutes = static_cast<double>(RoundHalfEven(days * 1440));
    double hours = std::trunc(minutes / 60);
    double frac = minutes / 60 - std::trunc(minutes / 60);
    return FormatFloat("###00", hours) + ":" + FormatFloat("00", frac * 60);
}
} // namespace

AnsiString TVynRootFormat::FormatData(const TVynData &value) const
{
    // A display format made only of spaces counts as no picture, so the plain conversions below
    // apply.
    bool picture = FDisplayFormat.find_first_not_of(' ') != AnsiString::npos;
    // Null suppression takes precedence over every picture and over the text case.
    if (FSuppressNulls && value.IsNull)
        return AnsiString();
    AnsiString text;
    switch (value.DataType()) {
    case dtString:
        text = picture ? FormatMaskText(FDisplayFormat, value.GetAsString()) : value.GetAsString();
        break;
    case dtFloat:
    case dtInteger: {
        // An integer is formatted from its own 64 bits: a double would round it past 2^53.
        const bool integer = value.DataType() == dtInteger;
        if (!picture) {
            int digits = FDigits;
            // With the currency format and UseCurrencyDecimals set, the locale's currency decimals
            // replace Digits; Width is passed as the precision.
            if (FFloatFormat == ffCurrency && FUseCurrencyDecimals)
                digits = FormatSettings().CurrencyDecimals;
            text = integer ? LargeIntToStrF(value.GetAsLargeInt(), FFloatFormat, FWidth, digits)
                           : FloatToStrF(value.GetAsFloat(), FFloatFormat, FWidth, digits);
        } else if (FDisplayFormat == "HH:MM") {
            // Exactly 'HH:MM' reads the number as days and shows hours and minutes; any other
            // picture goes to the number-picture formatter.
            text = HoursAndMinutes(value.GetAsFloat());
        } else {
            text = integer ? FormatLargeInt(FDisplayFormat, value.GetAsLargeInt())
                           : FormatFloat(FDisplayFormat, value.GetAsFloat());
        }
        break;
    }
    case dtBoolean:
        if (!picture) {
            text = value.GetAsString();
        } else {
            // The picture holds 'true text;false text', so 'Yes;No' shows Yes or No. Without ';'
            // the whole picture is the true text and false shows empty, and the false part is cut
            // at 255 characters.
            size_t p = FDisplayFormat.find(';');
            AnsiString trueText = FDisplayFormat.substr(0, p);
            AnsiString falseText = p == AnsiString::npos ? AnsiString() : FDisplayFormat.substr(p + 1, 255);
            text = value.GetAsBoolean() ? trueText : falseText;
        }
        break;
    case dtDateTime:
        // Without a picture the value's own text is used, so a zero date-time shows as empty.
        text = picture ? FormatDateTime(FDisplayFormat, value.GetAsDateTime()) : value.GetAsString();
        break;
    default:
        text = value.GetAsString();
    }
    // The case is applied last, to whatever text any branch produced, pictures included.
    if (FTextCase == tcUpper)
        text = UpperCase(text);
    else if (FTextCase == tcLower)
        text = LowerCase(text);
    return text;
}

TMemoryStream &TVynRootFormat::FormatToStream(const TVynData &value)
{
    // Formats first, then overwrites the format's reused stream, so a stream returned earlier now
    // holds the new text.
    AnsiString text = FormatData(value);
    if (!FStream)
        FStream = std::make_unique<TMemoryStream>();
    FStream->Clear();
    FStream->WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
    FStream->SetPosition(0);
    return *FStream;
}

} // namespace qel
