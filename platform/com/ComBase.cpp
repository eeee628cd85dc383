/*
 * Defines the interface identifiers the library compares against, and the in-place variant
 * conversion that automation arguments go through. Conversion runs in two steps: the source is
 * first reduced to a 32-bit integer (Booleans as -1 or 0, strings parsed as decimal), then that
 * integer is built into the target kind, with a range check for two-byte integers.
 */
#include "platform/com/ComBase.h"

#include "platform/rtl/CodePage.h"

#include <cstdlib>
#include <stdexcept>

namespace qel
{

TGuid GuidOf(const char *braced)
{
    return StringToGuid(braced);
}

// The identifiers each interface is recognised by in QueryInterface.
const TIID IID_IUnknown = GuidOf("{00000000-0000-0000-C000-000000000046}");
const TIID IID_IDispatch = GuidOf("{00020400-0000-0000-C000-000000000046}");
const TIID IID_IClassFactory = GuidOf("{00000001-0000-0000-C000-000000000046}");
const TIID IID_IConnectionPointContainer = GuidOf("{B196B284-BAB4-101A-B69C-00AA00341D07}");
const TIID IID_IConnectionPoint = GuidOf("{B196B286-BAB4-101A-B69C-00AA00341D07}");
const TIID IID_IPropertyBag = GuidOf("{55272A00-42CB-11CE-8135-00AA004BB851}");
const TIID IID_IPersistPropertyBag = GuidOf("{37D84F60-42CB-11CE-8135-00AA004BB851}");
const TIID IID_IObjectSafety = GuidOf("{CB5BDC81-93C1-11CF-8F20-00805F2CD064}");
const TIID IID_IFontDisp = GuidOf("{BEF6E003-A874-101A-8BBA-00AA00300CAB}");
const TIID IID_IOleObject = GuidOf("{00000112-0000-0000-C000-000000000046}");
const TIID IID_IOleClientSite = GuidOf("{00000118-0000-0000-C000-000000000046}");

namespace
{

bool ParseInt(const WideString &s, int32_t &out)
{
    // The narrowed copy is only used after the loop below has checked that every unit is ASCII.
    std::string a(s.begin(), s.end());
    for (char16_t c : s)
        if (c > 127)
            return false;
    if (a.empty())
        return false;
    char *end = nullptr;
    long v = std::strtol(a.c_str(), &end, 10);
    // Text after the number or a value outside 32 bits is refused: "12a" and "" fail, " 12" passes
    // because strtol skips leading space, and "-5" gives -5.
    if (*end != 0 || v < INT32_MIN || v > INT32_MAX)
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

WideString IntText(int32_t v)
{
    std::string s = std::to_string(v);
    return WideString(s.begin(), s.end());
}

} // namespace

HRESULT VariantChangeType(TVariant &v, uint16_t vt)
{
    if (v.vt == vt)
        return S_OK;
    int32_t n = 0;
    switch (v.vt) {
    case VT_I2:
    case VT_I4:
        n = v.IntVal;
        break;
    case VT_BOOL:
        // True becomes -1, the automation value of true, so Bool to I4 gives -1.
        n = v.BoolVal ? -1 : 0;
        break;
    // A by-reference two-byte integer is read through the caller's pointer.
    case VT_BYREF | VT_I2:
        if (!v.RefI2)
            return E_POINTER;
        n = *v.RefI2;
        break;
    case VT_BSTR:
        // Strings convert only to numbers and Booleans; "0" gives false and any other number gives
        // true.
        if (vt == VT_I2 || vt == VT_I4 || vt == VT_BOOL) {
            if (!ParseInt(v.StrVal, n))
                return DISP_E_TYPEMISMATCH;
            break;
        }
        return DISP_E_TYPEMISMATCH;
    default:
        return DISP_E_TYPEMISMATCH;
    }
    TVariant r;
    switch (vt) {
    case VT_I2:
        // Two-byte targets are range-checked, so 70000 fails rather than wrapping.
        if (n < INT16_MIN || n > INT16_MAX)
            return DISP_E_TYPEMISMATCH;
        r = TVariant::I2(static_cast<int16_t>(n));
        break;
    case VT_I4:
        r = TVariant::I4(n);
        break;
    case VT_BOOL:
        r = TVariant::Bool(n != 0);
        break;
    case VT_BSTR:
        // Booleans become "True" or "False" and integers become decimal text, so true gives "True"
        // but I4 -1 gives "-1".
        r = TVariant::Str(v.vt == VT_BOOL ? (n ? u"True" : u"False") : IntText(n));
        break;
    default:
        return DISP_E_TYPEMISMATCH;
    }
    // v is replaced only on success; every failure leaves it as it was.
    v = std::move(r);
    return S_OK;
}

} // namespace qel
