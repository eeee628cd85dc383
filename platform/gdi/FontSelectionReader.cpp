#include "platform/gdi/FontSelectionReader.h"

#include <expat.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <utility>

namespace qel
{

void TPatternRelease::operator()(FcPattern *p) const
{
    FcPatternDestroy(p);
}

namespace
{

template <auto Destroy> struct TRelease {
    template <class T> void operator()(T *p) const { Destroy(p); }
};
using TCharSetPtr = std::unique_ptr<FcCharSet, TRelease<FcCharSetDestroy>>;
using TLangSetPtr = std::unique_ptr<FcLangSet, TRelease<FcLangSetDestroy>>;
using TRangePtr = std::unique_ptr<FcRange, TRelease<FcRangeDestroy>>;

template <class T> T *Made(T *made)
{
    if (made == nullptr)
        throw std::bad_alloc();
    return made;
}

// The elements whose end gives fontconfig's reader a value or takes the values of the elements
// within; every other element, fontconfig's or not, does neither.
enum TElement {
    eOther,
    eInt,
    eDouble,
    eString,
    eConst,
    eGlob,
    eBool,
    eCharSet,
    eLangSet,
    eRange,
    eMatrix,
    eName,
    eFamily,
    eFamilies, // <prefer>, <accept>, <default>
    eOperator, // an operator of any number of operands (<plus>, <eq>, <if>, ...)
    eUnary,    // an operator of one operand (<not>, <floor>, ...)
    eTest,
    eEdit,
    ePattern,
    ePatelt,
    eAcceptFont,
    eRejectFont,
};

const std::pair<const char *, TElement> kElements[] = {
    {"int", eInt},
    {"double", eDouble},
    {"string", eString},
    {"const", eConst},
    {"glob", eGlob},
    {"bool", eBool},
    {"charset", eCharSet},
    {"langset", eLangSet},
    {"range", eRange},
    {"matrix", eMatrix},
    {"name", eName},
    {"family", eFamily},
    {"prefer", eFamilies},
    {"accept", eFamilies},
    {"default", eFamilies},
    {"or", eOperator},
    {"and", eOperator},
    {"eq", eOperator},
    {"not_eq", eOperator},
    {"less", eOperator},
    {"less_eq", eOperator},
    {"more", eOperator},
    {"more_eq", eOperator},
    {"contains", eOperator},
    {"not_contains", eOperator},
    {"plus", eOperator},
    {"minus", eOperator},
    {"times", eOperator},
    {"divide", eOperator},
    {"if", eOperator},
    {"not", eUnary},
    {"floor", eUnary},
    {"ceil", eUnary},
    {"round", eUnary},
    {"trunc", eUnary},
    {"test", eTest},
    {"edit", eEdit},
    {"pattern", ePattern},
    {"patelt", ePatelt},
    {"acceptfont", eAcceptFont},
    {"rejectfont", eRejectFont},
};

TElement ElementNamed(const char *name)
{
    for (const auto &[n, e] : kElements)
        if (std::strcmp(n, name) == 0)
            return e;
    return eOther;
}

// The kinds of the values on fontconfig's reader's stack.
enum TKind {
    vString,
    vFamily,
    vConstant,
    vGlob,
    vName,
    vPattern,
    vFamilies,
    vInteger,
    vDouble,
    vMatrix,
    vRange,
    vBool,
    vCharSet,
    vLangSet,
    vTest,
    vExpression,
    vEdit,
};

struct TValue {
    explicit TValue(TKind kind, std::string text = {}) : Kind(kind), Text(std::move(text)) {}

    TKind Kind;
    std::string Text; // vString, vConstant, vGlob
    int Integer = 0;
    double Double = 0;
    FcBool Bool = FcFalse;
    TCharSetPtr CharSet;
    TLangSetPtr LangSet;
    TRangePtr Range;
    TPatternPtr Pattern;

