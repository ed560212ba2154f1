#!/usr/bin/python3
"""Two kamiro-cli builds run alternately on the same picture and options: medians of wall time,
CPU time (user + system) and peak memory, with the load average before and after. CPU time is
the figure that survives a shared machine; wall time and CPU / wall show what overlapping won.
Usage: bench/ab.py BEFORE_CLI AFTER_CLI PICTURE [--runs N] [-- OPTIONS...]"""
import argparse
import atexit
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile


def measure(cli, picture, options, out):
    r = subprocess.run(["/usr/bin/time", "-v", cli, "--force", "--quiet"] + options +
                       [picture, "-o", out], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                       text=True, check=True)
    field = lambda name: re.search(name + r": ([\d.:]+)", r.stderr).group(1)
    parts = [float(p) for p in field(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\)").split(":")]
    wall = sum(p * 60 ** i for i, p in enumerate(reversed(parts)))
    cpu = float(field("User time \(seconds\)")) + float(field("System time \(seconds\)"))
    return wall, cpu, int(field(r"Maximum resident set size \(kbytes\)")) / 1024


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("before")
    ap.add_argument("after")
    ap.add_argument("picture")
    ap.add_argument("--runs", type=int, default=5)
    argv = sys.argv[1:]
    options = argv[argv.index("--") + 1:] if "--" in argv else []
    a = ap.parse_args(argv[:argv.index("--")] if "--" in argv else argv)
    a.options = options
    work = tempfile.mkdtemp(prefix="kamiro-ab-")
    atexit.register(shutil.rmtree, work, ignore_errors=True)
    out = os.path.join(work, "out")
    load = lambda: os.getloadavg()[0]
    print(f"load average before: {load():.1f}")
    results = {"before": [], "after": []}
    for _ in range(a.runs):
        for name in results:
            results[name].append(measure(getattr(a, name), a.picture, a.options, out))
    print("| build | wall s | CPU s | CPU / wall | peak MiB |\n|---|---|---|---|---|")
    for name, runs in results.items():
        wall, cpu, peak = (statistics.median(r[i] for r in runs) for i in range(3))
        print(f"| {name} | {wall:.2f} | {cpu:.2f} | {cpu / wall:.2f} | {peak:.0f} |")
    print(f"load average after: {load():.1f}")


if __name__ == "__main__":
    main()
