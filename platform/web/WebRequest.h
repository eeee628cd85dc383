// TWebRequest: one CGI request, read from the CGI environment and standard input.
//
// The request is read whole when it is made: the method, path info, script name, host, query
// and content headers from the environment, and the body from the input stream, only up to its
// stated CONTENT_LENGTH and never beyond the size cap. Fields of url-encoded queries and bodies
// are parsed at once. A request that cannot be read (a length that is not a number, a body
// larger than the cap, a body cut short) raises EWebRequestError with a message for the
// client; nothing else in a request raises.
//
// The environment is copied in; the input stream is read during construction only.
#pragma once

#include "platform/rtl/Exceptions.h"
#include "platform/web/HTTPUtil.h"

#include <cstdint>
#include <istream>
#include <map>

namespace qel
{

enum TMethodType { mtAny, mtGet, mtPut, mtPost, mtHead };

// A request the framework cannot read; StatusCode is the answer's HTTP status (400 or 413).
class EWebRequestError : public Exception
{
public:
    EWebRequestError(int status, AnsiString message) : Exception(std::move(message)), FStatus(status)
    {
    }
    int StatusCode() const { return FStatus; }

private:
    int FStatus;
};

using TCgiEnvironment = std::map<AnsiString, AnsiString>;

// The CGI variables of this process's environment.
TCgiEnvironment ProcessEnvironment();

class TWebRequest
{
public:
    static constexpr int64_t DefaultMaxContentLength = 1 << 20;

    TWebRequest(TCgiEnvironment env, std::istream &input,
                int64_t maxContentLength = DefaultMaxContentLength);

    AnsiString Method() const { return FMethod; } // as sent, e.g. "POST"
    TMethodType MethodType() const { return FMethodType; }
    const AnsiString &PathInfo() const { return FPathInfo; }
    const AnsiString &ScriptName() const { return FScriptName; }
    const AnsiString &Host() const { return FHost; } // HTTP_HOST as sent; may be empty
    const AnsiString &Query() const { return FQuery; }
    const AnsiString &ContentType() const { return FContentType; }
    int64_t ContentLength() const { return int64_t(FContent.size()); }
    const AnsiString &Content() const { return FContent; }

    const TWebFields &QueryFields() const { return FQueryFields; }
    // Fields of an application/x-www-form-urlencoded body; empty for any other body.
    const TWebFields &ContentFields() const { return FContentFields; }

    // A request header by its name ("Host", "User-Agent", "X-Thing"): the CGI variable HTTP_
    // + the name in upper case with "-" as "_"; Content-Type and Content-Length by their own
    // variables. Empty when absent.
    AnsiString GetFieldByName(ByteView name) const;
    // Any CGI variable; empty when absent.
    AnsiString Variable(const AnsiString &name) const;

private:
    void ReadContent(std::istream &input, int64_t maxContentLength);

    TCgiEnvironment FEnv;
    AnsiString FMethod;
    TMethodType FMethodType = mtAny;
    AnsiString FPathInfo, FScriptName, FHost, FQuery, FContentType, FContent;
    TWebFields FQueryFields, FContentFields;
};

} // namespace qel
