/*
 * Runs headless Chromium once per call with a fresh profile under the folder, sends its output and
 * errors to files named by the tag, and reads them back; HarnessOutput then takes the text of the
 * page's output element from that captured output.
 */
#include "Chromium.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace qel::testing
{

namespace
{

std::string ReadAll(const std::string &name)
{
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TChromiumRun RunChromium(const std::string &folder, const std::string &tag, const std::string &args)
{
    const std::string profile = folder + "/profile";
    // Clearing first keeps a profile left by an earlier run from being reused.
    std::filesystem::remove_all(profile);
    std::filesystem::create_directories(profile);
    const std::string out = folder + "/chromium_" + tag + ".out";
    const std::string err = folder + "/chromium_" + tag + ".err";
    const std::string command =
        "timeout 120 " + std::string(ChromiumPath) +
        " --headless --no-sandbox --disable-gpu --disable-quic --no-first-run"
        " --disable-background-networking --disable-component-update --disable-sync"
        " --disable-dev-shm-usage --user-data-dir=" +
        profile + " " + args + " >" + out + " 2>" + err;
    TChromiumRun run;
    // The whole command line is bounded by timeout's 120 seconds.
    run.Status = std::system(command.c_str());
    std::filesystem::remove_all(profile);
    run.Out = ReadAll(out);
    run.Err = ReadAll(err);
    return run;
}

std::string HarnessOutput(const TChromiumRun &run)
{
    const size_t begin = run.Out.find("<pre id=\"out\">");
    // Searching from begin skips any earlier "</pre>".
    const size_t end = run.Out.find("</pre>", begin == std::string::npos ? 0 : begin);
    if (begin == std::string::npos || end == std::string::npos)
        return {};
    // 14 is the length of the opening tag.
    return run.Out.substr(begin + 14, end - begin - 14) + "\n";
}

} // namespace qel::testing
