#!/usr/bin/env python3
"""Seconds from a client's departure to the end of its conversion under lighttpd, for one or more
builds side by side (each trial runs every build in turn, so that they share the machine's load
alike).

    bench/web_departure.py [--trials 5] [--tool PATH] BUILD_DIR [BUILD_DIR...]

Cases, each over a raw socket:
  - reset: the request for a 3,000-page report as GIF, then a reset (SO_LINGER 0) at once or
    5 ms after sending, over HTTP/1.0 and HTTP/1.1, to lighttpd on 127.0.0.1 and on [::1];
  - loading: the request for a 30,000-page report of 28 rows a page (77 MB) as GIF, and the
    client leaves (an HTTP/1.1 client resets, an HTTP/1.0 client closes) as soon as the program
    is seen reading the report.
A trial's time runs from the departure to the moment no conversion process is left (/proc is
polled every 2 ms); a conversion the server never started counts as the moment the server had
taken the request. Printed per case and
build: the median and the largest time, and how many trials left files in QelMeta. The reports
are written by the sales_report_file tool of the first build that has it (--tool to name one).
Nothing but the loopback addresses is contacted; every wait is bounded.
"""
import argparse
import os
import shutil
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import uuid

SRC = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BOUND = 120  # seconds any one wait may take


def programs(path):
    """Process ids running the executable at path."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.readlink("/proc/%s/exe" % entry) == path:
                    found.append(int(entry))
            except OSError:
                pass
    return found


def reading(pid, path):
    """Whether process pid has the file at path open."""
    try:
        for fd in os.listdir("/proc/%d/fd" % pid):
            if os.readlink("/proc/%d/fd/%s" % (pid, fd)) == path:
                return True
    except OSError:
        pass
    return False


class Server:
    def __init__(self, build, work, address, port):
        self.build, self.address, self.port = build, address, port
        web = os.path.join(work, "web-%d" % port)
        env = dict(os.environ, TMPDIR=work)
        conf = subprocess.run([os.path.join(SRC, "scripts", "web-folder"), build, web, str(port)],
                              check=True, capture_output=True, timeout=BOUND, env=env,
                              text=True).stdout.strip()
        if address != "127.0.0.1":
            with open(conf) as f:
                text = f.read().replace('server.bind = "127.0.0.1"',
                                        'server.bind = "[%s]"' % address)
            with open(conf, "w") as f:
                f.write(text)
        self.meta = os.path.join(web, "QelMeta")
        self.program = os.path.join(web, "QelHtml.exe")
        self.process = subprocess.Popen(["lighttpd", "-D", "-f", conf])
        for _ in range(200):
            try:
                socket.create_connection((address, port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.05)
        else:
            self.stop()
            sys.exit("%s: the server did not answer" % build)

    def connect(self):
        return socket.create_connection((self.address, self.port), timeout=BOUND)

    def settle(self):
        """Waits until the server has taken every request sent so far: it answers a request on a
        new connection only after those before it."""
        with self.connect() as s:
            s.sendall(b"GET /QelMeta/none HTTP/1.0\r\nHost: localhost\r\n\r\n")
            while s.recv(4096):
                pass

    def stop(self):
        self.process.terminate()
        self.process.wait(timeout=30)


def leave(s, how):
    if how == "reset":
        s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    s.close()


def wait_end(server, since):
    """Seconds from since until no conversion is left (a conversion that is yet to start is
    waited for until the server has settled)."""
    end = since + BOUND
    while programs(server.program) and time.monotonic() < end:
        time.sleep(0.002)
    return time.monotonic() - since


def trial_reset(server, report, protocol, delay):
    s = server.connect()
    s.sendall(("GET /QelHtml.exe?qel=%s&type=gif %s\r\nHost: localhost\r\n\r\n"
               % (report, protocol)).encode())
    if delay:
        time.sleep(delay / 1000)
    leave(s, "reset")
    since = time.monotonic()
    server.settle()
    return wait_end(server, since)


def trial_loading(server, report, how):
    protocol = "HTTP/1.1" if how == "reset" else "HTTP/1.0"
    s = server.connect()
    s.sendall(("GET /QelHtml.exe?qel=%s&type=gif %s\r\nHost: localhost\r\n\r\n"
               % (report, protocol)).encode())
    path = os.path.join(server.meta, report)
    end = time.monotonic() + BOUND
    while time.monotonic() < end:
        if any(reading(pid, path) for pid in programs(server.program)):
            break
        time.sleep(0.002)
    leave(s, how)
    return wait_end(server, time.monotonic())


def left_files(server, report):
    return [n for n in os.listdir(server.meta) if n != report]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--trials", type=int, default=5)
    parser.add_argument("--tool", help="the sales_report_file program that writes the reports")
    parser.add_argument("builds", nargs="+")
    args = parser.parse_args()
    builds = [os.path.abspath(b) for b in args.builds]
    tool = args.tool or next((os.path.join(b, "bench", "sales_report_file") for b in builds
                              if os.path.exists(os.path.join(b, "bench", "sales_report_file"))),
                             None)
    if not tool:
        sys.exit("no sales_report_file: build it (release preset) or name it with --tool")
    work = tempfile.mkdtemp(prefix="qel-web-departure-")
    servers = []
    try:
        small, large = os.path.join(work, "small.qel"), os.path.join(work, "large.qel")
        subprocess.run([tool, small, "3000", "0"], check=True, timeout=BOUND)
        subprocess.run([tool, large, "30000", "28"], check=True, timeout=BOUND)
        port = 19300
        for b in builds:
            for address in ("127.0.0.1", "::1"):
                port = int(subprocess.run([os.path.join(SRC, "scripts", "free-port"), str(port + 1)],
                                          capture_output=True, text=True, check=True).stdout)
                servers.append(Server(b, work, address, port))
        cases = [("reset %d ms, %s, %s" % (delay, protocol, address),
                  "small", address, lambda s, r, p=protocol, d=delay: trial_reset(s, r, p, d))
                 for address in ("127.0.0.1", "::1") for protocol in ("HTTP/1.0", "HTTP/1.1")
                 for delay in (0, 5)]
        cases += [("loading 77 MB, %s" % ("HTTP/1.1 reset" if how == "reset" else
                                           "HTTP/1.0 close"),
                   "large", "127.0.0.1", lambda s, r, h=how: trial_loading(s, r, h))
                  for how in ("reset", "close")]
        figures = {}
        load = " ".join(open("/proc/loadavg").read().split()[:3])
        for _ in range(args.trials):
            for name, which, address, run in cases:
                for s in servers:
                    if s.address != address:
                        continue
                    report = uuid.uuid4().hex.upper() + ".qel"
                    shutil.copy(small if which == "small" else large, os.path.join(s.meta, report))
                    seconds = run(s, report)
                    left = left_files(s, report)
                    for n in os.listdir(s.meta):
                        os.remove(os.path.join(s.meta, n))
                    figures.setdefault((name, s.build), []).append((seconds, bool(left)))
        print("seconds from the client's departure to the conversion's end, %d trials; load "
              "average %s at the start, %s at the end; %d processors"
              % (args.trials, load, " ".join(open("/proc/loadavg").read().split()[:3]),
                 os.cpu_count()))
        for i, b in enumerate(builds):
            print("  build %d: %s" % (i + 1, b))
        print("  %-40s %-8s %8s %8s %12s" % ("", "", "median", "largest", "left files"))
        for name, _, _, _ in cases:
            for i, b in enumerate(builds):
                rows = figures[(name, b)]
                print("  %-40s %-8s %8.2f %8.2f %9d of %d" % (
                    name, "build %d" % (i + 1), statistics.median(r[0] for r in rows),
                    max(r[0] for r in rows), sum(r[1] for r in rows), len(rows)))
    finally:
        for s in servers:
            s.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
