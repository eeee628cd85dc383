// Peak resident memory of the process around a call, for tests of memory bounds.
//
// A TPeakMemory made before the call sets the process's peak resident size (VmHWM) back to its
// current resident size (Linux: "5" into /proc/self/clear_refs) and notes that size; Growth()
// after the call is how far the peak rose above it, in bytes. Where the peak cannot be reset
// the note is the old peak, so Growth() counts only what rose above it (ctest runs every test
// in a process of its own, so that is the test's own start). Header only; owns nothing.
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace qel::test
{

class TPeakMemory
{
public:
    TPeakMemory()
    {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5" << std::flush;
        FBase = clear.good() ? Status("VmRSS:") : Status("VmHWM:");
    }
    int64_t Growth() const
    {
        const int64_t peak = Status("VmHWM:");
        return peak > FBase ? peak - FBase : 0;
    }
    static int64_t Status(const std::string &key) // bytes; 0 when not found
    {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind(key, 0) == 0) {
                std::istringstream fields(line.substr(key.size()));
                int64_t kb = 0;
                fields >> kb;
                return kb * 1024;
            }
        return 0;
    }

private:
    int64_t FBase = 0;
};

} // namespace qel::test
