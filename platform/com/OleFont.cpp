/*
 * Implements a font object reached only through dispatch. One shared member description lists
 * Name, Size, Bold and Italic as get/put pairs under DISPIDs 0, 2, 3 and 4. Each instance binds
 * those pairs to lambdas over its own TOleFontDesc, and GetIDsOfNames and Invoke pass straight to
 * that table. ReadFontDesc goes the other way, pulling the same four DISPIDs out of any IDispatch.
 */
#include "platform/com/OleFont.h"

#include "platform/rtl/CodePage.h"

namespace qel
{

namespace
{

const TInterfaceInfo &FontInfo()
{
    // Built once on first call and shared by every instance and by GetTypeInfo, so the pointer
    // GetTypeInfo hands out stays valid.
    static const TInterfaceInfo info = [] {
        TInterfaceInfo i;
        i.Name = "IFontDisp";
        i.IID = IID_IFontDisp;
        i.Flags = tfDispInterface;
        i.Help = "Font object";
        // Each property is listed twice under one DISPID, as getter and as setter, each with a
        // single Value parameter.
        auto prop = [&](TDispID id, const char *name, uint16_t vt, const char *type) {
            i.Members.push_back({id, name, mkPropGet, {{"Value", vt, type}}, false});
            i.Members.push_back({id, name, mkPropPut, {{"Value", vt, type}}, false});
        };
        prop(0, "Name", VT_BSTR, "BSTR");
        prop(2, "Size", VT_I4, "long");
        prop(3, "Bold", VT_BOOL, "VARIANT_BOOL");
        prop(4, "Italic", VT_BOOL, "VARIANT_BOOL");
        return i;
    }();
    return info;
}

} // namespace

TComPtr<TOleFont> TOleFont::Create(const TOleFontDesc &desc)
{
    return TComPtr<TOleFont>(new TOleFont(desc));
}

TOleFont::TOleFont(const TOleFontDesc &desc) : FDesc(desc), FTable(FontInfo())
{
    // Each handler captures this, so it acts on this object's FDesc; the name travels as UTF-16
    // through dispatch and is kept as UTF-8 inside.
    FTable.Bind(0, mkPropGet, [this](TDispParams &, TVariant *r) {
        *r = TVariant::Str(AnsiToUtf16(FDesc.Name, CP_UTF8));
        return S_OK;
    });
    FTable.Bind(0, mkPropPut, [this](TDispParams &p, TVariant *) {
        FDesc.Name = Utf16ToAnsi(p.Args[0].StrVal, CP_UTF8);
        return S_OK;
    });
    FTable.Bind(2, mkPropGet, [this](TDispParams &, TVariant *r) {
        *r = TVariant::I4(FDesc.Size);
        return S_OK;
    });
    FTable.Bind(2, mkPropPut, [this](TDispParams &p, TVariant *) {
        // Sizes outside 1..1638 are refused and the old size stays; 0 or -12, for example, give
        // E_INVALIDARG.
        if (p.Args[0].IntVal <= 0 || p.Args[0].IntVal > 1638)
            return E_INVALIDARG;
        FDesc.Size = p.Args[0].IntVal;
        return S_OK;
    });
    FTable.Bind(3, mkPropGet, [this](TDispParams &, TVariant *r) {
        *r = TVariant::Bool(FDesc.Bold);
        return S_OK;
    });
    FTable.Bind(3, mkPropPut, [this](TDispParams &p, TVariant *) {
        FDesc.Bold = p.Args[0].BoolVal;
        return S_OK;
    });
    FTable.Bind(4, mkPropGet, [this](TDispParams &, TVariant *r) {
        *r = TVariant::Bool(FDesc.Italic);
        return S_OK;
    });
    FTable.Bind(4, mkPropPut, [this](TDispParams &p, TVariant *) {
        FDesc.Italic = p.Args[0].BoolVal;
        return S_OK;
    });
}

IUnknown *TOleFont::InterfaceFor(const TIID &iid)
{
    // All three interfaces resolve to the one IDispatch base.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IFontDisp)
        return static_cast<IDispatch *>(this);
    return nullptr;
}

HRESULT TOleFont::GetTypeInfoCount(uint32_t *count)
{
    if (!count)
        return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT TOleFont::GetTypeInfo(uint32_t index, const TInterfaceInfo **info)
{
    if (!info)
        return E_POINTER;
    if (index != 0)
        return E_INVALIDARG;
    *info = &FontInfo();
    return S_OK;
}

HRESULT TOleFont::GetIDsOfNames(const std::vector<WideString> &names, std::vector<TDispID> &ids)
{
    return FTable.GetIDsOfNames(names, ids);
}

HRESULT TOleFont::Invoke(TDispID id, uint16_t flags, TDispParams &params, TVariant *result,
                         TExcepInfo *excepInfo)
{
    return FTable.Invoke(id, flags, params, result, excepInfo);
}

bool ReadFontDesc(IDispatch *font, TOleFontDesc &desc)
{
    if (!font)
        return false;
    TOleFontDesc d;
    // Each property is read with no arguments and then coerced to the wanted variant type before
    // its field is used.
    auto get = [&](TDispID id, uint16_t vt, TVariant &v) {
        TDispParams none;
        return Succeeded(font->Invoke(id, DISPATCH_PROPERTYGET, none, &v, nullptr)) &&
               Succeeded(VariantChangeType(v, vt));
    };
    TVariant name, size, bold, italic;
    if (!get(0, VT_BSTR, name) || !get(2, VT_I4, size) || !get(3, VT_BOOL, bold) ||
        !get(4, VT_BOOL, italic))
        return false;
    d.Name = Utf16ToAnsi(name.StrVal, CP_UTF8);
    d.Size = size.IntVal;
    d.Bold = bold.BoolVal;
    d.Italic = italic.BoolVal;
    // desc is written only after all four reads succeed; on any failure it keeps its old contents.
    desc = d;
    return true;
}

} // namespace qel
