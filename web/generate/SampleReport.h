// The sample report as qelweb runs it: one call that runs the stored sample definition into a
// report file, behind a small interface the report engine fills in.
//
// The engine registers a factory at start-up (SetSampleReportFactory). A run reads the
// definition and the database beside the program, sets the destination to the file, no prompt
// and the status hook, and returns when the file is written; the file appears whole or not at
// all. Without a registered engine, CreateSampleReport answers a runner whose Run raises an
// Exception saying the engine is missing, so the run action answers with its error page.
#pragma once

#include "platform/rtl/AnsiString.h"

#include <functional>
#include <memory>

namespace qel
{

class TSampleReport
{
public:
    virtual ~TSampleReport() = default;
    // Runs the sample definition (found in programFolder, with its database) into
    // qelFileName. Raises an Exception when the run cannot be made.
    virtual void Run(const AnsiString &programFolder, const AnsiString &qelFileName) = 0;
};

using TSampleReportFactory = std::function<std::unique_ptr<TSampleReport>()>;

// Installs the engine's factory (an empty function removes it); returns the previous one.
TSampleReportFactory SetSampleReportFactory(TSampleReportFactory factory);
std::unique_ptr<TSampleReport> CreateSampleReport();

// The status hook of a run: handles at most one pending message and returns at once. qelweb
// has no windows, so this only lets the report code's installed pump (if any) run once.
void ProcessOneMessage();

// The file names of the sample beside the program.
inline constexpr const char *SampleDefinitionFile = "Rbio.dfm";
inline constexpr const char *SampleDatabaseFile = "biolife.db";

} // namespace qel
