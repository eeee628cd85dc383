// Whether the client of a CGI request is still connected.
//
// While a program works on its answer the server (lighttpd) reads nothing more from the client:
// it neither signals the program when the client goes away nor closes the program's output, so
// a conversion would run to its end for nobody. The program looks for itself: WatchClient finds
// the server's TCP connection to the client from the request's SERVER_ADDR, SERVER_PORT,
// REMOTE_ADDR and REMOTE_PORT through the kernel's socket diagnostics (NETLINK_SOCK_DIAG, the
// interface `ss` uses; no privilege needed), and CheckClient asks again whether it is still
// established. A connection the client has closed (the server's side waits in CLOSE_WAIT), reset
// or that no longer exists counts as gone; so does a client that shuts down its sending side
// after its request, as the server itself takes it while it reads one.
//
// Nothing is watched, and CheckClient never raises, when a variable is missing or the
// connection is not found established at WatchClient (a server on a Unix socket, a proxy in
// another network namespace, no netlink): the request then simply runs to its end.
//
// Call order: WatchClient once, before the work (again only to watch another connection, as
// the tests do); CheckClient as each page ends.
#pragma once

#include "web/util/RequestLimit.h"

#include <chrono>

namespace qel
{

// The client of the request has closed its connection: the work is stopped.
class EClientGone : public ERequestLimit
{
public:
    using ERequestLimit::ERequestLimit;
};

// Starts watching the connection the environment names; answers whether it is watched.
bool WatchClient();

// Raises EClientGone when the watched connection is no longer established. The kernel is asked
// when `interval` has passed since the last question, so checking after every page costs little.
void CheckClient(std::chrono::milliseconds interval = std::chrono::milliseconds(100));

} // namespace qel
