// The exception family the system raises and catches.
//
// Every failure is an exception carrying a message text (bytes in the ANSI code page). Work is
// caught where it started: web actions answer with a message page, the viewer shows a message box,
// the export framework reports through its error event. `EAbort` is the silent abort: callers that
// report errors pass over it.
#pragma once

#include "platform/rtl/AnsiString.h"

#include <exception>

namespace qel
{

class Exception : public std::exception
{
public:
    explicit Exception(AnsiString message) : FMessage(std::move(message)) {}
    const AnsiString &Message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FMessage.c_str(); }

private:
    AnsiString FMessage;
};

#define QEL_EXCEPTION(Name, Base)                                                                  \
    class Name : public Base                                                                       \
    {                                                                                              \
    public:                                                                                        \
        using Base::Base;                                                                          \
    }

QEL_EXCEPTION(EAbort, Exception);           // silent: stops work without a message
QEL_EXCEPTION(EConvertError, Exception);    // text or number conversion failed
QEL_EXCEPTION(EIntOverflow, Exception);     // an integer result leaves its range
QEL_EXCEPTION(EStreamError, Exception);     // base of stream failures
QEL_EXCEPTION(EReadError, EStreamError);    // short read, corrupt data
QEL_EXCEPTION(EWriteError, EStreamError);   // short write
QEL_EXCEPTION(EFOpenError, EStreamError);   // a file could not be opened
QEL_EXCEPTION(EFCreateError, EStreamError); // a file could not be created
QEL_EXCEPTION(EListError, Exception);       // list index out of bounds
QEL_EXCEPTION(EInOutError, Exception);      // file-system operation failed
QEL_EXCEPTION(EOutOfResources, Exception);  // a device object could not be made

#undef QEL_EXCEPTION

// Raises EAbort.
[[noreturn]] void Abort();

} // namespace qel
