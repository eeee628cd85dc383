// qelweb: the report generation CGI program. One request per process.
#include "platform/web/WebApplication.h"
#include "web/generate/SampleEngine.h"
#include "web/generate/WebModule1.h"

int main()
{
    qel::InstallSampleEngine();
    qel::TWebApplication application;
    application.Initialize();
    application.CreateModule(std::make_unique<qel::TWebModule1>());
    application.Run();
    return 0;
}
