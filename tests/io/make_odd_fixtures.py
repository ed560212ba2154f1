"""Writes odd but valid pictures, and damaged ones that look valid, for the io tests, in the form of
make_fixtures.py (NAME, NAME.rgb with the expected pixels, NAME.meta "width height tolerance 0 0 0 0"):

- TIFF: uncompressed 16 x 16 tiles (768 bytes each, not a multiple of 1 KB); pictures of one
  strip or tile taller than the reader's band next to the same picture in small strips
  ("strip-NAME", "onestrip-NAME" and "onetile-NAME", compared by the test); a JPEG strip whose data end long before its rows do.
- WebP: animations whose first frame is small and lies inside a larger canvas.
- BMP: 56-byte and 124-byte headers with an alpha mask, one of them with every alpha value 0.
"""

import atexit
import os
import shutil
import struct
import subprocess
import sys
import tempfile

import numpy
import tifffile
from PIL import Image

OUT = sys.argv[1]
WORK = tempfile.mkdtemp(prefix="kamiro-odd-fixtures-")
# The encoders' intermediate files go with the script, also when one of them fails.
atexit.register(shutil.rmtree, WORK, ignore_errors=True)


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def work(name):
    return os.path.join(WORK, name)


def flatten(rgba):
    """Straight RGBA (numpy H x W x 4) over white, as R G B bytes."""
    a = rgba[..., 3:4].astype(numpy.uint32)
    c = rgba[..., :3].astype(numpy.uint32)
    return ((c * a + 255 * (255 - a) + 127) // 255).astype(numpy.uint8)


def save_bytes(name, data, rgb=None):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
    if rgb is None:
        return
    height, width = rgb.shape[:2]
    with open(os.path.join(OUT, name + ".rgb"), "wb") as f:
        f.write(numpy.ascontiguousarray(rgb, dtype=numpy.uint8).tobytes())
    with open(os.path.join(OUT, name + ".meta"), "w") as f:
        f.write("%d %d 0 0 0 0 0\n" % (width, height))


def save(name, path, rgb=None):
    with open(path, "rb") as f:
        save_bytes(name, f.read(), rgb)


def pattern(width, height, channels):
    y, x = numpy.mgrid[0:height, 0:width]
    planes = [(x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * x + y * 90) % 256,
              (x * 20 + y * 30 + 5) % 256]
    return numpy.stack(planes[:channels], axis=-1).astype(numpy.uint8)


def tiff2rgba(path):
    """libtiff's RGBA reading of an opaque TIFF."""
    run("tiff2rgba", path, path + ".rgba.tif")
    return tifffile.imread(path + ".rgba.tif")[..., :3].astype(numpy.uint8)


def tiled_tiff():
    tifffile.imwrite(work("rgb.tif"), pattern(40, 23, 3), photometric="rgb")
    run("tiffcp", "-c", "none", "-t", "-w", "16", "-l", "16", work("rgb.tif"), work("t.tif"))
    save("tiled16_uncompressed.tif", work("t.tif"), tiff2rgba(work("t.tif")))


def one_strip_tiffs():
    """Taller than the 256-row band, and odd widths, so rows end inside bytes and bands."""
    width, height = 45, 601
    rgba = pattern(width, height, 4)
    sources = {
        "rgb8": dict(data=rgba[..., :3], photometric="rgb"),
        "grey16": dict(data=rgba[..., 0].astype(numpy.uint16) * 257, photometric="minisblack"),
        "palette8": dict(data=rgba[..., 1], photometric="palette",
                         colormap=numpy.array([[(i * 7) % 256 * 257 for i in range(256)],
                                               [(255 - i) * 257 for i in range(256)],
                                               [(i * 3) % 256 * 257 for i in range(256)]],
                                              dtype=numpy.uint16)),
        "rgba8": dict(data=rgba, photometric="rgb", extrasamples=["unassalpha"]),
        "bilevel": dict(data=(rgba[..., 0] > 127), photometric="minisblack"),
        "cmyk8": dict(data=rgba, photometric="separated"),
    }
    for name, arguments in sources.items():
        tifffile.imwrite(work(name + ".tif"), **arguments)
        compression = "g4" if name == "bilevel" else "lzw"
        run("tiffcp", "-c", compression, "-r", "3", work(name + ".tif"), work("s-" + name))
        run("tiffcp", "-c", compression, "-r", str(height), work(name + ".tif"), work("o-" + name))
        # One tile reaching past the picture's right and bottom edges.
        run("tiffcp", "-c", "lzw", "-t", "-w", "48", "-l", "608", work(name + ".tif"),
            work("t-" + name))
        save("strip-%s.tif" % name, work("s-" + name))
        save("onestrip-%s.tif" % name, work("o-" + name))
        save("onetile-%s.tif" % name, work("t-" + name))
    # JPEG in YCbCr, which libjpeg turns into RGB row by row; strips of it are coded apart, so it
    # is compared with libtiff's reading of the whole strip.
    run("tiffcp", "-c", "jpeg:90", "-r", str(height), work("rgb8.tif"), work("o-jpeg"))
    save("onestrip-jpeg.tif", work("o-jpeg"), tiff2rgba(work("o-jpeg")))


def tiff_with_late_directory():
    """Uncompressed pixels first, the directory after them, past the first 80 KB."""
    tifffile.imwrite(work("late.tif"), pattern(211, 157, 3), photometric="rgb")
    run("tiffcp", "-c", "none", work("late.tif"), work("late2.tif"))
    with open(work("late2.tif"), "rb") as f:
        data = f.read()
    assert struct.unpack("<I", data[4:8])[0] > 80 << 10
    save_bytes("late_directory.tif", data)


def short_jpeg_strip_tiff():
    """One JPEG strip whose byte count, and so its data, stops a fifth of the way through: the
    rest would come out one flat colour."""
    tifffile.imwrite(work("big.tif"), pattern(256, 512, 3), photometric="rgb")
    run("tiffcp", "-c", "jpeg:90", "-r", "512", work("big.tif"), work("short.tif"))
    with tifffile.TiffFile(work("short.tif")) as tif:
        tag = tif.pages[0].tags["StripByteCounts"]
        count = tag.value[0] if isinstance(tag.value, tuple) else tag.value
        at = tag.valueoffset
        kind = "<I" if tag.dtype in (4, 16) or tag.dtype.char in "IL" else "<H"
    data = bytearray(open(work("short.tif"), "rb").read())
    size = struct.calcsize(kind)
    data[at:at + size] = struct.pack(kind, count // 5)
    save_bytes("short_jpeg_strip.tif", bytes(data))


def animations():
    """A small first frame on a larger canvas, which a later 1 x 1 frame stretches: what the
    first frame leaves uncovered is white. (Frame offsets are even.)"""
    width, height = 59, 39
    frame = pattern(7, 5, 4)
    Image.fromarray(frame, "RGBA").save(work("f.png"))
    Image.fromarray(numpy.zeros((1, 1, 4), numpy.uint8), "RGBA").save(work("dot.png"))
    run("cwebp", "-quiet", "-lossless", "-exact", work("f.png"), "-o", work("lossless.webp"))
    run("cwebp", "-quiet", "-q", "80", work("f.png"), "-o", work("lossy_alpha.webp"))
    Image.fromarray(frame[..., :3], "RGB").save(work("f3.png"))
    run("cwebp", "-quiet", "-q", "80", work("f3.png"), "-o", work("lossy.webp"))
    run("cwebp", "-quiet", "-lossless", work("dot.png"), "-o", work("dot.webp"))
    for kind in ("lossless", "lossy_alpha", "lossy"):
        x, y = 12, 20
        run("webpmux", "-frame", work(kind + ".webp"), "+100+%d+%d" % (x, y),
            "-frame", work("dot.webp"), "+100+%d+%d" % (width - 1, height - 1),
            "-loop", "0", "-o", work("anim-" + kind))
        run("dwebp", work(kind + ".webp"), "-pam", "-quiet", "-o", work(kind + ".pam"))
        pam = open(work(kind + ".pam"), "rb").read()
        pixels = numpy.frombuffer(pam[pam.index(b"ENDHDR\n") + 7:], numpy.uint8).reshape(5, 7, 4)
        rgb = numpy.full((height, width, 3), 255, numpy.uint8)
        rgb[y:y + 5, x:x + 7] = flatten(pixels)
        save("first_frame_%s.webp" % kind, work("anim-" + kind), rgb)


def bmp(width, height, info_size, pixels, masks):
    """A 32-bit bottom-up BMP with bit fields (red, green, blue, alpha masks) in a header of
    info_size bytes (56, 108 or 124)."""
    rows = b"".join(pixels[y].tobytes() for y in range(height - 1, -1, -1))
    info = struct.pack("<IiiHHIIiiII", info_size, width, height, 1, 32, 3, len(rows), 2835, 2835,
                       0, 0)
    info += struct.pack("<4I", *masks)
    if info_size > 56:
        info += struct.pack("<I", 0x73524742) + bytes(info_size - 60)
    offset = 14 + info_size
    return b"BM" + struct.pack("<IHHI", offset + len(rows), 0, 0, offset) + info + rows


def alpha_bmps():
    width, height = 9, 5
    rgba = pattern(width, height, 4)
    rgba[0, 0, 3] = 0
    rgba[1, 1, 3] = 255
    bgra = rgba[..., [2, 1, 0, 3]].copy()
    masks = (0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    save_bytes("alpha_v3.bmp", bmp(width, height, 56, bgra, masks), flatten(rgba))
    save_bytes("alpha_v5.bmp", bmp(width, height, 124, bgra, masks), flatten(rgba))
    unused = bgra.copy()
    unused[..., 3] = 0
    save_bytes("alpha_all_zero_v3.bmp", bmp(width, height, 56, unused, masks), rgba[..., :3])


os.makedirs(OUT, exist_ok=True)
tiled_tiff()
one_strip_tiffs()
short_jpeg_strip_tiff()
tiff_with_late_directory()
animations()
alpha_bmps()
