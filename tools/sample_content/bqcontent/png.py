"""PNG encoding written here (8-bit RGBA, no filter), so the bytes depend only on the pixels and zlib."""

import ctypes
import os
import struct
import zlib

# The two bytes that open a zlib stream compressed at level 9 (32 KiB window, no dictionary).
_LEVEL_9_STREAM = b"\x78\xda"

# Files of an earlier tree by (IHDR data, Adler-32 of the unfiltered rows); see reuse_from.
_earlier = {}


def _chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def _chunks(data):
    """The (kind, data) chunks of a PNG file; None for anything that is not one."""
    if not data.startswith(b"\x89PNG\r\n\x1a\n"):
        return None
    found = []
    at = 8
    while at + 8 <= len(data):
        length, = struct.unpack(">I", data[at:at + 4])
        end = at + 12 + length
        if end > len(data):
            return None
        found.append((data[at + 4:at + 8], data[at + 8:at + 8 + length]))
        at = end
    return found if at == len(data) else None


def reuse_from(root):
    """Takes the PNG files under root that encode would have written (one IDAT of level 9) as the encoding of
    the same pixels: compressing at level 9 is most of the generator's time, and zlib gives the same bytes for the
    same rows. The zlib stream ends with the Adler-32 of the rows it holds, so the rows are known without
    decompressing them."""
    for folder, _, names in os.walk(root):
        for name in names:
            if not name.endswith(".png"):
                continue
            with open(os.path.join(folder, name), "rb") as handle:
                data = handle.read()
            chunks = _chunks(data)
            if chunks is None or [kind for kind, _ in chunks] != [b"IHDR", b"IDAT", b"IEND"]:
                continue
            stream = chunks[1][1]
            if len(stream) < 6 or not stream.startswith(_LEVEL_9_STREAM):
                continue
            _earlier[(chunks[0][1], struct.unpack(">I", stream[-4:])[0])] = data


def _rows(image):
    """The RGBA image's rows as buffers, read where the image keeps them when PIL tells where (copying out a
    sheet's pixels costs more than checking them)."""
    width, height = image.size
    stride = width * 4
    pointers = dict(getattr(image.im, "unsafe_ptrs", ()))
    if pointers.get("image32"):
        starts = (ctypes.c_void_p * height).from_address(pointers["image"])
        return [(ctypes.c_char * stride).from_address(start) for start in starts]
    pixels = memoryview(image.tobytes())
    return [pixels[row * stride:(row + 1) * stride] for row in range(height)]


def encode(image):
    """The PNG file of a PIL image (converted to RGBA)."""
    if image.mode != "RGBA":
        image = image.convert("RGBA")
    width, height = image.size
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    if _earlier:
        # The rows' checksum without joining them (each starts with its filter byte, 0).
        checksum = 1
        for row in _rows(image):
            checksum = zlib.adler32(row, zlib.adler32(b"\x00", checksum))
        earlier = _earlier.get((header, checksum))
        if earlier is not None:
            return earlier
    pixels = image.tobytes()
    stride = width * 4
    raw = b"".join(b"\x00" + pixels[row * stride:(row + 1) * stride] for row in range(height))
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header) + _chunk(b"IDAT", zlib.compress(raw, 9))
            + _chunk(b"IEND", b""))
