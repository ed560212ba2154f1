"""Writes the pictures the io tests read, each with the pixels a reader must deliver.

For every fixture NAME it writes NAME (the file), NAME.rgb (expected pixels, R G B top-down) and
NAME.meta ("width height tolerance mark r g b"). Small PNG, BMP and GIF files are put together
byte by byte here so that every bit depth and layout variant is exactly what the test says;
Pillow and ImageMagick make the JPEG files and the interlaced PNG files.
"""

import io
import os
import struct
import subprocess
import sys
import zlib

from PIL import Image, ImageOps

OUT = sys.argv[1]
W, H = 13, 7


def save(name, data, width, height, rgb, tolerance=0, mark=None):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)
    assert len(rgb) == width * height * 3, name
    with open(os.path.join(OUT, name + ".rgb"), "wb") as f:
        f.write(bytes(rgb))
    m = "1 %d %d %d" % mark if mark else "0 0 0 0"
    with open(os.path.join(OUT, name + ".meta"), "w") as f:
        f.write("%d %d %d %s\n" % (width, height, tolerance, m))


def over_white(c, a):
    return (c * a + 255 * (255 - a) + 127) // 255


# ---- PNG -------------------------------------------------------------------------------------

def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, depth, ctype, rows, plte=None, trns=None):
    raw = b"".join(b"\0" + bytes(r) for r in rows)
    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, ctype, 0, 0, 0))
    if plte is not None:
        out += chunk(b"PLTE", b"".join(bytes(c) for c in plte))
    if trns is not None:
        out += chunk(b"tRNS", trns)
    return out + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def pack(values, depth):
    if depth == 8:
        return bytes(values)
    if depth == 16:
        return b"".join(struct.pack(">H", v) for v in values)
    per = 8 // depth
    out = bytearray()
    for i in range(0, len(values), per):
        byte = 0
        group = values[i:i + per]
        for j, v in enumerate(group):
            byte |= v << (8 - depth * (j + 1))
        out.append(byte)
    return bytes(out)


def grey_value(x, y, depth):
    return (x * 5 + y * 3 + x * y) % (1 << depth)


def to8(v, depth):
    return v >> 8 if depth == 16 else v * 255 // ((1 << depth) - 1)


def grey_pngs():
    for depth in (1, 2, 4, 8, 16):
        rows, rgb = [], []
        for y in range(H):
            vals = [grey_value(x * 977 if depth == 16 else x, y, depth) for x in range(W)]
            rows.append(pack(vals, depth))
            for v in vals:
                rgb += [to8(v, depth)] * 3
        save("grey%d.png" % depth, png(W, H, depth, 0, rows), W, H, rgb)


def rgb_sample(x, y):
    return ((x * 19) % 256, (y * 37) % 256, (x * y * 5 + 3) % 256)


def rgb_pngs():
    rows8, rows16, rgb = [], [], []
    for y in range(H):
        vals8, vals16 = [], []
        for x in range(W):
            r, g, b = rgb_sample(x, y)
            vals8 += [r, g, b]
            vals16 += [r * 256 + x, g * 256 + y, b * 256 + 200]  # low bytes must not matter
            rgb += [r, g, b]
        rows8.append(pack(vals8, 8))
        rows16.append(pack(vals16, 16))
    save("rgb8.png", png(W, H, 8, 2, rows8), W, H, rgb)
    save("rgb16.png", png(W, H, 16, 2, rows16), W, H, rgb)
    # Single-colour transparency: pixels keep their colours; the mark is the colour those pixels
    # get, so the high byte of 16-bit samples, as for the pixels.
    save("rgb8_trns.png", png(W, H, 8, 2, rows8, trns=struct.pack(">HHH", 19, 37, 3)), W, H, rgb,
         mark=(19, 37, 3))
    save("rgb16_trns.png", png(W, H, 16, 2, rows16, trns=struct.pack(">HHH", 0x0102, 0x0304, 0x05FE)),
         W, H, rgb, mark=(1, 3, 5))
    # A sample out of the range of its depth names no pixel's colour: no mark.
    save("rgb8_trns_out_of_range.png", png(W, H, 8, 2, rows8, trns=struct.pack(">HHH", 19, 300, 3)),
         W, H, rgb)


