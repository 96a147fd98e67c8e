#!/usr/bin/env python3
"""Draws the conversion dialog's pictures: the waiting animation (GIF) and the
success and notice icons (PNG). Standard library only.

usage: make_images.py STYLE_IMAGE_DIR PRODUCT_IMAGE_DIR
"""
import math, os, struct, sys, zlib

BLUE = (0x1e, 0x6f, 0xd9)
GREEN = (0x2e, 0xa0, 0x4a)
WHITE = (255, 255, 255)


def png(path, w, h, pixel):
    """pixel(x, y) -> (r, g, b, a); 4x4 supersampled by the caller's function."""
    raw = bytearray()
    for y in range(h):
        raw.append(0)
        for x in range(w):
            raw.extend(pixel(x, y))
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


def supersample(shape, n=4):
    """shape(fx, fy) -> rgba or None at a sub-pixel; averages n*n samples."""
    def pixel(x, y):
        acc = [0, 0, 0, 0]
        for sy in range(n):
            for sx in range(n):
                c = shape(x + (sx + 0.5) / n, y + (sy + 0.5) / n)
                if c:
                    for i in range(3):
                        acc[i] += c[i] * c[3]
                    acc[3] += c[3]
        a = acc[3] / (n * n)
        if acc[3] == 0:
            return (0, 0, 0, 0)
        return tuple(int(acc[i] / acc[3]) for i in range(3)) + (int(a),)
    return pixel


def seg_dist(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def success_icon(fx, fy, size=32):
    r = size / 2 - 1
    if math.hypot(fx - size / 2, fy - size / 2) > r:
        return None
    s = size / 32
    if min(seg_dist(fx, fy, 9 * s, 16.5 * s, 14 * s, 21.5 * s), seg_dist(fx, fy, 14 * s, 21.5 * s, 23 * s, 11 * s)) < 1.8 * s:
        return WHITE + (255,)
    return GREEN + (255,)


def info_icon(fx, fy, size=40):
    r = size / 2 - 1
    if math.hypot(fx - size / 2, fy - size / 2) > r:
        return None
    c = size / 2
    if math.hypot(fx - c, fy - size * 0.28) < size * 0.07:
        return WHITE + (255,)
    if abs(fx - c) < size * 0.06 and size * 0.42 < fy < size * 0.76:
        return WHITE + (255,)
    return BLUE + (255,)


def lzw(indices, min_code_size):
    clear, end = 1 << min_code_size, (1 << min_code_size) + 1
    table = {bytes([i]): i for i in range(clear)}
    next_code, size = end + 1, min_code_size + 1
    out, bits, nbits = bytearray(), 0, 0
    def emit(code):
        nonlocal bits, nbits
        bits |= code << nbits
        nbits += size
        while nbits >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            nbits -= 8
    emit(clear)
    w = b""
    for i in indices:
        wc = w + bytes([i])
        if wc in table:
            w = wc
            continue
        emit(table[w])
        if next_code < 4096:
            table[wc] = next_code
            next_code += 1
            if next_code > (1 << size) and size < 12:
                size += 1
        else:
            emit(clear)
            table = {bytes([k]): k for k in range(clear)}
            next_code, size = end + 1, min_code_size + 1
        w = bytes([i])
    if w:
        emit(table[w])
    emit(end)
    if nbits:
        out.append(bits & 0xFF)
    return bytes(out)


def loader_gif(path, w=180, h=60, frames=24):
    """A thin grey track with a blue segment sliding along it."""
    palette = [WHITE, (0xdd, 0xe3, 0xea), BLUE, (0x8f, 0xb7, 0xec)]
    data = bytearray(b"GIF89a" + struct.pack("<HHBBB", w, h, 0xF1, 0, 0))
    for c in palette:
        data.extend(bytes(c))
    data.extend(b"\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00")
    track_y0, track_y1, seg = h // 2 - 2, h // 2 + 2, 50
    for f in range(frames):
        start = int((w + seg) * f / frames) - seg
        idx = bytearray()
        for y in range(h):
            for x in range(w):
                if track_y0 <= y < track_y1 and 10 <= x < w - 10:
                    if start <= x < start + seg:
                        idx.append(3 if x in (start, start + seg - 1) else 2)
                    else:
                        idx.append(1)
                else:
                    idx.append(0)
        data.extend(b"\x21\xF9\x04\x00" + struct.pack("<H", 5) + b"\x00\x00")
        data.extend(b"\x2C" + struct.pack("<HHHHB", 0, 0, w, h, 0))
        data.append(2)
        body = lzw(idx, 2)
        for i in range(0, len(body), 255):
            part = body[i:i + 255]
            data.append(len(part))
            data.extend(part)
        data.append(0)
    data.append(0x3B)
    with open(path, "wb") as f:
        f.write(data)


def main():
    style_dir, product_dir = sys.argv[1], sys.argv[2]
    os.makedirs(os.path.join(style_dir, "pdf"), exist_ok=True)
    os.makedirs(product_dir, exist_ok=True)
    loader_gif(os.path.join(style_dir, "pdf", "loader_line_.gif"))
    png(os.path.join(product_dir, "export excel_success.png"), 32, 32, supersample(success_icon))
    png(os.path.join(product_dir, "msg_info.png"), 40, 40, supersample(info_icon))


main()
