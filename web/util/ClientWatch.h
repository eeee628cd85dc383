// Whether the client of a CGI request is still connected.
//
// While a program works on its answer the server (lighttpd) reads nothing more from the client:
// it neither signals the program when the client goes away nor closes the program's output, so
// a conversion would run to its end for nobody. The program looks for itself: WatchClient finds
// the server's TCP connection to the client from the request's SERVER_ADDR, SERVER_PORT,
// REMOTE_ADDR and REMOTE_PORT (an IPv6 address also in brackets, as lighttpd writes its own)
// through the kernel's socket diagnostics (NETLINK_SOCK_DIAG, the interface `ss` uses; no
// privilege needed), and CheckClient asks again whether it can still carry the answer.
//
// Only a connection that can no longer carry the answer counts as gone: one reset, closed by the
// server, or no longer existing. A client may be gone before the program starts (one that resets
// right after its request): its connection is no longer listed, and where the kernel shows the
// listening socket that takes connections to SERVER_ADDR and SERVER_PORT (on that address or the
// wildcard one) that is a client gone; the first check raises. A client that has sent its last byte
// (the server's side waits in CLOSE_WAIT) may have closed its socket or only shut down its sending
// side while it waits for the answer; the server's side can't tell them apart until something
// reaches the client, which a closed socket answers with a reset. So while the connection waits in
// CLOSE_WAIT, CheckClient calls the probe (at most once a second) that makes the server send the
// client something harmless (ProbeThroughServer: an interim answer), and a later check sees the
// reset. Where nothing can reach the client before the answer (no probe, or the probe can send
// nothing, as to an HTTP/1.0 client, which knows no interim answers) a client that has sent its
// last byte is taken as gone, as a client that closes its socket after its request (or a proxy
// whose own client went) mostly is. The probe needs a server that passes a CGI program's interim
// answers on before its final one, as lighttpd does (1.4.69 checked).
//
// Nothing is watched, and CheckClient never raises, when a variable is missing or at
// WatchClient the kernel shows neither the connection nor such a listening socket (a server on
// a Unix socket, another server or a proxy in another network namespace, no netlink): the
// request then simply runs to its end or its bounds.
//
// Call order: WatchClient once, before the work (again only to watch another connection, as
// the tests do); CheckClient as the work goes on (as the report loads, as each page ends),
// before the program's answer begins.
#pragma once

#include "web/util/RequestLimit.h"

#include <chrono>
#include <functional>

namespace qel
{

// The client of the request has closed its connection: the work is stopped.
class EClientGone : public ERequestLimit
{
public:
    using ERequestLimit::ERequestLimit;
};

// Makes the server send the client something that changes nothing of the answer; answers
// whether anything could be sent.
using TClientProbe = std::function<bool()>;

// Starts watching the connection the environment names; answers whether it is watched.
bool WatchClient(TClientProbe probe = {});

// The probe of a CGI program: an interim answer "102 Processing" on standard output, which the
// server passes on before the final answer to a client of HTTP/1.1 or later; nothing (false)
// for HTTP/1.0 or no protocol (SERVER_PROTOCOL), or when standard output takes nothing. Only
// before the program's answer begins.
bool ProbeThroughServer();

// Raises EClientGone when the watched connection can no longer carry the answer; probes a
// client that has sent its last byte, and raises when no probe can reach it. The kernel is asked
// when `interval` has passed since the last question, so checking after every page costs little.
void CheckClient(std::chrono::milliseconds interval = std::chrono::milliseconds(100));

} // namespace qel
