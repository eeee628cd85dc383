/*
 * Keeps the values in a map keyed by the ASCII-lower-cased name, so Write, Read and Set meet on
 * one key whatever case the caller uses.
 */
#include "platform/com/PropertyBag.h"

#include "platform/rtl/CodePage.h"

namespace qel
{

IUnknown *TPropertyBag::InterfaceFor(const TIID &iid)
{
    if (iid == IID_IUnknown || iid == IID_IPropertyBag)
        return static_cast<IPropertyBag *>(this);
    return nullptr;
}

WideString TPropertyBag::Key(const WideString &name)
{
    // Only A-Z are folded: "Width" and "WIDTH" share a key, while non-ASCII letters keep their
    // case.
    WideString k = name;
    for (char16_t &c : k)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return k;
}

HRESULT TPropertyBag::Read(const WideString &name, TVariant &value, IErrorLog *)
{
    auto it = FValues.find(Key(name));
    if (it == FValues.end())
        return E_INVALIDARG;
    // A caller that presets value's type gets a converted copy; when conversion fails its error is
    // returned and value is left as it was.
    if (value.vt != VT_EMPTY && value.vt != it->second.vt) {
        TVariant v = it->second;
        HRESULT hr = VariantChangeType(v, value.vt);
        if (Failed(hr))
            return hr;
        value = std::move(v);
        return S_OK;
    }
    value = it->second;
    return S_OK;
}

HRESULT TPropertyBag::Write(const WideString &name, const TVariant &value)
{
    FValues[Key(name)] = value;
    return S_OK;
}

void TPropertyBag::Set(const std::string &utf8Name, const std::string &utf8Value)
{
    Write(AnsiToUtf16(utf8Name, CP_UTF8), TVariant::Str(AnsiToUtf16(utf8Value, CP_UTF8)));
}

} // namespace qel
