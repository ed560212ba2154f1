#!/usr/bin/python3
"""Runs Kamiro, the floor (JPEG decode alone, zlib-7 encode of Kamiro's output alone) and the
peers side by side, alternating, several times; prints medians of wall time and peak memory."""
import argparse
import atexit
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile


def measure(cmd):
    """Wall seconds and peak resident MiB of one command, through /usr/bin/time -v."""
    r = subprocess.run(["/usr/bin/time", "-v"] + cmd, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    if r.returncode != 0:
        sys.exit(f"failed: {' '.join(cmd)}\n{r.stderr}")
    wall = re.search(r"Elapsed \(wall clock\) time.*: (?:(\d+):)?(\d+):([\d.]+)", r.stderr)
    h, m, s = wall.group(1), wall.group(2), wall.group(3)
    seconds = (int(h) * 3600 if h else 0) + int(m) * 60 + float(s)
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", r.stderr).group(1))
    own = re.search(r"^seconds: ([\d.]+)$", r.stderr, re.M)  # a tool that times itself
    return (float(own.group(1)) if own else seconds), rss / 1024


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--work", default="bench/work")
    ap.add_argument("--runs", type=int, default=5)
    a = ap.parse_args()
    cli = os.path.join(a.build, "src/cli/kamiro-cli")
    floor_tool = os.path.join(a.build, "bench/zlib_floor")
    jpg = os.path.join(a.work, "photo24.jpg")
    png_in = os.path.join(a.work, "photo24.png")
    jpg2 = os.path.join(a.work, "photo2.jpg")
    png2_in = os.path.join(a.work, "photo2.png")
    painting = os.path.join(a.work, "painting.jpg")
    tmp = tempfile.mkdtemp(prefix="kamiro-bench-")
    atexit.register(shutil.rmtree, tmp, ignore_errors=True)
    out = lambda name: os.path.join(tmp, name)
    pillow = ("from PIL import Image; import sys; Image.open(sys.argv[1]).convert('RGB')"
              ".quantize(32, method=Image.Quantize.FASTOCTREE, dither=Image.Dither.NONE)"
              ".save(sys.argv[2])")
    all_options = ["--colors", "256", "--greyscale", "--mosaic", "5", "--antialias",
                   "--solid-background"]
    batch = os.path.join(a.work, "batch2mp")
    commands = {
        "kamiro-cli default": [cli, "--force", "--quiet", jpg, "-o", out("k.png")],
        "kamiro-cli every option": [cli, "--force", "--quiet"] + all_options + [jpg, "-o", out("ka.png")],
        "kamiro-cli --palette": [cli, "--force", "--quiet", "--palette", jpg, "-o", out("kp.png")],
        "kamiro-cli --colors 8": [cli, "--force", "--quiet", "--colors", "8", jpg, "-o", out("k8.png")],
        "kamiro-cli --colors 8 --palette": [cli, "--force", "--quiet", "--colors", "8", "--palette", jpg, "-o", out("kp8.png")],
        "kamiro-cli --colors 8 --min-area 64": [cli, "--force", "--quiet", "--colors", "8", "--min-area", "64", jpg, "-o", out("k8m.png")],
        "kamiro-cli --colors 8 --smooth 3 --min-area 64 --outline-width 3": [cli, "--force", "--quiet", "--colors", "8", "--smooth", "3", "--min-area", "64", "--outline-width", "3", jpg, "-o", out("k8l.png")],
        "painting: kamiro-cli default": [cli, "--force", "--quiet", painting, "-o", out("kpa.png")],
        "painting: kamiro-cli --palette": [cli, "--force", "--quiet", "--palette", painting, "-o", out("kppa.png")],
        "floor: djpeg": ["djpeg", "-outfile", "/dev/null", jpg],
        "floor: zlib-7 of Kamiro's output": [floor_tool, out("k.png")],
        "floor: zlib-7 of every-option output": [floor_tool, out("ka.png")],
        "ImageMagick": ["convert", jpg, "+dither", "-colors", "32", out("im.png")],
        "GraphicsMagick": ["gm", "convert", jpg, "+dither", "-colors", "32", out("gm.png")],
        "pngquant": ["pngquant", "--nofs", "--speed", "10", "--force", "-o", out("pq.png"), "32", png_in],
        "Pillow": ["/usr/bin/python3", "-c", pillow, jpg, out("pil.png")],
        "2 MP: kamiro-cli default": [cli, "--force", "--quiet", jpg2, "-o", out("k2.png")],
        "2 MP: floor: djpeg": ["djpeg", "-outfile", "/dev/null", jpg2],
        "2 MP: floor: zlib-7 of Kamiro's output": [floor_tool, out("k2.png")],
        "2 MP: ImageMagick": ["convert", jpg2, "+dither", "-colors", "32", out("im2.png")],
        "2 MP: GraphicsMagick": ["gm", "convert", jpg2, "+dither", "-colors", "32", out("gm2.png")],
        "2 MP: pngquant": ["pngquant", "--nofs", "--speed", "10", "--force", "-o", out("pq2.png"), "32", png2_in],
        "2 MP: Pillow": ["/usr/bin/python3", "-c", pillow, jpg2, out("pil2.png")],
        "batch --jobs 1": [cli, "--force", "--quiet", "--jobs", "1", "--batch", batch, out("b1")],
        "batch --jobs 2": [cli, "--force", "--quiet", "--jobs", "2", "--batch", batch, out("b2")],
    }
    os.makedirs(out("b1"), exist_ok=True)
    os.makedirs(out("b2"), exist_ok=True)
    # The floor tools read Kamiro's outputs: make them once before timing.
    measure(commands["kamiro-cli default"])
    measure(commands["kamiro-cli every option"])
    measure(commands["2 MP: kamiro-cli default"])
    results = {name: [] for name in commands}
    for _ in range(a.runs):
        for name, cmd in commands.items():
            results[name].append(measure(cmd))
    med = {n: (statistics.median(t for t, _ in r), statistics.median(m for _, m in r))
           for n, r in results.items()}
    print(f"| command | median s | median peak MiB |\n|---|---|---|")
    for n, (t, m) in med.items():
        print(f"| {n} | {t:.3f} | {m:.0f} |")
    floor = med["floor: djpeg"][0] + med["floor: zlib-7 of Kamiro's output"][0]
    floor_all = med["floor: djpeg"][0] + med["floor: zlib-7 of every-option output"][0]
    floor2 = med["2 MP: floor: djpeg"][0] + med["2 MP: floor: zlib-7 of Kamiro's output"][0]
    pixels = 6000 * 4000
    peers = ["ImageMagick", "GraphicsMagick", "pngquant", "Pillow"]
    ahead = lambda prefix, own: all(med[own][0] < med[prefix + p][0] for p in peers)
    print()
    print(f"- default run / floor: {med['kamiro-cli default'][0] / floor:.2f} (target <= 1.3, stretch 1.2)")
    print(f"- every option / floor: {med['kamiro-cli every option'][0] / floor_all:.2f} (target <= 1.3)")
    print(f"- 2 MP default run / floor: {med['2 MP: kamiro-cli default'][0] / floor2:.2f}")
    print(f"- ahead of every peer, 24 MP: {ahead('', 'kamiro-cli default')}; 2 MP: "
          f"{ahead('2 MP: ', '2 MP: kamiro-cli default')} (fastest peer 24 MP "
          f"{min(med[p][0] for p in peers):.3f} s, 2 MP {min(med['2 MP: ' + p][0] for p in peers):.3f} s)")
    print(f"- default peak bytes per pixel: {med['kamiro-cli default'][1] * 2**20 / pixels:.1f} (target <= 8.8)")
    print(f"- --palette file / default file: {os.path.getsize(out('kp.png')) / os.path.getsize(out('k.png')):.3f}")
    print("- --palette time / default time: 32 colours "
          f"{med['kamiro-cli --palette'][0] / med['kamiro-cli default'][0]:.2f}, 8 colours "
          f"{med['kamiro-cli --colors 8 --palette'][0] / med['kamiro-cli --colors 8'][0]:.2f}, painting "
          f"{med['painting: kamiro-cli --palette'][0] / med['painting: kamiro-cli default'][0]:.2f} (target <= 1)")
    look = med["kamiro-cli --colors 8 --smooth 3 --min-area 64 --outline-width 3"]
    eight = med["kamiro-cli --colors 8"][0]
    print(f"- poster look / --colors 8: all three {look[0] / eight:.2f} (target <= 1.5), "
          f"--min-area 64 {med['kamiro-cli --colors 8 --min-area 64'][0] / eight:.2f} (target <= 1.15); "
          f"peak with all three {look[1] * 2**20 / pixels:.1f} bytes a pixel (target <= 8)")
    files = len(os.listdir(batch))
    s1, s2 = med["batch --jobs 1"][0], med["batch --jobs 2"][0]
    print(f"- batch files/s: jobs 1 {files / s1:.2f}, jobs 2 {files / s2:.2f}, speed-up {s1 / s2:.2f} (target >= 1.8)")
    same = all(open(os.path.join(out("b1"), f), "rb").read() == open(os.path.join(out("b2"), f), "rb").read()
               for f in os.listdir(out("b1")))
    print(f"- batch outputs identical between jobs 1 and 2: {same}")


if __name__ == "__main__":
    main()
