#!/usr/bin/python3
"""Draws Kamiro's sample picture: a small landscape with smooth skies, hills and noise, so that
posterizing it shows flat colour areas and outlines. Run once; the JPEG is committed."""
import math
import random
import sys

from PIL import Image, ImageDraw, ImageFilter

W, H = 480, 320
random.seed(7)
img = Image.new("RGB", (W, H))
px = img.load()
for y in range(H):
    t = y / H
    for x in range(W):
        r = int(90 + 120 * t + 20 * math.sin(x / 40))
        g = int(150 + 70 * t)
        b = int(230 - 60 * t)
        px[x, y] = (r, g, b)
d = ImageDraw.Draw(img)
d.ellipse((340, 40, 420, 120), fill=(255, 214, 90))
for i, (base, col) in enumerate([(200, (70, 140, 60)), (240, (50, 110, 45)), (280, (35, 85, 40))]):
    pts = [(0, H)]
    for x in range(0, W + 10, 10):
        pts.append((x, base + 25 * math.sin(x / (60 + 15 * i) + i)))
    pts.append((W, H))
    d.polygon(pts, fill=col)
d.rectangle((90, 190, 170, 250), fill=(200, 80, 60))
d.polygon([(80, 190), (130, 150), (180, 190)], fill=(120, 50, 40))
d.rectangle((120, 215, 140, 250), fill=(90, 60, 40))
img = img.filter(ImageFilter.GaussianBlur(1.2))
px = img.load()
for y in range(H):
    for x in range(W):
        r, g, b = px[x, y]
        n = random.randint(-6, 6)
        px[x, y] = (max(0, min(255, r + n)), max(0, min(255, g + n)), max(0, min(255, b + n)))
img.save(sys.argv[1] if len(sys.argv) > 1 else "samples/sample.jpg", quality=90)
