#include "web/util/ClientWatch.h"

#include "web/util/UniqueFd.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <utility>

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

// What the kernel says of a connection: connected, half-closed (CLOSE_WAIT), listed in a state
// that can carry no answer, not listed while the listening socket that would take it is, or
// neither the connection nor such a listening socket seen.
enum TConnectionState { csUnknown, csEstablished, csHalfClosed, csClosed, csUnlisted, csUnseen };

// How often a half-closed client is probed.
constexpr std::chrono::seconds ProbeInterval{1};

bool Watched = false;
TConnection Watching;
TClientProbe Probe;
std::chrono::steady_clock::time_point LastCheck{}, LastProbe{};

// Asks the kernel for the one socket of the connection. The kernel looks it up as it does an
// arriving packet: the connection itself, else the listening socket that would take a new
// connection to its address and port (listening there or on the wildcard address, in either
// family). ESTABLISHED is a client still connected, CLOSE_WAIT one that has sent its last byte
// (half-closed or closed: the server's side can't tell which); any other state of the
// connection (the server closing its side) can carry no answer. A listening socket means the
// connection is not listed (reset, or closed and freed) where the server is seen; "no such
// socket" means neither is seen. Anything the kernel can't answer is unknown.
TConnectionState StateOf(const TConnection &c)
{
    const TUniqueFd socket(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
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
                   ? csUnseen
                   : csUnknown;
    }
    if (header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
        header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
        return csUnknown;
    const auto *socketInfo = static_cast<const inet_diag_msg *>(NLMSG_DATA(header));
    switch (socketInfo->idiag_state) {
    case TCP_ESTABLISHED:
        return csEstablished;
    case TCP_CLOSE_WAIT:
        return csHalfClosed;
    case TCP_LISTEN:
        return csUnlisted;
    default:
        return csClosed;
    }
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

// An address as a server names it: lighttpd writes an IPv6 address of its own listener in
// brackets ("[::1]"), as in a URL.
std::string BareAddress(const char *text)
{
    std::string address = text;
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    return address;
}

// The connection the environment names, in the families its socket may have: IPv4 addresses
// also as IPv4-mapped IPv6, for a server listening on both families with one socket.
int Candidates(TConnection out[2])
{
    const char *localText = std::getenv("SERVER_ADDR"), *remoteText = std::getenv("REMOTE_ADDR");
    TConnection c;
    if (!localText || !remoteText || !ParsePort(std::getenv("SERVER_PORT"), c.LocalPort) ||
        !ParsePort(std::getenv("REMOTE_PORT"), c.RemotePort))
        return 0;
    const std::string localAddress = BareAddress(localText),
                      remoteAddress = BareAddress(remoteText);
    const char *local = localAddress.c_str(), *remote = remoteAddress.c_str();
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

// Whether a request of protocol ("HTTP/1.1") can be sent interim answers: HTTP/1.1 and later.
bool CarriesInterimAnswers(const char *protocol)
{
    unsigned major = 0, minor = 0;
    char end = 0;
    if (!protocol || std::sscanf(protocol, "HTTP/%u.%u%c", &major, &minor, &end) != 2)
        return false;
    return major > 1 || (major == 1 && minor >= 1);
}

[[noreturn]] void Gone()
{
    throw EClientGone("The client closed the connection and the request was stopped.");
}

} // namespace

bool WatchClient(TClientProbe probe)
{
    Watched = false;
    LastCheck = {};
    LastProbe = {};
    Probe = std::move(probe);
    TConnection candidates[2];
    const int count = Candidates(candidates);
    // A connection the kernel lists, or one it no longer lists where the server's listening
    // socket is seen (a client that reset before the program started), is watched: the first
    // check finds the latter gone. One neither listed nor seen is someone else's to watch.
    for (int i = 0; i < count && !Watched; ++i)
        if (const TConnectionState state = StateOf(candidates[i]);
            state != csUnseen && state != csUnknown) {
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
    const TConnectionState state = StateOf(Watching);
    if (state == csClosed || state == csUnlisted || state == csUnseen)
        Gone();
    if (state != csHalfClosed)
        return;
    // The client has sent its last byte: whether it still receives shows only once something
    // reaches it. The probe's answer (a reset from a closed client) is seen by a later check;
    // a client nothing can reach is taken as gone.
    if (!Probe)
        Gone();
    if (LastProbe == std::chrono::steady_clock::time_point{} || now - LastProbe >= ProbeInterval) {
        LastProbe = now;
        if (!Probe())
            Gone();
    }
}

bool ProbeThroughServer()
{
    if (!CarriesInterimAnswers(std::getenv("SERVER_PROTOCOL")))
        return false;
    // One write, shorter than a pipe writes at once: nothing else on standard output can come
    // between its bytes.
    static const char interim[] = "Status: 102 Processing\r\n\r\n";
    ssize_t written;
    do
        written = ::write(STDOUT_FILENO, interim, sizeof interim - 1);
    while (written < 0 && errno == EINTR);
    return written == ssize_t(sizeof interim - 1);
}

} // namespace qel
