#!/usr/bin/python3
"""Makes the benchmark's pictures: a 24-megapixel photo-like JPEG (smooth gradients, noise and
hard edges, so it has hundreds of thousands of distinct colours), a 2-megapixel one, their PNG
twins for peers that read PNG only, a folder of 2-megapixel JPEGs for the batch, and a
5640 x 3172 painting-like JPEG (broad colour fields under thousands of streaked brush strokes)."""
import os
import sys

import numpy as np
from PIL import Image


def photo(width, height, seed):
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width].astype(np.float32)
    u, v = x / width, y / height
    r = 120 + 90 * np.sin(3.1 * u + 1.3 * v + seed) + 30 * v
    g = 110 + 80 * np.cos(2.3 * v - 1.7 * u) + 40 * u
    b = 140 + 70 * np.sin(4.0 * u * v + 0.5 * seed)
    img = np.stack([r, g, b], axis=-1)
    # Hard-edged shapes, as objects in a photo.
    for _ in range(40):
        cx, cy = rng.uniform(0, width), rng.uniform(0, height)
        rad = rng.uniform(0.02, 0.12) * width
        mask = (x - cx) ** 2 + (y - cy) ** 2 < rad * rad
        img[mask] = img[mask] * 0.5 + rng.uniform(0, 255, 3) * 0.5
    img += rng.normal(0, 6, img.shape)
    return Image.fromarray(np.clip(img, 0, 255).astype(np.uint8), "RGB")


def painting(width, height, seed):
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width].astype(np.float32)
    u, v = x / width, y / height
    img = np.stack([110 + 70 * np.sin(2.2 * u + 0.7 + 1.1 * v),
                    100 + 60 * np.cos(1.6 * v + 2.4 * u * v),
                    90 + 80 * np.sin(1.3 * u - 2.0 * v + 1.0)], axis=-1)
    # Brush strokes: long rotated ellipses of a shifted colour, streaked along their direction.
    for _ in range(4000):
        cx, cy = rng.uniform(0, width), rng.uniform(0, height)
        length, breadth = rng.uniform(40, 260), rng.uniform(8, 40)
        angle = rng.uniform(0, np.pi)
        c, s = np.cos(angle), np.sin(angle)
        x0, x1 = int(max(cx - length, 0)), int(min(cx + length, width))
        y0, y1 = int(max(cy - length, 0)), int(min(cy + length, height))
        if x0 >= x1 or y0 >= y1:
            continue
        px, py = x[y0:y1, x0:x1] - cx, y[y0:y1, x0:x1] - cy
        along, across = px * c + py * s, -px * s + py * c
        mask = (along / length) ** 2 + (across / breadth) ** 2 < 1
        patch = img[y0:y1, x0:x1]
        colour = patch[mask].mean(axis=0) + rng.normal(0, 35, 3)
        streak = 1 + 0.08 * np.sin(across[mask] * rng.uniform(0.6, 1.4))[:, None]
        patch[mask] = patch[mask] * 0.3 + colour * 0.7 * streak
    img += rng.normal(0, 3, img.shape)
    return Image.fromarray(np.clip(img, 0, 255).astype(np.uint8), "RGB")


def main(out_dir):
    os.makedirs(out_dir, exist_ok=True)
    big = os.path.join(out_dir, "photo24.jpg")
    if not os.path.exists(big):
        img = photo(6000, 4000, 1)
        img.save(big, quality=90)
        img.save(os.path.join(out_dir, "photo24.png"), compress_level=1)
    small = os.path.join(out_dir, "photo2.jpg")
    if not os.path.exists(small):
        img = photo(1600, 1250, 9)
        img.save(small, quality=90)
        img.save(os.path.join(out_dir, "photo2.png"), compress_level=1)
    art = os.path.join(out_dir, "painting.jpg")
    if not os.path.exists(art):
        painting(5640, 3172, 5).save(art, quality=90)
    batch = os.path.join(out_dir, "batch2mp")
    if not os.path.isdir(batch):
        os.makedirs(batch)
        for i in range(12):
            photo(1600, 1250, 10 + i).save(os.path.join(batch, f"p{i:02d}.jpg"), quality=90)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "bench/work")
