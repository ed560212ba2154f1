"""Writes HEIF and AVIF files whose headers disagree with each other or claim far more than they
hold, each with the one-line answer Kamiro must give: make_hostile_heif.py OUT [--slow]

OUT receives the files and expected.txt, one line a file: NAME, a tab, and the reason Kamiro gives
after 'Cannot read "PATH": ' (a prefix of it where the rest is libheif's own words). --slow adds
a file that takes libheif's reading of its boxes seconds (sanitized builds may get through the
reading and refuse it as damaged instead).

The coded pictures come from heif-enc and avifenc (a 64 x 64 picture); the boxes around them
are written here, so that a few hundred bytes can claim a canvas of 65535 x 65535.
"""

import atexit
import os
import shutil
import struct
import subprocess
import sys
import tempfile

OUT = sys.argv[1]
SLOW = "--slow" in sys.argv[2:]
WORK = tempfile.mkdtemp(prefix="kamiro-hostile-heif-")
# The encoders' intermediate files go with the script, also when one of them fails.
atexit.register(shutil.rmtree, WORK, ignore_errors=True)

LARGER = "damaged HEIF file (a part is larger than the picture it belongs to)"
MEMORY = "the picture needs more memory than it declares"
TIME = "the decoder stopped (time limit)"
NESTED = "damaged HEIF file (grids or overlays nested more than 2 deep)"
TILES = "damaged HEIF file (a grid or overlay of more than 4096 pictures)"


def box(kind, payload):
    return struct.pack(">I4s", 8 + len(payload), kind) + payload


def full_box(kind, version, flags, payload):
    return box(kind, struct.pack(">I", (version << 24) | flags) + payload)


def children(data, start, end):
    """(kind, payload start, box end) of the boxes in data[start:end]."""
    at = start
    while at + 8 <= end:
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        yield kind, at + 8, at + size
        at += size


def find(data, path, start=0, end=None):
    """The payload bounds of the first box along path (meta's payload skips its version)."""
    end = len(data) if end is None else end
    for kind, body, stop in children(data, start, end):
        if kind == path[0]:
            if kind == b"meta":
                body += 4
            return (body, stop) if len(path) == 1 else find(data, path[1:], body, stop)
    raise ValueError("no %s box" % path[0])


def coded_picture(path):
    """The codec configuration box and the coded data of the file's picture stored in the file."""
    data = open(path, "rb").read()
    start, stop = find(data, [b"meta", b"iprp", b"ipco"])
    config = next(data[body - 8:end] for kind, body, end in children(data, start, stop)
                  if kind in (b"hvcC", b"av1C"))
    body, _ = find(data, [b"meta", b"iloc"])
    version = data[body]
    body += 4  # version and flags
    sizes = data[body] << 8 | data[body + 1]
    offset_size, length_size, base_size = sizes >> 12, (sizes >> 8) & 15, (sizes >> 4) & 15
    index_size = sizes & 15 if version > 0 else 0
    at = body + 2
    count_size = 2 if version < 2 else 4
    count = int.from_bytes(data[at:at + count_size], "big")
    at += count_size

    def number(size):
        nonlocal at
        value = int.from_bytes(data[at:at + size], "big")
        at += size
        return value

    for _ in range(count):
        number(count_size)  # item id
        method = number(2) & 15 if version > 0 else 0
        number(2)  # data reference
        base = number(base_size)
        extents = [(number(index_size), number(offset_size), number(length_size))
                   for _ in range(number(2))]
        if method == 0 and len(extents) == 1:
            _, offset, length = extents[0]
            return config, data[base + offset:base + offset + length]
    raise ValueError("no coded picture in " + path)


