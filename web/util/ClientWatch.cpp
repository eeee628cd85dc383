#include "web/util/ClientWatch.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace qel
{

namespace
{

// One TCP connection as the server sees it: its own address first.
struct TConnection {
    int Family = 0;
    uint8_t Local[16] = {}, Remote[16] = {};
    uint16_t LocalPort = 0, RemotePort = 0;
};

enum TConnectionState { csUnknown, csEstablished, csGone };

bool Watched = false;
TConnection Watching;
std::chrono::steady_clock::time_point LastCheck{};

class TNetlinkSocket
{
public:
    TNetlinkSocket() : FFd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}
    ~TNetlinkSocket()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TNetlinkSocket(const TNetlinkSocket &) = delete;
    TNetlinkSocket &operator=(const TNetlinkSocket &) = delete;
    int Fd() const { return FFd; }

private:
    int FFd;
};

// Asks the kernel for the one socket of the connection. An answer of "no such socket" (the
// connection is closed and freed) and any state but ESTABLISHED (the lookup falls back to the
// listening socket once the connection is gone) mean gone; anything the kernel can't answer is
// unknown.
TConnectionState StateOf(const TConnection &c)
{
    TNetlinkSocket socket;
    if (socket.Fd() < 0)
        return csUnknown;
    timeval timeout{1, 0}; // the kernel answers at once; never hang a request on it
    ::setsockopt(socket.Fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    struct {
        nlmsghdr Header;
        inet_diag_req_v2 Request;
    } message{};
    message.Header.nlmsg_len = sizeof message;
    message.Header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.Header.nlmsg_flags = NLM_F_REQUEST;
    message.Request.sdiag_family = uint8_t(c.Family);
    message.Request.sdiag_protocol = IPPROTO_TCP;
    message.Request.idiag_states = ~0u;
    message.Request.id.idiag_sport = htons(c.LocalPort);
    message.Request.id.idiag_dport = htons(c.RemotePort);
    const size_t size = c.Family == AF_INET ? 4 : 16;
    std::memcpy(message.Request.id.idiag_src, c.Local, size);
    std::memcpy(message.Request.id.idiag_dst, c.Remote, size);
    message.Request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.Request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(socket.Fd(), &message, sizeof message, 0, reinterpret_cast<sockaddr *>(&kernel),
                 sizeof kernel) != ssize_t(sizeof message))
        return csUnknown;
    alignas(nlmsghdr) char answer[8192];
    ssize_t n;
    do
        n = ::recv(socket.Fd(), answer, sizeof answer, 0);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return csUnknown;
    const auto *header = reinterpret_cast<const nlmsghdr *>(answer);
    if (!NLMSG_OK(header, size_t(n)))
        return csUnknown;
    if (header->nlmsg_type == NLMSG_ERROR) {
        const auto *error = static_cast<const nlmsgerr *>(NLMSG_DATA(header));
        return header->nlmsg_len >= NLMSG_LENGTH(sizeof(nlmsgerr)) && error->error == -ENOENT
                   ? csGone
                   : csUnknown;
    }
    if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
        header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
        return csUnknown;
    const auto *socketInfo = static_cast<const inet_diag_msg *>(NLMSG_DATA(header));
    return socketInfo->idiag_state == TCP_ESTABLISHED ? csEstablished : csGone;
}

bool ParsePort(const char *text, uint16_t &port)
{
    if (!text || !*text)
        return false;
    char *end = nullptr;
    errno = 0;
    const unsigned long value = std::strtoul(text, &end, 10);
    if (errno != 0 || *end != 0 || value == 0 || value > 65535)
        return false;
    port = uint16_t(value);
    return true;
}

// The connection the environment names, in the families its socket may have: IPv4 addresses
// also as IPv4-mapped IPv6, for a server listening on both families with one socket.
int Candidates(TConnection out[2])
{
    const char *local = std::getenv("SERVER_ADDR"), *remote = std::getenv("REMOTE_ADDR");
    TConnection c;
    if (!local || !remote || !ParsePort(std::getenv("SERVER_PORT"), c.LocalPort) ||
        !ParsePort(std::getenv("REMOTE_PORT"), c.RemotePort))
        return 0;
    if (::inet_pton(AF_INET, local, c.Local) == 1 && ::inet_pton(AF_INET, remote, c.Remote) == 1) {
        c.Family = AF_INET;
        out[0] = c;
        TConnection mapped = c;
        mapped.Family = AF_INET6;
        const uint8_t prefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        for (uint8_t *address : {mapped.Local, mapped.Remote}) {
            std::memmove(address + 12, address, 4);
            std::memcpy(address, prefix, 12);
        }
        out[1] = mapped;
        return 2;
    }
    if (::inet_pton(AF_INET6, local, c.Local) == 1 &&
        ::inet_pton(AF_INET6, remote, c.Remote) == 1) {
        c.Family = AF_INET6;
        out[0] = c;
        return 1;
    }
    return 0;
}

} // namespace

bool WatchClient()
{
    Watched = false;
    LastCheck = {};
    TConnection candidates[2];
    const int count = Candidates(candidates);
    for (int i = 0; i < count && !Watched; ++i)
        if (StateOf(candidates[i]) == csEstablished) {
            Watching = candidates[i];
            Watched = true;
        }
    return Watched;
}

void CheckClient(std::chrono::milliseconds interval)
{
    if (!Watched)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (LastCheck != std::chrono::steady_clock::time_point{} && now - LastCheck < interval)
        return;
    LastCheck = now;
    if (StateOf(Watching) == csGone)
        throw EClientGone("The client closed the connection and the request was stopped.");
}

} // namespace qel
