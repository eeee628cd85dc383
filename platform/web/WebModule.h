// TWebModule: the action items of a CGI program and their dispatch by path info.
//
// A program's module adds its actions when it is made. Dispatch picks the action whose path
// info equals the request's (without regard to ASCII case, as the class library compares),
// else the default action, which so also answers "/", an empty path and every unknown path.
// A handler answers through the response and leaves `handled` true (its starting value).
// The module owns its actions; the application owns the module.
#pragma once

#include "platform/web/WebRequest.h"
#include "platform/web/WebResponse.h"

#include <functional>
#include <vector>

namespace qel
{

using TWebActionEvent = std::function<void(TWebRequest &request, TWebResponse &response, bool &handled)>;

struct TWebActionItem {
    AnsiString Name;
    AnsiString PathInfo;
    bool Default = false;
    TWebActionEvent OnAction;
};

class TWebModule
{
public:
    virtual ~TWebModule() = default;

    TWebActionItem &AddAction(AnsiString name, AnsiString pathInfo, bool isDefault,
                              TWebActionEvent handler);
    const std::vector<TWebActionItem> &Actions() const { return FActions; }

    // The action that answers a path info: exact match first, else the default; null when
    // there is neither.
    const TWebActionItem *ActionFor(ByteView pathInfo) const;

    // Runs the chosen action; false when none answered (no action, or handled left false).
    bool DispatchRequest(TWebRequest &request, TWebResponse &response);

private:
    std::vector<TWebActionItem> FActions;
};

} // namespace qel