def grey_trns_pngs():
    # Marked in the pixels' 8-bit space: high byte of 16-bit grey, low depths widened as the pixels.
    for depth, gray, mark in ((8, 0x33, 0x33), (16, 0x1234, 0x12), (4, 5, 0x55), (2, 2, 0xAA),
                              (1, 1, 0xFF)):
        rows, rgb = [], []
        for y in range(H):
            vals = [grey_value(x * 977 if depth == 16 else x, y, depth) for x in range(W)]
            rows.append(pack(vals, depth))
            for v in vals:
                rgb += [to8(v, depth)] * 3
        save("grey%d_trns.png" % depth, png(W, H, depth, 0, rows, trns=struct.pack(">H", gray)), W, H,
             rgb, mark=(mark, mark, mark))


def alpha_pngs():
    for depth in (8, 16):
        ga_rows, rgba_rows, ga_rgb, rgba_rgb = [], [], [], []
        for y in range(H):
            ga, rgba = [], []
            for x in range(W):
                r, g, b = rgb_sample(x, y)
                a = (x * 40 + y * 30) % 256
                if depth == 16:
                    ga += [g * 256 + 99, a * 256 + 1]
                    rgba += [r * 256 + 7, g * 256, b * 256 + 255, a * 256 + 128]
                else:
                    ga += [g, a]
                    rgba += [r, g, b, a]
                ga_rgb += [over_white(g, a)] * 3
                rgba_rgb += [over_white(r, a), over_white(g, a), over_white(b, a)]
            ga_rows.append(pack(ga, depth))
            rgba_rows.append(pack(rgba, depth))
        save("greyalpha%d.png" % depth, png(W, H, depth, 4, ga_rows), W, H, ga_rgb)
        save("rgba%d.png" % depth, png(W, H, depth, 6, rgba_rows), W, H, rgba_rgb)


def palette(n):
    return [((i * 40 + 10) % 256, (255 - i * 30) % 256, (i * 7) % 256) for i in range(n)]


def palette_pngs():
    for depth in (1, 2, 4, 8):
        n = min(1 << depth, 40)
        plte = palette(n)
        rows, rgb = [], []
        for y in range(H):
            idx = [(x + 2 * y) % n for x in range(W)]
            rows.append(pack(idx, depth))
            for i in idx:
                rgb += plte[i]
        save("palette%d.png" % depth, png(W, H, depth, 3, rows, plte), W, H, rgb)

    plte = palette(16)
    rows, idxs = [], []
    for y in range(H):
        idx = [(x + 2 * y) % 16 for x in range(W)]
        idxs.append(idx)
        rows.append(pack(idx, 4))
    plain = [c for idx in idxs for i in idx for c in plte[i]]
    # One entry below 255 and it is 0: the mark is that entry's colour.
    save("palette_trns_one.png", png(W, H, 4, 3, rows, plte, bytes([255, 255, 0, 255])), W, H, plain,
         mark=plte[2])
    # One entry below 255 but not 0: real alpha, composited over white; no mark.
    half = [c for idx in idxs for i in idx for c in (over_white(v, 128) if i == 1 else v for v in plte[i])]
    save("palette_trns_half.png", png(W, H, 4, 3, rows, plte, bytes([255, 128])), W, H, half)
    # Several alphas: composited over white, no mark.
    alphas = [0, 128, 200]
    mixed = []
    for idx in idxs:
        for i in idx:
            a = alphas[i] if i < len(alphas) else 255
            mixed += [over_white(c, a) for c in plte[i]]
    save("palette_trns_many.png", png(W, H, 4, 3, rows, plte, bytes(alphas)), W, H, mixed)


def interlaced_pngs():
    for source in ("rgb8.png", "rgba8.png", "grey2.png", "palette4.png"):
        target = "interlaced_" + source
        subprocess.run(["convert", os.path.join(OUT, source), "-interlace", "PNG",
                        "PNG24:" + os.path.join(OUT, target) if source == "rgb8.png" else os.path.join(OUT, target)],
                       check=True)
        data = open(os.path.join(OUT, target), "rb").read()
        assert data[28] == 1, target  # really interlaced
        rgb = open(os.path.join(OUT, source + ".rgb"), "rb").read()
        save(target, data, W, H, rgb)


