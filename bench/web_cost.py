#!/usr/bin/env python3
"""Processor time of the web programs run directly as CGI (no server), for one or more builds
side by side: each round runs every build once, in turn, so that the builds share the machine's
load alike.

    bench/web_cost.py [--rounds 30] [--meta-files N] [--report FILE] BUILD_DIR [BUILD_DIR...]

For each build: the bare process (qelweb /form, a fixed answer), generating the sample report (qelweb /run,
rptType=qel), converting it to PDF and to GIF (QelHtml.exe), and generate-and-convert to PDF
(the two added). Figures are medians over the rounds of user + system time in milliseconds,
read from the kernel's accounting of each finished child, and the wall time of the GIF and PDF
conversions. With --meta-files, QelMeta holds N recent files (younger than the cleaner's ten
minutes, as under steady load) besides the request's own: every request's cleaner lists them.
With --report, the conversions take that report file instead of a generated sample (and the
qelweb figures are left out).
Each run is bounded by a timeout; nothing is contacted.
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SRC = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(program, env, body=b"", timeout=120):
    """Runs program as a CGI request; returns (stdout, cpu ms, wall ms)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.monotonic()
    done = subprocess.run([program], input=body, env=env, capture_output=True, timeout=timeout,
                          check=False)
    wall = (time.monotonic() - start) * 1000
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = ((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)) * 1000
    return done.stdout, cpu, wall


def location(answer):
    for line in answer.decode("latin-1").splitlines():
        if line.lower().startswith("location:"):
            return line.split(":", 1)[1].strip()
    return ""


class Build:
    def __init__(self, build, work, port, meta_files=0, report=None):
        self.name = build
        self.report = report
        self.web = os.path.join(work, "web%d" % port)
        subprocess.run([os.path.join(SRC, "scripts", "web-folder"), build, self.web, str(port)],
                       check=True, capture_output=True, timeout=120)
        self.meta = os.path.join(self.web, "QelMeta")
        self.figures = {}
        self.fillers = set("F%031X.pdf" % i for i in range(meta_files))
        for name in self.fillers:
            with open(os.path.join(self.meta, name), "wb") as f:
                f.write(b"%PDF-1.4\n")

    def note(self, what, value):
        self.figures.setdefault(what, []).append(value)

    def round(self):
        base = {"PATH": "/usr/bin:/bin"}
        if self.report:
            name = "R%031X.qel" % os.getpid()
            shutil.copyfile(self.report, os.path.join(self.meta, name + ".kept"))
            self.convert(base, name, 0)
            return
        _, cpu, _ = run(os.path.join(self.web, "qelweb"),
                        dict(base, REQUEST_METHOD="GET", PATH_INFO="/form"))
        self.note("process (qelweb /form)", cpu)
        body = b"rptType=qel"
        answer, generate, _ = run(os.path.join(self.web, "qelweb"),
                                  dict(base, REQUEST_METHOD="POST", PATH_INFO="/run",
                                       CONTENT_TYPE="application/x-www-form-urlencoded",
                                       CONTENT_LENGTH=str(len(body))), body)
        name = location(answer).rsplit("=", 1)[-1]
        if not name.endswith(".qel"):
            sys.exit("%s: qelweb /run gave no report: %r" % (self.name, answer[:200]))
        self.note("generate (qelweb /run)", generate)
        shutil.copyfile(os.path.join(self.meta, name), os.path.join(self.meta, name + ".kept"))
        self.convert(base, name, generate)

    def convert(self, base, name, generate):
        """Converts the report kept as name + ".kept" in QelMeta to PDF and to GIF."""
        report = os.path.join(self.meta, name)
        kept = report + ".kept"
        for kind in ("pdf", "gif"):
            shutil.copyfile(kept, report)
            answer, cpu, wall = run(os.path.join(self.web, "QelHtml.exe"),
                                    dict(base, REQUEST_METHOD="GET",
                                         QUERY_STRING="qel=%s&type=%s" % (name, kind)))
            if not location(answer):
                sys.exit("%s: no %s: %r" % (self.name, kind, answer[:300]))
            self.note("convert to %s" % kind, cpu)
            self.note("convert to %s, wall" % kind, wall)
            if kind == "pdf" and not self.report:
                self.note("generate and convert to pdf", generate + cpu)
        for entry in os.listdir(self.meta):
            if entry not in self.fillers:
                os.remove(os.path.join(self.meta, entry))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--rounds", type=int, default=30)
    parser.add_argument("--meta-files", type=int, default=0)
    parser.add_argument("--report", help="a report file to convert instead of the sample")
    parser.add_argument("builds", nargs="+")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="qel-web-cost-")
    try:
        report = os.path.abspath(args.report) if args.report else None
        builds = [Build(os.path.abspath(b), work, 19000 + i, args.meta_files, report)
                  for i, b in enumerate(args.builds)]
        load = " ".join(open("/proc/loadavg").read().split()[:3])
        for _ in range(args.rounds):
            for b in builds:
                b.round()
        print("processor time, ms (user + system), median of %d rounds, QelMeta holding %d other "
              "files; load average %s at the start, %s at the end" % (args.rounds, args.meta_files, load,
                                        " ".join(open("/proc/loadavg").read().split()[:3])))
        what = list(builds[0].figures)
        print("  %-34s" % "" + "".join("%14s" % ("build %d" % (i + 1)) for i in range(len(builds))))
        for w in what:
            print("  %-34s" % w +
                  "".join("%14.1f" % statistics.median(b.figures[w]) for b in builds))
        for b in builds:
            ratio = statistics.median(b.figures["convert to gif, wall"]) / \
                statistics.median(b.figures["convert to pdf, wall"])
            print("  build %d (%s): GIF takes %.1f times the PDF's wall time" %
                  (builds.index(b) + 1, b.name, ratio))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
