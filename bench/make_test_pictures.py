#!/usr/bin/python3
"""Small pictures for bench/checksums.sh, made the same way every time: edge shapes (one pixel
wide or high, 2 x 2), a transparent PNG, a GIF, a BMP and a noisy picture full of ties."""
import os
import sys

import numpy as np
from PIL import Image


def noise(width, height, levels, seed):
    rng = np.random.default_rng(seed)
    return Image.fromarray(
        (rng.integers(0, levels, (height, width, 3)) * (255 // (levels - 1))).astype(np.uint8), "RGB")


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    noise(1, 97, 4, 1).save(os.path.join(out_dir, "column.png"))
    noise(131, 1, 4, 2).save(os.path.join(out_dir, "row.png"))
    noise(2, 2, 2, 3).save(os.path.join(out_dir, "tiny.png"))
    noise(257, 193, 3, 4).save(os.path.join(out_dir, "ties.png"))
    noise(300, 211, 256, 5).save(os.path.join(out_dir, "noise.bmp"))
    noise(160, 120, 5, 6).convert("P", palette=Image.Palette.ADAPTIVE).save(
        os.path.join(out_dir, "cells.gif"))
    clear = noise(120, 90, 3, 7)
    clear.save(os.path.join(out_dir, "transparent.png"), transparency=(0, 0, 0))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "bench/work/checksum-pictures")