# ---- JPEG ------------------------------------------------------------------------------------

def blocks(width, height):
    """Four flat quadrants, so a lossy file still has clear colours away from the edges."""
    im = Image.new("RGB", (width, height))
    colors = [(220, 30, 30), (30, 200, 40), (30, 40, 210), (240, 230, 40)]
    for y in range(height):
        for x in range(width):
            im.putpixel((x, y), colors[(1 if x >= width // 2 else 0) + (2 if y >= height // 2 else 0)])
    return im


def decoded(data):
    """Pillow's decode of a JPEG file: the same library, so a few levels of rounding at most."""
    return Image.open(io.BytesIO(data)).convert("RGB")


def jpeg_bytes(im, **options):
    buf = io.BytesIO()
    im.save(buf, "JPEG", quality=95, **options)
    return buf.getvalue()


def jpegs():
    im = blocks(64, 48)
    for name, options in (("baseline.jpg", {}), ("progressive.jpg", {"progressive": True})):
        data = jpeg_bytes(im, **options)
        save(name, data, 64, 48, decoded(data).tobytes(), 3)
    data = jpeg_bytes(im.convert("L"))
    save("grey.jpg", data, 64, 48, decoded(data).tobytes(), 3)
    # Pillow writes CMYK inverted with an Adobe marker; its own CMYK to RGB is not the one of
    # the reader, so the flat source colours are the reference here.
    save("cmyk.jpg", jpeg_bytes(im.convert("CMYK")), 64, 48, im.tobytes(), 24)
    for orientation in range(1, 9):
        exif = Image.Exif()
        exif[0x0112] = orientation
        data = jpeg_bytes(blocks(64, 32), exif=exif.tobytes())
        upright = ImageOps.exif_transpose(Image.open(io.BytesIO(data))).convert("RGB")
        save("orientation%d.jpg" % orientation, data, upright.width, upright.height, upright.tobytes(), 3)
    # Large enough (over 4 MB of pixels) for the reader to fault its pages in on a helper thread.
    ramp = Image.linear_gradient("L").resize((1536, 1024))
    big = Image.merge("RGB", (ramp, ramp.transpose(Image.Transpose.ROTATE_180),
                              ramp.transpose(Image.Transpose.TRANSPOSE).resize((1536, 1024))))
    data = jpeg_bytes(big)
    save("large.jpg", data, 1536, 1024, decoded(data).tobytes(), 3)


# ---- BMP -------------------------------------------------------------------------------------

def bmp(width, height, bpp, rows_bottom_up, colors=(), compression=0, masks=b"", top_down=False,
        raw=None, info_size=40):
    """info_size 52 or 56: the masks (12 or 16 bytes) are part of the information header."""
    table = b"".join(bytes([b, g, r, 0]) for r, g, b in colors)
    pixels = raw if raw is not None else b"".join(rows_bottom_up)
    info = struct.pack("<IiiHHIIiiII", info_size, width, -height if top_down else height, 1, bpp,
                       compression, len(pixels), 2835, 2835, len(colors), 0)
    if info_size > 40:
        info, masks = info + masks, b""
        assert len(info) == info_size
    offset = 14 + len(info) + len(masks) + len(table)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + info + masks + table + pixels


def pad4(b):
    return b + b"\0" * (-len(b) % 4)


def bmps():
    for bpp in (1, 4, 8):
        n = 1 << bpp if bpp < 8 else 40
        plte = palette(min(n, 40))
        rows, rgb = [], []
        for y in range(H):
            idx = [(x + 3 * y) % len(plte) for x in range(W)]
            rows.append(pad4(pack(idx, bpp)))
            for i in idx:
                rgb += plte[i]
        save("indexed%d.bmp" % bpp, bmp(W, H, bpp, rows[::-1], plte), W, H, rgb)

    rows24, rows32, rows16, rows565, rgb, rgb16 = [], [], [], [], [], []
    for y in range(H):
        r24, r32, r16, r565 = b"", b"", b"", b""
        for x in range(W):
            r, g, b = rgb_sample(x, y)
            r24 += bytes([b, g, r])
            r32 += bytes([b, g, r, 0x80])
            rgb += [r, g, b]
            # 16-bit pixels use only full or empty channels, which every scaling maps alike.
            r5, g5, b5 = (31 if r >= 128 else 0), (31 if g >= 128 else 0), (31 if b >= 128 else 0)
            r16 += struct.pack("<H", (r5 << 10) | (g5 << 5) | b5)
            r565 += struct.pack("<H", (r5 << 11) | ((63 if g5 else 0) << 5) | b5)
            rgb16 += [255 if r5 else 0, 255 if g5 else 0, 255 if b5 else 0]
        rows24.append(pad4(r24))
        rows32.append(r32)
        rows16.append(pad4(r16))
        rows565.append(pad4(r565))
    save("rgb24.bmp", bmp(W, H, 24, rows24[::-1]), W, H, rgb)
    save("rgb32.bmp", bmp(W, H, 32, rows32[::-1]), W, H, rgb)
    # Five-bit channels may widen to 248 or 255, as decoders differ there.
    save("rgb16.bmp", bmp(W, H, 16, rows16[::-1]), W, H, rgb16, 7)
    save("bitfields565.bmp", bmp(W, H, 16, rows565[::-1], compression=3,
                                 masks=struct.pack("<III", 0xF800, 0x07E0, 0x001F)), W, H, rgb16, 7)
    save("topdown24.bmp", bmp(W, H, 24, rows24, top_down=True), W, H, rgb)

    # Information headers of 52 and 56 bytes: the 40-byte one with the colour masks, and with the
    # alpha mask too. Alpha of a mask is shown over white, as PNG alpha is; masks of a file
    # without bit fields are ignored, and a colour table follows the longer header.
    rgb_masks = struct.pack("<III", 0xFF0000, 0xFF00, 0xFF)
    alpha_rows = []
    alpha_rgb = []
    for y in range(H):
        alpha_rows.append(b"".join(bytes([b, g, r, (x * 20 + y) % 256])
                                   for x, (r, g, b) in ((x, rgb_sample(x, y)) for x in range(W))))
        alpha_rgb += [over_white(c, (x * 20 + y) % 256)
                      for x in range(W) for c in rgb_sample(x, y)]
    save("header52_bitfields32.bmp", bmp(W, H, 32, rows32[::-1], compression=3, masks=rgb_masks,
                                         info_size=52), W, H, rgb)
    save("header56_alpha32.bmp", bmp(W, H, 32, alpha_rows[::-1], compression=3,
                                     masks=rgb_masks + struct.pack("<I", 0xFF000000), info_size=56),
         W, H, alpha_rgb)
    save("header56_alphabitfields32.bmp", bmp(W, H, 32, alpha_rows[::-1], compression=6,
                                              masks=rgb_masks + struct.pack("<I", 0xFF000000),
                                              info_size=56), W, H, alpha_rgb)
    save("header56_bitfields565.bmp", bmp(W, H, 16, rows565[::-1], compression=3,
                                          masks=struct.pack("<IIII", 0xF800, 0x07E0, 0x001F, 0),
                                          info_size=56), W, H, rgb16, 7)
    save("header52_rgb24.bmp", bmp(W, H, 24, rows24[::-1], masks=b"\0" * 12, info_size=52), W, H, rgb)
    plte = palette(40)
    rows, prgb = [], []
    for y in range(H):
        idx = [(x + 3 * y) % len(plte) for x in range(W)]
        rows.append(pad4(pack(idx, 8)))
        for i in idx:
            prgb += plte[i]
    save("header56_indexed8.bmp", bmp(W, H, 8, rows[::-1], plte, masks=b"\0" * 16, info_size=56),
         W, H, prgb)

    # RLE8: each row as runs of two pixels, then end of line; end of bitmap at the end.
    plte = palette(40)
    rle, rgb = b"", [0] * (W * H * 3)
    for y in range(H - 1, -1, -1):
        x = 0
        while x < W:
            count = min(2, W - x)
            i = (x // 2 + y) % 40
            rle += bytes([count, i])
            for k in range(count):
                rgb[((y * W) + x + k) * 3:((y * W) + x + k) * 3 + 3] = plte[i]
            x += count
        rle += b"\0\0"
    rle += b"\0\1"
    save("rle8.bmp", bmp(W, H, 8, [], plte, compression=1, raw=rle), W, H, rgb)


# ---- GIF -------------------------------------------------------------------------------------

def lzw_uncompressed(indices):
    """LZW data that never grows its code size: a clear code before every 254 pixels."""
    clear, end, bits, acc, nbits, out = 256, 257, 9, 0, 0, bytearray()
    codes = []
    for k in range(0, len(indices), 254):
        codes.append(clear)
        codes += indices[k:k + 254]
    codes.append(end)
    for c in codes:
        acc |= c << nbits
        nbits += bits
        while nbits >= 8:
            out.append(acc & 0xFF)
            acc >>= 8
            nbits -= 8
    if nbits:
        out.append(acc & 0xFF)
    blocks_ = b"".join(bytes([len(out[i:i + 255])]) + bytes(out[i:i + 255]) for i in range(0, len(out), 255))
    return b"\x08" + blocks_ + b"\0"


def gif(screen, frames, colors):
    table = b"".join(bytes(c) for c in colors) + b"\0" * (3 * (256 - len(colors)))
    out = b"GIF89a" + struct.pack("<HHBBB", screen[0], screen[1], 0xF7, 0, 0) + table
    for left, top, width, height, indices, transparent, interlace in frames:
        if transparent is not None:
            out += b"\x21\xF9\x04\x01\x00\x00" + bytes([transparent]) + b"\0"
        out += b"\x2C" + struct.pack("<HHHHB", left, top, width, height, 0x40 if interlace else 0)
        out += lzw_uncompressed(indices)
    return out + b"\x3B"


def gifs():
    plte = palette(40)
    fw, fh = 9, 5

    def frame_pixels(seed):
        return [[(x + y * 3 + seed) % 40 for x in range(fw)] for y in range(fh)]

    def expected(width, height, left, top, grid, transparent):
        rgb = [255] * (width * height * 3)
        for y in range(fh):
            for x in range(fw):
                i = grid[y][x]
                if i != transparent:
                    p = ((top + y) * width + left + x) * 3
                    rgb[p:p + 3] = plte[i]
        return rgb

    grid = frame_pixels(0)
    flat = [i for row in grid for i in row]
    other = [i for row in frame_pixels(7) for i in row]
    # A frame inside a larger screen, a transparent index, a second frame that must be ignored.
    save("framed.gif", gif((W, H), [(2, 1, fw, fh, flat, 5, False), (0, 0, fw, fh, other, None, False)], plte),
         W, H, expected(W, H, 2, 1, grid, 5))
    # Interlaced rows arrive as 0, 4, 2, 1, 3 for five rows.
    order = [0, 4, 2, 1, 3]
    interlaced = [i for y in order for i in grid[y]]
    save("interlaced.gif", gif((fw, fh), [(0, 0, fw, fh, interlaced, None, True)], plte), fw, fh,
         expected(fw, fh, 0, 0, grid, None))
    # A frame reaching past the screen: the picture grows to hold it.
    save("outside.gif", gif((4, 3), [(3, 2, fw, fh, flat, None, False)], plte), 3 + fw, 2 + fh,
         expected(3 + fw, 2 + fh, 3, 2, grid, None))
    # Pillow's own encoder with a transparent index, as a second opinion on the LZW side.
    im = Image.new("P", (W, H))
    im.putpalette([c for col in plte for c in col])
    for y in range(H):
        for x in range(W):
            im.putpixel((x, y), (x * 2 + y) % 40)
    buf = io.BytesIO()
    im.save(buf, "GIF", transparency=3)
    rgb = []
    for y in range(H):
        for x in range(W):
            i = (x * 2 + y) % 40
            rgb += [255, 255, 255] if i == 3 else list(plte[i])
    save("pillow.gif", buf.getvalue(), W, H, rgb)


grey_pngs()
rgb_pngs()
grey_trns_pngs()
alpha_pngs()
palette_pngs()
interlaced_pngs()
jpegs()
bmps()
gifs()
