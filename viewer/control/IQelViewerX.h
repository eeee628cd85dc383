// The browser control's automation interface IQelViewerX (dual), its event interface
// IQelViewerXEvents (dispatch only) and the identifiers of the QelViewer library: what a
// container or a page script uses. Function-table order as the type library gives it: the
// seven IDispatch entries, then these; every member answers an HRESULT.
#pragma once

#include "platform/com/ComBase.h"

namespace qel
{

class IQelViewerX : public IDispatch
{
public:
    virtual HRESULT get_Visible(bool *Value) = 0;
    virtual HRESULT set_Visible(bool Value) = 0;
    virtual HRESULT get_AutoScroll(bool *Value) = 0;
    virtual HRESULT set_AutoScroll(bool Value) = 0;
    virtual HRESULT get_AutoSize(bool *Value) = 0;
    virtual HRESULT set_AutoSize(bool Value) = 0;
    virtual HRESULT get_AxBorderStyle(int32_t *Value) = 0;
    virtual HRESULT set_AxBorderStyle(int32_t Value) = 0;
    virtual HRESULT get_Caption(WideString *Value) = 0;
    virtual HRESULT set_Caption(const WideString &Value) = 0;
    virtual HRESULT get_Color(int32_t *Value) = 0;
    virtual HRESULT set_Color(int32_t Value) = 0;
    virtual HRESULT get_Font(IDispatch **Value) = 0;
    virtual HRESULT set_Font(IDispatch *Value) = 0;
    virtual HRESULT _set_Font(IDispatch **Value) = 0;
    virtual HRESULT get_KeyPreview(bool *Value) = 0;
    virtual HRESULT set_KeyPreview(bool Value) = 0;
    virtual HRESULT get_PixelsPerInch(int32_t *Value) = 0;
    virtual HRESULT set_PixelsPerInch(int32_t Value) = 0;
    virtual HRESULT get_PrintScale(int32_t *Value) = 0;
    virtual HRESULT set_PrintScale(int32_t Value) = 0;
    virtual HRESULT get_Scaled(bool *Value) = 0;
    virtual HRESULT set_Scaled(bool Value) = 0;
    virtual HRESULT get_Active(bool *Value) = 0;
    virtual HRESULT get_DropTarget(bool *Value) = 0;
    virtual HRESULT set_DropTarget(bool Value) = 0;
    virtual HRESULT get_HelpFile(WideString *Value) = 0;
    virtual HRESULT set_HelpFile(const WideString &Value) = 0;
    virtual HRESULT get_DoubleBuffered(bool *Value) = 0;
    virtual HRESULT set_DoubleBuffered(bool Value) = 0;
    virtual HRESULT get_VisibleDockClientCount(int32_t *Value) = 0;
    virtual HRESULT get_Enabled(bool *Value) = 0;
    virtual HRESULT set_Enabled(bool Value) = 0;
    virtual HRESULT get_Cursor(int16_t *Value) = 0;
    virtual HRESULT set_Cursor(int16_t Value) = 0;
    virtual HRESULT get_Src(WideString *Value) = 0;
    virtual HRESULT Print() = 0;
    virtual HRESULT LoadFile(const WideString &filename) = 0;

protected:
    ~IQelViewerX() = default;
};

extern const TGuid LIBID_QelViewer;
extern const TIID IID_IQelViewerX;
extern const TIID DIID_IQelViewerXEvents;
extern const TCLSID CLASS_QelViewerX;

// Dispatch identifiers of the events.
enum : TDispID {
    DISPID_OnActivate = 1,
    DISPID_OnClick = 2,
    DISPID_OnCreate = 3,
    DISPID_OnDblClick = 5,
    DISPID_OnDestroy = 6,
    DISPID_OnDeactivate = 7,
    DISPID_OnKeyPress = 11,
    DISPID_OnPaint = 16,
};

// Dispatch identifiers of the control's own members.
enum : TDispID { DISPID_Src = 15, DISPID_Print = 16, DISPID_LoadFile = 17 };

} // namespace qel
