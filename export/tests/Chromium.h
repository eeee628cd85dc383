// Headless Chromium for the HTML writer's tests: one start per call, with a fresh profile that
// is removed afterwards, bounded by a time-out of its own.
#pragma once

#include <string>

namespace qel::testing
{

inline const char *const ChromiumPath = "/usr/bin/chromium";

struct TChromiumRun {
    int Status = -1;
    std::string Out, Err; // standard output and error
};

// Runs Chromium headless in folder (profile and output files go there); args are the mode's own
// flags and the URL.
TChromiumRun RunChromium(const std::string &folder, const std::string &tag,
                         const std::string &args);

// What a harness page wrote into its <pre id="out"> element, from a --dump-dom run; empty when
// the element is missing.
std::string HarnessOutput(const TChromiumRun &run);

} // namespace qel::testing
