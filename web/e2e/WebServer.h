// Test helper: a web folder laid out by scripts/web-folder in a scratch folder and lighttpd
// serving it on a free port of 127.0.0.1 (or of another loopback address), stopped and removed
// by the destructor; requests go through the curl program.
#pragma once

#include "platform/rtl/AnsiString.h"

#include <map>
#include <sys/types.h>
#include <vector>

namespace qel::testing
{

struct THttpAnswer {
    int Status = 0;
    std::map<AnsiString, AnsiString> Headers; // names in lower case
    AnsiString Body;
    AnsiString Header(const AnsiString &lowerName) const
    {
        auto it = Headers.find(lowerName);
        return it == Headers.end() ? AnsiString() : it->second;
    }
};

class TWebServer
{
public:
    // environment: "NAME=value" settings for scripts/web-folder (QEL_CPU_LIMIT_SECONDS and the
    // like). The programs get a temporary folder of their own (TMPDIR), TempFolder().
    // address: the loopback address lighttpd listens on, "127.0.0.1" or "::1".
    explicit TWebServer(const std::vector<AnsiString> &environment = {},
                        const AnsiString &address = "127.0.0.1");
    ~TWebServer();
    TWebServer(const TWebServer &) = delete;
    TWebServer &operator=(const TWebServer &) = delete;

    bool Running() const { return FPid > 0; }
    const AnsiString &Address() const { return FAddress; }
    int Port() const { return FPort; }
    const AnsiString &WebFolder() const { return FWeb; }   // with a trailing "/"
    const AnsiString &TempFolder() const { return FTemp; } // the programs' TMPDIR, with "/"
    AnsiString Url(const AnsiString &path) const;

    // One request with curl (no redirects followed). extra: more curl arguments.
    THttpAnswer Request(const AnsiString &path, const std::vector<AnsiString> &extra = {}) const;
    THttpAnswer Get(const AnsiString &path) const { return Request(path); }
    THttpAnswer Post(const AnsiString &path, const AnsiString &form) const
    {
        return Request(path, {"--data-raw", form});
    }

private:
    AnsiString FRoot, FWeb, FTemp, FAddress;
    int FPort = 0;
    pid_t FPid = -1;
};

// Runs a program with arguments (no shell) and answers its standard output; exit status in
// *status when given.
AnsiString RunProgram(const std::vector<AnsiString> &argv, int *status = nullptr);

} // namespace qel::testing