class Heif:
    """A HEIF file of items whose data all sit in one mdat."""

    def __init__(self, brand, compatible):
        self.brand, self.compatible = brand, compatible
        self.items = []  # (id, type, data key, property indices, derived from)
        self.properties = []
        self.blocks = {}

    def prop(self, payload):
        self.properties.append(payload)
        return len(self.properties)

    def ispe(self, width, height):
        return self.prop(full_box(b"ispe", 0, 0, struct.pack(">II", width, height)))

    def item(self, kind, data, props, refs=()):
        key = data if isinstance(data, str) else len(self.blocks)
        if not isinstance(data, str):
            self.blocks[key] = data
        self.items.append((len(self.items) + 1, kind, key, props, list(refs)))
        return len(self.items)

    def block(self, name, data):
        self.blocks[name] = data
        return name

    def write(self, path):
        ftyp = box(b"ftyp", self.brand + struct.pack(">I", 0) + b"".join(self.compatible))
        keys = list(self.blocks)
        mdat_payload_offsets, at = {}, 0
        for key in keys:
            mdat_payload_offsets[key] = at
            at += len(self.blocks[key])
        mdat = box(b"mdat", b"".join(self.blocks[k] for k in keys))
        meta = self.meta({k: 0 for k in keys})
        base = len(ftyp) + len(meta) + 8
        meta = self.meta({k: base + v for k, v in mdat_payload_offsets.items()})
        with open(os.path.join(OUT, path), "wb") as f:
            f.write(ftyp + meta + mdat)

    def meta(self, offsets):
        hdlr = full_box(b"hdlr", 0, 0, struct.pack(">I4s12x", 0, b"pict") + b"\0")
        pitm = full_box(b"pitm", 0, 0, struct.pack(">H", 1))
        iinf = full_box(b"iinf", 0, 0, struct.pack(">H", len(self.items)) + b"".join(
            full_box(b"infe", 2, 0, struct.pack(">HH4s", i, 0, kind) + b"\0")
            for i, kind, _, _, _ in self.items))
        iloc = full_box(b"iloc", 1, 0, struct.pack(">BBH", 0x44, 0, len(self.items)) + b"".join(
            struct.pack(">HHHHII", i, 0, 0, 1, offsets[key], len(self.blocks[key]))
            for i, _, key, _, _ in self.items))
        iref = full_box(b"iref", 0, 0, b"".join(
            box(b"dimg", struct.pack(">HH", i, len(refs)) + b"".join(
                struct.pack(">H", r) for r in refs))
            for i, _, _, _, refs in self.items if refs))
        ipco = box(b"ipco", b"".join(self.properties))
        ipma = full_box(b"ipma", 0, 0, struct.pack(">I", len(self.items)) + b"".join(
            struct.pack(">HB", i, len(props)) + bytes(0x80 | p for p in props)
            for i, _, _, props, _ in self.items))
        return full_box(b"meta", 0, 0, hdlr + pitm + iinf + iloc + iref + box(b"iprp", ipco + ipma))


def grid_data(rows, columns, width, height):
    return struct.pack(">BBBBII", 0, 1, rows - 1, columns - 1, width, height)


def overlay_data(width, height, offsets):
    return struct.pack(">BB4HII", 0, 1, 0, 0, 0, 0xFFFF, width, height) + b"".join(
        struct.pack(">ii", x, y) for x, y in offsets)


def encode(tool, name):
    source = os.path.join(WORK, "source.png")
    subprocess.run(["convert", "-size", "64x64", "gradient:red-blue", source], check=True)
    out = os.path.join(WORK, name)
    command = [tool, "-q", "50", source, "-o", out] if tool == "heif-enc" else [tool, source, out]
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return coded_picture(out)


HEVC = encode("heif-enc", "tile.heic")
AV1 = encode("avifenc", "tile.avif")


def container(codec):
    if codec is HEVC:
        return Heif(b"heic", [b"mif1", b"heic"]), b"hvc1"
    return Heif(b"avif", [b"mif1", b"avif", b"miaf"]), b"av01"


def grid_file(codec, side_pixels, tile_side, rows, columns, grid_side):
    """A grid declared (ispe) side_pixels a side, of rows x columns tiles all made of the same
    coded data, whose own size is grid_side."""
    heif, kind = container(codec)
    config = heif.prop(codec[0])
    outer = heif.ispe(side_pixels, side_pixels)
    tile_size = heif.ispe(tile_side, tile_side)
    data = heif.block("tile", codec[1])
    tiles = list(range(2, 2 + rows * columns))
    heif.item(b"grid", grid_data(rows, columns, *grid_side), [outer], tiles)
    for _ in tiles:
        heif.item(kind, data, [config, tile_size])
    return heif


