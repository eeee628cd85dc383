// QelPack.dll: hands a generated report file of QelMeta to the browser as a download.
#include "platform/web/WebApplication.h"
#include "web/pack/PackModule.h"

int main()
{
    qel::TWebApplication application;
    application.Initialize();
    application.CreateModule(std::make_unique<qel::TPackModule>());
    application.Run();
    return 0;
}
