#!/usr/bin/env python3
"""make_art.py - writes the program's artwork beside this script.

setup.ico     icon 300: 32 x 32, 16 colours: a blue tile with a white Z
              and a yellow arrow, transparent outside the tile.
backdrop.bmp  bitmap 350: 1 bit per pixel, 360 x 90, colour table index 0
              black and index 1 white; the set pixels spell "Zubanet" with an
              underline, drawn white over the blue backdrop.

Run it again after changing the drawing; the build uses the files it wrote.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# 5 x 7 letter shapes, one string per row, '#' set.
GLYPHS = {
    "Z": ["#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"],
    "u": [".....", ".....", "#...#", "#...#", "#...#", "#..##", ".##.#"],
    "b": ["#....", "#....", "#.##.", "##..#", "#...#", "#...#", "####."],
    "a": [".....", ".....", ".###.", "....#", ".####", "#...#", ".####"],
    "n": [".....", ".....", "#.##.", "##..#", "#...#", "#...#", "#...#"],
    "e": [".....", ".....", ".###.", "#...#", "#####", "#....", ".###."],
    "t": [".#...", ".#...", "####.", ".#...", ".#...", ".#..#", "..##."],
}


def backdrop():
    width, height = 360, 90
    pixels = [[0] * width for _ in range(height)]
    cell, gap = 7, 0               # pixels per glyph cell, and between cells
    word = "Zubanet"
    left, top = 20, 12
    x = left
    for letter in word:
        for row, line in enumerate(GLYPHS[letter]):
            for col, mark in enumerate(line):
                if mark != "#":
                    continue
                for dy in range(cell - gap):
                    for dx in range(cell - gap):
                        pixels[top + row * cell + dy][x + col * cell + dx] = 1
        x += 6 * cell
    # An underline two cells below the word, as wide as the word.
    for y in range(top + 7 * cell + 6, top + 7 * cell + 9):
        for px in range(left, x - cell):
            pixels[y][px] = 1

    row_bytes = (width + 31) // 32 * 4
    bits = bytearray()
    for y in range(height - 1, -1, -1):      # bottom-up rows
        row = bytearray(row_bytes)
        for px in range(width):
            if pixels[y][px]:
                row[px // 8] |= 0x80 >> (px % 8)
        bits += row
    colours = bytes([0, 0, 0, 0, 255, 255, 255, 0])
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 1, 0, len(bits), 2835, 2835, 2, 2)
    offset = 14 + len(info) + len(colours)
    header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    with open(os.path.join(HERE, "backdrop.bmp"), "wb") as f:
        f.write(header + info + colours + bits)


# The 16 colours of the VGA palette, as (blue, green, red).
VGA = [(0, 0, 0), (0, 0, 128), (0, 128, 0), (0, 128, 128), (128, 0, 0), (128, 0, 128),
       (128, 128, 0), (192, 192, 192), (128, 128, 128), (0, 0, 255), (0, 255, 0),
       (0, 255, 255), (255, 0, 0), (255, 0, 255), (255, 255, 0), (255, 255, 255)]
BLACK, NAVY, BLUE, YELLOW, WHITE, GREY = 0, 4, 12, 11, 15, 8


def icon():
    size = 32
    colour = [[0] * size for _ in range(size)]
    mask = [[1] * size for _ in range(size)]     # 1: transparent
    for y in range(2, 30):
        for x in range(2, 30):
            corner = min(x - 2, 29 - x) + min(y - 2, 29 - y)
            if corner < 3:
                continue                          # rounded corners
            mask[y][x] = 0
            edge = x in (2, 29) or y in (2, 29) or corner == 3
            colour[y][x] = NAVY if edge else BLUE
    # Shadow of the tile, down and right.
    for y in range(30, 32):
        for x in range(5, 31):
            mask[y][x], colour[y][x] = 0, GREY
    for y in range(5, 31):
        for x in range(30, 32):
            mask[y][x], colour[y][x] = 0, GREY
    # A white Z.
    for x in range(8, 22):
        for y in (7, 8, 21, 22):
            colour[y][x] = WHITE
    for i in range(12):
        for w in range(3):
            x, y = 20 - i + w - 1, 9 + i
            if 8 <= x < 22:
                colour[y][x] = WHITE
    # A yellow arrow pointing up, on the right: the update.
    for y in range(10, 25):
        for x in (24, 25):
            colour[y][x] = YELLOW
    for i in range(4):
        for x in range(24 - i, 26 + i):
            colour[10 + i][x] = YELLOW

    xor = bytearray()
    for y in range(size - 1, -1, -1):
        for x in range(0, size, 2):
            xor.append(colour[y][x] << 4 | colour[y][x + 1])
    andmask = bytearray()
    for y in range(size - 1, -1, -1):
        row = bytearray(4)
        for x in range(size):
            if mask[y][x]:
                row[x // 8] |= 0x80 >> (x % 8)
        andmask += row
    table = b"".join(bytes([b, g, r, 0]) for (b, g, r) in VGA)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(xor) + len(andmask),
                       0, 0, 0, 0)
    image = info + table + xor + andmask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(image), 6 + 16)
    with open(os.path.join(HERE, "setup.ico"), "wb") as f:
        f.write(directory + entry + image)


if __name__ == "__main__":
    backdrop()
    icon()
