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

} // namespace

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
