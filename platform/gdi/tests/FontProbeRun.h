// Runs gdi_font_probe in a process of its own, as a program starts: under a fontconfig
// configuration of the test's choosing (FONTCONFIG_FILE) and, where the tests run as root, as
// the user `nobody` when a case needs a user whom file permissions bind.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace qel::test
{

// The user a file of mode 000 is read by when the tests run as root.
constexpr unsigned kNobody = 65534;
constexpr unsigned kNogroup = 65534;

// Exit codes of the probe's process before the probe runs.
constexpr int kCannotDrop = 126, kCannotRun = 127;

struct TProbeRun {
    int Code = -1;
    std::string Output;
    bool Has(const std::string &line) const { return Output.find(line) != std::string::npos; }
    // The lines that begin with prefix, less the prefix, in order.
    std::vector<std::string> Lines(const std::string &prefix) const;
};

// Runs gdi_font_probe with args under the configuration file config (fontconfig's usual one when
// empty), as `nobody` when asOtherUser and we are root; the probe's other FONTCONFIG_ variables
// are cleared.
TProbeRun RunProbe(const std::filesystem::path &config, const std::vector<std::string> &args,
                   bool asOtherUser);

} // namespace qel::test
