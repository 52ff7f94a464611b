#!/usr/bin/env python3
"""Checks the rasterised artwork and, when every image passes, writes the manifest.

For every image of the list (NAME WIDTH HEIGHT, WIDTH x HEIGHT its content size):
  - NAME, its "-@2" and its "-@4" variant exist and are PNG files;
  - the 1x file's aspect ratio is within 1 % of the content size's;
  - the 2x and 4x files are exactly 2 and 4 times the 1x file's size;
  - a glow (SpineGlow/...) fades out inside its image: its outermost pixels are clear, so the
    soft halo is never cut off by the image's edge.
The manifest (one "NAME WIDTH HEIGHT" line per image, content sizes) is written only after all
images pass, so a failed check leaves no manifest and the build step runs again next time.
Standard library only.
"""
import argparse
import os
import struct
import sys
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# Highest opacity allowed on a glow's outermost pixels: a trace of halo, invisible on screen.
GLOW_EDGE_ALPHA = 12


def read_image_list(path):
    """Returns [(name, width, height)] from the list file; '#' starts a comment."""
    images = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            parts = line.split()
            if len(parts) != 3 or not parts[1].isdigit() or not parts[2].isdigit():
                raise SystemExit(f"{path}:{number}: expected 'NAME WIDTH HEIGHT', got {line!r}")
            images.append((parts[0], int(parts[1]), int(parts[2])))
    return images


def variant_name(name, suffix):
    """'SpineGlow/C1_glow.png', '-@2' -> 'SpineGlow/C1_glow-@2.png'."""
    stem, dot, ext = name.rpartition(".")
    return f"{stem}{suffix}{dot}{ext}"


def png_size(path):
    """Width and height from a PNG's IHDR chunk, or an error text."""
    try:
        with open(path, "rb") as f:
            head = f.read(24)
    except OSError as e:
        return None, f"missing ({e.strerror})"
    if len(head) < 24 or head[:8] != PNG_SIGNATURE or head[12:16] != b"IHDR":
        return None, "not a PNG file"
    width, height = struct.unpack(">II", head[16:24])
    return (width, height), None


def png_alpha_rows(path):
    """The alpha channel of an 8-bit RGBA, non-interlaced PNG (what rsvg-convert writes), as one
    bytes object per row."""
    with open(path, "rb") as f:
        data = f.read()
    pos, idat, header = 8, [], None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat.append(body)
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour != 6 or interlace != 0:
        raise ValueError("not an 8-bit RGBA non-interlaced PNG")
    raw = zlib.decompress(b"".join(idat))
    stride, bpp = width * 4, 4
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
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
        rows.append(bytes(line[3::4]))
        previous = line
    return rows


def edge_alpha(path):
    """The highest opacity (0..255) among the image's outermost pixels."""
    rows = png_alpha_rows(path)
    edge = list(rows[0]) + list(rows[-1]) + [row[0] for row in rows] + [row[-1] for row in rows]
    return max(edge)


def check_image(directory, name, width, height):
    """Returns the list of problems of one image (empty when it passes)."""
    problems = []
    sizes = {}
    for scale, suffix in ((1, ""), (2, "-@2"), (4, "-@4")):
        file_name = variant_name(name, suffix)
        size, error = png_size(os.path.join(directory, file_name))
        if error:
            problems.append(f"{file_name}: {error}")
        else:
            sizes[scale] = size
    if 1 in sizes:
        w1, h1 = sizes[1]
        if w1 == 0 or h1 == 0:
            problems.append(f"{name}: empty image {w1}x{h1}")
        else:
            wanted = width / height
            got = w1 / h1
            if abs(got - wanted) > 0.01 * wanted:
                problems.append(f"{name}: aspect {w1}x{h1} differs from content size "
                                f"{width}x{height} by more than 1 %")
            for scale in (2, 4):
                if scale in sizes and sizes[scale] != (scale * w1, scale * h1):
                    w, h = sizes[scale]
                    problems.append(f"{variant_name(name, f'-@{scale}')}: {w}x{h}, expected "
                                    f"{scale * w1}x{scale * h1} ({scale} x the 1x file)")
    if name.startswith("SpineGlow/") and 1 in sizes:
        try:
            alpha = edge_alpha(os.path.join(directory, name))
        except (ValueError, zlib.error, TypeError) as e:
            problems.append(f"{name}: cannot read its pixels ({e})")
        else:
            if alpha > GLOW_EDGE_ALPHA:
                problems.append(f"{name}: the glow is cut off at the image's edge "
                                f"(edge opacity {alpha} of 255)")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--images", required=True, help="image list: NAME WIDTH HEIGHT lines")
    parser.add_argument("--dir", required=True, help="directory of the rasterised images")
    parser.add_argument("--manifest", required=True, help="manifest to write on success")
    args = parser.parse_args()

    # A stale manifest must not survive a failing check.
    if os.path.exists(args.manifest):
        os.remove(args.manifest)

    images = read_image_list(args.images)
    names = [name for name, _, _ in images]
    problems = [f"{name}: listed twice" for name in sorted(set(names)) if names.count(name) > 1]
    for name, width, height in images:
        problems += check_image(args.dir, name, width, height)
    if problems:
        print("artwork check failed:", file=sys.stderr)
        for problem in problems:
            print("  " + problem, file=sys.stderr)
        return 1

    temporary = args.manifest + ".tmp"
    with open(temporary, "w", encoding="utf-8") as f:
        for name, width, height in images:
            f.write(f"{name} {width} {height}\n")
    os.replace(temporary, args.manifest)
    print(f"artwork check: {len(images)} images at 1x, 2x and 4x")
    return 0


if __name__ == "__main__":
    sys.exit(main())
