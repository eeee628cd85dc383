// The watch on a request's client, over real TCP connections of this process: the test plays
// both the server (a listening socket and its accepted connection) and the client.
#include "web/util/ClientWatch.h"

#include "web/util/tests/RequestConnection.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace qel
{

using testing::Loopback;
using testing::PortOf;
using testing::TRequestConnection;

namespace
{

// A port of the IPv4 loopback nothing listens on.
uint16_t PortNobodyListensOn()
{
    TUniqueFd s(::socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_storage a;
    const socklen_t size = Loopback(AF_INET, 0, a);
    ::bind(s.Fd(), reinterpret_cast<sockaddr *>(&a), size);
    return PortOf(s.Fd());
}

// Whether CheckClient raises within a bounded wait (the kernel needs a moment to pass a close
// on, even on the loopback).
bool GoneWithin(std::chrono::seconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < end) {
        try {
            CheckClient(std::chrono::milliseconds(0));
        } catch (const EClientGone &) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace

// However the client goes (closing, resetting, or with the server's side freed as well), the
// next checks raise; while it stays nothing does. A closed client shows only once something
// reaches it: the probe sends it a byte, as the server passes on an interim answer.
TEST(ClientWatch, AClientThatGoesIsSeenGoneWhicheverWayItGoes)
{
    enum TWay { wClose, wReset, wBothClosed };
    for (int family : {AF_INET, AF_INET6})
        for (TWay way : {wClose, wReset, wBothClosed}) {
            SCOPED_TRACE(std::to_string(family) + " " + std::to_string(int(way)));
            TRequestConnection c;
            if (!c.Open(family)) {
                ASSERT_EQ(family, AF_INET6) << "no IPv4 loopback";
                continue; // a machine without IPv6
            }
            ASSERT_TRUE(
                WatchClient([&c] { return ::send(c.Server.Fd(), "x", 1, MSG_NOSIGNAL) == 1; }));
            EXPECT_NO_THROW(CheckClient(std::chrono::milliseconds(0)));
            if (way == wReset)
                c.ResetClient();
            else
                c.Client.Close();
            if (way == wBothClosed)
                c.Server.Close();
            EXPECT_TRUE(GoneWithin(std::chrono::seconds(10)));
        }
}

// A client that only shuts down its sending side after its request still reads the answer: it
// is probed and never seen gone, also when it half-closed before the watch began.
TEST(ClientWatch, AHalfClosedClientIsServed)
{
    for (bool beforeWatch : {false, true}) {
        SCOPED_TRACE(beforeWatch);
        TRequestConnection c;
        ASSERT_TRUE(c.Open(AF_INET));
        int probes = 0;
        auto probe = [&] {
            ++probes;
            return ::send(c.Server.Fd(), "x", 1, MSG_NOSIGNAL) == 1;
        };
        if (beforeWatch)
            ::shutdown(c.Client.Fd(), SHUT_WR);
        ASSERT_TRUE(WatchClient(probe));
        ::shutdown(c.Client.Fd(), SHUT_WR);
        // Past two probes: the client has had every chance to answer the first with a reset.
        bool gone = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (probes < 2 && !gone && std::chrono::steady_clock::now() < end) {
            try {
                CheckClient(std::chrono::milliseconds(0));
            } catch (const EClientGone &) {
                gone = true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_FALSE(gone);
        EXPECT_GE(probes, 2);
        EXPECT_NO_THROW(CheckClient(std::chrono::milliseconds(0)));
        char received[2];
        EXPECT_GE(::recv(c.Client.Fd(), received, sizeof received, MSG_DONTWAIT), 1);
    }
}

// A client that has sent its last byte, where nothing can reach it before the answer (no probe,
// or one that can send nothing, as to an HTTP/1.0 client), is gone whether it closed its socket
// or only shut down its sending side: the one probe that could tell is not to be had.
TEST(ClientWatch, AClientNothingCanReachIsGoneOnceItHasSentItsLastByte)
{
    for (bool withProbe : {false, true})
        for (bool closes : {true, false}) {
            SCOPED_TRACE(std::to_string(withProbe) + " " + std::to_string(closes));
            TRequestConnection c;
            ASSERT_TRUE(c.Open(AF_INET));
            int probes = 0;
            TClientProbe probe;
            if (withProbe)
                probe = [&probes] {
                    ++probes;
                    return false;
                };
            ASSERT_TRUE(WatchClient(probe));
            EXPECT_NO_THROW(CheckClient(std::chrono::milliseconds(0)));
            if (closes)
                c.Client.Close();
            else
                ::shutdown(c.Client.Fd(), SHUT_WR);
            EXPECT_TRUE(GoneWithin(std::chrono::seconds(10)));
            EXPECT_EQ(probes, withProbe ? 1 : 0);
        }
}

// The server's probe is an interim answer on standard output, for a request whose protocol
// carries one (HTTP/1.1 and later); for any other, or where standard output takes nothing, it
// sends nothing and says so.
TEST(ClientWatch, TheServersProbeIsAnInterimAnswerWhereTheProtocolCarriesOne)
{
    struct TCase {
        const char *Protocol; // nullptr: none named
        bool Writable, Sent;
    };
    for (const TCase &t : {TCase{"HTTP/1.1", true, true}, TCase{"HTTP/2.0", true, true},
                           TCase{"HTTP/1.0", true, false}, TCase{nullptr, true, false},
                           TCase{"HTTP/1.1", false, false}}) {
        SCOPED_TRACE(std::string(t.Protocol ? t.Protocol : "none") + " " +
                     std::to_string(t.Writable));
        if (t.Protocol)
            ::setenv("SERVER_PROTOCOL", t.Protocol, 1);
        else
            ::unsetenv("SERVER_PROTOCOL");
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        TUniqueFd readEnd(pipeFds[0]), writeEnd(pipeFds[1]);
        TUniqueFd output(t.Writable ? ::dup(writeEnd.Fd()) : ::open("/dev/null", O_RDONLY));
        std::fflush(stdout);
        TUniqueFd savedStdout(::dup(STDOUT_FILENO));
        ::dup2(output.Fd(), STDOUT_FILENO);
        const bool sent = ProbeThroughServer();
        ::dup2(savedStdout.Fd(), STDOUT_FILENO);
        writeEnd.Close();
        output.Close();
        std::string written;
        char buffer[256];
        for (ssize_t n; (n = ::read(readEnd.Fd(), buffer, sizeof buffer)) > 0;)
            written.append(buffer, size_t(n));
        EXPECT_EQ(sent, t.Sent);
        EXPECT_EQ(written, t.Sent ? "Status: 102 Processing\r\n\r\n" : "");
    }
    ::unsetenv("SERVER_PROTOCOL");
}

// A client that has left before the watch begins (reset at once after its request, or closed
// and let go by the server) is no longer listed. Where the server's listening socket is seen,
// that is a client gone: it is watched, and the checks raise. On the loopback or on the
// wildcard address (one IPv6 socket that takes IPv4 clients too).
TEST(ClientWatch, AClientThatLeftBeforeTheWatchBeganIsGone)
{
    enum TWay { wReset, wResetServerClosed, wClosedServerClosed };
    for (int family : {AF_INET, AF_INET6})
        for (bool wildcard : {false, true})
            for (TWay way : {wReset, wResetServerClosed, wClosedServerClosed}) {
                SCOPED_TRACE(std::to_string(family) + " " + std::to_string(wildcard) + " " +
                             std::to_string(int(way)));
                TRequestConnection c;
                if (!c.Open(family, wildcard)) {
                    ASSERT_TRUE(family == AF_INET6 || wildcard) << "no IPv4 loopback";
                    continue; // a machine without IPv6
                }
                if (way == wClosedServerClosed)
                    c.Client.Close();
                else
                    c.ResetClient();
                if (way != wReset)
                    c.Server.Close();
                EXPECT_TRUE(WatchClient([] { return true; }));
                EXPECT_TRUE(GoneWithin(std::chrono::seconds(10)));
            }
}

// Without the variables, or when they name a connection the kernel doesn't list on an address
// and port where no listening socket is seen (another server's, one in another network
// namespace), nothing is watched and the request is never stopped for its client.
TEST(ClientWatch, NothingIsWatchedWhereTheServerIsNotSeen)
{
    struct TCase {
        const char *What, *Name, *Value; // Value nullptr: the variable unset
    };
    const std::string nobodysPort = std::to_string(PortNobodyListensOn());
    for (const TCase &t : {TCase{"no client port", "REMOTE_PORT", "0"},
                           TCase{"no server address", "SERVER_ADDR", nullptr},
                           TCase{"a port nobody listens on", "SERVER_PORT", nobodysPort.c_str()},
                           TCase{"an address nobody listens on", "SERVER_ADDR", "127.0.0.2"}}) {
        SCOPED_TRACE(t.What);
        TRequestConnection c;
        ASSERT_TRUE(c.Open(AF_INET));
        if (t.Value)
            ::setenv(t.Name, t.Value, 1);
        else
            ::unsetenv(t.Name);
        EXPECT_FALSE(WatchClient());
        c.ResetClient();
        EXPECT_NO_THROW(CheckClient(std::chrono::milliseconds(0)));
    }
}

} // namespace qel
