#!/usr/bin/python3
"""Makes the fuzzers' seed pictures: small files of every kind each decoder takes, drawn here."""
import io
import os
import struct
import subprocess
import sys

from PIL import Image, ImageDraw


def base(size=(24, 16)):
    img = Image.new("RGB", size, (240, 240, 240))
    d = ImageDraw.Draw(img)
    d.rectangle((2, 2, 12, 10), fill=(200, 30, 30))
    d.ellipse((10, 4, 22, 14), fill=(30, 90, 220))
    d.line((0, 15, 23, 0), fill=(20, 160, 40))
    return img


def encode(img, fmt, **kw):
    buf = io.BytesIO()
    img.save(buf, fmt, **kw)
    return buf.getvalue()


def magick(img, fmt, *opts):
    r = subprocess.run(["convert", "png:-", *opts, f"{fmt}:-"], input=encode(img, "PNG"),
                       capture_output=True, check=False)
    return r.stdout if r.returncode == 0 and r.stdout else None


def wmf():
    """A placeable metafile with a filled rectangle and an ellipse."""
    records = b""

    def rec(func, *params):
        nonlocal records
        records += struct.pack("<IH", 3 + len(params), func) + struct.pack(f"<{len(params)}h", *params)

    rec(0x020B, 0, 0)            # SetWindowOrg
    rec(0x020C, 100, 160)        # SetWindowExt (height, width)
    rec(0x02FC, 0, 0x00FF, 0)    # CreateBrushIndirect: solid, colour 0x0000FF00 (green)
    rec(0x012D, 0)               # SelectObject
    rec(0x041B, 80, 140, 10, 10)  # Rectangle (bottom, right, top, left)
    rec(0x0418, 90, 150, 40, 60)  # Ellipse
    records += struct.pack("<IH", 3, 0)  # end of file
    words = (18 + len(records)) // 2
    header = struct.pack("<HHHIHHI", 1, 9, 0x0300, words, 1, 6, 0)
    placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, 160, 100, 1440, 0)
    checksum = 0
    for (w,) in struct.iter_unpack("<H", placeable[:20]):
        checksum ^= w
    return placeable + struct.pack("<H", checksum) + header + records


def seeds():
    img = base()
    rgba = img.convert("RGBA")
    rgba.putpixel((0, 0), (0, 0, 0, 0))
    pal = img.convert("P", palette=Image.ADAPTIVE, colors=8)
    out = {
        "png": {
            "rgb.png": encode(img, "PNG"),
            "rgba.png": encode(rgba, "PNG"),
            "grey.png": encode(img.convert("L"), "PNG"),
            "grey-alpha.png": encode(img.convert("LA"), "PNG"),
            "palette.png": encode(pal, "PNG"),
            "palette-trns.png": encode(pal, "PNG", transparency=0),
            "rgb-trns.png": encode(img, "PNG", transparency=(240, 240, 240)),
            "mono.png": encode(img.convert("1"), "PNG"),
            "grey16.png": encode(img.convert("L").convert("I").point(lambda v: v * 257).convert("I;16"), "PNG"),
            "interlaced.png": magick(img, "png", "-interlace", "PNG"),
            "rgb48.png": magick(img, "png48"),
        },
        "jpeg": {
            "baseline.jpg": encode(img, "JPEG", quality=80),
            "progressive.jpg": encode(img, "JPEG", progressive=True),
            "grey.jpg": encode(img.convert("L"), "JPEG"),
            "cmyk.jpg": encode(img.convert("CMYK"), "JPEG"),
            "rotated.jpg": encode(img, "JPEG", exif=_exif_orientation(6)),
        },
        "gif": {
            "plain.gif": encode(pal, "GIF"),
            "transparent.gif": encode(pal, "GIF", transparency=1),
            "two-frames.gif": encode(pal, "GIF", save_all=True, append_images=[pal.rotate(90)]),
        },
        "bmp": {
            "rgb24.bmp": encode(img, "BMP"),
            "palette8.bmp": encode(pal, "BMP"),
            "mono1.bmp": encode(img.convert("1"), "BMP"),
            "rgba32.bmp": magick(img.convert("RGBA"), "bmp"),
            "rle8.bmp": magick(pal, "bmp3", "-compress", "RLE"),
            "rgb16.bmp": magick(img, "bmp", "-define", "bmp:subtype=RGB565"),
            "pal4.bmp": magick(img.convert("P", palette=Image.ADAPTIVE, colors=16), "bmp3", "-colors", "16"),
        },
        "wmf": {"shapes.wmf": wmf()},
    }
    out["road"] = {name: data + bytes([i * 37 % 256, i * 11 % 256, i * 5 % 256])
                   for i, (name, data) in enumerate(
                       (n, d) for group in ("png", "jpeg", "gif", "bmp", "wmf")
                       for n, d in out[group].items() if d)}
    out["profile"] = profile_seeds()
    return out


def profile_seeds():
    """Profiles as the profile target takes them: a byte for the samples' layout, then the
    profile (colord's where installed, Little CMS's own sRGB and Lab through Pillow)."""
    from PIL import ImageCms
    profiles = {"srgb-lcms": ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes(),
                "lab-lcms": ImageCms.ImageCmsProfile(ImageCms.createProfile("LAB")).tobytes()}
    colord = "/usr/share/color/icc/colord"
    for name in ("AdobeRGB1998", "ProPhotoRGB", "Gamma5000K", "x11-colors"):
        path = os.path.join(colord, name + ".icc")
        if os.path.exists(path):
            with open(path, "rb") as f:
                profiles[name] = f.read()
    return {f"{name}-{layout}.icc": bytes([layout]) + data
            for name, data in profiles.items() for layout in range(4)}


def _swatches(*blocks):
    """A swatch exchange file of (type, name, model, values) blocks."""
    body = b""
    for kind, name, model, values in blocks:
        data = struct.pack(">H", len(name) + 1) + (name + "\0").encode("utf-16-be")
        if kind == 1:
            data += model + struct.pack(">%df" % len(values), *values) + struct.pack(">H", 2)
        body += struct.pack(">HI", kind, len(data)) + data
    return b"ASEF" + struct.pack(">HHI", 1, 0, len(blocks)) + body


def palette_seeds():
    return {
        "gpl": {
            "inks.gpl": "GIMP Palette\nName: Inks\nColumns: 4\n# shelf\n255 0 0\tRouge foncé\n"
                        "0 128 255 Deep sky blue\n10 20 30\n".encode(),
            "crlf.gpl": b"\xef\xbb\xbfGIMP Palette\r\n1 2 3\r\n4 5 6 x\r\n",
        },
        "hex": {
            "inks.txt": "#FF8000 Safety orange\n\n00ff7f\n  #0a0B0c\t墨\n".encode(),
        },
        "ase": {
            "inks.ase": _swatches((0xC001, "Shelf", b"", ()), (1, "Red", b"RGB ", (1, 0, 0.2)),
                                  (1, "Paper", b"LAB ", (1, 0, 0)), (1, "Grey", b"Gray", (0.5,)),
                                  (0xC002, "", b"", ())),
            "cmyk.ase": _swatches((1, "Cyan", b"CMYK", (1, 0, 0, 0))),
        },
    }


def _exif_orientation(value):
    exif = Image.Exif()
    exif[0x0112] = value
    return exif.tobytes()


def main(root):
    for target, files in {**seeds(), **palette_seeds()}.items():
        folder = os.path.join(root, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in files.items():
            if data:
                with open(os.path.join(folder, name), "wb") as f:
                    f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "fuzz/corpus")
