#!/usr/bin/env python3
"""Checks that the committed icons are what draw_icon.py draws, and that
the SVG, rendered by librsvg at 32, 64 and 128 pixels, is pixel for pixel
the PNG of that size: one design in every format.
Usage: check_icons.py RES-FOLDER RSVG-CONVERT"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

res, rsvg = sys.argv[1], sys.argv[2]
OUTPUTS = ['dovi.ico', 'dovi.svg'] + ['dovi-%d.png' % n for n in (16, 32, 48, 64, 128)]


def read_png(path):
    """RGBA rows of an 8-bit RGBA or RGB PNG, non-interlaced."""
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', path
    pos, idat = 8, b''
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, (path, depth, colour)
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    bpp = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        pixels = []
        for x in range(width):
            px = tuple(line[x * bpp:(x + 1) * bpp]) + ((255,) if bpp == 3 else ())
            pixels.append((0, 0, 0, 0) if px[3] == 0 else px)
        rows.append(pixels)
    return rows


failures = []
work = tempfile.mkdtemp()
try:
    shutil.copy(os.path.join(res, 'draw_icon.py'), work)
    subprocess.run([sys.executable, 'draw_icon.py'], cwd=work, check=True)
    for name in OUTPUTS:
        if open(os.path.join(work, name), 'rb').read() != open(os.path.join(res, name), 'rb').read():
            failures.append('%s differs from what draw_icon.py draws' % name)
    for size in (32, 64, 128):
        out = os.path.join(work, 'svg-%d.png' % size)
        subprocess.run([rsvg, '-w', str(size), '-h', str(size), '-o', out,
                        os.path.join(res, 'dovi.svg')], check=True)
        png = read_png(os.path.join(res, 'dovi-%d.png' % size))
        svg = read_png(out)
        bad = [(x, y) for y in range(size) for x in range(size) if png[y][x] != svg[y][x]]
        if bad:
            failures.append('dovi.svg at %d px differs from dovi-%d.png in %d pixels, first %s'
                            % (size, size, len(bad), bad[0]))
finally:
    shutil.rmtree(work)

for f in failures:
    print('FAIL: ' + f)
print('icons: %d passed, %d failed' % (len(OUTPUTS) + 3 - len(failures), len(failures)))
sys.exit(1 if failures else 0)
