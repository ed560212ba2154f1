"""Writes the colour-managed pictures the io tests read, into OUT/profiles.

Every tagged picture NAME.EXT has an untagged twin NAME.plain.EXT with the same stored pixels (the
same encoder and settings, or the same bytes without the profile's chunk or markers), so the test
can convert the twin's pixels itself with Little CMS and compare. NAME.icc is the profile a
picture carries; a CMYK picture has NAME.ref.tif instead: Little CMS's tificc conversion of its
samples to sRGB. cases.txt lists "NAME.EXT kind": convert (check against the reference),
same (sRGB: byte-identical to the twin) or ignored (a bad profile: one warning, the twin's bytes).

Profiles: colord's Adobe RGB and ProPhoto RGB (ICC v4), and v2 profiles written here (a wide RGB
space, a CMYK space, a device link), so the tests need no profile files beyond colord-data.
"""

import os
import struct
import subprocess
import sys
import zlib

import numpy
import tifffile
from PIL import Image

OUT = os.path.join(sys.argv[1], "profiles")
COLORD = "/usr/share/color/icc/colord"
CONVERT = "/usr/bin/convert"
W, H = 24, 16
os.makedirs(OUT, exist_ok=True)
cases = []


def out(name):
    return os.path.join(OUT, name)


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def write(name, data):
    with open(out(name), "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


# --- profiles -----------------------------------------------------------------------------------

def s15(v):
    return struct.pack(">i", int(round(v * 65536)))


def icc(cls, space, pcs, tags, version=0x02100000):
    """An ICC profile of the given class, colour space and tags {signature: data}."""
    table, body = b"", b""
    offset = 128 + 4 + 12 * len(tags)
    for sig, data in tags.items():
        data += b"\0" * (-len(data) % 4)
        table += sig + struct.pack(">II", offset + len(body), len(data))
        body += data
    size = offset + len(body)
    header = (struct.pack(">I", size) + b"lcms" + struct.pack(">I", version) + cls + space + pcs +
              b"\0" * 12 + b"acsp" + b"\0" * 24 + struct.pack(">I", 1) +
              s15(0.9642) + s15(1.0) + s15(0.8249) + b"\0" * 48)
    return header + struct.pack(">I", len(tags)) + table + body


def xyz(x, y, z):
    return b"XYZ \0\0\0\0" + s15(x) + s15(y) + s15(z)


def desc(text):
    ascii_text = text.encode() + b"\0"
    return (b"desc\0\0\0\0" + struct.pack(">I", len(ascii_text)) + ascii_text +
            b"\0" * 8 + b"\0" * 3 + b"\0" * 67)


def gamma_curve(g):
    return b"curv\0\0\0\0" + struct.pack(">IH", 1, int(round(g * 256)))


def d50_matrix(primaries, white=(0.3127, 0.3290)):
    """The D50-adapted colorants of an RGB space (Bradford), as ICC matrix profiles hold them."""
    m = numpy.array([[x / y, 1, (1 - x - y) / y] for x, y in primaries]).T
    w = numpy.array([white[0] / white[1], 1, (1 - white[0] - white[1]) / white[1]])
    m = m * numpy.linalg.solve(m, w)
    brad = numpy.array([[0.8951, 0.2664, -0.1614], [-0.7502, 1.7135, 0.0367],
                        [0.0389, -0.0685, 1.0296]])
    d50 = numpy.array([0.9642, 1.0, 0.8249])
    adapt = numpy.linalg.inv(brad) @ numpy.diag((brad @ d50) / (brad @ w)) @ brad
    return adapt @ m


def matrix_profile(primaries, g, name):
    m = d50_matrix(primaries)
    curve = gamma_curve(g)
    return icc(b"mntr", b"RGB ", b"XYZ ", {
        b"desc": desc(name), b"wtpt": xyz(0.9642, 1.0, 0.8249),
        b"rXYZ": xyz(*m[:, 0]), b"gXYZ": xyz(*m[:, 1]), b"bXYZ": xyz(*m[:, 2]),
        b"rTRC": curve, b"gTRC": curve, b"bTRC": curve})


def grey_profile(g, name):
    return icc(b"mntr", b"GRAY", b"XYZ ", {b"desc": desc(name), b"wtpt": xyz(0.9642, 1.0, 0.8249),
                                           b"kTRC": gamma_curve(g)})


def lut16(inputs, outputs, grid, table):
    """An mft2 tag: identity matrix and curves around a colour table of grid points a side."""
    data = b"mft2\0\0\0\0" + bytes([inputs, outputs, grid, 0])
    data += b"".join(s15(v) for v in (1, 0, 0, 0, 1, 0, 0, 0, 1))
    data += struct.pack(">HH", 2, 2)
    data += struct.pack(">HH", 0, 65535) * inputs
    data += b"".join(struct.pack(">H", v) for v in table)
    data += struct.pack(">HH", 0, 65535) * outputs
    return data


def cmyk_profile():
    """A CMYK input profile: ink on white paper, each ink taking its complement of sRGB."""
    srgb_d50 = numpy.array([[0.4360747, 0.3850649, 0.1430804], [0.2225045, 0.7168786, 0.0606169],
                            [0.0139322, 0.0971045, 0.7141733]])
    grid, table = 9, []
    steps = numpy.linspace(0, 1, grid)
    for c in steps:
        for m in steps:
            for y in steps:
                for k in steps:
                    rgb = numpy.array([(1 - c) * (1 - k), (1 - m) * (1 - k), (1 - y) * (1 - k)])
                    linear = numpy.where(rgb <= 0.04045, rgb / 12.92,
                                         ((rgb + 0.055) / 1.055) ** 2.4)
                    x, yy, z = srgb_d50 @ linear / numpy.array([0.9642, 1.0, 0.8249])
                    f = [v ** (1 / 3) if v > 0.008856 else 7.787 * v + 16 / 116 for v in (x, yy, z)]
                    lab = (116 * f[1] - 16, 500 * (f[0] - f[1]), 200 * (f[1] - f[2]))
                    table += [int(round(lab[0] * 652.8)), int(round((lab[1] + 128) * 256)),
                              int(round((lab[2] + 128) * 256))]
    table = [min(max(v, 0), 65535) for v in table]
    return icc(b"scnr", b"CMYK", b"Lab ", {
        b"desc": desc("Kamiro test CMYK"), b"wtpt": xyz(0.9642, 1.0, 0.8249),
        b"A2B0": lut16(4, 3, grid, table)})


def device_link():
    table = [v for r in (0, 65535) for g in (0, 65535) for b in (0, 65535) for v in (r, g, b)]
    return icc(b"link", b"RGB ", b"RGB ", {b"desc": desc("Kamiro test link"),
                                          b"A2B0": lut16(3, 3, 2, table)})


adobe = read(f"{COLORD}/AdobeRGB1998.icc")
prophoto = read(f"{COLORD}/ProPhotoRGB.icc")
srgb = read(f"{COLORD}/sRGB.icc")
wide_v2 = matrix_profile([(0.708, 0.292), (0.170, 0.797), (0.131, 0.046)], 1.8, "Kamiro wide v2")
cmyk = cmyk_profile()
grey = grey_profile(1.5, "Kamiro grey v2")
# Adobe RGB padded past one marker's 64 KB, so that a JPEG carries it in four pieces.
padded = bytearray(adobe + b"\0" * (200_000 - len(adobe)))
padded[0:4] = struct.pack(">I", len(padded))
padded = bytes(padded)
huge = bytearray(adobe + b"\0" * (4_500_000 - len(adobe)))
huge[0:4] = struct.pack(">I", len(huge))
huge = bytes(huge)
truncated = adobe[:300]
for name, data in {"adobe": adobe, "prophoto": prophoto, "srgb": srgb, "wide-v2": wide_v2,
                   "cmyk": cmyk, "padded": padded}.items():
    write(name + ".icc", data)


# --- pictures -----------------------------------------------------------------------------------

def source():
    y, x = numpy.mgrid[0:H, 0:W]
    return numpy.stack([(x * 11 + y * 3) % 256, (255 - x * 7 - y * 9) % 256,
                        (x * y * 5 + 40) % 256], axis=-1).astype(numpy.uint8)


SRC = source()
Image.fromarray(SRC).save(out("src.png"))


def case(name, kind, profile=None):
    cases.append(f"{name} {kind}")
    if profile is not None:
        base = name.rsplit(".", 1)[0]
        write(base + ".icc", profile)


def plain_name(name):
    base, ext = name.rsplit(".", 1)
    return f"{base}.plain.{ext}"


def jpeg(name, profile, kind, samples=None, grey=False):
    """JPEG NAME with the profile in APP2 markers right after SOI; its twin without them."""
    plain = out(plain_name(name))
    if grey:
        Image.fromarray(SRC[..., 0]).save(plain, quality=95)
    elif samples is None:
        Image.fromarray(SRC).save(plain, quality=95)
    else:
        Image.fromarray(samples, "CMYK").save(plain, quality=95)
    data = read(plain)
    chunks = [profile[i:i + 65519] for i in range(0, len(profile), 65519)]
    markers = b""
    for i, chunk in enumerate(chunks):
        body = b"ICC_PROFILE\0" + bytes([i + 1, len(chunks)]) + chunk
        markers += b"\xff\xe2" + struct.pack(">H", len(body) + 2) + body
    write(name, data[:2] + markers + data[2:])
    case(name, kind, profile if kind == "convert" and samples is None else None)


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def png(name, chunks, kind, profile=None, grey=False):
    """PNG NAME with the chunks after IHDR; its twin without them."""
    plain = out(plain_name(name))
    Image.fromarray(SRC[..., 0] if grey else SRC).save(plain)
    data = read(plain)
    write(name, data[:33] + b"".join(chunks) + data[33:])
    case(name, kind, profile)


def png16(name, samples, chunks, kind, profile):
    """A 16-bit PNG (grey, grey with alpha, RGB or RGBA by the samples' depth) with the chunks
    after IHDR, its twin without them, and NAME.samples: the big-endian R G B samples a reader
    converts, over white where there is alpha."""
    height, width, channels = samples.shape
    colour_type = {1: 0, 2: 4, 3: 2, 4: 6}[channels]
    ihdr = png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 16, colour_type, 0, 0, 0))
    rows = b"".join(b"\0" + samples[y].astype(">u2").tobytes() for y in range(height))
    idat = png_chunk(b"IDAT", zlib.compress(rows))
    end = png_chunk(b"IEND", b"")
    signature = b"\x89PNG\r\n\x1a\n"
    write(name, signature + ihdr + b"".join(chunks) + idat + end)
    write(plain_name(name), signature + ihdr + idat + end)
    colour = samples[..., :-1] if channels in (2, 4) else samples
    if colour.shape[-1] == 1:
        colour = numpy.repeat(colour, 3, axis=-1)
    if channels in (2, 4):
        a = samples[..., -1:].astype(numpy.uint64)
        colour = (colour.astype(numpy.uint64) * a + 65535 * (65535 - a) + 32767) // 65535
    write(name.rsplit(".", 1)[0] + ".samples", colour.astype(">u2").tobytes())
    case(name, kind, profile)


