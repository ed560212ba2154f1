#!/usr/bin/python3
"""Renders Kamiro's icon (the same shapes as data/icons/kamiro.svg) into the PNG sizes that the
desktop wants. Run once; the PNG files are committed."""
from PIL import Image, ImageDraw

S = 4  # drawn at 4 × 256, then scaled down for smooth edges
DARK, SKY, SUN, HILL, WATER, LINE = "#2b2d42", "#8ecae6", "#ffb703", "#fb8500", "#219ebc", "#1d1e2c"


def p(*xy):
    return [v * S for v in xy]


img = Image.new("RGBA", (256 * S, 256 * S), (0, 0, 0, 0))
d = ImageDraw.Draw(img)
d.rounded_rectangle(p(8, 8, 248, 248), radius=36 * S, fill=DARK)
d.rounded_rectangle(p(28, 28, 228, 228), radius=18 * S, fill=SKY)
d.ellipse(p(142, 54, 202, 114), fill=SUN, outline=LINE, width=8 * S)
hill = [(28, 170), (92, 112), (138, 154), (170, 126), (228, 176), (228, 228), (28, 228)]
d.polygon([(x * S, y * S) for x, y in hill], fill=HILL)
d.line([(x * S, y * S) for x, y in hill[:5]], fill=LINE, width=8 * S, joint="curve")
d.rounded_rectangle(p(28, 196, 228, 228), radius=18 * S, fill=WATER)
d.rectangle(p(28, 196, 228, 210), fill=WATER)
for size in (16, 32, 48, 64, 128, 256):
    img.resize((size, size), Image.LANCZOS).save(f"data/icons/kamiro-{size}.png")
