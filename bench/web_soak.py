#!/usr/bin/env python3
"""Soak of the web service under lighttpd on 127.0.0.1: generate-and-convert round trips over
every form choice from many clients at once, while a test clock ages the working folder.

    bench/web_soak.py [--build build/release] [--trips 5000] [--clients 16]

Each round trip posts rptType to qelweb/run, follows the redirect to QelHtml.exe (or to
QelPack.dll for "qel") and fetches the result; it counts as failed unless every answer is what
it must be and the result is not empty. Every two seconds the clock moves the modification
time of the files of QelMeta that no round trip still needs (written longer ago than the
longest round trip so far, and at least 20 s) eleven minutes back, and checks that no file it
aged before outlives a conversion or download that started after the ageing and ended more
than the cleaner's 5 s bound ago. At the end one /clear must leave no old file.

Nothing but 127.0.0.1 is contacted; each request is bounded by a timeout.
"""
import argparse
import http.client
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

CHOICES = ["qel", "html", "rtf", "pdf", "txt", "excel", "gif", "jpg", "bmp", "emp", "wmp"]
MAGIC = {"pdf": b"%PDF", "rtf": b"{\\rtf1", "gif": b"GIF8", "jpg": b"\xff\xd8\xff", "bmp": b"BM",
         "wmp": b"\xd7\xcd\xc6\x9a", "excel": b"\x09\x08", "qel": b""}
OLD = 11 * 60     # how far the clock moves a file back
RULE = 10 * 60    # the cleaner's age limit
CLEANER_BOUND = 5  # how long a program may still clean after its answer


def request(port, method, path, body=None, timeout=300):
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout)
    headers = {"Content-Type": "application/x-www-form-urlencoded"} if body else {}
    conn.request(method, path, body=body, headers=headers)
    answer = conn.getresponse()
    data = answer.read()
    conn.close()
    return answer.status, answer.getheader("Location"), data


class Soak:
    def __init__(self, port, meta, trips, clients):
        self.port, self.meta, self.trips, self.clients = port, meta, trips, clients
        self.lock = threading.Lock()
        self.next = 0
        self.failures = []
        self.durations = []
        self.readers = []  # (start, end) of every conversion or download
        self.done = False
        self.aged = {}  # name -> time it was aged
        self.aged_count = 0
        self.violations = []
        self.most_files = 0
        self.ticks = 0

    def trip(self, choice):
        start = time.time()
        status, location, body = request(self.port, "POST", "/qelweb/run",
                                         "rptType=" + choice)
        if status != 302 or not location:
            return "run answered %d: %r" % (status, body[:200])
        target = "/" + location[3:] if location.startswith("../") else location
        reader_start = time.time()
        status, location, body = request(self.port, "GET", target)
        with self.lock:
            self.readers.append((reader_start, time.time()))
        if choice == "qel":
            if status != 200 or not body.startswith(MAGIC["qel"]) or not body:
                return "download answered %d" % status
        else:
            if status != 302 or not location:
                return "conversion answered %d: %r" % (status, body[:300])
            status, _, body = request(self.port, "GET", urllib.parse.urlsplit(location).path
                                      if location.startswith("http") else location)
            if status != 200 or not body or not body.startswith(MAGIC.get(choice, b"")):
                return "result %s answered %d (%d bytes)" % (location, status, len(body))
        with self.lock:
            self.durations.append(time.time() - start)
        return None

    def client(self):
        while True:
            with self.lock:
                if self.next >= self.trips:
                    return
                n = self.next
                self.next += 1
            choice = CHOICES[n % len(CHOICES)]
            try:
                failure = self.trip(choice)
            except Exception as e:  # a refused or cut connection, a timeout
                failure = "%s: %s" % (type(e).__name__, e)
            if failure:
                with self.lock:
                    self.failures.append("%s: %s" % (choice, failure))

    def clock(self):
        while not self.done:
            time.sleep(2)
            self.tick()

    def tick(self):
        now = time.time()
        with self.lock:
            longest = max(self.durations, default=0)
            readers = list(self.readers)
        in_use = max(20.0, longest + 10)
        names = os.listdir(self.meta)
        self.most_files = max(self.most_files, len(names))
        self.ticks += 1
        for name in names:
            path = os.path.join(self.meta, name)
            try:
                st = os.lstat(path)
            except FileNotFoundError:
                continue
            if not os.path.isfile(path) or os.path.islink(path):
                continue
            if st.st_mtime < now - RULE:
                aged_at = self.aged.get(name)
                if aged_at is not None and any(s > aged_at and e + CLEANER_BOUND < now
                                               for s, e in readers):
                    self.violations.append(name)
                    self.aged.pop(name)
            elif st.st_mtime < now - in_use:
                try:
                    os.utime(path, (st.st_atime - OLD, st.st_mtime - OLD))
                    self.aged[name] = time.time()
                    self.aged_count += 1
                except FileNotFoundError:
                    pass

    def run(self):
        clock = threading.Thread(target=self.clock)
        clock.start()
        began = time.time()
        workers = [threading.Thread(target=self.client) for _ in range(self.clients)]
        for w in workers:
            w.start()
        for w in workers:
            w.join()
        elapsed = time.time() - began
        self.done = True
        clock.join()
        return elapsed


