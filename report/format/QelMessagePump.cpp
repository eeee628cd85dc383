/*
 * Keeps the installed pump and release hold in function-local statics made on first use;
 * installing swaps in the new function and returns the previous one, and each caller does nothing
 * while none is installed.
 */
#include "report/format/QelMessagePump.h"

#include <utility>

namespace qel
{

namespace
{

TQelMessagePump &Pump()
{
    static TQelMessagePump pump;
    return pump;
}

TQelReleaseHold &Hold()
{
    static TQelReleaseHold hold;
    return hold;
}

} // namespace

TQelReleaseHold SetQelReleaseHold(TQelReleaseHold hold)
{
    return std::exchange(Hold(), std::move(hold));
}

void QelHoldReleases(bool hold)
{
    if (Hold())
        Hold()(hold);
}

TQelMessagePump SetQelMessagePump(TQelMessagePump pump)
{
    return std::exchange(Pump(), std::move(pump));
}

void QelProcessMessages()
{
    if (Pump())
        Pump()();
}

} // namespace qel
