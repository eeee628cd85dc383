// Helpers of the control tests: a control made through the class factory, a download cache
// and report files in a scratch folder, and an event sink that records what it is sent.
#pragma once

#include "platform/com/ComObject.h"
#include "viewer/control/QelViewerX.h"
#include "viewer/tests/ViewerFixtures.h"

#include <string>
#include <vector>

namespace qel::test
{

class TRecordingSink : public TComObject, public IDispatch
{
public:
    QEL_COM_UNKNOWN
    HRESULT GetTypeInfoCount(uint32_t *c) override { *c = 0; return S_OK; }
    HRESULT GetTypeInfo(uint32_t, const TInterfaceInfo **) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const std::vector<WideString> &, std::vector<TDispID> &) override
    {
        return E_NOTIMPL;
    }
    HRESULT Invoke(TDispID id, uint16_t, TDispParams &p, TVariant *, TExcepInfo *) override
    {
        Events.push_back(id);
        if (id == DISPID_OnKeyPress && !p.Args.empty() && p.Args[0].RefI2) {
            Keys.push_back(*p.Args[0].RefI2);
            if (*p.Args[0].RefI2 == 'a')
                *p.Args[0].RefI2 = 'b';
        }
        return S_OK;
    }
    std::vector<TDispID> Events;
    std::vector<int16_t> Keys; // what OnKeyPress was given

protected:
    IUnknown *InterfaceFor(const TIID &iid) override
    {
        return iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_IQelViewerXEvents
                   ? static_cast<IDispatch *>(this)
                   : nullptr;
    }
};

class ControlTest : public ScriptedTest
{
protected:
    ControlTest();
    ~ControlTest() override;
    // A new control from the class factory.
    TComPtr<IQelViewerX> NewControl();
    TQelViewerX &X(const TComPtr<IQelViewerX> &c) { return *static_cast<TQelViewerX *>(c.Get()); }
    // Loads a property bag holding SRC = url (none when url is null); answers Load's result.
    HRESULT LoadSrc(IQelViewerX *control, const char *url);
    // Writes a report file of `pages` Letter pages; ".qez" names get it deflated.
    std::string WriteReport(const std::string &name, int pages);
    std::vector<std::string> Messages() const; // "caption|text" of every message box
    std::string Dir;   // scratch folder, with a trailing "/"
    std::string Cache; // the download cache (QEL_CACHE_DIR)
};

} // namespace qel::test
