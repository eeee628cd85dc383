// TWebResponse: the answer to one CGI request, written to standard output with CGI headers.
//
// A handler fills Content (or hands over a ContentStream, which the response then owns), may
// change ContentType (default "text/html") and StatusCode (default 200), or calls SendRedirect
// for the standard 302 answer with its small "Document Moved" body. The application writes the
// answer once, after the handler returns: "Status", "Content-Type", "Content-Length",
// "Location" and any custom headers, a blank line, then the body (left out for HEAD).
//
// Header values are checked when written: one holding CR, LF or NUL is never written; the
// writer raises EWebResponseError instead, which the application turns into its own 500 answer.
#pragma once

#include "platform/classes/Stream.h"
#include "platform/rtl/Exceptions.h"

#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace qel
{

class EWebResponseError : public Exception
{
public:
    using Exception::Exception;
};

class TWebResponse
{
public:
    AnsiString Content;
    AnsiString ContentType = "text/html";
    int StatusCode = 200;
    AnsiString Location;

    // The body from a stream instead of Content; the response owns it and reads it from its
    // current position to the end.
    void SetContentStream(std::unique_ptr<TStream> stream) { FContentStream = std::move(stream); }
    TStream *ContentStream() const { return FContentStream.get(); }

    // More headers, written after the standard ones (e.g. Content-Disposition).
    void SetCustomHeader(const AnsiString &name, const AnsiString &value);

    // The standard redirect: status 302, Location uri, and a small HTML body naming it.
    void SendRedirect(const AnsiString &uri);

    // Writes the whole CGI answer. Raises EWebResponseError for an unsafe header value.
    void SendResponse(std::ostream &out, bool headOnly = false);

    bool Sent() const { return FSent; }

private:
    std::unique_ptr<TStream> FContentStream;
    std::vector<std::pair<AnsiString, AnsiString>> FCustomHeaders;
    bool FSent = false;
};

// The reason phrase of an HTTP status ("OK", "Moved Temporarily", ...).
const char *StatusText(int status);

} // namespace qel