    // Whether fontconfig makes an expression of it (an operand, a matrix's element).
    bool IsExpression() const
    {
        return Kind != vGlob && Kind != vPattern && Kind != vTest && Kind != vEdit;
    }
};

// An open element: its attributes and its text.
struct TFrame {
    TElement Element;
    std::vector<std::pair<std::string, std::string>> Attributes;
    std::string Text;

    const std::string *Attribute(const char *name) const
    {
        for (const auto &[n, v] : Attributes)
            if (n == name)
                return &v;
        return nullptr;
    }
    // Whether the attribute is missing or one of values.
    bool AttributeIn(const char *name, std::initializer_list<const char *> values) const
    {
        const std::string *a = Attribute(name);
        return a == nullptr ||
               std::any_of(values.begin(), values.end(), [&](const char *v) { return *a == v; });
    }
};

// An <int>: strtol in any base, the whole text.
std::optional<int> ReadInteger(const std::string &text)
{
    char *end = nullptr;
    const long l = std::strtol(text.c_str(), &end, 0);
    if (end != text.c_str() + text.size())
        return std::nullopt;
    return int(l);
}

// A <double>: strtod of the whole text, its '.' taken for the locale's decimal point.
std::optional<double> ReadDouble(const std::string &text)
{
    const char *s = text.c_str();
    const char *point = std::localeconv()->decimal_point;
    const size_t pointLength = std::strlen(point);
    const char *dot = std::strchr(s, '.');
    char *end = nullptr;
    double d = 0;
    if (dot != nullptr && (point[0] != '.' || point[1] != 0)) {
        if (text.size() + pointLength > 128) // fontconfig's buffer
            return std::nullopt;
        const std::string local = std::string(s, dot) + point + (dot + 1);
        d = std::strtod(local.c_str(), &end);
        const char *stop = s + (end - local.c_str());
        if (stop > dot)
            stop -= pointLength - 1;
        end = const_cast<char *>(stop);
    } else {
        d = std::strtod(s, &end);
    }
    if (end != s + text.size())
        return std::nullopt;
    return d;
}

// A <bool>, by its first letters; one not known is false.
FcBool ReadBool(const std::string &text)
{
    auto lower = [](char c) { return 'A' <= c && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    const char c0 = lower(text.c_str()[0]);
    if (c0 == 't' || c0 == 'y' || c0 == '1')
        return FcTrue;
    if (c0 == 'd' || c0 == 'x' || c0 == '2')
        return FcDontCare;
    if (c0 == 'o') {
        const char c1 = lower(text.c_str()[1]);
        if (c1 == 'n')
            return FcTrue;
        if (c1 == 'a')
            return FcDontCare;
    }
    return FcFalse;
}

// Adds every value of `from` to `to`.
void Append(FcPattern *to, const FcPattern *from)
{
    FcPatternIter it;
    FcPatternIterStart(from, &it);
    if (!FcPatternIterIsValid(from, &it))
        return; // an empty pattern
    do {
        const char *object = FcPatternIterGetObject(from, &it);
        for (int i = 0, n = FcPatternIterValueCount(from, &it); i < n; ++i) {
            FcValue v;
            if (FcPatternIterGetValue(from, &it, i, &v, nullptr) == FcResultMatch &&
                !FcPatternAdd(to, object, v, FcTrue))
                throw std::bad_alloc();
        }
    } while (FcPatternIterNext(from, &it));
}

class TReader
{
public:
    explicit TReader(TSelectionRules &rules) : FRules(rules) {}

    void Start(const XML_Char *name, const XML_Char **attributes)
    {
        TFrame &f = FFrames.emplace_back();
        f.Element = ElementNamed(name);
        for (const XML_Char **a = attributes; *a != nullptr; a += 2)
            f.Attributes.emplace_back(a[0], a[1]);
    }
    void Text(const XML_Char *s, int length)
    {
        if (!FFrames.empty())
            FFrames.back().Text.append(s, size_t(length));
    }
    void End()
    {
        if (FFrames.empty())
            return;
        EndElement(FFrames.back());
        // The values of the element nothing took, down to one it gave or one below.
        while (HasValue())
            FStack.pop_back();
        FFrames.pop_back();
    }

private:
    TSelectionRules &FRules;
    std::vector<TFrame> FFrames;
    // fontconfig's stack of values, each with the depth of the element it was given to.
    // fontconfig tells an element's values by the address of the element's record, one of a
    // row by depth: so an element's values that were left under the value it gave stay, and
    // end the reading of the values below them for the elements around it, and are taken by
    // a later element of the same depth once they are on top.
    std::vector<std::pair<size_t, TValue>> FStack;

    // Whether the value on top was given to the open element.
    bool HasValue() const { return !FStack.empty() && FStack.back().first == FFrames.size(); }
    // That value, taken off.
    std::optional<TValue> Pop()
    {
        if (!HasValue())
            return std::nullopt;
        TValue v = std::move(FStack.back().second);
        FStack.pop_back();
        return v;
    }
    // Gives the element that encloses the open one a value.
    void Give(TValue v) { FStack.emplace_back(FFrames.size() - 1, std::move(v)); }
    void Give(TKind kind) { Give(TValue(kind)); }
    // Takes the values that are expressions, the last first, up to one that is not (taken
    // too); how many.
    int PopExpressions()
    {
        int n = 0;
        while (std::optional<TValue> v = Pop()) {
            if (!v->IsExpression())
                break;
            ++n;
        }
        return n;
    }

    void EndElement(TFrame &f);
    void EndCharSet();
    void EndLangSet();
    void EndRange();
    void EndMatrix();
    void EndPatelt(const TFrame &f);
    void EndPattern();
    void EndSelector(bool accept);
};

void TReader::EndElement(TFrame &f)
{
    switch (f.Element) {
    case eInt:
        if (std::optional<int> i = ReadInteger(f.Text)) {
            TValue v{vInteger};
            v.Integer = *i;
            Give(std::move(v));
        }
        break;
    case eDouble:
        if (std::optional<double> d = ReadDouble(f.Text)) {
            TValue v{vDouble};
            v.Double = *d;
            Give(std::move(v));
        }
        break;
    case eString:
    case eConst:
    case eGlob:
        Give(TValue(f.Element == eString  ? vString
                    : f.Element == eConst ? vConstant
                                          : vGlob,
                    std::move(f.Text)));
        break;
    case eBool: {
        TValue v{vBool};
        v.Bool = ReadBool(f.Text);
        Give(std::move(v));
        break;
    }
    case eCharSet:
        EndCharSet();
        break;
    case eLangSet:
        EndLangSet();
        break;
    case eRange:
        EndRange();
        break;
    case eMatrix:
        EndMatrix();
        break;
    case eName:
        if (f.AttributeIn("target", {"pattern", "font", "default"}))
            Give(vName);
        break;
    case eFamily:
        Give(vFamily);
        break;
    case eFamilies: {
        bool any = false;
        while (std::optional<TValue> v = Pop())
            any = any || v->Kind == vFamily;
        if (any)
            Give(vFamilies);
        break;
    }
    case eOperator:
        if (PopExpressions() > 0)
            Give(vExpression);
        break;
    case eUnary:
        if (std::optional<TValue> v = Pop(); v && v->IsExpression())
            Give(vExpression);
        break;
    case eTest:
        if (f.AttributeIn("target", {"pattern", "font", "scan", "default"}) &&
            f.AttributeIn("qual", {"any", "all", "first", "not_first"}) &&
            f.Attribute("name") != nullptr &&
            f.AttributeIn("compare", {"eq", "not_eq", "less", "less_eq", "more", "more_eq",
                                      "contains", "not_contains"}) &&
            PopExpressions() > 0)
            Give(vTest);
        break;
    case eEdit:
        if (f.Attribute("name") != nullptr &&
            f.AttributeIn("mode", {"assign", "assign_replace", "prepend", "prepend_first", "append",
                                   "append_last", "delete", "delete_all"}) &&
            f.AttributeIn("binding", {"weak", "strong", "same"}))
            Give(vEdit);
        break;
    case ePattern:
        EndPattern();
        break;
    case ePatelt:
        EndPatelt(f);
        break;
    case eAcceptFont:
    case eRejectFont:
        EndSelector(f.Element == eAcceptFont);
        break;
    case eOther:
        break;
    }
}

void TReader::EndCharSet()
{
    TValue out{vCharSet};
    out.CharSet.reset(Made(FcCharSetCreate()));
    int added = 0;
    while (std::optional<TValue> v = Pop()) {
        if (v->Kind == vInteger) {
            added += FcCharSetAddChar(out.CharSet.get(), FcChar32(v->Integer)) != FcFalse;
        } else if (v->Kind == vRange) {
            double begin = 0, end = 0;
            FcRangeGetDouble(v->Range.get(), &begin, &end);
            const FcChar32 first = FcChar32(int64_t(begin)), last = FcChar32(int64_t(end));
            // No character past U+FFFFFF is added: the range stops there.
            for (uint64_t c = first; c <= std::min<uint64_t>(last, 0xFFFFFF); ++c)
                added += FcCharSetAddChar(out.CharSet.get(), FcChar32(c)) != FcFalse;
        }
    }
    if (added > 0)
        Give(std::move(out));
}

void TReader::EndLangSet()
{
    TValue out{vLangSet};
    out.LangSet.reset(Made(FcLangSetCreate()));
    int added = 0;
    while (std::optional<TValue> v = Pop())
        if (v->Kind == vString)
            added += FcLangSetAdd(out.LangSet.get(),
                                  reinterpret_cast<const FcChar8 *>(v->Text.c_str())) != FcFalse;
    if (added > 0)
        Give(std::move(out));
}

// Two numbers, the last given first; a double makes both doubles; anything else counts as 0.
void TReader::EndRange()
{
    FcChar32 n[2] = {0, 0};
    double d[2] = {0, 0};
    bool doubles = false;
    int at = 1;
    while (HasValue()) {
        if (at < 0)
            return; // more than two
        const TValue v = std::move(*Pop());
        if (v.Kind == vInteger) {
            if (doubles)
                d[at] = v.Integer;
            else
                n[at] = FcChar32(v.Integer);
        } else if (v.Kind == vDouble) {
            if (at == 0 && !doubles)
                d[1] = n[1];
            d[at] = v.Double;
            doubles = true;
        } else if (doubles) {
            d[at] = 0;
        } else {
            n[at] = 0;
        }
        --at;
    }
    if (at >= 0 || (doubles ? d[0] > d[1] : n[0] > n[1]))
        return;
    TValue out{vRange};
    out.Range.reset(
        Made(doubles ? FcRangeCreateDouble(d[0], d[1]) : FcRangeCreateInteger(n[0], n[1])));
    Give(std::move(out));
}

// Four expressions, nothing more.
void TReader::EndMatrix()
{
    bool whole = true;
    for (int i = 0; i < 4; ++i) {
        std::optional<TValue> v = Pop();
        whole = whole && v && v->IsExpression();
    }
    if (!whole)
        return;
    if (std::optional<TValue> more = Pop(); more && more->IsExpression())
        return;
    Give(vMatrix);
}

// The values, the last first, up to one no face's element takes (taken too, and the values before
// it left) or one the element's type refuses.
void TReader::EndPatelt(const TFrame &f)
{
    const std::string *name = f.Attribute("name");
    if (name == nullptr)
        return;
    TValue out{vPattern};
    out.Pattern.reset(Made(FcPatternCreate()));
    while (std::optional<TValue> v = Pop()) {
        FcValue value{};
        value.type = FcTypeVoid;
        switch (v->Kind) {
        case vString:
            value.type = FcTypeString;
            value.u.s = reinterpret_cast<const FcChar8 *>(v->Text.c_str());
            break;
        case vConstant:
            if (FcNameConstant(reinterpret_cast<const FcChar8 *>(v->Text.c_str()), &value.u.i))
                value.type = FcTypeInteger;
            break;
        case vInteger:
            value.type = FcTypeInteger;
            value.u.i = v->Integer;
            break;
        case vDouble:
            value.type = FcTypeDouble;
            value.u.d = v->Double;
            break;
        case vBool:
            value.type = FcTypeBool;
            value.u.b = v->Bool;
            break;
        case vCharSet:
            value.type = FcTypeCharSet;
            value.u.c = v->CharSet.get();
            break;
        case vLangSet:
            value.type = FcTypeLangSet;
            value.u.l = v->LangSet.get();
            break;
        case vRange:
            value.type = FcTypeRange;
            value.u.r = v->Range.get();
            break;
        default:
            break;
        }
        if (value.type == FcTypeVoid ||
            !FcPatternAdd(out.Pattern.get(), name->c_str(), value, FcTrue))
            break;
    }
    Give(std::move(out));
}

void TReader::EndPattern()
{
    TValue out{vPattern};
    out.Pattern.reset(Made(FcPatternCreate()));
    while (std::optional<TValue> v = Pop())
        if (v->Kind == vPattern)
            Append(out.Pattern.get(), v->Pattern.get());
    Give(std::move(out));
}

void TReader::EndSelector(bool accept)
{
    while (std::optional<TValue> v = Pop()) {
        if (v->Kind == vGlob)
            (accept ? FRules.AcceptGlobs : FRules.RejectGlobs).push_back(std::move(v->Text));
        else if (v->Kind == vPattern)
            (accept ? FRules.AcceptPatterns : FRules.RejectPatterns)
                .push_back(std::move(v->Pattern));
    }
}

// expat's handlers: an exception ends the reading and is raised again after it.
struct TParse {
    TReader Reader;
    XML_Parser Parser;
    std::exception_ptr Failure;

    template <class F> static void Guarded(void *data, F &&f)
    {
        auto &p = *static_cast<TParse *>(data);
        try {
            f(p.Reader);
        } catch (...) {
            p.Failure = std::current_exception();
            XML_StopParser(p.Parser, XML_FALSE);
        }
    }
    static void Start(void *data, const XML_Char *name, const XML_Char **attributes)
    {
        Guarded(data, [&](TReader &r) { r.Start(name, attributes); });
    }
    static void End(void *data, const XML_Char *)
    {
        Guarded(data, [](TReader &r) { r.End(); });
    }
    static void Text(void *data, const XML_Char *s, int length)
    {
        Guarded(data, [&](TReader &r) { r.Text(s, length); });
    }
};

} // namespace

void ReadSelectionRules(const std::string &configurationText, TSelectionRules &rules)
{
    // fontconfig reads a file's text up to its first NUL, as UTF-8 whatever it declares.
    const size_t length = std::min(configurationText.find('\0'), configurationText.size());
    std::unique_ptr<XML_ParserStruct, TRelease<XML_ParserFree>> parser(
        Made(XML_ParserCreate("UTF-8")));
    TParse parse{TReader(rules), parser.get(), nullptr};
    XML_SetUserData(parser.get(), &parse);
    XML_SetElementHandler(parser.get(), TParse::Start, TParse::End);
    XML_SetCharacterDataHandler(parser.get(), TParse::Text);
    // In pieces an int can count; the reading stops at the first error, as fontconfig's does.
    constexpr size_t kPiece = size_t(1) << 20;
    size_t at = 0;
    do {
        const size_t n = std::min(kPiece, length - at);
        at += n;
        if (XML_Parse(parser.get(), configurationText.data() + at - n, int(n), at == length) !=
            XML_STATUS_OK)
            break;
    } while (at < length);
    if (parse.Failure)
        std::rethrow_exception(parse.Failure);
}

} // namespace qel
