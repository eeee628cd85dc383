/*
 * Holds the one registered sample report factory and falls back to a runner that always raises, so
 * callers need no check for a missing engine.
 */
#include "web/generate/SampleReport.h"

#include "platform/rtl/Exceptions.h"
#include "report/format/QelMessagePump.h"

#include <utility>

namespace qel
{

namespace
{

class TMissingEngine : public TSampleReport
{
public:
    void Run(const AnsiString &, const AnsiString &) override
    {
        throw Exception("The report engine is not part of this build yet, so no report can be "
                        "generated.");
    }
};

TSampleReportFactory &Factory()
{
    static TSampleReportFactory factory;
    return factory;
}

} // namespace

TSampleReportFactory SetSampleReportFactory(TSampleReportFactory factory)
{
    return std::exchange(Factory(), std::move(factory));
}

std::unique_ptr<TSampleReport> CreateSampleReport()
{
    // An empty function, the state before any registration or after clearing, selects the
    // fallback.
    if (Factory())
        return Factory()();
    return std::make_unique<TMissingEngine>();
}

void ProcessOneMessage()
{
    QelProcessMessages();
}

} // namespace qel
