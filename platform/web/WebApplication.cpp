/*
 * Runs one CGI request from start to end: it builds the request, dispatches it to the module,
 * writes the answer and turns failures on the way into answers of the framework's own. A request
 * that cannot be read is answered with 400 or 413 before any action runs. A missing module or
 * action gives 404, and an exception from an action or from writing the answer gives 500. The
 * begin lambda calls OnAnswer at most once per run, and is called before each write.
 */
#include "platform/web/WebApplication.h"

#include <iostream>
#include <new>

namespace qel
{

void WriteErrorAnswer(std::ostream &out, int status, const AnsiString &message, bool headOnly)
{
    TWebResponse response;
    response.StatusCode = status;
    // Only 404 and 500 get the HTML page, with the message escaped; every other status gets plain
    // text with the message as it is.
    if (status == 500 || status == 404) {
        response.Content = AnsiString("<html><head><title>") + StatusText(status) +
                           "</title></head><body><h1>" + StatusText(status) + "</h1><p>" +
                           HTMLEncode(message) + "</p></body></html>";
    } else {
        response.ContentType = "text/plain";
        response.Content = message + "\n";
    }
    response.SendResponse(out, headOnly);
}

int TWebApplication::Run(const TCgiEnvironment &env, std::istream &input, std::ostream &output)
{
    auto method = env.find("REQUEST_METHOD");
    // HEAD is taken from the raw environment, so even an answer to a request that could not be
    // built leaves out its body.
    bool head = method != env.end() && method->second == "HEAD";
    bool begun = false;
    auto begin = [&] {
        if (!begun && OnAnswer)
            OnAnswer();
        begun = true;
    };
    std::unique_ptr<TWebRequest> request;
    try {
        request = std::make_unique<TWebRequest>(env, input, MaxContentLength);
    } catch (const std::bad_alloc &e) {
        if (OnMemoryExhausted)
            OnMemoryExhausted();
        begin();
        WriteErrorAnswer(output, 400, e.what(), head);
        return 400;
    } catch (const EWebRequestError &e) {
        begin();
        WriteErrorAnswer(output, e.StatusCode(), e.Message(), head);
        return e.StatusCode();
    } catch (const std::exception &e) {
        begin();
        WriteErrorAnswer(output, 400, e.what(), head);
        return 400;
    }
    try {
        TWebResponse response;
        if (!FModule || !FModule->DispatchRequest(*request, response)) {
            begin();
            WriteErrorAnswer(output, 404, "No action answers " + request->PathInfo() + ".", head);
            return 404;
        }
        // begin comes before SendResponse. If SendResponse raises on a header, it has written
        // nothing yet, so the 500 page below is the only output, and OnAnswer is not called a
        // second time.
        begin();
        response.SendResponse(output, head);
        return response.StatusCode;
    } catch (const std::bad_alloc &e) {
        if (OnMemoryExhausted)
            OnMemoryExhausted();
        begin();
        WriteErrorAnswer(output, 500, e.what(), head);
    } catch (const std::exception &e) {
        begin();
        WriteErrorAnswer(output, 500, e.what(), head);
    } catch (...) {
        begin();
        WriteErrorAnswer(output, 500, "The request failed.", head);
    }
    // Reached only through one of the catch blocks above.
    return 500;
}

int TWebApplication::Run()
{
    return Run(ProcessEnvironment(), std::cin, std::cout);
}

} // namespace qel
