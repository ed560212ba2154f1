#!/usr/bin/python3
"""How close the posters' colours are to the photo: the mean CIEDE2000 between each poster pixel
and the photo's, without dithering, outlines or isolated-pixel removal, for kamiro-cli's octree
(the default), kamiro-cli --best-colors and pngquant --nofs, at 8, 16 and 32 colours.

Usage: bench/palette_quality.py [KAMIRO_CLI]  (from the project's root; default build/...).
The photos are those Debian packages ship (see PHOTOS); missing ones are skipped, and at least
ten must be there. Each is scaled to at most 1600 pixels a side first, the same for every tool.
"""
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
from PIL import Image

# Real photographs shipped by Debian packages (package in the comment).
PHOTOS = [
    "/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg",  # lomiri-wallpapers-20.04
    "/usr/share/backgrounds/mate/abstract/Elephants.jpg",  # mate-backgrounds
    "/usr/share/backgrounds/mate/nature/Aqua.jpg",
    "/usr/share/backgrounds/mate/nature/Blinds.jpg",
    "/usr/share/backgrounds/mate/nature/Dune.jpg",
    "/usr/share/backgrounds/mate/nature/FreshFlower.jpg",
    "/usr/share/backgrounds/mate/nature/Garden.jpg",
    "/usr/share/backgrounds/mate/nature/GreenMeadow.jpg",
    "/usr/share/backgrounds/mate/nature/LadyBird.jpg",
    "/usr/share/backgrounds/mate/nature/RainDrops.jpg",
    "/usr/share/backgrounds/mate/nature/Storm.jpg",
    "/usr/share/backgrounds/mate/nature/TwoWings.jpg",
    "/usr/share/backgrounds/mate/nature/Wood.jpg",
    "/usr/share/backgrounds/mate/nature/YellowFlower.jpg",
]
COUNTS = [8, 16, 32]
MAX_SIDE = 1600


def lab(rgb):
    c = rgb.astype(np.float64) / 255
    lin = np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)
    m = np.array([[0.4124564, 0.3575761, 0.1804375],
                  [0.2126729, 0.7151522, 0.0721750],
                  [0.0193339, 0.1191920, 0.9503041]])
    xyz = lin @ m.T / np.array([0.95047, 1.0, 1.08883])
    e, k = 216 / 24389, 24389 / 27
    f = np.where(xyz > e, np.cbrt(xyz), (k * xyz + 16) / 116)
    return np.stack([116 * f[..., 1] - 16, 500 * (f[..., 0] - f[..., 1]),
                     200 * (f[..., 1] - f[..., 2])], axis=-1)


def ciede2000(lab1, lab2):
    l1, a1, b1 = lab1[..., 0], lab1[..., 1], lab1[..., 2]
    l2, a2, b2 = lab2[..., 0], lab2[..., 1], lab2[..., 2]
    c7 = ((np.hypot(a1, b1) + np.hypot(a2, b2)) / 2) ** 7
    g = 0.5 * (1 - np.sqrt(c7 / (c7 + 25.0 ** 7)))
    a1p, a2p = (1 + g) * a1, (1 + g) * a2
    c1p, c2p = np.hypot(a1p, b1), np.hypot(a2p, b2)
    h1p = np.degrees(np.arctan2(b1, a1p)) % 360
    h2p = np.degrees(np.arctan2(b2, a2p)) % 360
    both = c1p * c2p != 0
    dh = h2p - h1p
    dh = np.where(dh > 180, dh - 360, np.where(dh < -180, dh + 360, dh))
    dh = np.where(both, dh, 0)
    dl, dc = l2 - l1, c2p - c1p
    dhh = 2 * np.sqrt(c1p * c2p) * np.sin(np.radians(dh / 2))
    lm, cm = (l1 + l2) / 2, (c1p + c2p) / 2
    hs = h1p + h2p
    hm = np.where(np.abs(h1p - h2p) <= 180, hs / 2, np.where(hs < 360, (hs + 360) / 2, (hs - 360) / 2))
    hm = np.where(both, hm, hs)
    t = (1 - 0.17 * np.cos(np.radians(hm - 30)) + 0.24 * np.cos(np.radians(2 * hm))
         + 0.32 * np.cos(np.radians(3 * hm + 6)) - 0.20 * np.cos(np.radians(4 * hm - 63)))
    dtheta = 30 * np.exp(-(((hm - 275) / 25) ** 2))
    rc = 2 * np.sqrt(cm ** 7 / (cm ** 7 + 25.0 ** 7))
    sl = 1 + 0.015 * (lm - 50) ** 2 / np.sqrt(20 + (lm - 50) ** 2)
    sc, sh = 1 + 0.045 * cm, 1 + 0.015 * cm * t
    rt = -np.sin(np.radians(2 * dtheta)) * rc
    x, y, z = dl / sl, dc / sc, dhh / sh
    return np.sqrt(x * x + y * y + z * z + rt * y * z)


def mean_error(original_lab, poster_path):
    poster = np.asarray(Image.open(poster_path).convert("RGB"))
    return float(ciede2000(original_lab, lab(poster)).mean())


def main():
    cli = sys.argv[1] if len(sys.argv) > 1 else "build/src/cli/kamiro-cli"
    if shutil.which("pngquant") is None:
        sys.exit("pngquant is missing (apt-get install pngquant)")
    photos = [p for p in PHOTOS if os.path.exists(p)]
    if len(photos) < 10:
        sys.exit(f"only {len(photos)} of the photos are installed; 10 are needed "
                 "(apt-get install lomiri-wallpapers-20.04 mate-backgrounds)")
    tools = ["octree", "best", "pngquant"]
    sums = {(t, n): [] for t in tools for n in COUNTS}
    with tempfile.TemporaryDirectory() as tmp:
        for photo in photos:
            image = Image.open(photo).convert("RGB")
            image.thumbnail((MAX_SIDE, MAX_SIDE), Image.LANCZOS)
            source = os.path.join(tmp, "photo.png")
            image.save(source)
            original = lab(np.asarray(image))
            row = []
            for n in COUNTS:
                plain = [cli, "--no-outline", "--keep-isolated-pixels", "--force", "-q",
                         "--colors", str(n), source]
                subprocess.run(plain + ["-o", os.path.join(tmp, "octree.png")], check=True)
                subprocess.run(plain + ["--best-colors", "-o", os.path.join(tmp, "best.png")],
                               check=True)
                subprocess.run(["pngquant", "--nofs", "--force", "--output",
                                os.path.join(tmp, "pngquant.png"), str(n), source], check=True)
                for t in tools:
                    e = mean_error(original, os.path.join(tmp, t + ".png"))
                    sums[(t, n)].append(e)
                    row.append(f"{t}/{n} {e:.2f}")
            print(os.path.basename(photo) + ": " + ", ".join(row), flush=True)
    print(f"\nmean CIEDE2000 over {len(photos)} photos")
    print("| colours | " + " | ".join(tools) + " |")
    print("|---|" + "---|" * len(tools))
    for n in COUNTS:
        print(f"| {n} | " + " | ".join(f"{np.mean(sums[(t, n)]):.2f}" for t in tools) + " |")
    for n in COUNTS:
        wins = sum(b < q for b, q in zip(sums[("best", n)], sums[("pngquant", n)]))
        print(f"- {n} colours: --best-colors below pngquant on {wins} of {len(photos)} photos")


if __name__ == "__main__":
    main()