def overlay_file(canvas):
    heif, kind = container(HEVC)
    config = heif.prop(HEVC[0])
    size = heif.ispe(64, 64)
    heif.item(b"iovl", overlay_data(canvas, canvas, [(0, 0)]), [size], [2])
    heif.item(kind, HEVC[1], [config, size])
    return heif


def av1_claiming(width, height):
    """AV1 data whose sequence header claims width x height. The header is rewritten bit by bit:
    the 6-bit frame sizes avifenc wrote for 64 x 64 become 16-bit ones."""
    data = AV1[1]
    at, out = 0, b""
    while at < len(data):
        kind, size_at = (data[at] >> 3) & 15, at + 1 + ((data[at] >> 2) & 1)
        size, payload_at = data[size_at], size_at + 1  # one-byte sizes in a 64 x 64 picture
        payload = data[payload_at:payload_at + size]
        if kind == 1:
            bits = "".join(format(b, "08b") for b in payload)
            # profile 3, still 1, reduced header 1, level 5, then the widths' bit counts
            assert bits[4] == "1" and bits[10:18] == "01010101", "unexpected sequence header"
            bits = bits[:bits.rindex("1")]  # without its trailing bits
            bits = (bits[:10] + "11111111" + format(width - 1, "016b") +
                    format(height - 1, "016b") + bits[30:] + "1")
            bits += "0" * (-len(bits) % 8)
            payload = bytes(int(bits[i:i + 8], 2) for i in range(0, len(bits), 8))
        out += data[at:size_at] + bytes([len(payload)]) + payload
        at = payload_at + size
    heif, kind = container(AV1)
    heif.item(kind, out, [heif.prop(AV1[0]), heif.ispe(64, 64)])
    return heif


def nested_grids(depth):
    heif, kind = container(HEVC)
    config = heif.prop(HEVC[0])
    size = heif.ispe(64, 64)
    one_by_one = heif.block("grid", grid_data(1, 1, 64, 64))
    for level in range(depth):
        heif.item(b"grid", one_by_one, [size], [level + 2])
    heif.item(kind, HEVC[1], [config, size])
    return heif


def grid_of_one_tile(rows, columns):
    """A grid whose rows x columns tiles are all the same picture: few items, many tiles."""
    heif, kind = container(HEVC)
    config = heif.prop(HEVC[0])
    heif.item(b"grid", grid_data(rows, columns, 64 * columns, 64 * rows),
              [heif.ispe(64 * columns, 64 * rows)], [2] * (rows * columns))
    heif.item(kind, HEVC[1], [config, heif.ispe(64, 64)])
    return heif


def grid_of_itself():
    heif, _ = container(HEVC)
    heif.item(b"grid", grid_data(1, 1, 64, 64), [heif.ispe(64, 64)], [1])
    return heif


os.makedirs(OUT, exist_ok=True)
cases = [
    ("overlay-canvas-65535.heic", overlay_file(65535), LARGER),
    ("grid-60000x4000-ispe-64.heic", grid_file(HEVC, 64, 64, 1, 1, (60000, 4000)), LARGER),
    ("avif-grid-32768-tiles-16384-ispe-64.avif",
     grid_file(AV1, 64, 16384, 2, 2, (32768, 32768)), LARGER),
    ("grid-tile-bigger-than-ispe.heic", grid_file(HEVC, 64, 64, 2, 2, (128, 128)), LARGER),
    ("av1-sequence-header-20000.avif", av1_claiming(20000, 20000), LARGER),
    ("av1-sequence-header-65536.avif", av1_claiming(65536, 65536), LARGER),
    ("grids-nested-3.heic", nested_grids(3), NESTED),
    ("grid-of-itself.heic", grid_of_itself(), NESTED),
    ("grid-of-5000-tiles.heic", grid_of_one_tile(50, 100), TILES),
    # 19882 pictures: libheif reads their boxes in time growing with their square.
    ("grid-141x141-tiles-of-112.heic",
     grid_file(HEVC, 15792, 112, 141, 141, (15792, 15792)), TIME),
]
if SLOW:
    cases.append(("grids-nested-9000.heic", nested_grids(9000), TIME))
with open(os.path.join(OUT, "expected.txt"), "w") as expected:
    for name, heif, reason in cases:
        heif.write(name)
        expected.write("%s\t%s\n" % (name, reason))
