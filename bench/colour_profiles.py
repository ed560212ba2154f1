#!/usr/bin/python3
"""Colour-managed input: for each format that carries a colour space, a picture converted from
sRGB to another space and tagged with it must give the poster of the sRGB picture it came from.
Prints the mean CIEDE2000 between the two posters (--colors 256 --keep-isolated-pixels
--no-outline) for every format and space: Adobe RGB and ProPhoto RGB profiles (colord-data), and
Display P3 stated only in a HEIF nclx box.

Both pictures of a pair go through the same encoder at the same settings, so that what differs is
the colour space alone (and the eight-bit rounding in it). The last column is the floor a lossy
format sets: the poster of the sRGB picture in that format against that of the sRGB PNG. The
second table is the floor the eight-bit samples of the other space set: the poster of the sRGB
picture against that of the same picture taken to the space and back by Little CMS alone. Usage: bench/colour_profiles.py
[--build build] [--work bench/work/colour]."""
import argparse
import os
import subprocess
import sys

import numpy as np
from PIL import Image, ImageCms

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_inputs import photo  # noqa: E402

PROFILES = "/usr/share/color/icc/colord"
CONVERT = "/usr/bin/convert"  # ImageMagick itself, with its Little CMS delegate


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def srgb_to_linear(c):
    return np.where(c <= 0.04045, c / 12.92, ((c + 0.055) / 1.055) ** 2.4)


def linear_to_srgb(c):
    c = np.clip(c, 0, 1)
    return np.where(c <= 0.0031308, 12.92 * c, 1.055 * c ** (1 / 2.4) - 0.055)


def primaries_matrix(xy):
    """RGB to XYZ for primaries and white given as (x, y) pairs: r, g, b, w."""
    xyz = np.array([[x / y, 1, (1 - x - y) / y] for x, y in xy[:3]]).T
    white = np.array([xy[3][0] / xy[3][1], 1, (1 - xy[3][0] - xy[3][1]) / xy[3][1]])
    return xyz * np.linalg.solve(xyz, white)


D65 = (0.3127, 0.3290)
SRGB = primaries_matrix([(0.64, 0.33), (0.30, 0.60), (0.15, 0.06), D65])
P3 = primaries_matrix([(0.680, 0.320), (0.265, 0.690), (0.150, 0.060), D65])


def to_display_p3(rgb):
    """sRGB pixels to Display P3 (same white and curve, wider primaries)."""
    linear = srgb_to_linear(rgb / 255.0) @ (np.linalg.inv(P3) @ SRGB).T
    return np.round(linear_to_srgb(linear) * 255).astype(np.uint8)


def lab(rgb):
    xyz = srgb_to_linear(rgb / 255.0) @ SRGB.T
    xyz = xyz / np.array([0.95047, 1.0, 1.08883])
    f = np.where(xyz > (6 / 29) ** 3, np.cbrt(xyz), xyz / (3 * (6 / 29) ** 2) + 4 / 29)
    return np.stack([116 * f[..., 1] - 16, 500 * (f[..., 0] - f[..., 1]),
                     200 * (f[..., 1] - f[..., 2])], axis=-1)


def ciede2000(lab1, lab2):
    l1, a1, b1 = np.moveaxis(lab1, -1, 0)
    l2, a2, b2 = np.moveaxis(lab2, -1, 0)
    c_mean = (np.hypot(a1, b1) + np.hypot(a2, b2)) / 2
    g = 0.5 * (1 - np.sqrt(c_mean ** 7 / (c_mean ** 7 + 25.0 ** 7)))
    a1p, a2p = a1 * (1 + g), a2 * (1 + g)
    c1p, c2p = np.hypot(a1p, b1), np.hypot(a2p, b2)
    h1p = np.degrees(np.arctan2(b1, a1p)) % 360
    h2p = np.degrees(np.arctan2(b2, a2p)) % 360
    dl, dc = l2 - l1, c2p - c1p
    dh = h2p - h1p
    dh = np.where(dh > 180, dh - 360, np.where(dh < -180, dh + 360, dh))
    dh = np.where(c1p * c2p == 0, 0, dh)
    dhh = 2 * np.sqrt(c1p * c2p) * np.sin(np.radians(dh / 2))
    l_mean, cp_mean = (l1 + l2) / 2, (c1p + c2p) / 2
    h_sum = h1p + h2p
    h_mean = np.where(np.abs(h1p - h2p) > 180,
                      np.where(h_sum < 360, h_sum / 2 + 180, h_sum / 2 - 180), h_sum / 2)
    h_mean = np.where(c1p * c2p == 0, h_sum, h_mean)
    t = (1 - 0.17 * np.cos(np.radians(h_mean - 30)) + 0.24 * np.cos(np.radians(2 * h_mean)) +
         0.32 * np.cos(np.radians(3 * h_mean + 6)) - 0.20 * np.cos(np.radians(4 * h_mean - 63)))
    sl = 1 + 0.015 * (l_mean - 50) ** 2 / np.sqrt(20 + (l_mean - 50) ** 2)
    sc = 1 + 0.045 * cp_mean
    sh = 1 + 0.015 * cp_mean * t
    rt = (-2 * np.sqrt(cp_mean ** 7 / (cp_mean ** 7 + 25.0 ** 7)) *
          np.sin(np.radians(60 * np.exp(-(((h_mean - 275) / 25) ** 2)))))
    return np.sqrt((dl / sl) ** 2 + (dc / sc) ** 2 + (dhh / sh) ** 2 +
                   rt * (dc / sc) * (dhh / sh))


