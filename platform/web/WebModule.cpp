/*
 * Keeps a module's actions in the order they were added and dispatches a request to one of them:
 * an exact path match first, else the first default action. DispatchRequest returns false when no
 * action or no handler answers.
 */
#include "platform/web/WebModule.h"

namespace qel
{

TWebActionItem &TWebModule::AddAction(AnsiString name, AnsiString pathInfo, bool isDefault,
                                      TWebActionEvent handler)
{
    FActions.push_back({std::move(name), std::move(pathInfo), isDefault, std::move(handler)});
    // This reference holds only until the next AddAction, since push_back may reallocate.
    return FActions.back();
}

const TWebActionItem *TWebModule::ActionFor(ByteView pathInfo) const
{
    // Actions with an empty PathInfo are never matched by path, only as defaults.
    for (const auto &action : FActions)
        if (!action.PathInfo.empty() && SameText(action.PathInfo, pathInfo))
            return &action;
    for (const auto &action : FActions)
        if (action.Default)
            return &action;
    return nullptr;
}

bool TWebModule::DispatchRequest(TWebRequest &request, TWebResponse &response)
{
    const TWebActionItem *action = ActionFor(request.PathInfo());
    if (!action || !action->OnAction)
        return false;
    bool handled = true;
    action->OnAction(request, response, handled);
    return handled;
}

} // namespace qel