def main():
    src = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(src, "build", "release"))
    parser.add_argument("--trips", type=int, default=5000)
    parser.add_argument("--clients", type=int, default=16)
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="qel-web-soak-")
    port = subprocess.run([os.path.join(src, "scripts", "free-port"), "18480"],
                          capture_output=True, text=True, check=True).stdout.strip()
    conf = subprocess.run([os.path.join(src, "scripts", "web-folder"), args.build,
                           os.path.join(work, "web"), port],
                          capture_output=True, text=True, check=True).stdout.strip()
    server = subprocess.Popen(["lighttpd", "-D", "-f", conf])
    try:
        port = int(port)
        for _ in range(100):
            try:
                request(port, "GET", "/qelweb/form", timeout=5)
                break
            except OSError:
                time.sleep(0.1)
        meta = os.path.join(work, "web", "QelMeta")
        soak = Soak(port, meta, args.trips, args.clients)
        elapsed = soak.run()

        # One /clear after the last ageing: no old file may stay.
        soak.tick()
        request(port, "GET", "/QelHtml.exe/clear")
        deadline = time.time() + 30
        while True:
            old = [n for n in os.listdir(meta)
                   if os.path.isfile(os.path.join(meta, n))
                   and os.lstat(os.path.join(meta, n)).st_mtime < time.time() - RULE]
            if not old or time.time() > deadline:
                break
            time.sleep(0.2)

        d = sorted(soak.durations)
        print("web soak: %d round trips over %d choices, %d clients, build %s"
              % (args.trips, len(CHOICES), args.clients, args.build))
        print("  failed answers:             %d" % len(soak.failures))
        for f in soak.failures[:10]:
            print("    " + f)
        print("  elapsed:                    %.1f s (%.1f round trips/s)"
              % (elapsed, args.trips / elapsed))
        if d:
            print("  round trip median / 95%%:   %.0f / %.0f ms"
                  % (statistics.median(d) * 1000, d[int(len(d) * 0.95) - 1] * 1000))
        print("  clock ticks:                %d, files aged: %d" % (soak.ticks, soak.aged_count))
        print("  most files in QelMeta:      %d" % soak.most_files)
        print("  old files outliving a later request: %d %s"
              % (len(soak.violations), soak.violations[:5]))
        print("  old files after /clear:     %d" % len(old))
        print("  load average at the end:    %s" % open("/proc/loadavg").read().strip())
        ok = not soak.failures and not soak.violations and not old
        return 0 if ok else 1
    finally:
        server.terminate()
        server.wait()
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    sys.exit(main())
