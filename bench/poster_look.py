#!/usr/bin/python3
"""The poster look's pace and quality: the smoothing, the smallest area and wide outlines on the
24 MP photo and the painting, side by side with the default run in one round, G'MIC's posterize
as a peer (once a picture: it takes minutes), the quality figures of each option alone and
together, and what the smallest area does to the vector file.
Usage: bench/poster_look.py [--runs N] [--no-gmic] [--pace-only]   (from the project's root, after
bench/make_inputs.py; the build in build/ or --build)"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(__file__))
from compare import measure  # noqa: E402

LOOK = ["--smooth", "3", "--min-area", "64", "--outline-width", "3"]
PACE = {
    "default": [],
    "--min-area 64": ["--min-area", "64"],
    "--smooth 3": ["--smooth", "3"],
    "--outline-width 3": ["--outline-width", "3"],
    "--smooth 3 --min-area 64 --outline-width 3": LOOK,
}
QUALITY = {
    "none": [],
    "--min-area 64": ["--min-area", "64"],
    "--smooth 3": ["--smooth", "3"],
    "--smooth 3 --min-area 64": ["--smooth", "3", "--min-area", "64"],
}


def figures(tool, picture, poster):
    out = subprocess.run([tool, picture, poster], check=True, capture_output=True, text=True).stdout
    return {k: float(v) for k, v in re.findall(r"(\w+)=([\d.]+)", out)}


def subpaths(svg):
    text = open(svg, encoding="utf-8").read()
    return sum(len(re.findall(r"[Mm]", d)) for d in re.findall(r' d="([^"]*)"', text))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--work", default="bench/work")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--no-gmic", action="store_true")
    ap.add_argument("--pace-only", action="store_true", help="the pace table alone")
    a = ap.parse_args()
    cli = os.path.join(a.build, "src/cli/kamiro-cli")
    quality = os.path.join(a.build, "bench/poster_quality")
    pictures = {"photo": os.path.join(a.work, "photo24.jpg"),
                "painting": os.path.join(a.work, "painting.jpg")}
    tmp = tempfile.mkdtemp(prefix="kamiro-look-")
    out = lambda name: os.path.join(tmp, name)

    # Pace: every command once a round, the rounds one after the other.
    commands = {}
    for pic, path in pictures.items():
        for name, opts in PACE.items():
            commands[(pic, name)] = [cli, "--force", "--quiet", "--colors", "8"] + opts + [
                path, "-o", out(f"{pic}-{len(commands)}.png")]
    results = {key: [] for key in commands}
    for _ in range(a.runs):
        for key, cmd in commands.items():
            results[key].append(measure(cmd))
    med = {k: (statistics.median(t for t, _ in r), statistics.median(m for _, m in r))
           for k, r in results.items()}
    print("| picture, 8 colours | median s | / default | median peak MiB | bytes a pixel |")
    print("|---|---|---|---|---|")
    pixels = {"photo": 6000 * 4000, "painting": 5640 * 3172}
    for (pic, name), (t, m) in med.items():
        print(f"| {pic}: {name} | {t:.3f} | {t / med[(pic, 'default')][0]:.2f} | {m:.0f} | "
              f"{m * 2**20 / pixels[pic]:.1f} |")
    print()
    for pic in pictures:
        base = med[(pic, "default")][0]
        print(f"- {pic}: all three / default {med[(pic, PACE_ALL)][0] / base:.2f} (target <= 1.5), "
              f"--min-area 64 / default {med[(pic, '--min-area 64')][0] / base:.2f} "
              f"(target <= 1.15), peak with all three "
              f"{med[(pic, PACE_ALL)][1] * 2**20 / pixels[pic]:.1f} bytes a pixel (target <= 8)")

    if a.pace_only:
        shutil.rmtree(tmp)
        return

    # G'MIC's posterize at 8 colours and a minimal area of 64, once a picture.
    if not a.no_gmic and shutil.which("gmic"):
        print()
        print("| picture | G'MIC fx_posterize s | areas | Kamiro, all three, s | areas | ratio |")
        print("|---|---|---|---|---|---|")
        for pic, path in pictures.items():
            g = out(f"gmic-{pic}.png")
            seconds, _ = measure(["gmic", "-v", "-1", path, "fx_posterize", "150,30,1,8,64,0,0",
                                  "output", g])
            k = out(f"look-{pic}.png")
            subprocess.run([cli, "--force", "--quiet", "--colors", "8"] + LOOK + [path, "-o", k],
                           check=True)
            ours = med[(pic, PACE_ALL)][0]
            print(f"| {pic} | {seconds:.1f} | {figures(quality, path, g)['areas']:.0f} | "
                  f"{ours:.3f} | {figures(quality, path, k)['areas']:.0f} | {seconds / ours:.0f} |")

    # Quality, without outlines (they are areas of their own).
    print()
    print("| picture | colours | options | areas | under 25 px | their share | smallest | "
          "mean CIEDE2000 | p95 |")
    print("|---|---|---|---|---|---|---|---|---|")
    for pic, path in pictures.items():
        for colours in ("8", "16"):
            for name, opts in QUALITY.items():
                poster = out(f"q-{pic}-{colours}.png")
                subprocess.run([cli, "--force", "--quiet", "--no-outline", "--colors", colours] +
                               opts + [path, "-o", poster], check=True)
                f = figures(quality, path, poster)
                print(f"| {pic} | {colours} | {name} | {f['areas']:.0f} | {f['under25']:.0f} | "
                      f"{100 * f['under25_share']:.2f} % | {f['smallest']:.0f} | "
                      f"{f['mean_de']:.2f} | {f['p95_de']:.2f} |")

    # The vector file: subpaths and size, smooth trace, 8 colours.
    print()
    print("| picture | options | subpaths | SVG bytes | s |")
    print("|---|---|---|---|---|")
    for pic, path in pictures.items():
        for name, opts in {"none": [], "--min-area 64": ["--min-area", "64"],
                           "--min-area 400": ["--min-area", "400"],
                           "--min-area 400 --outline-width 3":
                               ["--min-area", "400", "--outline-width", "3"],
                           "--min-area 400 --no-outline": ["--min-area", "400", "--no-outline"],
                           "--no-outline": ["--no-outline"]}.items():
            svg = out(f"v-{pic}.svg")
            seconds, _ = measure([cli, "--force", "--quiet", "--colors", "8", "--svg"] + opts +
                                 [path, "-o", svg])
            print(f"| {pic} | {name} | {subpaths(svg)} | {os.path.getsize(svg)} | {seconds:.2f} |")
    shutil.rmtree(tmp)


PACE_ALL = "--smooth 3 --min-area 64 --outline-width 3"

if __name__ == "__main__":
    main()
