#!/usr/bin/env python3
"""Rewrites 8-bit RGB or RGBA PNGs with their pixels stored as they are: no filter, no deflate.

The window decodes these pictures while it opens; stored uncompressed, decoding them is little
more than a copy. The pixels are unchanged. Usage: store-uncompressed.py PNG...
"""
import struct
import sys
import zlib

SIGNATURE = b'\x89PNG\r\n\x1a\n'


def chunks(data):
    at = len(SIGNATURE)
    while at < len(data):
        length, = struct.unpack('>I', data[at:at + 4])
        yield data[at + 4:at + 8], data[at + 8:at + 8 + length]
        at += 12 + length


def chunk(kind, body):
    return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def unfiltered_rows(pixels, width, height, bpp):
    stride = width * bpp
    previous = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = pixels[start], bytearray(pixels[start + 1:start + 1 + stride])
        for x in range(stride):
            left = row[x - bpp] if x >= bpp else 0
            up = previous[x]
            up_left = previous[x - bpp] if x >= bpp else 0
            predictor = (0, left, up, (left + up) // 2, paeth(left, up, up_left))[kind]
            row[x] = (row[x] + predictor) & 0xFF
        yield bytes(row)
        previous = row


def store_uncompressed(path):
    with open(path, 'rb') as source:
        data = source.read()
    if not data.startswith(SIGNATURE):
        sys.exit(f'{path}: not a PNG')
    parts = list(chunks(data))
    width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', dict(parts)[b'IHDR'])
    if depth != 8 or colour not in (2, 6) or interlace:
        sys.exit(f'{path}: only 8-bit RGB or RGBA without interlacing is rewritten')
    pixels = zlib.decompress(b''.join(body for kind, body in parts if kind == b'IDAT'))
    rows = unfiltered_rows(pixels, width, height, 4 if colour == 6 else 3)
    stored = chunk(b'IDAT', zlib.compress(b''.join(b'\0' + row for row in rows), 0))
    out = SIGNATURE
    for kind, body in parts:
        if kind != b'IDAT':
            out += chunk(kind, body)
        elif stored:
            out, stored = out + stored, b''
    with open(path, 'wb') as target:
        target.write(out)


for png in sys.argv[1:]:
    store_uncompressed(png)
