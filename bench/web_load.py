#!/usr/bin/env python3
"""Requests per second and processor time per request of the web service under lighttpd, with 1
and with 8 clients, for one or more builds side by side (each measurement runs every build in
turn, so that they share the machine's load alike).

    bench/web_load.py [--requests 400] [--clients 1,8] BUILD_DIR [BUILD_DIR...]

The clients are processes that each keep one connection to the server and follow redirects
themselves, so that a client costs far less than the request it makes. Measured for each build:
  - a trivial CGI program (a fixed answer from a static C program: the floor of any CGI request
    on this machine and this server);
  - qelweb /form (the floor of the service's programs);
  - the round trip: POST rptType=pdf to qelweb /run, its redirect to QelHtml.exe, its redirect
    to the PDF, the PDF fetched.
Processor time is that of the server and of the CGI processes it reaped (user + system, from
/proc), per request or round trip. Nothing but 127.0.0.1 is contacted; every request is bounded
by a timeout.
"""
import argparse
import http.client
import multiprocessing
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

SRC = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TICK = os.sysconf("SC_CLK_TCK")

TRIVIAL_CGI = r"""
#include <stdio.h>
int main(void) { fputs("Content-Type: text/plain\r\n\r\nok\n", stdout); return 0; }
"""


def get(conn, method, path, body=None):
    headers = {"Content-Type": "application/x-www-form-urlencoded"} if body else {}
    conn.request(method, path, body=body, headers=headers)
    answer = conn.getresponse()
    answer.read()
    return answer.status, answer.getheader("Location")


def round_trip(conn, base):
    """qelweb /run -> QelHtml.exe -> the PDF; answers the number of requests made."""
    status, location = get(conn, "POST", "/qelweb/run", b"rptType=pdf")
    path, count = "/qelweb/run", 1
    while status in (301, 302, 303) and location and count < 5:
        path = urllib.parse.urlsplit(urllib.parse.urljoin(base + path, location))
        path = path.path + ("?" + path.query if path.query else "")
        status, location = get(conn, "GET", path)
        count += 1
    if status != 200 or count != 3:
        raise RuntimeError("the round trip ended with %d after %d requests" % (status, count))
    return count


def client(args):
    port, what, count = args
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    base = "http://127.0.0.1:%d" % port
    for _ in range(count):
        if what == "trip":
            round_trip(conn, base)
        else:
            status, _ = get(conn, "GET", what)
            if status != 200:
                raise RuntimeError("%s answered %d" % (what, status))
    conn.close()


def cpu_seconds(pid):
    """User + system time of pid itself, and of its reaped children."""
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (sum(int(f) for f in fields[11:13]) / TICK, sum(int(f) for f in fields[13:15]) / TICK)


class Server:
    def __init__(self, build, work, port, trivial):
        self.name = build
        self.port = port
        web = os.path.join(work, "web%d" % port)
        env = dict(os.environ, TMPDIR=work)
        conf = subprocess.run([os.path.join(SRC, "scripts", "web-folder"), build, web, str(port)],
                              check=True, capture_output=True, timeout=120, env=env,
                              text=True).stdout.strip()
        shutil.copy(trivial, os.path.join(web, "trivial.cgi"))
        with open(conf) as f:
            text = f.read().replace('"/QelPack.dll" => "" )',
                                    '"/QelPack.dll" => "", "/trivial.cgi" => "" )')
            text = text.replace("QelPack\\.dll)", "QelPack\\.dll|trivial\\.cgi)")
        with open(conf, "w") as f:
            f.write(text)
        self.meta = os.path.join(web, "QelMeta")
        self.process = subprocess.Popen(["lighttpd", "-D", "-f", conf])
        for _ in range(100):
            try:
                conn = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
                if get(conn, "GET", "/trivial.cgi")[0] == 200:
                    break
            except OSError:
                time.sleep(0.05)
        else:
            self.stop()
            sys.exit("%s: the server did not answer" % build)
        self.figures = {}

    def measure(self, what, clients, requests):
        per = max(1, requests // clients)
        before = cpu_seconds(self.process.pid)
        start = time.monotonic()
        with multiprocessing.Pool(clients) as pool:
            pool.map(client, [(self.port, what, per)] * clients)
        wall = time.monotonic() - start
        after = cpu_seconds(self.process.pid)
        server, programs = after[0] - before[0], after[1] - before[1]
        total = per * clients
        for entry in os.listdir(self.meta):
            os.remove(os.path.join(self.meta, entry))
        self.figures.setdefault((what, clients), []).append(
            (total / wall, wall / per * 1000, server / total * 1000, programs / total * 1000))

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--requests", type=int, default=400)
    parser.add_argument("--clients", default="1,8")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("builds", nargs="+")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="qel-web-load-")
    servers = []
    try:
        trivial = os.path.join(work, "trivial.cgi")
        subprocess.run(["cc", "-O2", "-static", "-x", "c", "-", "-o", trivial],
                       input=TRIVIAL_CGI, text=True, check=True, timeout=120)
        for i, b in enumerate(args.builds):
            port = int(subprocess.run([os.path.join(SRC, "scripts", "free-port"), str(19100 + i * 10)],
                                      capture_output=True, text=True, check=True).stdout)
            servers.append(Server(os.path.abspath(b), work, port, trivial))
        load = " ".join(open("/proc/loadavg").read().split()[:3])
        cases = [(w, int(c)) for w in ("/trivial.cgi", "/qelweb/form", "trip")
                 for c in args.clients.split(",")]
        for _ in range(args.rounds):
            for what, clients in cases:
                requests = args.requests // 4 if what == "trip" else args.requests
                for s in servers:
                    s.measure(what, clients, requests)
        print("lighttpd and the CGI programs, median of %d rounds; load average %s at the start, "
              "%s at the end; %d processors" % (args.rounds, load,
              " ".join(open("/proc/loadavg").read().split()[:3]), os.cpu_count()))
        for i, s in enumerate(servers):
            print("  build %d: %s" % (i + 1, s.name))
        print("  %-30s %-8s %10s %9s %14s" % ("", "", "per second", "ms each",
                                                "CPU ms each: lighttpd, programs"))
        for what, clients in cases:
            for i, s in enumerate(servers):
                rows = s.figures[(what, clients)]
                label = "round trip -> PDF" if what == "trip" else what
                print("  %-30s %-8s %10.1f %9.1f %14.1f %8.1f" % (
                    "%s, %d client%s" % (label, clients, "s" if clients > 1 else ""),
                    "build %d" % (i + 1),
                    statistics.median(r[0] for r in rows), statistics.median(r[1] for r in rows),
                    statistics.median(r[2] for r in rows), statistics.median(r[3] for r in rows)))
    finally:
        for s in servers:
            s.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
