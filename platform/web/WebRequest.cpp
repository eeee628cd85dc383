/*
 * Builds a TWebRequest from a map of CGI variables and an input stream, and reads the process's
 * own environment into such a map. The constructor copies the variables it needs into fields and
 * parses the query at once. It then reads exactly CONTENT_LENGTH bytes of body, and parses the
 * body into fields only when the content type is url-encoded form data. A bad length or body is
 * raised as EWebRequestError with status 400 or 413.
 */
#include "platform/web/WebRequest.h"

#include <unistd.h>

extern char **environ;

namespace qel
{

namespace
{

TMethodType MethodTypeOf(const AnsiString &method)
{
    // Exact, case-sensitive comparisons; any other method, including "get", becomes mtAny.
    if (method == "GET")
        return mtGet;
    if (method == "POST")
        return mtPost;
    if (method == "HEAD")
        return mtHead;
    if (method == "PUT")
        return mtPut;
    return mtAny;
}

bool IsFormContentType(ByteView type)
{
    // "application/x-www-form-urlencoded", optionally followed by parameters.
    static constexpr ByteView form = "application/x-www-form-urlencoded";
    // Drops parameters after ';' and any blanks around the type, so
    // "Application/X-WWW-Form-Urlencoded ; charset=UTF-8" matches. Without ';', substr keeps the
    // whole text.
    size_t end = type.find(';');
    ByteView base = type.substr(0, end);
    while (!base.empty() && (base.back() == ' ' || base.back() == '\t'))
        base.remove_suffix(1);
    while (!base.empty() && (base.front() == ' ' || base.front() == '\t'))
        base.remove_prefix(1);
    return SameText(base, form);
}

// CONTENT_LENGTH: absent or empty is 0; otherwise decimal digits only.
int64_t ParseContentLength(const AnsiString &text)
{
    if (text.empty())
        return 0;
    // 18 decimal digits is the most that cannot overflow int64_t (999,999,999,999,999,999 is below
    // 9.22e18), so longer text is refused as too large before any arithmetic.
    if (text.size() > 18)
        throw EWebRequestError(413, "The request body is too large.");
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            throw EWebRequestError(400, "The request's Content-Length is not a number.");
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

TCgiEnvironment ProcessEnvironment()
{
    TCgiEnvironment env;
    for (char **p = environ; p && *p; ++p) {
        ByteView entry(*p);
        size_t eq = entry.find('=');
        if (eq == ByteView::npos)
            continue;
        // The value is split at the first '=', so it may contain '='. map::emplace keeps the first
        // entry of a repeated name.
        env.emplace(AnsiString(entry.substr(0, eq)), AnsiString(entry.substr(eq + 1)));
    }
    return env;
}

TWebRequest::TWebRequest(TCgiEnvironment env, std::istream &input, int64_t maxContentLength)
    : FEnv(std::move(env))
{
    // Variable reads FEnv, which the initializer list has already filled.
    FMethod = Variable("REQUEST_METHOD");
    FMethodType = MethodTypeOf(FMethod);
    FPathInfo = Variable("PATH_INFO");
    FScriptName = Variable("SCRIPT_NAME");
    FHost = Variable("HTTP_HOST");
    FQuery = Variable("QUERY_STRING");
    FContentType = Variable("CONTENT_TYPE");
    FQueryFields = ParseFormFields(FQuery);
    // Reads the body before the form parse below; its EWebRequestError leaves the constructor, and
    // no request is made.
    ReadContent(input, maxContentLength);
    if (IsFormContentType(FContentType))
        FContentFields = ParseFormFields(FContent);
}

void TWebRequest::ReadContent(std::istream &input, int64_t maxContentLength)
{
    int64_t length = ParseContentLength(Variable("CONTENT_LENGTH"));
    // The cap is checked before resize, so no buffer larger than maxContentLength is allocated.
    // length is never negative because only digits are accepted.
    if (length > maxContentLength)
        throw EWebRequestError(413, "The request body is larger than " +
                                        std::to_string(maxContentLength) + " bytes.");
    FContent.resize(size_t(length));
    int64_t got = 0;
    // read may deliver fewer bytes than asked; gcount adds what arrived, and the loop stops once
    // the stream fails or reaches its end.
    while (got < length && input) {
        input.read(FContent.data() + got, length - got);
        got += input.gcount();
    }
    if (got < length)
        throw EWebRequestError(400, "The request body is shorter than its Content-Length.");
}

AnsiString TWebRequest::Variable(const AnsiString &name) const
{
    auto it = FEnv.find(name);
    return it == FEnv.end() ? AnsiString() : it->second;
}

AnsiString TWebRequest::GetFieldByName(ByteView name) const
{
    AnsiString var;
    // Only lower-case ASCII letters and '-' change, e.g. "User-Agent" becomes "USER_AGENT" and
    // then "HTTP_USER_AGENT".
    for (char c : name) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        else if (c == '-')
            c = '_';
        var.push_back(c);
    }
    if (var == "CONTENT_TYPE" || var == "CONTENT_LENGTH")
        return Variable(var);
    return Variable("HTTP_" + var);
}

} // namespace qel
