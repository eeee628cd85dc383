// Test helper: a TCP connection of this process that a CGI request's variables name, as a
// server names its client's. The test plays both the server (a listening socket and the
// connection it accepted) and the client, so it can make the client go in any way.
#pragma once

#include "web/util/UniqueFd.h"

#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>

namespace qel::testing
{

// The port a socket is bound to.
uint16_t PortOf(int fd);
// The loopback address of family (AF_INET or AF_INET6) and port; answers its size.
socklen_t Loopback(int family, uint16_t port, sockaddr_storage &a);

// A listening socket on the loopback address of family (or, with wildcard, one IPv6 socket on
// the wildcard address that takes IPv4 clients too), a client connected to it over the loopback
// of family, and the server's side of that connection. Open sets SERVER_ADDR, SERVER_PORT,
// REMOTE_ADDR and REMOTE_PORT to name the connection; the destructor removes them.
struct TRequestConnection {
    TUniqueFd Listener, Client, Server;
    // False when the family has no loopback here, or the connection could not be made.
    bool Open(int family, bool wildcard = false);
    // The client closes its socket with a reset (SO_LINGER 0), as one that gives up does.
    void ResetClient();
    ~TRequestConnection();
};

} // namespace qel::testing
