#!/usr/bin/env python3
"""Compares two 8-bit indexed PNGs: their 320 x 200 colour indices and their
256-entry palettes must be equal, and the pixels 5 wide to 6 tall.
Usage: same_picture.py SHOT GOLDEN"""
import struct
import sys
import zlib


def read(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{path}: not a PNG")
    chunks, i = {}, 8
    idat = b""
    while i < len(data):
        n, kind = struct.unpack(">I4s", data[i:i + 8])
        body = data[i + 8:i + 8 + n]
        if kind == b"IDAT":
            idat += body
        else:
            chunks[kind] = body
        i += 12 + n
    width, height, depth, colour = struct.unpack(">IIBB", chunks[b"IHDR"][:10])
    if (depth, colour) != (8, 3):
        sys.exit(f"{path}: bit depth {depth}, colour type {colour}, not 8-bit indexed")
    raw = zlib.decompress(idat)
    rows, prev, at = [], bytearray(width), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + width])
        at += 1 + width
        for x in range(width):
            a = line[x - 1] if x else 0
            b, c = prev[x], prev[x - 1] if x else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return (width, height), b"".join(rows), chunks.get(b"PLTE", b""), chunks.get(b"pHYs")


shot, golden = read(sys.argv[1]), read(sys.argv[2])
if shot[0] != (320, 200):
    sys.exit(f"size {shot[0]}, not 320 x 200")
if shot[1] != golden[1]:
    diff = sum(1 for a, b in zip(shot[1], golden[1]) if a != b)
    sys.exit(f"{diff} of the 64,000 colour indices differ from the golden picture")
if len(shot[2]) != 768 or shot[2] != golden[2]:
    sys.exit(f"the palette ({len(shot[2])} bytes) differs from the golden one")
if shot[3] is None:
    sys.exit("no pixel aspect (pHYs)")
x, y = struct.unpack(">II", shot[3][:8])
if x * 5 != y * 6:
    sys.exit(f"pixel aspect {x}:{y}, not 6:5")
print("the same 64,000 indices and 768 palette bytes as the golden picture")
