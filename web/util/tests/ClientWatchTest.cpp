// The watch on a request's client, over real TCP connections of this process: the test plays
// both the server (a listening socket and its accepted connection) and the client.
#include "web/util/ClientWatch.h"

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

namespace
{

class TSocket
{
public:
    explicit TSocket(int fd = -1) : FFd(fd) {}
    ~TSocket() { Close(); }
    TSocket(TSocket &&o) noexcept : FFd(o.FFd) { o.FFd = -1; }
    TSocket &operator=(TSocket &&o) noexcept
    {
        std::swap(FFd, o.FFd);
        return *this;
    }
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

uint16_t PortOf(int fd)
{
    sockaddr_storage a{};
    socklen_t n = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
    return ntohs(a.ss_family == AF_INET ? reinterpret_cast<sockaddr_in &>(a).sin_port
                                        : reinterpret_cast<sockaddr_in6 &>(a).sin6_port);
}

// A listening socket on the loopback address of family, a client connected to it and the
// server's side of that connection; the request's variables name it as a server would.
struct TRequestConnection {
    TSocket Listener, Client, Server;
    bool Open(int family)
    {
        Listener = TSocket(::socket(family, SOCK_STREAM, 0));
        sockaddr_storage a{};
        socklen_t size;
        if (family == AF_INET) {
            auto &v4 = reinterpret_cast<sockaddr_in &>(a);
            v4.sin_family = AF_INET;
            v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            size = sizeof v4;
        } else {
            auto &v6 = reinterpret_cast<sockaddr_in6 &>(a);
            v6.sin6_family = AF_INET6;
            v6.sin6_addr = in6addr_loopback;
            size = sizeof v6;
        }
        if (Listener.Fd() < 0 ||
            ::bind(Listener.Fd(), reinterpret_cast<sockaddr *>(&a), size) != 0 ||
            ::listen(Listener.Fd(), 1) != 0)
            return false;
        socklen_t n = sizeof a;
        ::getsockname(Listener.Fd(), reinterpret_cast<sockaddr *>(&a), &n);
        Client = TSocket(::socket(family, SOCK_STREAM, 0));
        if (::connect(Client.Fd(), reinterpret_cast<sockaddr *>(&a), n) != 0)
            return false;
        Server = TSocket(::accept(Listener.Fd(), nullptr, nullptr));
        const char *loopback = family == AF_INET ? "127.0.0.1" : "::1";
        ::setenv("SERVER_ADDR", loopback, 1);
        ::setenv("REMOTE_ADDR", loopback, 1);
        ::setenv("SERVER_PORT", std::to_string(PortOf(Listener.Fd())).c_str(), 1);
        ::setenv("REMOTE_PORT", std::to_string(PortOf(Client.Fd())).c_str(), 1);
        return Server.Fd() >= 0;
    }
    ~TRequestConnection()
    {
        for (const char *name : {"SERVER_ADDR", "REMOTE_ADDR", "SERVER_PORT", "REMOTE_PORT"})
            ::unsetenv(name);
    }
};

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
            if (way == wReset) {
                linger abortive{1, 0};
                ::setsockopt(c.Client.Fd(), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
            }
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
        TSocket readEnd(pipeFds[0]), writeEnd(pipeFds[1]);
        TSocket output(t.Writable ? ::dup(writeEnd.Fd()) : ::open("/dev/null", O_RDONLY));
        std::fflush(stdout);
        TSocket savedStdout(::dup(STDOUT_FILENO));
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

// Without the variables, or when they name no established connection (a server the watch
// can't see), nothing is watched and the request is never stopped for its client.
TEST(ClientWatch, NothingIsWatchedWithoutAConnectionToWatch)
{
    TRequestConnection c;
    ASSERT_TRUE(c.Open(AF_INET));
    ::setenv("REMOTE_PORT", "0", 1);
    EXPECT_FALSE(WatchClient());
    ::setenv("REMOTE_PORT", std::to_string(PortOf(c.Listener.Fd())).c_str(), 1); // no such peer
    EXPECT_FALSE(WatchClient());
    ::unsetenv("SERVER_ADDR");
    EXPECT_FALSE(WatchClient());
    c.Client.Close();
    EXPECT_NO_THROW(CheckClient(std::chrono::milliseconds(0)));
}

} // namespace qel
