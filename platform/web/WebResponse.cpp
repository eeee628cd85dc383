/*
 * Writes a TWebResponse as a CGI answer: header lines, a blank line, then the body. SendResponse
 * collects the whole body first, so Content-Length is exact. It then checks and formats every
 * header into a buffer before anything goes to the output stream. SetCustomHeader and SendRedirect
 * only change the response's state; nothing is written until SendResponse.
 */
#include "platform/web/WebResponse.h"

#include "platform/web/HTTPUtil.h"

#include <sstream>

namespace qel
{

namespace
{

void CheckHeader(const AnsiString &name, const AnsiString &value)
{
    // A colon is also refused in a name, since the written line "name: value" would then end the
    // name early.
    if (!IsSafeHeaderValue(name) || !IsSafeHeaderValue(value) || name.find(':') != AnsiString::npos)
        throw EWebResponseError("The answer's header \"" + name +
                                "\" holds a line break or NUL and was not sent.");
}

} // namespace

const char *StatusText(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Moved Temporarily";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Request Entity Too Large";
    case 500: return "Internal Server Error";
    default: return "Unknown";
    }
}

void TWebResponse::SetCustomHeader(const AnsiString &name, const AnsiString &value)
{
    // A name already set, in any ASCII case, has its value replaced in place and keeps its
    // position; e.g. "content-disposition" replaces "Content-Disposition".
    for (auto &h : FCustomHeaders)
        if (SameText(h.first, name)) {
            h.second = value;
            return;
        }
    FCustomHeaders.emplace_back(name, value);
}

void TWebResponse::SendRedirect(const AnsiString &uri)
{
    StatusCode = 302;
    // The URI is stored raw and checked only when written; in the body it is HTML-escaped.
    Location = uri;
    ContentType = "text/html";
    // Drops any stream so that Content below is the body that is sent.
    FContentStream.reset();
    Content = "<html><head><title>Document Moved</title></head><body><h1>Object Moved</h1>"
              "This document may be found <a HREF=\"" +
              HTMLEncode(uri) + "\">here</a></body></html>";
}

void TWebResponse::SendResponse(std::ostream &out, bool headOnly)
{
    std::vector<std::pair<AnsiString, AnsiString>> headers;
    // The written order is Status, Location (when set), Content-Type, Content-Length, then custom
    // headers in the order they were set.
    headers.emplace_back("Status", std::to_string(StatusCode) + " " + StatusText(StatusCode));
    if (!Location.empty())
        headers.emplace_back("Location", Location);
    headers.emplace_back("Content-Type", ContentType);

    AnsiString body;
    if (FContentStream) {
        int64_t n = FContentStream->Remaining();
        // A negative Remaining is treated as an empty body. The stream is read from its current
        // position.
        body.resize(size_t(n > 0 ? n : 0));
        if (!body.empty())
            FContentStream->ReadBuffer(body.data(), int64_t(body.size()));
    } else {
        body = Content;
    }
    headers.emplace_back("Content-Length", std::to_string(body.size()));
    for (const auto &h : FCustomHeaders)
        headers.push_back(h);

    std::ostringstream head;
    for (const auto &[name, value] : headers) {
        CheckHeader(name, value);
        head << name << ": " << value << "\r\n";
    }
    head << "\r\n";
    // Reached only when every header passed CheckHeader, so a refused header leaves out untouched.
    out << head.str();
    if (!headOnly)
        out.write(body.data(), std::streamsize(body.size()));
    out.flush();
    // Set only after a complete write.
    FSent = true;
}

} // namespace qel
