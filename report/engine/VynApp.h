// What a report run needs of the application: the exception reporter and the message pump.
//
// Exceptions raised by a report author's event handlers go to the reporter and the run goes on.
// A program with a user installs one that shows the message (its application's reporter); a
// program without one installs nothing and such messages are dropped. VynProcessMessages lets
// the program handle its pending window messages (the pump of QelMessagePump.h).
//
// VynCall runs a handler and reports what it raises; VynAsk runs a yes/no handler whose answer
// counts as false when it raises (print-when handlers). One thread only.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace qel
{

using TVynExceptionReporter = std::function<void(const std::string &message)>;

// Installs the reporter (an empty function removes it); returns the previous one.
TVynExceptionReporter SetVynExceptionReporter(TVynExceptionReporter reporter);
// Hands the exception's message to the reporter; never raises.
void VynHandleException(const std::exception &e) noexcept;
// The same for an exception of unknown type (reported as "Unknown exception").
void VynHandleUnknownException() noexcept;
void VynProcessMessages();

template <class F> void VynCall(F &&fn) noexcept
{
    try {
        fn();
    } catch (const std::exception &e) {
        VynHandleException(e);
    } catch (...) {
        VynHandleUnknownException();
    }
}

// Runs a record filter. What it raises is reported and the record counts as accepted, with
// failed set, so the walk goes on with the record reached.
template <class F> bool VynFilter(F &&accept, bool &failed)
{
    try {
        return accept();
    } catch (const std::exception &e) {
        VynHandleException(e);
        failed = true;
        return true;
    }
}

template <class F> bool VynAsk(F &&fn) noexcept
{
    try {
        bool result = false;
        fn(result);
        return result;
    } catch (...) {
        return false;
    }
}

} // namespace qel