def iccp(profile):
    return png_chunk(b"iCCP", b"profile\0\0" + zlib.compress(profile))


def encoded_pair(name, kind, profile, encode):
    """A picture made by encode(tagged source PNG or None, output) and its twin."""
    tagged_png = out(name + ".source.png")
    Image.fromarray(SRC).save(tagged_png, icc_profile=profile)
    encode(tagged_png, profile, out(name))
    encode(out("src.png"), None, out(plain_name(name)))
    os.remove(tagged_png)
    case(name, kind, profile if kind == "convert" else None)


def magick(source_png, profile, target):
    run(CONVERT, source_png, target)


def webp(source_png, profile, target):
    run("cwebp", "-quiet", "-lossless", source_png, "-o", target)
    if profile is not None:
        write("profile.tmp", profile)
        run("webpmux", "-set", "icc", out("profile.tmp"), target, "-o", target)


def heic(source_png, profile, target):
    run("heif-enc", "-q", "90", source_png, "-o", target)


def avif(source_png, profile, target):
    command = ["avifenc", "-s", "8", "--min", "0", "--max", "10", "--ignore-icc"]
    if profile is not None:
        write("profile.tmp", profile)
        command += ["--icc", out("profile.tmp")]
    run(*command, source_png, target)


def bmp_v5(name, colour_space, profile_bytes, linked=False):
    """A 24-bit BMP with a version 5 header: the profile (or a linked file's name) after the
    pixels, as the format places it."""
    stride = (W * 3 + 3) // 4 * 4
    pixels = b"".join(bytes(SRC[H - 1 - y, :, ::-1].tobytes()) + b"\0" * (stride - W * 3)
                      for y in range(H))
    offset = 14 + 124
    profile_at = 124 + len(pixels)
    info = struct.pack("<IiiHHIIiiII", 124, W, H, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    info += b"\0" * 16 + colour_space + b"\0" * 36 + b"\0" * 12
    info += struct.pack("<IIII", 4, profile_at, len(profile_bytes), 0)
    size = offset + len(pixels) + len(profile_bytes)
    data = b"BM" + struct.pack("<IHHI", size, 0, 0, offset) + info + pixels + profile_bytes
    write(name, data)


# Converted: one per format and kind of profile.
jpeg("jpeg-adobe-v4.jpg", adobe, "convert")
jpeg("jpeg-wide-v2.jpg", wide_v2, "convert")
jpeg("jpeg-padded-pieces.jpg", padded, "convert")
png("png-adobe-v4.png", [iccp(adobe)], "convert", adobe)
png("png-prophoto-v4.png", [iccp(prophoto)], "convert", prophoto)
png("png-wide-v2.png", [iccp(wide_v2)], "convert", wide_v2)
png("png-grey-v2.png", [iccp(grey)], "convert", grey, grey=True)
jpeg("jpeg-grey-v2.jpg", grey, "convert", grey=True)
# Sixteen-bit samples, converted as they are stored.
DEEP = SRC.astype(numpy.uint16) * 257 + numpy.arange(W, dtype=numpy.uint16)[None, :, None] * 3
DEEP_ALPHA = ((numpy.arange(H)[:, None] * 4000 + numpy.arange(W)[None, :] * 900) % 65536)
png16("png16-prophoto-v4.png", DEEP, [iccp(prophoto)], "deep", prophoto)
png16("png16-adobe-v4-alpha.png",
      numpy.concatenate([DEEP, DEEP_ALPHA[..., None].astype(numpy.uint16)], axis=-1),
      [iccp(adobe)], "deep", adobe)
png16("png16-grey-v2.png", DEEP[..., :1], [iccp(grey)], "deep", grey)
tifffile.imwrite(out("tiff16-prophoto-v4.tif"), DEEP, photometric="rgb",
                 extratags=[(34675, 7, len(prophoto), prophoto, True)])
tifffile.imwrite(out("tiff16-prophoto-v4.plain.tif"), DEEP, photometric="rgb")
write("tiff16-prophoto-v4.samples", DEEP.astype(">u2").tobytes())
case("tiff16-prophoto-v4.tif", "deep", prophoto)
# cHRM with Adobe RGB's primaries and gAMA 1/2.2 (the test builds the same space).
chrm = png_chunk(b"cHRM", struct.pack(">8I", 31270, 32900, 64000, 33000, 21000, 71000, 15000,
                                      6000))
gama = png_chunk(b"gAMA", struct.pack(">I", 45455))
png("png-chrm-gama.png", [chrm, gama], "chrm-gama")
png16("png16-chrm-gama.png", DEEP, [chrm, gama], "deep-chrm-gama", None)
encoded_pair("webp-adobe-v4.webp", "convert", adobe, webp)
encoded_pair("tiff-adobe-v4.tif", "convert", adobe, magick)
encoded_pair("heic-adobe-v4.heic", "convert", adobe, heic)
encoded_pair("avif-prophoto-v4.avif", "convert", prophoto, avif)
encoded_pair("bmp-adobe-v4.bmp", "convert", adobe, magick)
# Display P3 said only in nclx (the test builds the same space).
run("avifenc", "-s", "8", "--min", "0", "--max", "10", "--cicp", "12/13/6", out("src.png"),
    out("avif-p3-nclx.avif"))
run("avifenc", "-s", "8", "--min", "0", "--max", "10", "--cicp", "1/13/6", out("src.png"),
    out("avif-p3-nclx.plain.avif"))
cases.append("avif-p3-nclx.avif nclx-p3")

# CMYK: samples of ink, the profile, and tificc's conversion as the reference.
ink = (255 - SRC.astype(numpy.int32))
k = ink.min(axis=-1, keepdims=True) // 2
cmyk_samples = numpy.concatenate([ink - k, k], axis=-1).astype(numpy.uint8)
tifffile.imwrite(out("tiff-cmyk.tif"), cmyk_samples, photometric="separated",
                 extratags=[(34675, 7, len(cmyk), cmyk, True)])
tifffile.imwrite(out("tiff-cmyk.plain.tif"), cmyk_samples, photometric="separated")
run("tificc", "-t1", "-b", "-i" + out("cmyk.icc"), out("tiff-cmyk.tif"), out("tiff-cmyk.ref.tif"))
cases.append("tiff-cmyk.tif cmyk")
# A CMYK JPEG (Adobe's inverted samples); its reference converts the samples libjpeg gives.
jpeg("jpeg-cmyk.jpg", cmyk, "cmyk", cmyk_samples)
decoded = numpy.asarray(Image.open(out("jpeg-cmyk.plain.jpg")))
tifffile.imwrite(out("jpeg-cmyk.samples.tif"), decoded, photometric="separated")
run("tificc", "-t1", "-b", "-i" + out("cmyk.icc"), out("jpeg-cmyk.samples.tif"),
    out("jpeg-cmyk.ref.tif"))

# sRGB, however said: the twin's bytes.
jpeg("jpeg-srgb.jpg", srgb, "same")
png("png-srgb-chunk.png", [png_chunk(b"sRGB", b"\0"), gama], "same")
png("png-gama-srgb.png", [gama], "same")
png("png-srgb-profile.png", [iccp(srgb)], "same")
encoded_pair("webp-srgb.webp", "same", srgb, webp)
encoded_pair("tiff-srgb.tif", "same", srgb, magick)
run("avifenc", "-s", "8", "--min", "0", "--max", "10", "--cicp", "1/13/6", out("src.png"),
    out("avif-srgb-nclx.avif"))
run("avifenc", "-s", "8", "--min", "0", "--max", "10", "--cicp", "2/2/6", out("src.png"),
    out("avif-srgb-nclx.plain.avif"))
cases.append("avif-srgb-nclx.avif same")

# Bad profiles: one warning each, read as sRGB.
jpeg("jpeg-truncated.jpg", truncated, "ignored")
jpeg("jpeg-huge.jpg", huge, "ignored")
jpeg("jpeg-device-link.jpg", device_link(), "ignored")
jpeg("jpeg-cmyk-profile-on-rgb.jpg", cmyk, "ignored")
png("png-truncated.png", [iccp(truncated)], "ignored")
png("png-huge.png", [iccp(huge)], "ignored")
encoded_pair("webp-truncated.webp", "ignored", truncated, webp)
link = device_link()
tifffile.imwrite(out("tiff-device-link.tif"), SRC, photometric="rgb",
                 extratags=[(34675, 7, len(link), link, True)])
tifffile.imwrite(out("tiff-device-link.plain.tif"), SRC, photometric="rgb")
cases.append("tiff-device-link.tif ignored")
bmp_v5("bmp-linked.bmp", b"KNIL", b"C:\\Windows\\System32\\spool\\drivers\\color\\x.icm\0")
bmp_v5("bmp-linked.plain.bmp", b"BGRs", b"")
cases.append("bmp-linked.bmp ignored")
bmp_v5("bmp-huge.bmp", b"DEBM", huge)
bmp_v5("bmp-huge.plain.bmp", b"BGRs", b"")
cases.append("bmp-huge.bmp ignored")

if os.path.exists(out("profile.tmp")):
    os.remove(out("profile.tmp"))
with open(out("cases.txt"), "w") as f:
    f.write("\n".join(cases) + "\n")
