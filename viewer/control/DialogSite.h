// A service a container's client site may offer the controls it hosts: its dialog service, so
// that the message boxes and file dialogs of a control loaded from a shared library go to the
// container's (the scripted one of a test host, for instance). A control asks its site for it
// through QueryInterface(IID_IQelDialogSite) when the site is set.
#pragma once

#include "platform/com/ComBase.h"

namespace qel
{

class TDialogService;

class IQelDialogSite : public IUnknown
{
public:
    // Lives as long as the site.
    virtual TDialogService *DialogService() = 0;

protected:
    ~IQelDialogSite() = default;
};

inline const TIID IID_IQelDialogSite = GuidOf("{7C1E0F52-5A0B-4D0E-9B54-2F0E1C3A8D11}");

} // namespace qel
