"""Writes the HEIF, AVIF, WebP and TIFF pictures the io tests read, and a GIF whose code table fills
up without a clear code, in the form of make_fixtures.py
(NAME, NAME.rgb with the expected pixels, NAME.meta "width height tolerance 0 0 0 0").

Each picture is made by the format's Debian encoder (heif-enc, avifenc, cwebp, img2webp, tiffcp;
tifffile for the TIFF sources) and its expected pixels are what the format's Debian decoder
(heif-convert, dwebp, tiff2rgba) makes of it, over white where it has alpha. Where Kamiro reads a
picture differently on purpose, the expectation says so.
"""

import atexit
import os
import shutil
import subprocess
import sys
import tempfile

import numpy
import tifffile
from PIL import Image

OUT = sys.argv[1]
W, H = 13, 7
WORK = tempfile.mkdtemp(prefix="kamiro-codec-fixtures-")
# The encoders' intermediate files go with the script, also when one of them fails.
atexit.register(shutil.rmtree, WORK, ignore_errors=True)


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def work(name):
    return os.path.join(WORK, name)


def over_white(c, a):
    return (c * a + 255 * (255 - a) + 127) // 255


def flatten(rgba):
    """Straight RGBA rows (numpy H x W x 4) over white, as R G B bytes."""
    a = rgba[..., 3:4].astype(numpy.uint32)
    c = rgba[..., :3].astype(numpy.uint32)
    return ((c * a + 255 * (255 - a) + 127) // 255).astype(numpy.uint8)


def save(name, path, rgb, tolerance=0):
    """Copies the picture at path to NAME and writes its expected R G B pixels (H x W x 3)."""
    with open(path, "rb") as f:
        data = f.read()
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
    height, width = rgb.shape[:2]
    with open(os.path.join(OUT, name + ".rgb"), "wb") as f:
        f.write(numpy.ascontiguousarray(rgb, dtype=numpy.uint8).tobytes())
    with open(os.path.join(OUT, name + ".meta"), "w") as f:
        f.write("%d %d %d 0 0 0 0\n" % (width, height, tolerance))


def source_rgba():
    y, x = numpy.mgrid[0:H, 0:W]
    return numpy.stack([(x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * x + y * 90) % 256,
                        (x * 20 + y * 30 + 5) % 256], axis=-1).astype(numpy.uint8)


def write_png(path, rgba, alpha):
    Image.fromarray(rgba if alpha else rgba[..., :3], "RGBA" if alpha else "RGB").save(path)


def decoded_png(path):
    """R G B pixels of a PNG, over white where it has alpha (8 bits; 16-bit samples keep their high
    byte, which is how Pillow reads them)."""
    im = Image.open(path)
    if im.mode in ("RGBA", "LA", "P"):
        return flatten(numpy.asarray(im.convert("RGBA")))
    return numpy.asarray(im.convert("RGB"))


def heifs():
    for alpha in (False, True):
        write_png(work("a%d.png" % alpha), source_rgba(), alpha)
    cases = [
        ("photo.heic", ["heif-enc", "-q", "60", work("a0.png"), "-o"]),
        ("alpha.heic", ["heif-enc", "-q", "60", work("a1.png"), "-o"]),
        ("photo.avif", ["heif-enc", "-A", "-q", "60", work("a0.png"), "-o"]),
        ("alpha.avif", ["heif-enc", "-A", "-q", "60", work("a1.png"), "-o"]),
        # Rotated a quarter turn anticlockwise by the file's irot box.
        ("rotated.avif", ["avifenc", "--irot", "1", work("a0.png")]),
        ("deep10.avif", ["avifenc", "-d", "10", work("a0.png")]),
    ]
    for name, command in cases:
        run(*command, work(name))
        run("heif-convert", "--quiet", work(name), work(name + ".png"))
        save(name, work(name), decoded_png(work(name + ".png")))


def exif_with_orientation(orientation):
    """EXIF data as a WebP EXIF chunk holds it: a little-endian TIFF header and one IFD entry."""
    entry = (274).to_bytes(2, "little") + (3).to_bytes(2, "little") + (1).to_bytes(4, "little")
    entry += orientation.to_bytes(2, "little") + b"\0\0"
    return b"II*\0" + (8).to_bytes(4, "little") + (1).to_bytes(2, "little") + entry + b"\0\0\0\0"


def dwebp(path):
    run("dwebp", path, "-pam", "-quiet", "-o", path + ".pam")
    with open(path + ".pam", "rb") as f:
        data = f.read()
    body = data[data.index(b"ENDHDR\n") + 7:]
    return flatten(numpy.frombuffer(body, numpy.uint8).reshape(H, W, 4))


def webps():
    write_png(work("w0.png"), source_rgba(), False)
    write_png(work("w1.png"), source_rgba(), True)
    for name, command in [
        ("lossy.webp", ["cwebp", "-quiet", "-q", "80", work("w0.png"), "-o"]),
        ("lossy_alpha.webp", ["cwebp", "-quiet", "-q", "80", work("w1.png"), "-o"]),
        ("lossless_alpha.webp", ["cwebp", "-quiet", "-lossless", "-exact", work("w1.png"), "-o"]),
    ]:
        run(*command, work(name))
        save(name, work(name), dwebp(work(name)))
    # The same lossy picture with EXIF orientation 6: turned a quarter turn clockwise.
    with open(work("exif6"), "wb") as f:
        f.write(exif_with_orientation(6))
    run("webpmux", "-set", "exif", work("exif6"), work("lossy.webp"), "-o", work("exif6.webp"))
    save("orientation6.webp", work("exif6.webp"), numpy.rot90(dwebp(work("lossy.webp")), k=-1))
    # An animation's first frame (lossless, so the source is its decoded form; dwebp reads no
    # animations).
    second = source_rgba()[::-1, ::-1].copy()
    write_png(work("w2.png"), second, True)
    run("img2webp", "-lossless", work("w1.png"), work("w2.png"), "-o",
        work("animated.webp"))
    save("animated.webp", work("animated.webp"), flatten(source_rgba()))


def tiff2rgba(path):
    """What libtiff's RGBA interface makes of a TIFF: premultiplied samples, so over white is
    c + 255 - a."""
    run("tiff2rgba", path, path + ".rgba.tif")
    rgba = tifffile.imread(path + ".rgba.tif").astype(numpy.int32)
    if rgba.shape[-1] == 3:
        return rgba.astype(numpy.uint8)
    return numpy.minimum(255, rgba[..., :3] + 255 - rgba[..., 3:4]).astype(numpy.uint8)


def tiff_sources():
    """Name, tifffile arguments and, where Kamiro reads it differently from tiff2rgba, the
    expected pixels."""
    rgba = source_rgba()
    low = numpy.arange(W, dtype=numpy.uint16) * 97 % 256
    rgba16 = rgba.astype(numpy.uint16) * 256 + low[:, None]
    premultiplied = rgba.copy()
    premultiplied[..., :3] = (rgba[..., :3].astype(numpy.uint32) * rgba[..., 3:4] + 127) // 255
    colormap = numpy.array([[(i * 7) % 256 * 257 for i in range(256)],
                            [(255 - i) * 257 for i in range(256)],
                            [(i * 3) % 256 * 257 for i in range(256)]], dtype=numpy.uint16)
    grey16 = rgba16[..., 0]
    # 16-bit samples keep their high byte, as 16-bit PNG samples do; libtiff's RGBA interface
    # rounds to the nearest 8-bit value instead, at most 1 away.
    return [
        ("grey8.tif", dict(data=rgba[..., 0], photometric="minisblack"), None),
        ("grey16.tif", dict(data=grey16, photometric="minisblack"),
         numpy.repeat((grey16 >> 8)[..., None], 3, axis=-1)),
        ("rgb8.tif", dict(data=rgba[..., :3], photometric="rgb"), None),
        ("rgb16.tif", dict(data=rgba16[..., :3], photometric="rgb"),
         (rgba16[..., :3] >> 8).astype(numpy.uint8)),
        ("palette8.tif", dict(data=rgba[..., 1], photometric="palette", colormap=colormap), None),
        ("cmyk8.tif", dict(data=rgba, photometric="separated"), None),
        ("rgba8.tif", dict(data=rgba, photometric="rgb", extrasamples=["unassalpha"]), None),
        ("rgba8_associated.tif",
         dict(data=premultiplied, photometric="rgb", extrasamples=["assocalpha"]), None),
        ("rgba16.tif", dict(data=rgba16, photometric="rgb", extrasamples=["unassalpha"]),
         flatten((rgba16 >> 8).astype(numpy.uint8))),
    ]


def tiffs():
    for name, arguments, expected in tiff_sources():
        tifffile.imwrite(work(name), **arguments)
        # Through tiffcp, as a Debian tool writes it, in LZW strips of two rows.
        run("tiffcp", "-c", "lzw", "-r", "2", work(name), work("lzw-" + name))
        from_libtiff = tiff2rgba(work(name))
        if expected is None:
            expected = from_libtiff
        else:
            assert numpy.abs(expected.astype(int) - from_libtiff.astype(int)).max() <= 1, name
        save(name, work("lzw-" + name), expected)
    rgb = tiff2rgba(work("rgb8.tif"))
    layouts = [
        ("tiled.tif", ["-c", "zip", "-t", "-w", "16", "-l", "16"]),
        ("planar.tif", ["-c", "packbits", "-p", "separate"]),
    ]
    for name, options in layouts:
        run("tiffcp", *options, work("rgb8.tif"), work(name))
        save(name, work(name), rgb)
    # Two pages: the first is the picture.
    run("tiffcp", work("rgb8.tif"), work("grey8.tif"), work("pages.tif"))
    save("pages.tif", work("pages.tif"), rgb)
    # Orientation 6 (stored rotated a quarter turn anticlockwise) is turned upright.
    run("tiffcp", work("rgb8.tif"), work("orientation6.tif"))
    run("tiffset", "-s", "274", "6", work("orientation6.tif"))
    save("orientation6.tif", work("orientation6.tif"), numpy.rot90(rgb, k=-1))


def lzw_without_clear(indices, min_size):
    """GIF LZW codes that never clear the table: once it holds 4096 codes, coding goes on with
    the codes it has, as some encoders do."""
    clear = 1 << min_size
    size = min_size + 1
    table = {(i,): i for i in range(clear)}
    next_code = clear + 2
    codes = [(clear, size)]
    w = (indices[0],)
    for k in indices[1:]:
        if w + (k,) in table:
            w += (k,)
            continue
        codes.append((table[w], size))
        if next_code < 4096:
            table[w + (k,)] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        w = (k,)
    codes += [(table[w], size), (clear + 1, size)]
    assert next_code == 4096
    bits = count = 0
    data = bytearray()
    for code, width in codes:
        bits |= code << count
        count += width
        while count >= 8:
            data.append(bits & 255)
            bits >>= 8
            count -= 8
    return bytes(data) + (bytes([bits]) if count else b"")


def gif_full_code_table():
    width, height = 200, 160
    state = 7
    indices = []
    for _ in range(width * height):
        state = (state * 1103515245 + 12345) % (1 << 31)
        indices.append((0, 0, 1, 2, 3)[(state >> 16) % 5])
    colors = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)]
    data = lzw_without_clear(indices, 2)
    out = b"GIF89a" + width.to_bytes(2, "little") + height.to_bytes(2, "little") + b"\x81\0\0"
    out += b"".join(bytes(c) for c in colors)
    out += b"\x2c\0\0\0\0" + width.to_bytes(2, "little") + height.to_bytes(2, "little") + b"\0\x02"
    for i in range(0, len(data), 255):
        out += bytes([len(data[i:i + 255])]) + data[i:i + 255]
    out += b"\0\x3b"
    with open(work("full_code_table.gif"), "wb") as f:
        f.write(out)
    rgb = numpy.array([colors[i] for i in indices], dtype=numpy.uint8).reshape(height, width, 3)
    save("full_code_table.gif", work("full_code_table.gif"), rgb)


os.makedirs(OUT, exist_ok=True)
heifs()
webps()
tiffs()
gif_full_code_table()
