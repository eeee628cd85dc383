// TWebApplication: the CGI application object, one request per process.
//
// Order: Initialize, CreateModule (the program's web module, made at once), then Run, which
// reads the one request, dispatches it to the module and writes the answer. Run never raises:
// a request that cannot be read gets a plain-text 400 or 413 answer; an exception out of an
// action (or an answer that cannot be written safely) gets the framework's own 500 page, with
// the message escaped; a path no action answers gets a 404 page. The application owns the
// module.
//
// OnMemoryExhausted, when set, takes a std::bad_alloc out of reading the request or out of an
// action instead of those answers (a program past its memory bound answers it otherwise); it
// does not return.
#pragma once

#include "platform/web/WebModule.h"

#include <functional>
#include <istream>
#include <memory>
#include <ostream>

namespace qel
{

class TWebApplication
{
public:
    int64_t MaxContentLength = TWebRequest::DefaultMaxContentLength;
    std::function<void()> OnAnswer;
    std::function<void()> OnMemoryExhausted;

    void Initialize() {}
    void CreateModule(std::unique_ptr<TWebModule> module) { FModule = std::move(module); }
    TWebModule *Module() const { return FModule.get(); }

    // One request from env and input; the answer to out. Answers the HTTP status written.
    int Run(const TCgiEnvironment &env, std::istream &input, std::ostream &output);
    // The process's request: environment, standard input, standard output.
    int Run();

private:
    std::unique_ptr<TWebModule> FModule;
};

// The framework's own answers, written whole to out.
void WriteErrorAnswer(std::ostream &out, int status, const AnsiString &message, bool headOnly);

} // namespace qel
