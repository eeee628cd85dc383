/*
 * Builds a real loopback TCP connection inside the test process. Open binds a listener to a
 * kernel-chosen port and reads that port back with PortOf. It then rebuilds the loopback address
 * with Loopback, connects a client to it and accepts the server side. Finally it publishes both
 * ends in the CGI environment variables, which the destructor removes again. ResetClient lets a
 * test make the client vanish abruptly.
 */
#include "web/util/tests/RequestConnection.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace qel::testing
{

// Asks the kernel for the address the socket is bound to; any family other than AF_INET is read as
// IPv6.
uint16_t PortOf(int fd)
{
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    // Both port fields are in network byte order, so ntohs turns them back into a host number such
    // as 8080.
    return ntohs(a.ss_family == AF_INET ? reinterpret_cast<sockaddr_in &>(a).sin_port
                                        : reinterpret_cast<sockaddr_in6 &>(a).sin6_port);
}

socklen_t Loopback(int family, uint16_t port, sockaddr_storage &a)
{
    // Zeroes the whole storage so padding and the IPv6 flow info and scope fields are zero.
    a = {};
    if (family == AF_INET) {
        auto &v4 = reinterpret_cast<sockaddr_in &>(a);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        // INADDR_LOOPBACK is a host-order number and needs htonl, while in6addr_loopback is
        // already a byte array.
        v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return sizeof v4;
    }
    auto &v6 = reinterpret_cast<sockaddr_in6 &>(a);
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    v6.sin6_addr = in6addr_loopback;
    return sizeof v6;
}

bool TRequestConnection::Open(int family, bool wildcard)
{
    sockaddr_storage a;
    // Port 0 makes bind pick a free ephemeral port.
    socklen_t size = Loopback(family, 0, a);
    // The wildcard listener is always an IPv6 any-address socket, whatever family is, so a client
    // of either family can reach it.
    if (wildcard) {
        auto &v6 = reinterpret_cast<sockaddr_in6 &>(a);
        v6 = {};
        v6.sin6_family = AF_INET6;
        v6.sin6_addr = in6addr_any;
        size = sizeof v6;
    }
    Listener = TUniqueFd(::socket(a.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    // Turning IPV6_V6ONLY off before bind lets the IPv6 wildcard socket also accept IPv4 clients
    // as mapped addresses.
    const int bothFamilies = 0;
    if (wildcard)
        ::setsockopt(Listener.Fd(), IPPROTO_IPV6, IPV6_V6ONLY, &bothFamilies, sizeof bothFamilies);
    // A negative fd is tested first, so bind and listen never get it; a backlog of one is enough
    // for the single client.
    if (Listener.Fd() < 0 || ::bind(Listener.Fd(), reinterpret_cast<sockaddr *>(&a), size) != 0 ||
        ::listen(Listener.Fd(), 1) != 0)
        return false;
    // The client dials the loopback of family on the listener's port, even when the listener is
    // the wildcard one.
    size = Loopback(family, PortOf(Listener.Fd()), a);
    Client = TUniqueFd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (::connect(Client.Fd(), reinterpret_cast<sockaddr *>(&a), size) != 0)
        return false;
    Server = TUniqueFd(::accept4(Listener.Fd(), nullptr, nullptr, SOCK_CLOEXEC));
    // Both ends are on the same host, so the two address variables match and only the ports
    // differ.
    const char *loopback = family == AF_INET ? "127.0.0.1" : "::1";
    ::setenv("SERVER_ADDR", loopback, 1);
    ::setenv("REMOTE_ADDR", loopback, 1);
    ::setenv("SERVER_PORT", std::to_string(PortOf(Listener.Fd())).c_str(), 1);
    ::setenv("REMOTE_PORT", std::to_string(PortOf(Client.Fd())).c_str(), 1);
    // The variables are set even when accept failed; only the result reports it.
    return Server.Fd() >= 0;
}

void TRequestConnection::ResetClient()
{
    // Turning linger on with a zero timeout makes close discard unsent data and send a reset
    // instead of the usual orderly shutdown.
    linger abortive{1, 0};
    ::setsockopt(Client.Fd(), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    Client.Close();
}

TRequestConnection::~TRequestConnection()
{
    // Runs even when Open failed before setting the variables; unsetenv of an absent name does
    // nothing.
    for (const char *name : {"SERVER_ADDR", "REMOTE_ADDR", "SERVER_PORT", "REMOTE_PORT"})
        ::unsetenv(name);
}

} // namespace qel::testing
