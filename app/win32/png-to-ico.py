#!/usr/bin/env python3
"""Turns the Linux icon's drawing, written as square RGBA PNGs at several
sizes by packaging/WriteIcon.cpp, into corvane-update.ico: one image per
size, 32 bits per pixel, so that the dialog, the taskbar and Explorer are
sharp at every display scaling (16 and 32 at 100 %, 24 and 48 at 150 %,
32 and 64 at 200 %). Images up to 128 pixels are stored as bitmaps; the
256-pixel one as the PNG itself, as Windows icons do, which keeps the file
small.

usage: png-to-ico.py OUT.ico IN.png...

The shipped icon is made with:
  for s in 16 20 24 32 40 48 64 128 256; do build/bin/corvane-write-icon /tmp/icon-$s.png $s; done
  app/win32/png-to-ico.py app/win32/corvane-update.ico /tmp/icon-{16,20,24,32,40,48,64,128,256}.png
"""
import struct
import sys
import zlib


def read_png_rgba(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour == 6 and interlace == 0, "needs 8-bit RGBA, not interlaced"
    raw, stride, rows, prev = zlib.decompress(idat), width * 4, [], bytearray(width * 4)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - 4] if x >= 4 else 0
            b, c = prev[x], prev[x - 4] if x >= 4 else 0
            if kind == 1:
                line[x] = (line[x] + a) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + b) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        prev = line
    return width, height, rows


def bitmap_of(width, height, rows):
    pixels = b"".join(  # bottom-up BGRA
        bytes(v for i in range(0, len(row), 4) for v in (row[i + 2], row[i + 1], row[i], row[i + 3]))
        for row in reversed(rows))
    mask_stride = ((width + 31) // 32) * 4
    mask = bytes(mask_stride * height)  # the alpha channel decides; the mask stays clear
    info = struct.pack("<IiiHHIIiiII", 40, width, height * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    return info + pixels + mask


def ico_of(paths):
    images = []
    for path in paths:
        width, height, rows = read_png_rgba(path)
        assert width == height and width <= 256, "needs a square of at most 256 pixels"
        image = open(path, "rb").read() if width == 256 else bitmap_of(width, height, rows)
        images.append((width, image))
    images.sort(key=lambda item: item[0])
    header = struct.pack("<HHH", 0, 1, len(images))
    entries, offset = b"", 6 + 16 * len(images)
    for side, image in images:
        entries += struct.pack("<BBBBHHII", side % 256, side % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return header + entries + b"".join(image for _, image in images)


if __name__ == "__main__":
    open(sys.argv[1], "wb").write(ico_of(sys.argv[2:]))
