// Fuzz target for the CGI request reader and dispatch: the input's first lines are the method,
// path info, query, content type, content length and host; the rest is the body.
#include "platform/web/WebApplication.h"

#include <cstdint>
#include <sstream>

using namespace qel;

namespace
{

AnsiString NextLine(ByteView &in)
{
    size_t nl = in.find('\n');
    AnsiString line(in.substr(0, nl));
    in.remove_prefix(nl == ByteView::npos ? in.size() : nl + 1);
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ByteView in(reinterpret_cast<const char *>(data), size);
    TCgiEnvironment env;
    for (const char *name :
         {"REQUEST_METHOD", "PATH_INFO", "QUERY_STRING", "CONTENT_TYPE", "CONTENT_LENGTH", "HTTP_HOST"})
        env[name] = NextLine(in);
    TWebApplication app;
    app.MaxContentLength = 4096;
    auto module = std::make_unique<TWebModule>();
    module->AddAction("default", "/default", true, [](TWebRequest &q, TWebResponse &r, bool &) {
        r.Content = HTMLEncode(q.ContentFields().Value("a") + q.QueryFields().Value("b"));
        if (IsValidHost(q.Host()))
            r.SendRedirect("http://" + q.Host() + q.ScriptName() + "/form");
    });
    module->AddAction("echo", "/echo", false, [](TWebRequest &q, TWebResponse &r, bool &) {
        r.SendRedirect(q.QueryFields().Value("to")); // may hold CR LF: refused by the writer
    });
    app.CreateModule(std::move(module));
    std::istringstream body{AnsiString(in)};
    std::ostringstream out;
    app.Run(env, body, out);
    return 0;
}
