/*
 * Holds the one reporter installed by SetVynExceptionReporter and hands exception messages to it
 * without letting its failures escape. It also forwards message pumping to QelProcessMessages.
 */
#include "report/engine/VynApp.h"

#include "report/format/QelMessagePump.h"

namespace qel
{

namespace
{
TVynExceptionReporter &Reporter()
{
    // Empty until a reporter is installed, and while empty, messages are dropped.
    static TVynExceptionReporter reporter;
    return reporter;
}
} // namespace

TVynExceptionReporter SetVynExceptionReporter(TVynExceptionReporter reporter)
{
    TVynExceptionReporter old = std::move(Reporter());
    Reporter() = std::move(reporter);
    return old;
}

void VynHandleException(const std::exception &e) noexcept
{
    // Anything the reporter raises is swallowed, so the function keeps its noexcept.
    try {
        if (Reporter())
            Reporter()(e.what());
    } catch (...) {
    }
}

void VynHandleUnknownException() noexcept
{
    try {
        if (Reporter())
            Reporter()("Unknown exception");
    } catch (...) {
    }
}

void VynProcessMessages()
{
    QelProcessMessages();
}

} // namespace qel
