// QelHtml.exe: the report conversion CGI program. One request per process.
#include "platform/web/WebApplication.h"
#include "web/convert/WebMain.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

int main()
{
    {
        qel::TWebApplication application;
        application.Initialize();
        application.CreateModule(std::make_unique<qel::Twebmain>());
        application.Run();
    }
    // A cleaner thread may still be running: the answer is out, so end the process here
    // without running static destructors under it.
    std::cout.flush();
    std::fflush(nullptr);
    ::_exit(0);
}
