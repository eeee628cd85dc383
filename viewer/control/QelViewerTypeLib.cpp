// The QelViewer type library as tables, and the dispatch of IQelViewerX bound to them.
#include "viewer/control/QelViewerX.h"

#include "platform/rtl/CodePage.h"

namespace qel
{

// LIBID keys the TypeLib entries. CLASS_QelViewerX is the only class QelGetClassObject accepts.
// The interface IDs become the Interface keys written at registration.
const TGuid LIBID_QelViewer = GuidOf("{2045671C-26BE-11D5-97A8-0050BADA21BA}");
const TIID IID_IQelViewerX = GuidOf("{2045671D-26BE-11D5-97A8-0050BADA21BA}");
const TIID DIID_IQelViewerXEvents = GuidOf("{2045671F-26BE-11D5-97A8-0050BADA21BA}");
const TCLSID CLASS_QelViewerX = GuidOf("{20456721-26BE-11D5-97A8-0050BADA21BA}");

namespace
{

// Each row expands into dispatch members. It always gives a property get, adds a put unless
// ReadOnly, and adds a putref when PutRef is set. Hidden is copied to every member the row
// produces.
struct TProp {
    TDispID Id;
    const char *Name;
    uint16_t VT;
    const char *Type;
    bool ReadOnly;
    bool Hidden;
    bool PutRef;
};

// The active form's standard properties and the control's own, in function-table order.
const TProp Props[] = {
    {1, "Visible", VT_BOOL, "VARIANT_BOOL", false, true, false},
    {2, "AutoScroll", VT_BOOL, "VARIANT_BOOL", false, false, false},
    {3, "AutoSize", VT_BOOL, "VARIANT_BOOL", false, false, false},
    {4, "AxBorderStyle", VT_I4, "TxActiveFormBorderStyle", false, false, false},
    {DISPID_CAPTION, "Caption", VT_BSTR, "BSTR", false, false, false},
    {DISPID_BACKCOLOR, "Color", VT_I4, "OLE_COLOR", false, false, false},
    {DISPID_FONT, "Font", VT_DISPATCH, "IFontDisp", false, false, true},
    {5, "KeyPreview", VT_BOOL, "VARIANT_BOOL", false, false, false},
    {6, "PixelsPerInch", VT_I4, "long", false, false, false},
    {7, "PrintScale", VT_I4, "TxPrintScale", false, false, false},
    {8, "Scaled", VT_BOOL, "VARIANT_BOOL", false, false, false},
    {9, "Active", VT_BOOL, "VARIANT_BOOL", true, true, false},
    {10, "DropTarget", VT_BOOL, "VARIANT_BOOL", false, true, false},
    {11, "HelpFile", VT_BSTR, "BSTR", false, true, false},
    {12, "DoubleBuffered", VT_BOOL, "VARIANT_BOOL", false, true, false},
    {13, "VisibleDockClientCount", VT_I4, "long", true, true, false},
    {DISPID_ENABLED, "Enabled", VT_BOOL, "VARIANT_BOOL", false, true, false},
    {14, "Cursor", VT_I2, "short", false, false, false},
    {DISPID_Src, "Src", VT_BSTR, "BSTR", true, false, false},
};

} // namespace

// Built once, on first use; the returned reference stays valid for the process. The 19 rows give
// 19 gets. The 16 writable rows add 16 puts, and Font adds one putref. With Print and LoadFile,
// that makes 38 members, in table order: get, put, putref per property.
const TInterfaceInfo &IQelViewerXInfo()
{
    static const TInterfaceInfo info = [] {
        TInterfaceInfo i;
        i.Name = "IQelViewerX";
        i.IID = IID_IQelViewerX;
        i.Flags = tfDual | tfOleAutomation | tfDispatchable;
        i.Help = "Dispatch interface for QelViewerX Control";
        for (const TProp &p : Props) {
            // The single "Value" parameter carries both the variant type and the declared type
            // name, e.g. Color is VT_I4 declared as OLE_COLOR.
            TParamInfo value{"Value", p.VT, p.Type};
            i.Members.push_back({p.Id, p.Name, mkPropGet, {value}, p.Hidden});
            if (!p.ReadOnly)
                i.Members.push_back({p.Id, p.Name, mkPropPut, {value}, p.Hidden});
            if (p.PutRef)
                i.Members.push_back({p.Id, p.Name, mkPropPutRef, {value}, p.Hidden});
        }
        // Print and LoadFile come after every property, so their members always close the function
        // table.
        i.Members.push_back({DISPID_Print, "Print", mkMethod, {}, false});
        i.Members.push_back(
            {DISPID_LoadFile, "LoadFile", mkMethod, {{"filename", VT_BSTR, "BSTR"}}, false});
        return i;
    }();
    return info;
}

// The events dispinterface is built once. OnKeyPress takes Key by reference (VT_BYREF | VT_I2),
// which lets a sink change the key; TQelViewerX::KeyPress reads it back.
const TInterfaceInfo &IQelViewerXEventsInfo()
{
    static const TInterfaceInfo info = [] {
        TInterfaceInfo i;
        i.Name = "IQelViewerXEvents";
        i.IID = DIID_IQelViewerXEvents;
        i.Flags = tfDispInterface;
        i.Help = "Events interface for QelViewerX Control";
        // Every event takes no argument except OnKeyPress.
        i.Members = {
            {DISPID_OnActivate, "OnActivate", mkMethod, {}, false},
            {DISPID_OnClick, "OnClick", mkMethod, {}, false},
            {DISPID_OnCreate, "OnCreate", mkMethod, {}, false},
            {DISPID_OnDblClick, "OnDblClick", mkMethod, {}, false},
            {DISPID_OnDestroy, "OnDestroy", mkMethod, {}, false},
            {DISPID_OnDeactivate, "OnDeactivate", mkMethod, {}, false},
            {DISPID_OnKeyPress, "OnKeyPress", mkMethod, {{"Key", VT_BYREF | VT_I2, "short"}}, false},
            {DISPID_OnPaint, "OnPaint", mkMethod, {}, false},
        };
        return i;
    }();
    return info;
}

// The library holds pointers to the two function-static interface infos. Those live for the
// process, so the pointers stay valid as long as the library does.
const TTypeLibInfo &QelViewerTypeLibrary()
{
    static const TTypeLibInfo lib = [] {
        TTypeLibInfo l;
        l.Name = "QelViewer";
        l.Help = "QelViewer Library";
        l.Guid = LIBID_QelViewer;
        l.MajorVersion = 1;
        l.MinorVersion = 0;
        // The locale is 1033, and stdole2.tlb is imported for the standard types the properties
        // name.
        l.LocaleID = 1033;
        l.Imports = {"stdole2.tlb"};
        // The first two enum names match the Type strings of the AxBorderStyle and PrintScale
        // properties in Props. Their values are the numbers those int properties carry.
        l.Enums = {
            {"TxActiveFormBorderStyle",
             GuidOf("{20456723-26BE-11D5-97A8-0050BADA21BA}"),
             {{"afbNone", 0}, {"afbSingle", 1}, {"afbSunken", 2}, {"afbRaised", 3}}},
            {"TxPrintScale",
             GuidOf("{20456724-26BE-11D5-97A8-0050BADA21BA}"),
             {{"poNone", 0}, {"poProportional", 1}, {"poPrintToFit", 2}}},
            {"TxMouseButton",
             GuidOf("{20456725-26BE-11D5-97A8-0050BADA21BA}"),
             {{"mbLeft", 0}, {"mbRight", 1}, {"mbMiddle", 2}}},
        };
        // RegisterClass and UnregisterClass walk this list to write and remove one Interface key
        // each.
        l.Interfaces = {&IQelViewerXInfo(), &IQelViewerXEventsInfo()};
        // The coclass names IQelViewerX as its interface and IQelViewerXEvents as its event
        // source. It can be created and is marked as a control.
        l.CoClasses = {{"QelViewerX", CLASS_QelViewerX, cfCanCreate | cfControl,
                        "QelViewerX Control", "IQelViewerX", "IQelViewerXEvents"}};
        return l;
    }();
    return lib;
}

// Binds each DISPID and member kind to one TQelViewerX method. The three helpers bind a get always
// and a put only when a setter is given, so passing nullptr leaves the put unbound. This matches
// the ReadOnly rows in Props. Font and Cursor are bound by hand because their types fit no helper.
void TQelViewerX::BindDispatch()
{
    using P = TDispParams;
    auto boolProp = [this](TDispID id, HRESULT (TQelViewerX::*get)(bool *),
                           HRESULT (TQelViewerX::*set)(bool)) {
        // The result variant is filled even when the getter fails, so a failure still returns the
        // default value (false, 0 or empty) next to its HRESULT.
        FDispatch.Bind(id, mkPropGet, [this, get](P &, TVariant *r) {
            bool v = false;
            HRESULT hr = (this->*get)(&v);
            *r = TVariant::Bool(v);
            return hr;
        });
        if (set)
            FDispatch.Bind(id, mkPropPut,
                           [this, set](P &p, TVariant *) { return (this->*set)(p.Args[0].BoolVal); });
    };
    auto intProp = [this](TDispID id, HRESULT (TQelViewerX::*get)(int32_t *),
                          HRESULT (TQelViewerX::*set)(int32_t)) {
        FDispatch.Bind(id, mkPropGet, [this, get](P &, TVariant *r) {
            int32_t v = 0;
            HRESULT hr = (this->*get)(&v);
            *r = TVariant::I4(v);
            return hr;
        });
        if (set)
            FDispatch.Bind(id, mkPropPut,
                           [this, set](P &p, TVariant *) { return (this->*set)(p.Args[0].IntVal); });
    };
    auto strProp = [this](TDispID id, HRESULT (TQelViewerX::*get)(WideString *),
                          HRESULT (TQelViewerX::*set)(const WideString &)) {
        FDispatch.Bind(id, mkPropGet, [this, get](P &, TVariant *r) {
            WideString v;
            HRESULT hr = (this->*get)(&v);
            *r = TVariant::Str(v);
            return hr;
        });
        if (set)
            FDispatch.Bind(id, mkPropPut,
                           [this, set](P &p, TVariant *) { return (this->*set)(p.Args[0].StrVal); });
    };
    boolProp(1, &TQelViewerX::get_Visible, &TQelViewerX::set_Visible);
    boolProp(2, &TQelViewerX::get_AutoScroll, &TQelViewerX::set_AutoScroll);
    boolProp(3, &TQelViewerX::get_AutoSize, &TQelViewerX::set_AutoSize);
    intProp(4, &TQelViewerX::get_AxBorderStyle, &TQelViewerX::set_AxBorderStyle);
    strProp(DISPID_CAPTION, &TQelViewerX::get_Caption, &TQelViewerX::set_Caption);
    intProp(DISPID_BACKCOLOR, &TQelViewerX::get_Color, &TQelViewerX::set_Color);
    // get_Font hands out a reference. The variant takes its own, so the getter's reference is
    // released here to keep the count balanced.
    FDispatch.Bind(DISPID_FONT, mkPropGet, [this](P &, TVariant *r) {
        IDispatch *font = nullptr;
        HRESULT hr = get_Font(&font);
        *r = TVariant::Disp(font);
        if (font)
            font->Release(); // the variant holds its own reference
        return hr;
    });
    // The put passes the font itself. The putref passes the address of a local pointer, the form
    // _set_Font takes.
    FDispatch.Bind(DISPID_FONT, mkPropPut,
                   [this](P &p, TVariant *) { return set_Font(p.Args[0].DispVal.Get()); });
    FDispatch.Bind(DISPID_FONT, mkPropPutRef, [this](P &p, TVariant *) {
        IDispatch *font = p.Args[0].DispVal.Get();
        return _set_Font(&font);
    });
    boolProp(5, &TQelViewerX::get_KeyPreview, &TQelViewerX::set_KeyPreview);
    intProp(6, &TQelViewerX::get_PixelsPerInch, &TQelViewerX::set_PixelsPerInch);
    intProp(7, &TQelViewerX::get_PrintScale, &TQelViewerX::set_PrintScale);
    boolProp(8, &TQelViewerX::get_Scaled, &TQelViewerX::set_Scaled);
    // Active and VisibleDockClientCount get nullptr setters, so only their gets are bound.
    boolProp(9, &TQelViewerX::get_Active, nullptr);
    boolProp(10, &TQelViewerX::get_DropTarget, &TQelViewerX::set_DropTarget);
    strProp(11, &TQelViewerX::get_HelpFile, &TQelViewerX::set_HelpFile);
    boolProp(12, &TQelViewerX::get_DoubleBuffered, &TQelViewerX::set_DoubleBuffered);
    intProp(13, &TQelViewerX::get_VisibleDockClientCount, nullptr);
    boolProp(DISPID_ENABLED, &TQelViewerX::get_Enabled, &TQelViewerX::set_Enabled);
    FDispatch.Bind(14, mkPropGet, [this](P &, TVariant *r) {
        int16_t v = 0;
        HRESULT hr = get_Cursor(&v);
        *r = TVariant::I2(v);
        return hr;
    });
    // Cursor is a VT_I2 property. The incoming IntVal is cast to int16_t, keeping only its low 16
    // bits.
    FDispatch.Bind(14, mkPropPut, [this](P &p, TVariant *) {
        return set_Cursor(static_cast<int16_t>(p.Args[0].IntVal));
    });
    strProp(DISPID_Src, &TQelViewerX::get_Src, nullptr);
    // The methods take no result variant. LoadFile reads its filename from the first argument.
    FDispatch.Bind(DISPID_Print, mkMethod, [this](P &, TVariant *) { return Print(); });
    FDispatch.Bind(DISPID_LoadFile, mkMethod,
                   [this](P &p, TVariant *) { return LoadFile(p.Args[0].StrVal); });
}

} // namespace qel
