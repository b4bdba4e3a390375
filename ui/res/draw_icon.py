#!/usr/bin/env python3
"""Draws the program's icon: a speech bubble holding a falling bar chart,
the ranking of who wrote most. Writes dovi.ico (32x32 and 16x16, 16
colours, 4 bits per pixel), the same design as PNG in the sizes of the
hicolor icon theme (dovi-16.png ... dovi-128.png) and as SVG (dovi.svg),
all from the one list of shapes below. Run it from this folder; the
outputs are committed."""
import struct
import zlib

# The 16 standard colours.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
T = None  # transparent
K, NAVY, GREY, RED, GREEN, YELLOW, BLUE, WHITE = 0, 4, 8, 9, 10, 11, 12, 15


# The design on a 32x32 grid: rectangles (x0, y0, x1, y1, colour), painted
# in order, then single cells cut out to round the bubble's corners.
SHAPES = [
    # Bubble: navy outline, white inside, a tail at the lower left.
    (1, 2, 31, 24, NAVY),
    (2, 3, 30, 23, WHITE),
    (5, 24, 11, 26, NAVY),
    (5, 26, 8, 29, NAVY),
    # Bars, tallest first: the first, second and third of the ranking.
    (6, 7, 11, 20, RED),
    (13, 11, 18, 20, YELLOW),
    (20, 15, 25, 20, GREEN),
    (26, 17, 28, 20, BLUE),
    # Base line.
    (4, 20, 29, 21, K),
]
CORNERS = [(1, 2), (30, 2), (1, 23), (30, 23)]


def draw(size):
    px = [[T] * size for _ in range(size)]
    s = size / 32.0

    def rect(x0, y0, x1, y1, c):
        for y in range(int(round(y0 * s)), int(round(y1 * s))):
            for x in range(int(round(x0 * s)), int(round(x1 * s))):
                if 0 <= x < size and 0 <= y < size:
                    px[y][x] = c

    for shape in SHAPES:
        rect(*shape)
    for cx, cy in CORNERS:
        if size > 32:
            rect(cx, cy, cx + 1, cy + 1, T)
        else:
            # At 32 and below a corner is one pixel.
            x, y = min(int(cx * s), size - 1), min(int(cy * s), size - 1)
            px[y][x] = T
    return px


def write_svg(path):
    def hex_colour(c):
        return '#%02x%02x%02x' % PALETTE[c]

    lines = [
        '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" '
        'viewBox="0 0 32 32" shape-rendering="crispEdges">',
        '  <title>Dovi</title>',
        '  <mask id="corners">',
        '    <rect width="32" height="32" fill="#fff"/>',
    ]
    for cx, cy in CORNERS:
        lines.append('    <rect x="%d" y="%d" width="1" height="1" fill="#000"/>' % (cx, cy))
    lines += ['  </mask>', '  <g mask="url(#corners)">']
    for x0, y0, x1, y1, c in SHAPES:
        lines.append('    <rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>'
                     % (x0, y0, x1 - x0, y1 - y0, hex_colour(c)))
    lines += ['  </g>', '</svg>']
    with open(path, 'w') as f:
        f.write('\n'.join(lines) + '\n')


def ico_image(px):
    size = len(px)
    row_bytes = ((size * 4 + 31) // 32) * 4
    mask_bytes = ((size + 31) // 32) * 4
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0,
                         (row_bytes + mask_bytes) * size, 0, 0, 16, 0)
    palette = b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in PALETTE)
    xor = b''
    mask = b''
    for row in reversed(px):  # bottom-up
        line = bytearray(row_bytes)
        bits = bytearray(mask_bytes)
        for x, c in enumerate(row):
            v = 0 if c is None else c
            if x % 2 == 0:
                line[x // 2] |= v << 4
            else:
                line[x // 2] |= v
            if c is None:
                bits[x // 8] |= 0x80 >> (x % 8)
        xor += bytes(line)
        mask += bytes(bits)
    return header + palette + xor + mask


def write_ico(path, images):
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    blobs = []
    for px in images:
        blob = ico_image(px)
        size = len(px)
        out += struct.pack('<BBBBHHII', size % 256, size % 256, 16, 0, 1, 4, len(blob), offset)
        offset += len(blob)
        blobs.append(blob)
    with open(path, 'wb') as f:
        f.write(out + b''.join(blobs))


def write_png(path, px):
    size = len(px)
    raw = b''
    for row in px:
        raw += b'\0'
        for c in row:
            raw += bytes((0, 0, 0, 0)) if c is None else bytes(PALETTE[c] + (255,))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    png = b'\x89PNG\r\n\x1a\n'
    png += chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
    png += chunk(b'IDAT', zlib.compress(raw, 9))
    png += chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(png)


big, small = draw(32), draw(16)
write_ico('dovi.ico', [big, small])
for size in (16, 32, 48, 64, 128):
    write_png('dovi-%d.png' % size, draw(size))
write_svg('dovi.svg')
