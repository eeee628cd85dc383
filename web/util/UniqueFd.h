// A file descriptor with one owner: closed by the destructor (or Close), moved but never
// copied. -1 owns nothing.
#pragma once

#include <unistd.h>
#include <utility>

namespace qel
{

class TUniqueFd
{
public:
    explicit TUniqueFd(int fd = -1) : FFd(fd) {}
    ~TUniqueFd() { Close(); }
    TUniqueFd(TUniqueFd &&o) noexcept : FFd(std::exchange(o.FFd, -1)) {}
    TUniqueFd &operator=(TUniqueFd &&o) noexcept
    {
        std::swap(FFd, o.FFd);
        return *this;
    }
    TUniqueFd(const TUniqueFd &) = delete;
    TUniqueFd &operator=(const TUniqueFd &) = delete;

    int Fd() const { return FFd; }
    void Close()
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
    }

private:
    int FFd;
};

} // namespace qel