# How each format is written from a tagged PNG (its profile kept), the same for both of a pair.
def encode(fmt, png, out):
    if fmt == "jpeg":
        run(CONVERT, png, "-quality", "95", out)
    elif fmt == "png":
        run(CONVERT, png, out)
    elif fmt == "tiff":
        run(CONVERT, png, "-compress", "lzw", out)
    elif fmt == "bmp":
        run(CONVERT, png, out)  # a version 5 header with the profile embedded
    elif fmt == "webp":
        run("cwebp", "-quiet", "-lossless", "-metadata", "icc", png, "-o", out)
    elif fmt == "heic":
        run("heif-enc", "-q", "95", png, "-o", out)
    elif fmt == "avif":
        run("avifenc", "-s", "6", "--min", "0", "--max", "4", png, out)


EXTENSIONS = {"jpeg": "jpg", "png": "png", "tiff": "tif", "bmp": "bmp", "webp": "webp",
              "heic": "heic", "avif": "avif"}


def poster(cli, picture, work):
    out = os.path.join(work, os.path.basename(picture) + "-poster.png")
    run(cli, "--force", "--quiet", "--colors", "256", "--keep-isolated-pixels", "--no-outline",
        picture, "-o", out)
    return np.asarray(Image.open(out).convert("RGB"), dtype=np.float64)


def distance(cli, first, second, work):
    return float(ciede2000(lab(poster(cli, first, work)), lab(poster(cli, second, work))).mean())


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--work", default="bench/work/colour")
    args = ap.parse_args()
    cli = os.path.join(args.build, "src/cli/kamiro-cli")
    os.makedirs(args.work, exist_ok=True)
    sources = {"coffee": Image.open("samples/coffee.png").convert("RGB"),
               "photo": photo(800, 600, 3)}
    print("| picture | format | Adobe RGB | ProPhoto RGB | sRGB, the format against PNG |")
    print("|---|---|---|---|---|")
    floors = []
    for name, image in sources.items():
        base = os.path.join(args.work, name)
        image.save(base + "-srgb-plain.png")
        # The sRGB twin carries colord's sRGB profile, as the converted ones carry theirs. The
        # conversions are Little CMS's, relative colorimetric.
        srgb_profile = ImageCms.getOpenProfile(f"{PROFILES}/sRGB.icc")
        image.save(base + "-srgb.png", icc_profile=srgb_profile.tobytes())
        for space in ("AdobeRGB1998", "ProPhotoRGB"):
            target = ImageCms.getOpenProfile(f"{PROFILES}/{space}.icc")
            converted = ImageCms.profileToProfile(image, srgb_profile, target,
                                                  renderingIntent=ImageCms.Intent.RELATIVE_COLORIMETRIC)
            converted.save(f"{base}-{space}.png", icc_profile=target.tobytes())
            # The floor eight bits in that space set: the picture there and back by Little CMS
            # alone, against the picture.
            back = ImageCms.profileToProfile(converted, target, srgb_profile,
                                             renderingIntent=ImageCms.Intent.RELATIVE_COLORIMETRIC)
            back.save(f"{base}-{space}-back.png")
            floors.append(f"| {name} | {space} | "
                          f"{distance(cli, base + '-srgb.png', f'{base}-{space}-back.png', args.work):.2f} |")
        for fmt, ext in EXTENSIONS.items():
            row = []
            srgb = f"{base}-srgb.{ext}"
            encode(fmt, base + "-srgb.png", srgb)
            for space in ("AdobeRGB1998", "ProPhotoRGB"):
                tagged = f"{base}-{space}.{ext}"
                encode(fmt, f"{base}-{space}.png", tagged)
                row.append(distance(cli, srgb, tagged, args.work))
            codec = distance(cli, base + "-srgb.png", srgb, args.work)
            print(f"| {name} | {fmt} | {row[0]:.2f} | {row[1]:.2f} | {codec:.2f} |")
        # Sixteen-bit PNG and TIFF (ImageMagick's conversion at 16 bits), which the reader
        # converts as stored.
        for fmt, ext in (("png", "png"), ("tiff", "tif")):
            row = []
            for space in ("AdobeRGB1998", "ProPhotoRGB"):
                deep = f"{base}-{space}-16.{ext}"
                run(CONVERT, base + "-srgb.png", "-depth", "16", "-profile",
                    f"{PROFILES}/{space}.icc", deep)
                row.append(distance(cli, base + "-srgb.png", deep, args.work))
            print(f"| {name} | {fmt}, 16 bits | {row[0]:.2f} | {row[1]:.2f} | 0.00 |")
        # Display P3 said only in nclx: primaries 12, sRGB transfer, BT.601 matrix. (Debian 12's
        # heif-enc writes no colr box for its nclx options; avifenc does.)
        p3 = base + "-p3.png"
        Image.fromarray(to_display_p3(np.asarray(image, dtype=np.float64))).save(p3)
        avif = ["avifenc", "-s", "6", "--min", "0", "--max", "4"]
        run(*avif, "--cicp", "12/13/6", p3, base + "-p3.avif")
        run(*avif, "--cicp", "1/13/6", base + "-srgb-plain.png", base + "-nclx.avif")
        print(f"| {name} | avif, Display P3 in nclx | "
              f"{distance(cli, base + '-nclx.avif', base + '-p3.avif', args.work):.2f} | | |")


    print()
    print("| picture | space | the sRGB picture there and back in eight bits |")
    print("|---|---|---|")
    print("\n".join(floors))


if __name__ == "__main__":
    main()
