// Test helper: runs one request through a web application in process and splits the answer.
#pragma once

#include "platform/web/WebApplication.h"

#include <sstream>

namespace qel::testing
{

struct TCgiAnswer {
    int Status = 0;
    AnsiString Head, Body;

    // A header's value, empty when absent.
    AnsiString Header(const AnsiString &name) const
    {
        AnsiString key = "\r\n" + name + ": ";
        size_t at = ("\r\n" + Head).find(key);
        if (at == AnsiString::npos)
            return {};
        size_t start = at + key.size() - 2;
        return Head.substr(start, Head.find("\r\n", start) - start);
    }
};

inline TCgiAnswer RunCgi(TWebApplication &app, const TCgiEnvironment &env,
                         const AnsiString &body = {})
{
    std::istringstream in(body);
    std::ostringstream out;
    TCgiAnswer a;
    a.Status = app.Run(env, in, out);
    AnsiString text = out.str();
    size_t split = text.find("\r\n\r\n");
    a.Head = text.substr(0, split + 2);
    a.Body = split == AnsiString::npos ? AnsiString() : text.substr(split + 4);
    return a;
}

// The environment of a POST of url-encoded fields.
inline TCgiEnvironment PostEnv(const AnsiString &path, const AnsiString &body)
{
    return {{"REQUEST_METHOD", "POST"},
            {"PATH_INFO", path},
            {"SCRIPT_NAME", "/qelweb"},
            {"HTTP_HOST", "127.0.0.1:8080"},
            {"CONTENT_TYPE", "application/x-www-form-urlencoded"},
            {"CONTENT_LENGTH", std::to_string(body.size())}};
}

} // namespace qel::testing
