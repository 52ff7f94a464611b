#!/usr/bin/env python3
"""Draws Vertaline's artwork: one SVG per image of the image list.

Every picture is drawn here as vector code, at its content size (1 SVG unit = 1 content unit),
so the build can rasterise it crisply at 1x, 2x and 4x. Standard library only.

    generate_artwork.py --images images.txt --branding ../shell/branding.h --out DIR
    generate_artwork.py --icons DIR      (the web app's home-screen icons, icon.svg and
                                          icon-maskable.svg)

The spine, its glows and the vertebra tables share one model (SPINE below), so that every glow
is exactly its vertebra's outline, drawn where that vertebra lies in the spine picture.
"""
import argparse
import math
import os
import re
import sys

FONT = "Liberation Sans"

# ---------------------------------------------------------------------------------------------
# Palette: a calm clinical look, deep blue-teal grounds, ivory bone, the four region colours.
# ---------------------------------------------------------------------------------------------
NAVY_TOP = (22, 60, 86)
NAVY_BOTTOM = (9, 30, 46)
PANEL = (13, 42, 63)          # dark panels (menus, lists, frames)
PANEL_EDGE = (92, 176, 204)   # their light teal rim
TEAL = (56, 138, 168)
TEAL_LIGHT = (120, 198, 222)
CREAM = (255, 255, 225)
INK = (25, 25, 25)
WHITE = (255, 255, 255)
BONE = (241, 234, 219)
BONE_SHADE = (214, 202, 176)
BONE_LINE = (140, 124, 94)
DISC = (128, 176, 198)
BODY_FILL = (226, 236, 242)   # the friendly figure of the symptom pictures
BODY_LINE = (150, 176, 192)

REGION_COLOURS = {
    "cervical": (74, 9, 115),
    "thoracic": (56, 138, 168),
    "lumbar": (243, 199, 25),
    "sacral": (223, 98, 23),
}


def region_of(ident):
    if ident in ("Sacrum", "Coccyx"):
        return "sacral"
    return {"C": "cervical", "T": "thoracic", "L": "lumbar"}[ident[0]]


def rgb(c, alpha=None):
    return f"rgb({c[0]},{c[1]},{c[2]})"


def mix(a, b, t):
    """Colour between a (t = 0) and b (t = 1)."""
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def num(v):
    text = f"{v:.2f}".rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


# ---------------------------------------------------------------------------------------------
# SVG document and small drawing helpers
# ---------------------------------------------------------------------------------------------
class Doc:
    """One SVG image of a given content size; parts are appended in drawing order."""

    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.defs = []
        self.body = []
        self._ids = 0

    def uid(self, stem):
        self._ids += 1
        return f"{stem}{self._ids}"

    def add(self, *parts):
        self.body.extend(parts)

    def linear(self, x1, y1, x2, y2, stops):
        """A gradient in user space; stops are (offset, colour, opacity)."""
        ident = self.uid("lg")
        self.defs.append(
            f'<linearGradient id="{ident}" gradientUnits="userSpaceOnUse" x1="{num(x1)}" '
            f'y1="{num(y1)}" x2="{num(x2)}" y2="{num(y2)}">{stop_list(stops)}</linearGradient>')
        return f"url(#{ident})"

    def radial(self, cx, cy, r, stops, fx=None, fy=None):
        ident = self.uid("rg")
        focus = f' fx="{num(fx)}" fy="{num(fy)}"' if fx is not None else ""
        self.defs.append(
            f'<radialGradient id="{ident}" gradientUnits="userSpaceOnUse" cx="{num(cx)}" '
            f'cy="{num(cy)}" r="{num(r)}"{focus}>{stop_list(stops)}</radialGradient>')
        return f"url(#{ident})"

    def blur(self, deviation):
        """A Gaussian blur filter whose region is generous enough for a soft halo."""
        ident = self.uid("blur")
        self.defs.append(
            f'<filter id="{ident}" x="-60%" y="-60%" width="220%" height="220%">'
            f'<feGaussianBlur stdDeviation="{num(deviation)}"/></filter>')
        return f"url(#{ident})"

    def shadow(self, dy, deviation, opacity):
        """Drop shadow under the group it is applied to."""
        ident = self.uid("shadow")
        self.defs.append(
            f'<filter id="{ident}" x="-20%" y="-20%" width="140%" height="150%">'
            f'<feGaussianBlur in="SourceAlpha" stdDeviation="{num(deviation)}"/>'
            f'<feOffset dy="{num(dy)}" result="b"/>'
            f'<feComponentTransfer><feFuncA type="linear" slope="{num(opacity)}"/>'
            f'</feComponentTransfer><feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/>'
            f'</feMerge></filter>')
        return f"url(#{ident})"

    def clip(self, content):
        ident = self.uid("clip")
        self.defs.append(f'<clipPath id="{ident}">{content}</clipPath>')
        return f"url(#{ident})"

    def svg(self):
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{self.width}" '
                f'height="{self.height}" viewBox="0 0 {self.width} {self.height}">\n'
                f'<defs>{"".join(self.defs)}</defs>\n' + "\n".join(self.body) + "\n</svg>\n")


def stop_list(stops):
    return "".join(f'<stop offset="{num(o)}" stop-color="{rgb(c)}" stop-opacity="{num(a)}"/>'
                   for o, c, a in stops)


def attrs(**kw):
    out = []
    for key, value in kw.items():
        if value is None:
            continue
        name = key.rstrip("_").replace("_", "-")
        if isinstance(value, tuple):
            value = rgb(value)
        elif isinstance(value, float):
            value = num(value)
        out.append(f'{name}="{value}"')
    return " ".join(out)


def path(d, **kw):
    return f'<path d="{d}" {attrs(**kw)}/>'


def rect(x, y, w, h, rx=0, **kw):
    return (f'<rect x="{num(x)}" y="{num(y)}" width="{num(w)}" height="{num(h)}" rx="{num(rx)}" '
            f'{attrs(**kw)}/>')


def circle(cx, cy, r, **kw):
    return f'<circle cx="{num(cx)}" cy="{num(cy)}" r="{num(r)}" {attrs(**kw)}/>'


def ellipse(cx, cy, rx, ry, rotate=0, **kw):
    turn = f' transform="rotate({num(rotate)} {num(cx)} {num(cy)})"' if rotate else ""
    return (f'<ellipse cx="{num(cx)}" cy="{num(cy)}" rx="{num(rx)}" ry="{num(ry)}"{turn} '
            f'{attrs(**kw)}/>')


def group(parts, **kw):
    return f'<g {attrs(**kw)}>' + "".join(parts) + "</g>"


def text(x, y, s, size, fill=WHITE, weight="normal", anchor="middle", spacing=0, **kw):
    """A text whose capitals are vertically centred on y."""
    baseline = y + 0.36 * size
    space = f' letter-spacing="{num(spacing)}"' if spacing else ""
    return (f'<text x="{num(x)}" y="{num(baseline)}" font-family="{FONT}" font-size="{num(size)}" '
            f'font-weight="{weight}" text-anchor="{anchor}"{space} {attrs(fill=fill, **kw)}>'
            f'{esc(s)}</text>')


def rounded_rect_path(x, y, w, h, r):
    return (f"M{num(x + r)},{num(y)} H{num(x + w - r)} A{num(r)},{num(r)} 0 0 1 {num(x + w)},"
            f"{num(y + r)} V{num(y + h - r)} A{num(r)},{num(r)} 0 0 1 {num(x + w - r)},"
            f"{num(y + h)} H{num(x + r)} A{num(r)},{num(r)} 0 0 1 {num(x)},{num(y + h - r)} "
            f"V{num(y + r)} A{num(r)},{num(r)} 0 0 1 {num(x + r)},{num(y)} Z")


def smooth_path(points, closed=True):
    """A smooth curve through the points (Catmull-Rom turned into cubic Bezier segments)."""
    n = len(points)
    if n < 3:
        return "M" + " L".join(f"{num(x)},{num(y)}" for x, y in points)
    d = [f"M{num(points[0][0])},{num(points[0][1])}"]
    count = n if closed else n - 1
    for i in range(count):
        p0 = points[(i - 1) % n] if (closed or i > 0) else points[0]
        p1 = points[i]
        p2 = points[(i + 1) % n]
        p3 = points[(i + 2) % n] if (closed or i + 2 < n) else points[-1]
        c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
        d.append(f"C{num(c1[0])},{num(c1[1])} {num(c2[0])},{num(c2[1])} "
                 f"{num(p2[0])},{num(p2[1])}")
    if closed:
        d.append("Z")
    return " ".join(d)


def capsule_path(p1, p2, r1, r2=None):
    """Outline of a limb: two round ends of radius r1 and r2 joined by straight sides."""
    r2 = r1 if r2 is None else r2
    dx, dy = p2[0] - p1[0], p2[1] - p1[1]
    length = math.hypot(dx, dy) or 1.0
    nx, ny = -dy / length, dx / length
    a = (p1[0] + nx * r1, p1[1] + ny * r1)
    b = (p2[0] + nx * r2, p2[1] + ny * r2)
    c = (p2[0] - nx * r2, p2[1] - ny * r2)
    e = (p1[0] - nx * r1, p1[1] - ny * r1)
    return (f"M{num(a[0])},{num(a[1])} L{num(b[0])},{num(b[1])} "
            f"A{num(r2)},{num(r2)} 0 0 0 {num(c[0])},{num(c[1])} L{num(e[0])},{num(e[1])} "
            f"A{num(r1)},{num(r1)} 0 0 0 {num(a[0])},{num(a[1])} Z")


def union(shapes, fill, line, width):
    """Shapes drawn as one silhouette: all outlines first, then all fills over them, so only the
    outer outline shows."""
    outline = group(shapes, fill=line, stroke=line, stroke_width=float(width * 2),
                    stroke_linejoin="round")
    inside = group(shapes, fill=fill)
    return outline + inside


def rotate_point(p, degrees, about=(0.0, 0.0)):
    """Turns p clockwise on screen (y down) by degrees about a point."""
    a = math.radians(degrees)
    x, y = p[0] - about[0], p[1] - about[1]
    return (about[0] + x * math.cos(a) - y * math.sin(a),
            about[1] + x * math.sin(a) + y * math.cos(a))


# ---------------------------------------------------------------------------------------------
# Icons and common pieces
# ---------------------------------------------------------------------------------------------
def icon_phone(cx, cy, s, colour):
    """A telephone handset: a curved grip with an ear piece and a mouth piece."""
    grip = (f"M{num(cx - 0.3 * s)},{num(cy - 0.52 * s)} Q{num(cx - 0.62 * s)},{num(cy + 0.05 * s)} "
            f"{num(cx - 0.05 * s)},{num(cy + 0.42 * s)} Q{num(cx + 0.2 * s)},{num(cy + 0.58 * s)} "
            f"{num(cx + 0.42 * s)},{num(cy + 0.44 * s)}")
    return (path(grip, fill="none", stroke=colour, stroke_width=float(0.26 * s),
                 stroke_linecap="round") +
            ellipse(cx - 0.26 * s, cy - 0.5 * s, 0.2 * s, 0.13 * s, rotate=60, fill=colour) +
            ellipse(cx + 0.44 * s, cy + 0.36 * s, 0.2 * s, 0.13 * s, rotate=-30, fill=colour))


def icon_calendar(cx, cy, s, colour, ground):
    x, y, w, h = cx - 0.6 * s, cy - 0.5 * s, 1.2 * s, 1.1 * s
    parts = [rect(x, y, w, h, rx=0.15 * s, fill=colour),
             rect(x + 0.1 * s, y + 0.32 * s, w - 0.2 * s, h - 0.42 * s, rx=0.06 * s, fill=ground),
             rect(cx - 0.38 * s, y - 0.16 * s, 0.14 * s, 0.32 * s, rx=0.06 * s, fill=colour),
             rect(cx + 0.24 * s, y - 0.16 * s, 0.14 * s, 0.32 * s, rx=0.06 * s, fill=colour)]
    for row in range(2):
        for col in range(3):
            parts.append(rect(x + 0.2 * s + col * 0.3 * s, y + 0.45 * s + row * 0.28 * s,
                              0.18 * s, 0.16 * s, fill=colour))
    # A tick on one day: the appointment.
    parts.append(path(f"M{num(cx + 0.02 * s)},{num(cy + 0.3 * s)} l{num(0.1 * s)},{num(0.1 * s)} "
                      f"l{num(0.22 * s)},{num(-0.24 * s)}", fill="none", stroke=colour,
                      stroke_width=float(0.09 * s), stroke_linecap="round"))
    return "".join(parts)


def icon_globe(cx, cy, s, colour):
    r = 0.62 * s
    w = float(0.09 * s)
    return "".join([
        circle(cx, cy, r, fill="none", stroke=colour, stroke_width=w),
        ellipse(cx, cy, r * 0.42, r, fill="none", stroke=colour, stroke_width=w),
        path(f"M{num(cx - r)},{num(cy)} H{num(cx + r)}", stroke=colour, stroke_width=w),
        path(f"M{num(cx - r * 0.86)},{num(cy - r * 0.5)} Q{num(cx)},{num(cy - r * 0.36)} "
             f"{num(cx + r * 0.86)},{num(cy - r * 0.5)}", fill="none", stroke=colour,
             stroke_width=w),
        path(f"M{num(cx - r * 0.86)},{num(cy + r * 0.5)} Q{num(cx)},{num(cy + r * 0.36)} "
             f"{num(cx + r * 0.86)},{num(cy + r * 0.5)}", fill="none", stroke=colour,
             stroke_width=w)])


def icon_pin(cx, cy, s, colour, ground):
    top = cy - 0.62 * s
    d = (f"M{num(cx)},{num(cy + 0.7 * s)} C{num(cx - 0.2 * s)},{num(cy + 0.3 * s)} "
         f"{num(cx - 0.52 * s)},{num(cy + 0.02 * s)} {num(cx - 0.52 * s)},{num(top + 0.5 * s)} "
         f"A{num(0.52 * s)},{num(0.52 * s)} 0 0 1 {num(cx + 0.52 * s)},{num(top + 0.5 * s)} "
         f"C{num(cx + 0.52 * s)},{num(cy + 0.02 * s)} {num(cx + 0.2 * s)},{num(cy + 0.3 * s)} "
         f"{num(cx)},{num(cy + 0.7 * s)} Z")
    return path(d, fill=colour) + circle(cx, top + 0.5 * s, 0.2 * s, fill=ground)


def icon_magnifier(cx, cy, s, colour, sign=None):
    r = 0.42 * s
    ox, oy = cx - 0.12 * s, cy - 0.12 * s
    w = float(0.13 * s)
    parts = [circle(ox, oy, r, fill="none", stroke=colour, stroke_width=w),
             path(f"M{num(ox + r * 0.72)},{num(oy + r * 0.72)} L{num(cx + 0.55 * s)},"
                  f"{num(cy + 0.55 * s)}", stroke=colour, stroke_width=float(0.2 * s),
                  stroke_linecap="round")]
    if sign:
        arm = r * 0.55
        parts.append(path(f"M{num(ox - arm)},{num(oy)} H{num(ox + arm)}", stroke=colour,
                          stroke_width=w, stroke_linecap="round"))
        if sign == "+":
            parts.append(path(f"M{num(ox)},{num(oy - arm)} V{num(oy + arm)}", stroke=colour,
                              stroke_width=w, stroke_linecap="round"))
    return "".join(parts)


def icon_menu(cx, cy, s, colour):
    return "".join(path(f"M{num(cx - 0.5 * s)},{num(cy + dy * s)} H{num(cx + 0.5 * s)}",
                        stroke=colour, stroke_width=float(0.16 * s), stroke_linecap="round")
                   for dy in (-0.36, 0, 0.36))


def chevron(cx, cy, s, colour, direction=1, width=None):
    """A '>' (direction 1) or '<' (direction -1) of half-height s."""
    w = float(width or s * 0.4)
    return path(f"M{num(cx - direction * s * 0.5)},{num(cy - s)} L{num(cx + direction * s * 0.5)},"
                f"{num(cy)} L{num(cx - direction * s * 0.5)},{num(cy + s)}", fill="none",
                stroke=colour, stroke_width=w, stroke_linecap="round", stroke_linejoin="round")


def dark_pill(doc, x, y, w, h, r=None, edge=PANEL_EDGE, opacity=0.94):
    r = h / 2 if r is None else r
    fill = doc.linear(0, y, 0, y + h, [(0, mix(PANEL, WHITE, 0.1), opacity),
                                       (1, mix(PANEL, (0, 0, 0), 0.15), opacity)])
    return path(rounded_rect_path(x, y, w, h, r), fill=fill, stroke=edge, stroke_width=1.2)


# ---------------------------------------------------------------------------------------------
# Backgrounds. BG.png is shown mirrored left to right in most scenes, so it is symmetric about
# its vertical centre line: mirrored, it is the same picture.
# ---------------------------------------------------------------------------------------------
def draw_backdrop(doc):
    w, h = doc.width, doc.height
    cx = w / 2
    doc.add(rect(0, 0, w, h, fill=doc.linear(0, 0, 0, h, [(0, NAVY_TOP, 1), (1, NAVY_BOTTOM, 1)])))
    doc.add(rect(0, 0, w, h, fill=doc.radial(cx, h * 0.36, w * 0.55,
                                             [(0, (52, 118, 146), 0.55), (1, (52, 118, 146), 0)])))
    # Wide, faint ripples rising from the bottom centre: quiet movement, mirror-symmetric.
    ripples = []
    for i, radius in enumerate((170, 235, 300, 365, 430, 495)):
        ripples.append(ellipse(cx, h + 40, radius * 1.25, radius, fill="none", stroke=WHITE,
                               stroke_width=1.2, stroke_opacity=float(0.055 - i * 0.006)))
    doc.add(group(ripples))
    # A fine dot grid, centred so that it maps onto itself when mirrored. The dots of one
    # opacity are one path (the dots never touch, so this draws exactly what one circle each
    # would): a browser builds, styles and lays out each SVG element of the page's splash before
    # its first paint, and 440 circles cost about 70 ms of it on a phone. Dots whose opacity
    # rounds to nothing are left out.
    dots = {}
    step = 22
    r = 0.9
    for gx in range(-13, 14):
        for gy in range(0, 20):
            x, y = cx + gx * step, 12 + gy * step
            fade = max(0.0, 1 - abs(gx) / 14) * max(0.0, 1 - gy / 19)
            opacity = num(0.05 * fade)
            if fade > 0.05 and opacity != "0":
                dots.setdefault(opacity, []).append(
                    f"M{num(x - r)},{num(y)} a{num(r)},{num(r)} 0 1 0 {num(2 * r)},0 "
                    f"a{num(r)},{num(r)} 0 1 0 {num(-2 * r)},0 Z")
    doc.add(group([path(" ".join(d), fill=WHITE, fill_opacity=float(o)) for o, d in dots.items()]))
    doc.add(rect(0, 0, w, h, fill=doc.radial(cx, h / 2, w * 0.62,
                                             [(0.6, (0, 0, 0), 0), (1, (0, 0, 0), 0.35)])))


def draw_bg(doc):
    draw_backdrop(doc)


def spine_emblem(doc, cx, cy, scale):
    """The app's emblem: a gently curved column of segments in the four region colours."""
    parts = []
    colours = ([REGION_COLOURS["cervical"]] * 2 + [REGION_COLOURS["thoracic"]] * 3 +
               [REGION_COLOURS["lumbar"]] * 2 + [REGION_COLOURS["sacral"]])
    n = len(colours)
    for i, colour in enumerate(colours):
        t = i / (n - 1)
        x = cx + scale * 9 * math.sin(t * math.pi * 1.6 + 0.3)
        y = cy + scale * (t - 0.5) * 76
        w = scale * (13 + 6 * t)
        tilt = 16 * math.cos(t * math.pi * 1.6 + 0.3)
        light = mix(colour, WHITE, 0.28)
        parts.append(ellipse(x, y, w / 2 + scale * 1.2, scale * 4.9, rotate=tilt, fill=light,
                             fill_opacity=0.35))
        parts.append(ellipse(x, y, w / 2, scale * 3.9, rotate=tilt, fill=colour))
    return group(parts)


def meridell_mark(doc, cx, cy, r, light_ground):
    """The maker's mark: a round seal with a leaf rising from a gentle S-curve (a spine at ease)."""
    ring = doc.linear(cx - r, cy - r, cx + r, cy + r, [(0, (74, 176, 200), 1), (1, (72, 160, 120), 1)])
    leaf = ("M{0},{1} C{2},{3} {4},{5} {6},{7} C{8},{9} {10},{11} {0},{1} Z").format(
        num(cx + 0.02 * r), num(cy - 0.05 * r), num(cx + 0.05 * r), num(cy - 0.55 * r),
        num(cx + 0.35 * r), num(cy - 0.7 * r), num(cx + 0.58 * r), num(cy - 0.72 * r),
        num(cx + 0.6 * r), num(cy - 0.42 * r), num(cx + 0.32 * r), num(cy - 0.12 * r))
    stem = (f"M{num(cx - 0.18 * r)},{num(cy + 0.66 * r)} C{num(cx + 0.32 * r)},{num(cy + 0.36 * r)} "
            f"{num(cx - 0.34 * r)},{num(cy + 0.06 * r)} {num(cx + 0.02 * r)},{num(cy - 0.1 * r)}")
    parts = [circle(cx, cy, r, fill=ring),
             circle(cx, cy, r * 0.84, fill="none", stroke=WHITE, stroke_width=float(r * 0.05),
                    stroke_opacity=0.55),
             path(stem, fill="none", stroke=WHITE, stroke_width=float(r * 0.13),
                  stroke_linecap="round"),
             path(leaf, fill=WHITE)]
    for i, (px, py) in enumerate(((-0.36, 0.2), (-0.46, -0.1), (-0.4, -0.4))):
        parts.append(circle(cx + px * r, cy + py * r, r * (0.08 - 0.015 * i), fill=WHITE,
                            fill_opacity=0.85))
    return group(parts)


def draw_splash(doc, branding):
    draw_backdrop(doc)
    cx = doc.width / 2
    # Everything stays inside the 480 x 320 content area (x 65..545, y 50..370).
    doc.add(circle(cx, 170, 150, fill=doc.radial(cx, 170, 150, [(0, (120, 198, 222), 0.16),
                                                                 (1, (120, 198, 222), 0)])))
    doc.add(spine_emblem(doc, cx, 118, 1.0))
    doc.add(group([text(cx, 196, branding["name"], 64, fill=WHITE, weight="bold")],
                  filter=doc.shadow(2, 3, 0.45)))
    doc.add(text(cx, 240, "YOUR INTERACTIVE SPINE CHART", 13, fill=TEAL_LIGHT, weight="bold",
                 spacing=2.6))
    doc.add(path(f"M{num(cx - 120)},262 H{num(cx + 120)}", stroke=WHITE, stroke_opacity=0.18,
                 stroke_width=1))
    # The maker's logo: mark and name.
    doc.add(text(cx, 282, "brought to you by", 11, fill=WHITE, fill_opacity=0.7))
    doc.add(meridell_mark(doc, cx - 78, 315, 19, False))
    doc.add(text(cx - 50, 308, "MERIDELL", 24, fill=WHITE, weight="bold", anchor="start"))
    doc.add(text(cx - 49, 328, "WELLNESS", 11, fill=TEAL_LIGHT, weight="bold", anchor="start",
                 spacing=4.2))
    doc.add(text(cx, 358, branding["copyright"], 10, fill=WHITE, fill_opacity=0.6))


# The home-screen icon: the splash's emblem (the coloured vertebrae) on the splash's blue, with
# no lettering, which no icon size could show whole. The square is filled to its edges, as iOS
# and the launchers' masks expect. The emblem's segments reach 43 units above and below its
# centre and 20 to either side at scale 1 (ellipses and halos included).
EMBLEM_HALF_HEIGHT = 43
EMBLEM_HALF_DIAGONAL = math.hypot(43, 20)


def draw_app_icon(doc, maskable):
    w = doc.width
    c = w / 2
    doc.add(rect(0, 0, w, w, fill=doc.linear(0, 0, 0, w, [(0, NAVY_TOP, 1), (1, NAVY_BOTTOM, 1)])))
    doc.add(circle(c, c, w * 0.5, fill=doc.radial(c, c, w * 0.5, [(0, (120, 198, 222), 0.38),
                                                                  (1, (120, 198, 222), 0)])))
    if maskable:
        # Every point of the emblem inside the middle circle of 80 % of the side (the safe
        # zone a launcher's mask keeps), with a margin of a twentieth of the side.
        scale = (w * 0.4 - w * 0.05) / EMBLEM_HALF_DIAGONAL
    else:
        # Tall enough to read at 32 px, with an eighth of the side free above and below.
        scale = (w * 0.5 - w * 0.125) / EMBLEM_HALF_HEIGHT
    doc.add(spine_emblem(doc, c, c, scale))


def write_icons(directory):
    os.makedirs(directory, exist_ok=True)
    for name, maskable in (("icon.svg", False), ("icon-maskable.svg", True)):
        doc = Doc(192, 192)
        draw_app_icon(doc, maskable)
        with open(os.path.join(directory, name), "w", encoding="utf-8") as f:
            f.write(doc.svg())


def draw_logo(doc):
    """logo.png: the maker's logo for dark grounds (bottom-left of the scenes, a button)."""
    doc.add(meridell_mark(doc, 26, 33.5, 22, False))
    doc.add(text(55, 25, "MERIDELL", 17.5, fill=WHITE, weight="bold", anchor="start"))
    doc.add(text(55.5, 43, "WELLNESS", 10, fill=TEAL_LIGHT, weight="bold", anchor="start",
                 spacing=2.5))
    doc.add(path("M56,53 H143", stroke=WHITE, stroke_opacity=0.35, stroke_width=1))


def draw_meridell_logo(doc):
    """MeridellLogo.png: the same logo stacked, for the light welcome box of the tour."""
    doc.add(meridell_mark(doc, 43.5, 15, 13, True))
    doc.add(text(43.5, 36, "MERIDELL", 13, fill=(16, 58, 84), weight="bold"))
    doc.add(text(44, 45.5, "WELLNESS", 7, fill=TEAL, weight="bold", spacing=2.2))


# ---------------------------------------------------------------------------------------------
# The spine. Spine coordinates (dx, dy) are offsets from the centre of the 371 x 840 picture;
# the person faces +x (the chart mirrors the picture, so on screen they face the panel).
# Per vertebra: glow size, glow centre (dx, dy) and the tilt of its touch area (degrees,
# clockwise). Each body is drawn centred on its glow centre and tilted like its touch area.
# ---------------------------------------------------------------------------------------------
SPINE_W, SPINE_H = 371, 840
VERTEBRAE = [
    ("C1", 104, 51, -27, -271, 0), ("C2", 104, 51, -23, -254, 0), ("C3", 104, 51, -18, -238, 0),
    ("C4", 104, 51, -17, -219, 0), ("C5", 104, 51, -1, -197, 0), ("C6", 104, 51, -6, -180, 6),
    ("C7", 104, 51, -14, -155, 10), ("T1", 104, 51, -3, -137, 10), ("T2", 104, 51, -9, -119, 10),
    ("T3", 104, 51, -12, -100, 10), ("T4", 104, 51, -19, -82, 8), ("T5", 104, 51, -22, -63, 7),
    ("T6", 104, 51, -25, -45, 6), ("T7", 104, 51, -25, -26, 6), ("T8", 104, 51, -28, -8, 3),
    ("T9", 104, 51, -28, 12, 0), ("T10", 104, 51, -20, 36, -5), ("T11", 104, 51, -20, 58, -7),
    ("T12", 104, 51, -20, 79, -7), ("L1", 104, 51, -13, 100, -6), ("L2", 104, 51, -6, 122, -4),
    ("L3", 104, 51, -6, 148, -2), ("L4", 104, 51, -6, 173, -1), ("L5", 104, 51, -30, 200, 10),
    ("Sacrum", 104, 81, -30, 232, 10), ("Coccyx", 118, 81, -47, 267, 10),
]


def to_image(dx, dy):
    return SPINE_W / 2 + dx, SPINE_H / 2 + dy


class Vertebra:
    """One vertebra of the picture: where it lies, how it is tilted and its outline parts in its
    own coordinates (origin at the body's centre, +x towards the front, y down)."""

    def __init__(self, index, ident, glow_w, glow_h, dx, dy, tilt):
        self.index = index
        self.ident = ident
        self.glow_w, self.glow_h = glow_w, glow_h
        self.glow_centre = to_image(dx, dy)
        self.tilt = tilt
        self.region = region_of(ident)
        self.centre = self.glow_centre   # moved a little by smoothing (SpineModel)
        self.top = self.bottom = 0.0     # body half heights above and below the centre
        self.depth = 0.0                 # body depth, front to back

    def transform(self):
        x, y = self.centre
        return f"translate({num(x)},{num(y)}) rotate({num(self.tilt)})"

    def to_picture(self, p):
        x, y = rotate_point(p, self.tilt)
        return x + self.centre[0], y + self.centre[1]

    def body_corners(self):
        """Front-top, back-top, front-bottom, back-bottom corners of the body in the picture."""
        h = self.depth / 2
        return (self.to_picture((h, -self.top)), self.to_picture((-h, -self.top)),
                self.to_picture((h, self.bottom)), self.to_picture((-h, self.bottom)))

    def parts(self):
        """Outline shapes (SVG elements, own coordinates) that together make the vertebra."""
        if self.ident == "C1":
            return atlas_parts()
        if self.ident == "Sacrum":
            return sacrum_parts()
        if self.ident == "Coccyx":
            return coccyx_parts()
        return typical_parts(self)

    def details(self):
        """Fine lines drawn over the bone (not part of the glow's outline)."""
        if self.ident == "Sacrum":
            lines = []
            # The fused segments' ridges on the front face, with the openings beside them.
            for y, x0 in ((-4, 14.5), (5, 8.0), (13, -1.0)):
                lines.append(path(f"M{num(x0)},{num(y)} q-7,2 -15,3.5", fill="none",
                                  stroke=BONE_LINE, stroke_width=0.8, stroke_opacity=0.7))
                lines.append(circle(x0 - 17.5, y + 4.5, 1.5, fill=BONE_LINE, fill_opacity=0.45))
            return lines
        if self.ident in ("C1", "Coccyx"):
            return []
        h = self.depth / 2
        # Endplate rims: a fine line just inside the top and bottom of the body.
        return [path(f"M{num(-h + 2)},{num(-self.top + 2)} H{num(h - 2.5)}", stroke=BONE_LINE,
                     stroke_width=0.6, stroke_opacity=0.5),
                path(f"M{num(-h + 2)},{num(self.bottom - 2)} H{num(h - 2.5)}", stroke=BONE_LINE,
                     stroke_width=0.6, stroke_opacity=0.5)]


def body_path(depth, top, bottom):
    """A vertebral body seen from the side: a block with a slightly waisted front."""
    h = depth / 2
    r = min(3.0, (top + bottom) / 4)
    return (f"M{num(-h + r)},{num(-top)} H{num(h - r)} Q{num(h)},{num(-top)} {num(h)},{num(-top + r)} "
            f"Q{num(h - 1.8)},0 {num(h)},{num(bottom - r)} Q{num(h)},{num(bottom)} {num(h - r)},"
            f"{num(bottom)} H{num(-h + r)} Q{num(-h)},{num(bottom)} {num(-h)},{num(bottom - r)} "
            f"V{num(-top + r)} Q{num(-h)},{num(-top)} {num(-h + r)},{num(-top)} Z")


def typical_parts(v):
    """Body, pedicle, articular pillar and spinous process of C2 to L5."""
    h = v.depth / 2
    top, bottom = v.top, v.bottom
    parts = [path(body_path(v.depth, top, bottom))]
    if v.region == "cervical":
        pedicle, pillar_w, spine_len, spine_drop, spine_w = 4.0, 6.5, 10.0, 4.0, 6.0
        if v.ident == "C2":
            spine_len, spine_w = 11.0, 8.0
            # The dens rises from the body into the ring of the atlas.
            parts.append(path(capsule_path((2.0, -top + 2), (2.6, -top - 8), 3.2, 2.6)))
        if v.ident == "C7":
            spine_len, spine_drop = 14.0, 6.0
    elif v.region == "thoracic":
        k = int(v.ident[1:])
        pedicle, pillar_w, spine_w = 4.0, 7.0, 6.0
        spine_len = 13.0
        spine_drop = {1: 7, 2: 9, 3: 11, 4: 12, 5: 13, 6: 13, 7: 13, 8: 12, 9: 11, 10: 9, 11: 7,
                      12: 5}[k]
    else:
        pedicle, pillar_w, spine_len, spine_drop, spine_w = 4.0, 7.0, 8.0, 2.5, 10.0
    back = -h - pedicle
    # Pedicle: the short bridge from the back of the body to the arch.
    parts.append(rect(back - 1, -top * 0.55, pedicle + 3, top * 0.55 + bottom * 0.25, rx=1.5))
    # Articular pillar: facets reach a little above and below the body, meeting the neighbours.
    parts.append(rect(back - pillar_w + 2, -top - 2.5, pillar_w, top + bottom + 4.0,
                      rx=pillar_w / 2.2))
    # Spinous process: a tapered bar from the arch, backwards and downwards.
    base = (back - pillar_w + 4, -top * 0.25 + bottom * 0.2)
    tip = (back - pillar_w + 2 - spine_len, base[1] + spine_drop)
    parts.append(path(capsule_path(base, tip, spine_w / 2, spine_w / 2.6)))
    if v.region == "lumbar":
        # The lumbar spinous process is a broad, squared plate.
        parts.append(rect(tip[0] - 2.5, tip[1] - spine_w / 2 - 0.5, spine_len * 0.7,
                          spine_w + 1, rx=3))
    if v.region == "thoracic":
        # Transverse process seen end-on, where the rib joins.
        parts.append(circle(back - pillar_w / 2 + 2, -1.0, 4.0))
    return parts


def atlas_parts():
    """C1, the atlas: a ring without a body; front arch, side mass and back arch."""
    return [ellipse(10.5, -0.5, 4.8, 5.6),
            rect(-9, -6, 17, 12, rx=4),
            path(capsule_path((-8, -0.5), (-27, 1.5), 3.2, 2.6)),
            ellipse(-29, 2.0, 4.4, 4.6)]


def sacrum_parts():
    """The sacrum: a curved wedge, thick at its top plate, running down and back to its tip."""
    d = ("M-21,-14 L18.5,-14 Q21.5,-13.5 21,-10 C18,2 6,14 -12,23 Q-20,27.5 -25,27 "
         "Q-29,26 -31,18 C-35,8 -39,-2 -40,-9 Q-40.5,-15 -33,-19 Q-26,-20 -21,-14 Z")
    return [path(d)]


def coccyx_parts():
    """The coccyx: four small segments curving forward from the sacrum's tip."""
    segments = [((-13.5, -9.5), (-8.5, -2.0), 5.2), ((-6.5, 1.5), (-2.0, 7.0), 4.3),
                ((0.0, 9.5), (3.5, 13.0), 3.5), ((6.0, 15.0), (8.5, 16.5), 2.7)]
    return [path(capsule_path(a, b, r)) for a, b, r in segments]


class SpineModel:
    """All vertebrae with their smoothed positions and body sizes."""

    def __init__(self):
        self.vertebrae = [Vertebra(i, *row) for i, row in enumerate(VERTEBRAE)]
        self._place()

    def by_ident(self, ident):
        return next(v for v in self.vertebrae if v.ident == ident)

    def _place(self):
        vs = self.vertebrae
        movable = vs[:24]  # C1 .. L5; the sacrum and coccyx keep their tabled centres
        xs = [v.glow_centre[0] for v in movable]
        for i, v in enumerate(movable):
            if 0 < i < len(movable) - 1:
                smooth = (xs[i - 1] + 2 * xs[i] + xs[i + 1]) / 4
                shift = max(-3.0, min(3.0, smooth - xs[i]))
                v.centre = (xs[i] + shift, v.glow_centre[1])
        disc = {"cervical": 4.0, "thoracic": 4.5, "lumbar": 6.0, "sacral": 6.0}
        for i, v in enumerate(movable):
            if v.region == "cervical":
                v.depth = 23.0 + 0.9 * i
            elif v.region == "thoracic":
                v.depth = 26.5 + 0.85 * (i - 7)
            else:
                v.depth = 37.5 + 1.0 * (i - 19)
            above = vs[i - 1] if i > 0 else None
            below = vs[i + 1]
            gap = disc[v.region]
            v.top = 6.0 if above is None else (v.centre[1] - above.centre[1]) / 2 - gap / 2
            v.bottom = (below.centre[1] - v.centre[1]) / 2 - gap / 2
        # C1 is a thin ring; L5 sits on the sacrum's top plate, which lies 14 above its centre.
        vs[0].top, vs[0].bottom = 6.0, 6.0
        l5, sacrum = vs[23], vs[24]
        plate = rotate_point((-1.0, -14.0), sacrum.tilt)[1] + sacrum.centre[1]
        l5.bottom = (plate - l5.centre[1] - disc["lumbar"]) / math.cos(math.radians(l5.tilt))
        sacrum.depth, sacrum.top, sacrum.bottom = 41.0, 14.0, 25.0

    def discs(self):
        """Disc outlines between neighbouring bodies (C2-C3 down to L5-sacrum)."""
        out = []
        vs = self.vertebrae
        for upper, lower in zip(vs[1:24], vs[2:25]):
            if lower.ident == "Sacrum":
                ft = lower.to_picture((19.5, -14.0))
                bt = lower.to_picture((-22.0, -14.0))
            else:
                ft, bt = lower.body_corners()[0], lower.body_corners()[1]
            fb, bb = upper.body_corners()[2], upper.body_corners()[3]
            mid_front = ((fb[0] + ft[0]) / 2 + 2.0, (fb[1] + ft[1]) / 2)
            out.append(f"M{num(fb[0])},{num(fb[1])} Q{num(mid_front[0])},{num(mid_front[1])} "
                       f"{num(ft[0])},{num(ft[1])} L{num(bt[0])},{num(bt[1])} "
                       f"L{num(bb[0])},{num(bb[1])} Z")
        return out


SPINE = SpineModel()


def vertebra_bone(doc, v):
    """A vertebra as drawn in Spine_Head.png."""
    fill = doc.linear(-25, 0, 25, 0, [(0, BONE_SHADE, 1), (0.55, BONE, 1), (1, BONE, 1)])
    shapes = v.parts()
    return group([union(shapes, fill, BONE_LINE, 0.9)] + v.details(), transform=v.transform())


def draw_spine_head(doc):
    """The skull and the column: always shown on the chart, zoomed or not."""
    draw_skull(doc)
    doc.add(group([path(d, fill=doc.linear(0, 0, 0, SPINE_H, [(0, DISC, 1), (1, DISC, 1)]),
                        stroke=mix(DISC, (0, 0, 0), 0.3), stroke_width=0.7)
                   for d in SPINE.discs()]))
    # Bottom first, so that each vertebra lies over the one beneath it.
    for v in reversed(SPINE.vertebrae):
        doc.add(vertebra_bone(doc, v))


def draw_skull(doc):
    bone = doc.radial(200, 40, 170, [(0, (248, 244, 234), 1), (0.7, BONE, 1), (1, BONE_SHADE, 1)])
    line = dict(stroke=BONE_LINE, stroke_width=1.2, stroke_linejoin="round")
    cranium = ("M104,134 C84,120 74,94 78,68 C84,34 118,12 162,11 C208,10 246,28 258,58 "
               "C262,67 263,74 260,80 C257,83 257,86 260,89 C265,95 270,100 272,106 L264,109 "
               "C262,114 266,118 270,120 C268,124 266,128 265,132 L248,134 C234,133 224,129 "
               "214,122 C206,117 198,120 190,124 C182,130 176,134 168,136 C156,139 140,140 128,140 "
               "C118,140 110,138 104,134 Z")
    mandible = ("M196,112 C199,124 196,140 193,150 C194,160 204,165 216,165 C234,166 250,171 262,171 "
                "C270,169 273,161 270,152 C268,145 267,140 265,137 L250,137 C236,138 224,140 216,135 "
                "C211,129 210,121 211,113 L206,119 C203,115 200,112 196,112 Z")
    doc.add(group([path(mandible, fill=bone, **line), path(cranium, fill=bone, **line)],
                  filter=doc.shadow(1.5, 2, 0.35)))
    shade = mix(BONE_SHADE, BONE_LINE, 0.35)
    doc.add(group([
        # Eye socket, nasal opening, ear canal.
        ellipse(235, 78, 15.5, 14.5, fill=shade, **line),
        ellipse(238, 80, 9, 8.5, fill=mix(shade, BONE_LINE, 0.5), fill_opacity=0.6),
        path("M262,95 C258,100 257,106 262,110 C265,106 265,100 262,95 Z", fill=shade,
             **line),
        ellipse(188, 106, 4.5, 5, fill=shade, **line),
        # Cheekbone arch and the jaw joint beneath it.
        path("M205,99 C218,95 236,94 250,98 C246,103 238,104 230,103 C220,103 212,104 205,104 Z",
             fill=BONE, **line),
        # Teeth.
        group([rect(240 + i * 4.6, 130.5, 4.0, 6.0, rx=1.5, fill=(252, 250, 244), stroke=BONE_LINE,
                    stroke_width=0.5) for i in range(6)]),
        group([rect(241 + i * 4.5, 137.5, 3.9, 5.5, rx=1.5, fill=(252, 250, 244), stroke=BONE_LINE,
                    stroke_width=0.5) for i in range(6)]),
        # Sutures: fine seams of the skull vault.
        path("M196,14 C200,40 206,68 214,92", fill="none", stroke=BONE_LINE, stroke_width=0.8,
             stroke_opacity=0.45, stroke_dasharray="3 2"),
        path("M112,30 C122,60 132,92 150,126", fill="none", stroke=BONE_LINE, stroke_width=0.8,
             stroke_opacity=0.45, stroke_dasharray="3 2"),
        path("M150,70 C172,74 190,82 206,96", fill="none", stroke=BONE_LINE, stroke_width=0.8,
             stroke_opacity=0.35),
    ]))


def draw_spine_context(doc):
    """Spine.png: the body around the column (outline, ribs, pelvis); faded out when zoomed."""
    outline = smooth_path([
        (160, 2), (222, 14), (262, 44), (272, 76), (286, 104), (280, 116), (278, 128), (282, 136),
        (276, 146), (278, 168), (262, 184), (232, 196), (222, 222), (226, 262), (256, 292),
        (288, 338), (302, 400), (298, 460), (292, 510), (304, 570), (296, 630), (276, 690),
        (288, 760), (286, 840), (100, 840), (88, 760), (80, 690), (104, 620), (126, 548),
        (108, 470), (96, 380), (104, 300), (118, 230), (110, 178), (80, 132), (66, 70), (98, 22)],
        closed=True)
    skin = doc.linear(60, 0, 310, 0, [(0, (120, 180, 210), 0.14), (1, (150, 205, 228), 0.22)])
    doc.add(path(outline, fill=skin, stroke=(150, 205, 228), stroke_opacity=0.55, stroke_width=2.2))
    draw_ribs(doc)
    draw_pelvis(doc)


def draw_ribs(doc):
    """Twelve ribs seen from the side: each leaves its vertebra backwards, turns at its angle and
    sweeps down and forwards round the chest; cartilage carries the upper ten to the breastbone
    and its margin, the last two float."""
    ribs = []
    sternum_top, sternum_bottom = (234, 282), (262, 404)
    for v in SPINE.vertebrae[7:19]:
        k = int(v.ident[1:])
        head = v.to_picture((-v.depth / 2 - 6.0, -1.0))
        if k <= 7:
            t = (k - 1) / 6
            joint = (sternum_top[0] + (sternum_bottom[0] - sternum_top[0]) * t,
                     sternum_top[1] + (sternum_bottom[1] - sternum_top[1]) * t)
            front = (joint[0] - 8 - k * 3.0, joint[1] + 22 + k * 8)
        elif k <= 10:
            joint = (262 - (k - 8) * 8, 412 + (k - 8) * 14)
            front = (joint[0] - 16 - (k - 8) * 8, joint[1] + 34)
        else:
            joint = None
            front = (214 - (k - 11) * 22, head[1] + 62 - (k - 11) * 14)
        span = front[0] - head[0]
        back = (head[0] - 27, head[1] + 12)
        d = (f"M{num(head[0])},{num(head[1])} Q{num(back[0])},{num(head[1] - 6)} "
             f"{num(back[0])},{num(back[1])} C{num(back[0])},{num(back[1] + 36)} "
             f"{num(front[0] - span * 0.6)},{num(front[1] + 22)} {num(front[0])},{num(front[1])}")
        ribs.append((d, front, joint))
    bone_line = mix(BONE_LINE, WHITE, 0.2)
    doc.add(group([path(d, fill="none", stroke=bone_line, stroke_width=5.4, stroke_linecap="round")
                   for d, _, _ in ribs], stroke_opacity=0.5))
    doc.add(group([path(d, fill="none", stroke=BONE, stroke_width=3.6, stroke_linecap="round")
                   for d, _, _ in ribs], stroke_opacity=0.72))
    cartilage = []
    for _, front, joint in ribs:
        if joint:
            cartilage.append(path(f"M{num(front[0])},{num(front[1])} Q{num(joint[0] - 2)},"
                                  f"{num(front[1] - 2)} {num(joint[0])},{num(joint[1])}",
                                  fill="none", stroke=(200, 224, 232), stroke_width=2.8,
                                  stroke_linecap="round"))
    doc.add(group(cartilage, stroke_opacity=0.5))
    sternum = smooth_path([(232, 278), (241, 279), (251, 318), (264, 394), (266, 410), (260, 410),
                           (247, 368), (234, 318), (227, 283)])
    doc.add(path(sternum, fill=BONE, fill_opacity=0.7, stroke=bone_line, stroke_width=1))


def draw_pelvis(doc):
    bone = doc.linear(120, 560, 270, 760, [(0, BONE, 0.62), (1, BONE_SHADE, 0.55)])
    line = dict(stroke=BONE_LINE, stroke_width=1.1, stroke_linejoin="round")
    ilium = smooth_path([(116, 612), (124, 582), (150, 562), (192, 554), (232, 566), (258, 592),
                         (262, 610), (252, 630), (250, 648), (238, 664), (252, 700), (270, 722),
                         (268, 746), (250, 752), (214, 748), (186, 756), (166, 748), (158, 726),
                         (150, 700), (132, 668), (118, 640)])
    doc.add(path(ilium, fill=bone, **line))
    doc.add(ellipse(230, 727, 16, 10, rotate=-12, fill=(30, 70, 94), fill_opacity=0.55, **line))
    doc.add(path("M136,600 C160,584 206,580 244,600", fill="none", stroke=BONE_LINE,
                 stroke_width=0.8, stroke_opacity=0.5))
    # Thigh bone: head in the hip socket, neck, great trochanter and shaft.
    femur = smooth_path([(196, 672), (214, 670), (226, 686), (222, 702), (214, 716), (222, 760),
                         (230, 840), (196, 840), (190, 760), (178, 722), (172, 704), (182, 694)])
    doc.add(path(femur, fill=bone, **line))
    doc.add(circle(210, 689, 15, fill=BONE, fill_opacity=0.8, **line))
    # Rim of the hip socket over the thigh bone's head.
    doc.add(path("M188,684 A23,23 0 0 1 232,682", fill="none", stroke=BONE_LINE, stroke_width=2.2,
                 stroke_linecap="round", stroke_opacity=0.8))


def draw_glow(doc, v):
    """A soft highlight of exactly vertebra v's outline, placed so that the image's centre is the
    glow centre: drawn over the spine picture at that point, it covers the vertebra."""
    colour = REGION_COLOURS[v.region]
    gx, gy = v.glow_centre
    place = f"translate({num(doc.width / 2 - gx)},{num(doc.height / 2 - gy)}) {v.transform()}"
    halo = mix(colour, WHITE, 0.45)
    shapes = v.parts()
    fill = doc.linear(-25, 0, 25, 0, [(0, mix(colour, (0, 0, 0), 0.12), 1),
                                      (1, mix(colour, WHITE, 0.22), 1)])
    doc.add(group([group(shapes, fill=halo, stroke=halo, stroke_width=3.0,
                         stroke_linejoin="round")], transform=place, filter=doc.blur(2.2),
                  opacity=0.9))
    doc.add(group([union(shapes, fill, mix(colour, WHITE, 0.6), 0.8)], transform=place))


# ---------------------------------------------------------------------------------------------
# Symptom pictures: a friendly figure, front view (back view where the areas lie behind), with
# the areas the vertebra serves lit in its region's colour and named in a caption.
# ---------------------------------------------------------------------------------------------
SYMPTOM_AREAS = {
    "C1": "Head, brain, ears", "C2": "Eyes, ears, sinuses", "C3": "Cheeks, teeth, face nerves",
    "C4": "Nose, mouth, lips", "C5": "Throat, vocal cords", "C6": "Neck, shoulders, tonsils",
    "C7": "Thyroid, shoulders, elbows", "T1": "Lower arms, hands", "T2": "Heart",
    "T3": "Lungs, chest", "T4": "Gallbladder", "T5": "Liver, circulation", "T6": "Stomach",
    "T7": "Pancreas, duodenum", "T8": "Spleen", "T9": "Adrenal glands", "T10": "Kidneys",
    "T11": "Kidneys, ureters", "T12": "Small intestine", "L1": "Large intestine",
    "L2": "Appendix, abdomen, thighs", "L3": "Bladder, pelvis, knees",
    "L4": "Lower back, sciatic nerve", "L5": "Lower legs, ankles, feet",
    "Sacrum": "Hip bones, buttocks", "Coccyx": "Rectum, end of spine",
}
BACK_VIEW = {"L4", "Sacrum", "Coccyx"}
CX = 140.0  # the figure's centre line


def mirrored(points):
    return [(2 * CX - x, y) for x, y in points]


def figure_shapes():
    """The figure's silhouette pieces (SVG elements), symmetric about CX."""
    shapes = [ellipse(CX - 19.5, 31, 3.6, 6.2), ellipse(CX + 19.5, 31, 3.6, 6.2),   # ears
              ellipse(CX, 29, 19, 21.5),                                           # head
              rect(CX - 8, 44, 16, 18, rx=5)]                                      # neck
    torso = [(CX, 56), (CX + 18, 57.5), (CX + 31, 61), (CX + 37.5, 68), (CX + 35, 84),
             (CX + 29, 104), (CX + 27, 120), (CX + 31, 136), (CX + 28, 150), (CX + 12, 156),
             (CX, 157)]
    torso += mirrored(torso[-2:0:-1])
    shapes.append(path(smooth_path(torso)))
    for side in (1, -1):
        def at(x, y):
            return (CX + side * x, y)
        shapes += [
            path(capsule_path(at(33, 68), at(42, 112), 7.8, 6.6)),     # upper arm
            path(capsule_path(at(42, 112), at(47, 150), 6.4, 4.8)),    # forearm
            ellipse(CX + side * 48.5, 160, 6.2, 9.5, rotate=-side * 6),  # hand
            path(capsule_path(at(15.5, 144), at(16.5, 204), 11.5, 8.6)),  # thigh
            path(capsule_path(at(16.5, 204), at(17, 254), 8.2, 5.4)),    # shin
            ellipse(CX + side * 19.5, 260, 9.5, 5.2),                  # foot
        ]
    return shapes


def face(back):
    face_ink = (74, 98, 114)
    hair = (160, 182, 196)
    if back:
        return [path(f"M{num(CX - 19)},{num(30)} C{num(CX - 20)},{num(8)} {num(CX + 20)},{num(8)} "
                     f"{num(CX + 19)},{num(30)} C{num(CX + 19)},{num(40)} {num(CX + 14)},{num(46)} "
                     f"{num(CX)},{num(48)} C{num(CX - 14)},{num(46)} {num(CX - 19)},{num(40)} "
                     f"{num(CX - 19)},{num(30)} Z", fill=hair)]
    return [path(f"M{num(CX - 19)},{num(27)} C{num(CX - 19)},{num(8)} {num(CX + 19)},{num(8)} "
                 f"{num(CX + 19)},{num(27)} C{num(CX + 12)},{num(17)} {num(CX - 4)},{num(14)} "
                 f"{num(CX - 19)},{num(27)} Z", fill=hair),
            circle(CX - 7, 30, 2.1, fill=face_ink), circle(CX + 7, 30, 2.1, fill=face_ink),
            path(f"M{num(CX - 6)},{num(39)} Q{num(CX)},{num(43.5)} {num(CX + 6)},{num(39)}",
                 fill="none", stroke=face_ink, stroke_width=1.6, stroke_linecap="round")]


def back_marks():
    """Back view: the line of the spine, shoulder blades and the seat crease."""
    ink = dict(fill="none", stroke=BODY_LINE, stroke_width=1.2, stroke_linecap="round")
    marks = [path(f"M{num(CX)},{num(58)} V{num(138)}", stroke_dasharray="2 3", **ink)]
    for side in (1, -1):
        marks.append(path(f"M{num(CX + side * 8)},{num(70)} Q{num(CX + side * 22)},{num(66)} "
                          f"{num(CX + side * 22)},{num(86)}", **ink))
    marks.append(path(f"M{num(CX)},{num(140)} V{num(156)}", **ink))
    return marks


def highlight(doc, colour, shapes):
    """Lit areas: a soft halo in a light tint, the areas in the region colour, a fine rim."""
    halo = mix(colour, WHITE, 0.5)
    rim = mix(colour, (0, 0, 0), 0.35) if colour == REGION_COLOURS["lumbar"] else mix(colour, WHITE, 0.7)
    return (group([group(shapes, fill=halo, stroke=halo, stroke_width=6.0, stroke_linejoin="round")],
                  filter=doc.blur(4.0), opacity=0.85) +
            group(shapes, fill=colour, fill_opacity=0.9, stroke=rim, stroke_width=1.0,
                  stroke_linejoin="round"))


def lit_lines(doc, colour, lines, width):
    """Lit nerves or tubes: strokes instead of areas."""
    halo = mix(colour, WHITE, 0.5)
    return (group([path(d, fill="none", stroke=halo, stroke_width=float(width + 5),
                        stroke_linecap="round") for d in lines], filter=doc.blur(2.5)) +
            group([path(d, fill="none", stroke=colour, stroke_width=float(width),
                        stroke_linecap="round", stroke_linejoin="round") for d in lines]))


def faint(shapes):
    """Context outlines (an organ next to the lit one) drawn faintly."""
    return group(shapes, fill="none", stroke=BODY_LINE, stroke_width=1.1, stroke_dasharray="2.5 2")


def both(fn):
    return [fn(1), fn(-1)]


def lit_areas(doc, ident, colour):
    """What each vertebra lights on the figure."""
    x = CX
    if ident == "C1":
        brain = path(f"M{num(x - 15)},{num(26)} C{num(x - 17)},{num(12)} {num(x - 4)},{num(8)} "
                     f"{num(x + 2)},{num(10)} C{num(x + 14)},{num(8)} {num(x + 18)},{num(18)} "
                     f"{num(x + 15)},{num(26)} C{num(x + 12)},{num(31)} {num(x - 12)},{num(31)} "
                     f"{num(x - 15)},{num(26)} Z")
        folds = group([path(f"M{num(x - 9)},{num(15)} q4,4 0,8 M{num(x + 1)},{num(12)} q-3,5 1,9 "
                            f"M{num(x + 9)},{num(16)} q-4,3 0,8", fill="none", stroke=WHITE,
                            stroke_width=1.1, stroke_opacity=0.75, stroke_linecap="round")])
        ring = group([ellipse(x, 29, 22, 24.5, fill="none", stroke=mix(colour, WHITE, 0.45),
                              stroke_width=3.0)], filter=doc.blur(2.0))
        ears = both(lambda s: ellipse(x + s * 19.5, 31, 3.6, 6.2))
        return ring + highlight(doc, colour, [brain] + ears) + folds
    if ident == "C2":
        eyes = both(lambda s: circle(x + s * 7, 30, 4.2))
        ears = both(lambda s: ellipse(x + s * 19.5, 31, 3.6, 6.2))
        sinus = both(lambda s: ellipse(x + s * 6, 22, 3.2, 2.0))
        pupils = group(both(lambda s: circle(x + s * 7, 30, 1.8, fill=(40, 40, 60))))
        return highlight(doc, colour, eyes + ears + sinus) + pupils
    if ident == "C3":
        cheeks = both(lambda s: ellipse(x + s * 10, 37, 5.5, 4.2))
        teeth = [rect(x - 4.5, 38.5, 9, 3.5, rx=1.5)]
        nerves = [f"M{num(x + s * 17)},{num(31)} q{num(-s * 5)},{num(-7)} {num(-s * 10)},{num(-8)} "
                  f"M{num(x + s * 17)},{num(32)} q{num(-s * 6)},{num(1)} {num(-s * 11)},{num(3)} "
                  f"M{num(x + s * 17)},{num(33)} q{num(-s * 5)},{num(6)} {num(-s * 11)},{num(9)}"
                  for s in (1, -1)]
        return lit_lines(doc, colour, nerves, 1.4) + highlight(doc, colour, cheeks + teeth)
    if ident == "C4":
        nose = path(f"M{num(x)},{num(28)} L{num(x + 4)},{num(35)} Q{num(x)},{num(37)} {num(x - 4)},"
                    f"{num(35)} Z")
        mouth = ellipse(x, 40.2, 6.5, 2.8)
        tubes = [f"M{num(x + s * 18)},{num(32)} Q{num(x + s * 10)},{num(35)} {num(x + s * 4)},{num(34)}"
                 for s in (1, -1)]
        return lit_lines(doc, colour, tubes, 1.4) + highlight(doc, colour, [nose, mouth])
    if ident == "C5":
        throat = rect(x - 6.5, 45, 13, 14, rx=5)
        glands = both(lambda s: circle(x + s * 9.5, 47, 2.6))
        cords = group([path(f"M{num(x - 3)},{num(48)} L{num(x)},{num(56)} L{num(x + 3)},{num(48)}",
                            fill="none", stroke=WHITE, stroke_width=1.1)])
        return highlight(doc, colour, [throat] + glands) + cords
    if ident == "C6":
        yoke = path(smooth_path([(x - 8, 44), (x + 8, 44), (x + 10, 56), (x + 24, 58.5),
                                 (x + 34, 62), (x + 32, 67), (x + 18, 65), (x + 6, 63),
                                 (x - 6, 63), (x - 18, 65), (x - 32, 67), (x - 34, 62),
                                 (x - 24, 58.5), (x - 10, 56)]))
        tonsils = both(lambda s: circle(x + s * 5, 46, 2.0))
        return highlight(doc, colour, [yoke] + tonsils)
    if ident == "C7":
        thyroid = path(f"M{num(x)},{num(53)} C{num(x - 3)},{num(48)} {num(x - 9)},{num(49)} "
                       f"{num(x - 8)},{num(55)} C{num(x - 7)},{num(59)} {num(x - 2)},{num(58)} "
                       f"{num(x)},{num(56)} C{num(x + 2)},{num(58)} {num(x + 7)},{num(59)} "
                       f"{num(x + 8)},{num(55)} C{num(x + 9)},{num(49)} {num(x + 3)},{num(48)} "
                       f"{num(x)},{num(53)} Z")
        shoulders = both(lambda s: ellipse(x + s * 32, 67, 8.5, 6.5))
        elbows = both(lambda s: circle(x + s * 42, 112, 6.2))
        return highlight(doc, colour, [thyroid] + shoulders + elbows)
    if ident == "T1":
        arms = []
        for s in (1, -1):
            arms.append(path(capsule_path((x + s * 42, 114), (x + s * 47, 150), 6.4, 4.8)))
            arms.append(ellipse(x + s * 48.5, 160, 6.2, 9.5, rotate=-s * 6))
        return highlight(doc, colour, arms)
    if ident == "T2":
        heart = path(f"M{num(x + 6)},{num(96)} C{num(x - 6)},{num(88)} {num(x - 5)},{num(78)} "
                     f"{num(x + 1)},{num(79)} C{num(x + 4)},{num(79)} {num(x + 6)},{num(81)} "
                     f"{num(x + 7)},{num(83)} C{num(x + 9)},{num(80)} {num(x + 12)},{num(79)} "
                     f"{num(x + 14)},{num(81)} C{num(x + 18)},{num(85)} {num(x + 14)},{num(91)} "
                     f"{num(x + 6)},{num(96)} Z")
        return highlight(doc, colour, [heart])
    if ident == "T3":
        lungs = [path(smooth_path([(x - 4, 70), (x - 12, 68), (x - 21, 76), (x - 25, 94),
                                   (x - 23, 108), (x - 12, 106), (x - 5, 98)])),
                 path(smooth_path([(x + 4, 70), (x + 12, 68), (x + 21, 76), (x + 25, 94),
                                   (x + 23, 108), (x + 12, 106), (x + 5, 99), (x + 6, 86)]))]
        airway = [f"M{num(x)},{num(52)} V{num(72)} M{num(x)},{num(72)} l-6,8 M{num(x)},{num(72)} l6,8"]
        return highlight(doc, colour, lungs) + lit_lines(doc, mix(colour, WHITE, 0.3), airway, 2.2)
    liver_pts = [(x - 24, 96), (x - 10, 92), (x + 8, 95), (x + 4, 102), (x - 10, 110),
                 (x - 22, 111), (x - 26, 104)]
    kidney = lambda s: ellipse(x + s * 10.5, 120, 5.2, 8.5, rotate=s * 12)
    if ident == "T4":
        gall = ellipse(x - 12, 110, 3.6, 5.4, rotate=-20)
        duct = [f"M{num(x - 11)},{num(106)} q4,2 8,6"]
        return faint([path(smooth_path(liver_pts))]) + highlight(doc, colour, [gall]) + \
            lit_lines(doc, colour, duct, 1.3)
    if ident == "T5":
        vessels = [f"M{num(x)},{num(80)} V{num(140)}", f"M{num(x)},{num(140)} l-12,18 "
                   f"M{num(x)},{num(140)} l12,18"]
        return lit_lines(doc, mix(colour, WHITE, 0.35), vessels, 1.4) + \
            highlight(doc, colour, [path(smooth_path(liver_pts))])
    if ident == "T6":
        stomach = path(smooth_path([(x + 2, 98), (x + 9, 96), (x + 17, 99), (x + 20, 108),
                                    (x + 15, 117), (x + 5, 120), (x - 3, 117), (x - 1, 113),
                                    (x + 8, 112), (x + 11, 106), (x + 4, 103)]))
        return highlight(doc, colour, [stomach])
    if ident == "T7":
        pancreas = path(smooth_path([(x - 10, 115), (x + 2, 111), (x + 14, 108), (x + 19, 109),
                                     (x + 16, 113), (x + 4, 117), (x - 8, 120)]))
        duodenum = [f"M{num(x - 6)},{num(106)} C{num(x - 17)},{num(108)} {num(x - 18)},{num(124)} "
                    f"{num(x - 4)},{num(124)}"]
        return lit_lines(doc, colour, duodenum, 3.6) + highlight(doc, colour, [pancreas])
    if ident == "T8":
        spleen = ellipse(x + 20, 104, 4.5, 8, rotate=25)
        return highlight(doc, colour, [spleen])
    if ident == "T9":
        glands = both(lambda s: path(f"M{num(x + s * 4.5)},{num(113)} Q{num(x + s * 8)},{num(103)} "
                                     f"{num(x + s * 11)},{num(102)} Q{num(x + s * 15)},{num(106)} "
                                     f"{num(x + s * 16.5)},{num(113)} Q{num(x + s * 10.5)},{num(110.5)} "
                                     f"{num(x + s * 4.5)},{num(113)} Z"))
        return faint(both(kidney)) + highlight(doc, colour, glands)
    if ident == "T10":
        return highlight(doc, colour, both(kidney))
    if ident == "T11":
        ureters = [f"M{num(x + s * 8)},{num(126)} Q{num(x + s * 7)},{num(138)} {num(x + s * 3)},{num(146)}"
                   for s in (1, -1)]
        bladder = ellipse(x, 148, 5.5, 4.2)
        return faint([bladder]) + lit_lines(doc, colour, ureters, 1.8) + \
            highlight(doc, colour, both(kidney))
    if ident == "T12":
        loops = path(f"M{num(x - 13)},{num(124)} C{num(x - 16)},{num(112)} {num(x + 16)},{num(112)} "
                     f"{num(x + 13)},{num(124)} C{num(x + 18)},{num(136)} {num(x + 8)},{num(146)} "
                     f"{num(x)},{num(144)} C{num(x - 8)},{num(146)} {num(x - 18)},{num(136)} "
                     f"{num(x - 13)},{num(124)} Z")
        coils = group([path(f"M{num(x - 9)},{num(122)} q5,-4 9,0 q4,4 9,0 M{num(x - 10)},{num(130)} "
                            f"q5,-4 10,0 q5,4 10,0 M{num(x - 8)},{num(138)} q4,-4 8,0 q4,4 8,0",
                            fill="none", stroke=WHITE, stroke_width=1.2, stroke_opacity=0.8,
                            stroke_linecap="round")])
        return highlight(doc, colour, [loops]) + coils
    if ident == "L1":
        colon = [f"M{num(x - 4)},{num(146)} Q{num(x - 18)},{num(148)} {num(x - 18)},{num(136)} "
                 f"V{num(116)} Q{num(x - 18)},{num(111)} {num(x - 12)},{num(112)} H{num(x + 12)} "
                 f"Q{num(x + 18)},{num(111)} {num(x + 18)},{num(117)} V{num(138)} "
                 f"Q{num(x + 18)},{num(146)} {num(x + 6)},{num(146)} Q{num(x)},{num(146)} "
                 f"{num(x - 2)},{num(150)}"]
        return lit_lines(doc, colour, colon, 5.2)
    if ident == "L2":
        appendix = path(capsule_path((x - 15, 141), (x - 12, 149), 2.2, 1.6))
        abdomen = ellipse(x, 130, 20, 13)
        thighs = both(lambda s: path(capsule_path((x + s * 15, 152), (x + s * 17, 200), 11.5, 8.5)))
        return (group([highlight(doc, colour, [abdomen])], opacity=0.45) +
                highlight(doc, colour, thighs + [appendix]))
    if ident == "L3":
        pelvis = path(smooth_path([(x - 18, 138), (x, 134), (x + 18, 138), (x + 12, 152),
                                   (x, 156), (x - 12, 152)]))
        bladder = ellipse(x, 146, 6, 5)
        knees = both(lambda s: circle(x + s * 17, 204, 8.2))
        return (group([highlight(doc, colour, [pelvis])], opacity=0.5) +
                highlight(doc, colour, [bladder] + knees))
    if ident == "L4":
        low_back = ellipse(x, 130, 24, 9.5)
        nerves = [f"M{num(x + s * 4)},{num(134)} C{num(x + s * 14)},{num(140)} {num(x + s * 16)},{num(150)} "
                  f"{num(x + s * 16)},{num(170)} C{num(x + s * 16)},{num(196)} {num(x + s * 18)},{num(222)} "
                  f"{num(x + s * 17)},{num(250)}" for s in (1, -1)]
        return highlight(doc, colour, [low_back]) + lit_lines(doc, colour, nerves, 2.2)
    if ident == "L5":
        parts = []
        for s in (1, -1):
            parts.append(path(capsule_path((x + s * 17, 214), (x + s * 17, 254), 8.2, 5.6)))
            parts.append(ellipse(x + s * 19.5, 260, 9.5, 5.2))
        return highlight(doc, colour, parts)
    if ident == "Sacrum":
        seat = both(lambda s: ellipse(x + s * 13, 146, 13, 11))
        hips = both(lambda s: ellipse(x + s * 26, 136, 5.5, 7.5))
        sacrum = path(f"M{num(x - 7)},{num(128)} H{num(x + 7)} L{num(x)},{num(142)} Z")
        return highlight(doc, colour, seat + hips + [sacrum])
    if ident == "Coccyx":
        tail = path(f"M{num(x - 5)},{num(136)} H{num(x + 5)} L{num(x)},{num(148)} Z")
        area = ellipse(x, 149, 6, 6.5)
        return group([highlight(doc, colour, [area])], opacity=0.55) + highlight(doc, colour, [tail])
    raise KeyError(ident)


def caption(doc, ident, colour, words):
    """A pill naming the vertebra and the areas it serves, along the bottom of the picture."""
    label = {"Sacrum": "S", "Coccyx": "Co"}.get(ident, ident)
    size = 13.0
    estimate = 0.56 * size * len(words)
    badge = 22.0
    width = min(272.0, estimate + badge + 26)
    x0 = CX - width / 2
    ink = INK if colour == REGION_COLOURS["lumbar"] else WHITE
    parts = [dark_pill(doc, x0, 276, width, 24, opacity=0.92),
             circle(x0 + 13, 288, 9.5, fill=colour, stroke=WHITE, stroke_width=1.0),
             text(x0 + 13, 288, label, 8.5 if len(label) > 2 else 9.5, fill=ink, weight="bold"),
             text(x0 + 28, 288, words, size, fill=WHITE, weight="bold", anchor="start")]
    return group(parts)


def draw_symptom(doc, ident):
    colour = REGION_COLOURS[region_of(ident)]
    back = ident in BACK_VIEW
    doc.add(ellipse(CX, 150, 104, 130, fill=doc.radial(CX, 150, 130, [(0, (160, 210, 230), 0.18),
                                                                      (1, (160, 210, 230), 0)])))
    figure = union(figure_shapes(), doc.linear(0, 0, 0, 270, [(0, BODY_FILL, 1),
                                                             (1, mix(BODY_FILL, BODY_LINE, 0.3), 1)]),
                   BODY_LINE, 1.4)
    doc.add(group([figure], filter=doc.shadow(2, 3, 0.35)))
    doc.add(group(face(back) + (back_marks() if back else [])))
    doc.add(lit_areas(doc, ident, colour))
    doc.add(caption(doc, ident, colour, SYMPTOM_AREAS[ident]))


# ---------------------------------------------------------------------------------------------
# Controls of the spine chart
# ---------------------------------------------------------------------------------------------
def round_button(doc, w, h):
    cx, cy = w / 2, h / 2
    r = min(w, h) / 2 - 2
    fill = doc.linear(0, cy - r, 0, cy + r, [(0, (28, 82, 110), 1), (1, (12, 44, 66), 1)])
    return [circle(cx, cy + 1, r, fill=(0, 0, 0), fill_opacity=0.3),
            circle(cx, cy, r, fill=fill, stroke=PANEL_EDGE, stroke_width=2.2),
            circle(cx, cy, r - 3.5, fill="none", stroke=WHITE, stroke_opacity=0.12,
                   stroke_width=1.2)]


def draw_zoom_button(doc, sign):
    doc.add(*round_button(doc, doc.width, doc.height))
    doc.add(icon_magnifier(doc.width / 2 + 1, doc.height / 2 + 1, 30, WHITE, sign))


def draw_close_button(doc):
    cx, cy = doc.width / 2, doc.height / 2
    r = min(cx, cy) - 2
    doc.add(circle(cx, cy + 1, r, fill=(0, 0, 0), fill_opacity=0.3),
            circle(cx, cy, r, fill=doc.linear(0, 0, 0, doc.height, [(0, WHITE, 1),
                                                                   (1, (222, 234, 240), 1)]),
                   stroke=TEAL, stroke_width=3),
            path(f"M{num(cx - 10)},{num(cy - 10)} L{num(cx + 10)},{num(cy + 10)} "
                 f"M{num(cx + 10)},{num(cy - 10)} L{num(cx - 10)},{num(cy + 10)}",
                 stroke=(16, 58, 84), stroke_width=5, stroke_linecap="round"))


def draw_text_box(doc):
    """The effect panel's box and the tour's welcome box: a light card for dark or coloured text.
    Its right 80 units show as the tab at the screen's left edge."""
    w, h = doc.width, doc.height
    card = rounded_rect_path(2, 2, w - 4, h - 5, 16)
    fill = doc.linear(0, 0, 0, h, [(0, (250, 252, 252), 1), (1, (231, 240, 244), 1)])
    doc.add(group([path(card, fill=fill, stroke=TEAL, stroke_width=2.2)],
                  filter=doc.shadow(1.5, 1.5, 0.35)))
    doc.add(path(rounded_rect_path(6, 6, w - 12, h - 13, 12), fill="none", stroke=TEAL,
                 stroke_opacity=0.25, stroke_width=1))


def draw_arrow(doc):
    """Points left in its own pixels; the panel mirrors it to point right while it is in."""
    cx, cy = doc.width / 2, doc.height / 2
    doc.add(circle(cx, cy + 0.8, 15.5, fill=(0, 0, 0), fill_opacity=0.18),
            circle(cx, cy, 15.5, fill=doc.linear(0, 3, 0, 34, [(0, (70, 160, 190), 1),
                                                              (1, (40, 112, 140), 1)])),
            chevron(cx - 1.5, cy, 7, WHITE, direction=-1, width=3.6))


def draw_new_menu(doc):
    """The menu bar: 'Menu' over the menu button (x 4..89) and 'Clinic Finder' over the
    clinic-finder item (x 95..245); the bar fades out to the right."""
    w, h = doc.width, doc.height
    fill = doc.linear(0, 0, w, 0, [(0, PANEL, 0.93), (0.6, PANEL, 0.9), (1, PANEL, 0)])
    edge = doc.linear(0, 0, w, 0, [(0, PANEL_EDGE, 0.9), (0.62, PANEL_EDGE, 0.8), (1, PANEL_EDGE, 0)])
    doc.add(path(f"M0,1 H{w} V{h - 1} H0 Z", fill=fill))
    doc.add(path(f"M0,{h - 1.2} H{w}", stroke=edge, stroke_width=1.6))
    doc.add(path(f"M0,1.2 H{w}", stroke=edge, stroke_width=0.8, stroke_opacity=0.5))
    doc.add(icon_menu(19, 15.5, 13, WHITE), text(32, 15.5, "Menu", 14, weight="bold", anchor="start"))
    doc.add(path("M92,7 V24", stroke=WHITE, stroke_opacity=0.3, stroke_width=1))
    doc.add(icon_pin(108, 15.5, 14, TEAL_LIGHT, PANEL),
            text(120, 15.5, "Clinic Finder", 14, weight="bold", anchor="start"))


def draw_new_search(doc):
    """The drop-down's two entries: search by body part (upper row) and by symptom (lower row)."""
    w, h = doc.width, doc.height
    doc.add(group([dark_pill(doc, 2, 3, w - 4, h - 6, r=10, opacity=0.97)],
                  filter=doc.shadow(2, 2, 0.4)))
    doc.add(path(f"M12,35.5 H{w - 8}", stroke=WHITE, stroke_opacity=0.22, stroke_width=1))
    for cy, words, icon in ((20.5, "Body Part", "body"), (50.5, "Symptom", "pulse")):
        if icon == "body":
            doc.add(circle(24, cy - 6, 3.2, fill=TEAL_LIGHT),
                    path(capsule_path((24, cy - 1), (24, cy + 6), 4.0, 3.2), fill=TEAL_LIGHT))
        else:
            doc.add(path(f"M14,{num(cy)} H19 L21.5,{num(cy - 7)} L25.5,{num(cy + 7)} L28,"
                         f"{num(cy - 2)} H34", fill="none", stroke=TEAL_LIGHT, stroke_width=2.2,
                         stroke_linecap="round", stroke_linejoin="round"))
        doc.add(text(42, cy - 6, "SEARCH BY", 8, fill=TEAL_LIGHT, weight="bold", anchor="start",
                     spacing=1.2))
        doc.add(text(42, cy + 5, words, 14, weight="bold", anchor="start"))
        doc.add(chevron(w - 16, cy, 5, WHITE, width=2.2))


def draw_large_list(doc):
    """The tall panel behind a search list. Row labels start at its left edge, so that edge fades
    into the shaded chart instead of cutting the text."""
    w, h = doc.width, doc.height
    fill = doc.linear(0, 0, w, 0, [(0, PANEL, 0), (0.08, PANEL, 0.9), (1, PANEL, 0.95)])
    shape = f"M0,2 H{w - 14} Q{w - 2},2 {w - 2},14 V{h - 14} Q{w - 2},{h - 2} {w - 14},{h - 2} H0 Z"
    doc.add(path(shape, fill=fill))
    edge = doc.linear(0, 0, w, 0, [(0, PANEL_EDGE, 0), (0.15, PANEL_EDGE, 0.8), (1, PANEL_EDGE, 0.8)])
    doc.add(path(f"M0,2 H{w - 14} Q{w - 2},2 {w - 2},14 V{h - 14} Q{w - 2},{h - 2} {w - 14},{h - 2} H0",
                 fill="none", stroke=edge, stroke_width=1.4))


def draw_list_item(doc):
    """A search-list row (30 units high, which sets the row height): a hairline beneath the
    label and a small chevron at the right end; the rest is clear."""
    w, h = doc.width, doc.height
    line = doc.linear(0, 0, w, 0, [(0, WHITE, 0), (0.3, WHITE, 0.22), (1, WHITE, 0.22)])
    doc.add(path(f"M0,{h - 0.6} H{w - 4}", stroke=line, stroke_width=1.2))
    doc.add(chevron(w - 14, h / 2, 4.5, TEAL_LIGHT, width=1.8))


def draw_callout(doc, pointer_y):
    """A tour callout: dark card with a pointer on its left side (the tour mirrors it to point
    right). Its text is cream, written by the tour."""
    w, h = doc.width, doc.height
    left, top, right, bottom, r = 13.0, 2.0, w - 2.0, h - 4.0, 11.0
    py = pointer_y
    shape = (f"M{num(left + r)},{num(top)} H{num(right - r)} Q{num(right)},{num(top)} {num(right)},"
             f"{num(top + r)} V{num(bottom - r)} Q{num(right)},{num(bottom)} {num(right - r)},"
             f"{num(bottom)} H{num(left + r)} Q{num(left)},{num(bottom)} {num(left)},{num(bottom - r)} "
             f"V{num(py + 9)} L1.5,{num(py)} L{num(left)},{num(py - 9)} V{num(top + r)} "
             f"Q{num(left)},{num(top)} {num(left + r)},{num(top)} Z")
    fill = doc.linear(0, top, 0, bottom, [(0, (22, 78, 104), 0.97), (1, (12, 50, 72), 0.97)])
    doc.add(group([path(shape, fill=fill, stroke=(150, 214, 232), stroke_width=1.6,
                        stroke_linejoin="round")], filter=doc.shadow(2, 2, 0.45)))


# ---------------------------------------------------------------------------------------------
# Clinic finder
# ---------------------------------------------------------------------------------------------
def draw_find_back(doc):
    w, h = doc.width, doc.height
    doc.add(dark_pill(doc, 1, 1, w - 2, h - 2))
    doc.add(circle(16, h / 2, 10, fill=TEAL), chevron(15, h / 2, 4.5, WHITE, direction=-1, width=2.4))
    doc.add(text(33, h / 2, "Back to Spine", 14, weight="bold", anchor="start"))


def draw_state_button(doc, name):
    w, h = doc.width, doc.height
    fill = doc.linear(0, 0, 0, h, [(0, (78, 172, 198), 1), (1, (36, 112, 140), 1)])
    doc.add(path(rounded_rect_path(1, 1, w - 2, h - 2, (h - 2) / 2), fill=fill,
                 stroke=(170, 226, 240), stroke_width=1.2))
    doc.add(path(f"M{num(h / 2)},3.2 H{num(w - h / 2)}", stroke=WHITE, stroke_opacity=0.35,
                 stroke_width=1.2, stroke_linecap="round"))
    doc.add(text(w / 2, h / 2, name, 14, weight="bold"))


def draw_find_book(doc):
    """Four actions in quarters, in the order of the touch areas over them: call (top left),
    book online (top right), website (bottom left), map (bottom right)."""
    tiles = [(1, 1, "Call", "phone"), (113, 1, "Book Online", "calendar"),
             (1, 49, "Website", "globe"), (113, 49, "Map", "pin")]
    for x, y, label, icon in tiles:
        w, h = 110.0, 46.0
        doc.add(dark_pill(doc, x, y, w, h, r=9))
        cx, cy = x + 18, y + h / 2
        doc.add(circle(cx, cy, 12.5, fill=TEAL))
        if icon == "phone":
            doc.add(icon_phone(cx, cy, 13, WHITE))
        elif icon == "calendar":
            doc.add(icon_calendar(cx, cy + 0.5, 12, WHITE, TEAL))
        elif icon == "globe":
            doc.add(icon_globe(cx, cy, 15, WHITE))
        else:
            doc.add(icon_pin(cx, cy - 0.5, 14, WHITE, TEAL))
        doc.add(text(x + 35, cy, label, 12 if len(label) > 8 else 14, weight="bold",
                     anchor="start"))


# The list view's window inside the frame, in the frame's own pixels: the frame is shown at
# 0.9 centred on (140, 160) and the list lies at (31, 60), 220 x 200, in content units.
LIST_WINDOW = ((31 - (140 - 0.9 * 130)) / 0.9, (60 - (160 - 0.9 * 126.5)) / 0.9, 220 / 0.9, 200 / 0.9)


def draw_find_list_box(doc):
    w, h = doc.width, doc.height
    x, y, lw, lh = LIST_WINDOW
    doc.add(group([dark_pill(doc, 1, 1, w - 2, h - 2, r=14, opacity=0.9)],
                  filter=doc.shadow(2, 3, 0.4)))
    doc.add(path(rounded_rect_path(x - 1, y - 1, lw + 2, lh + 2, 9), fill=(6, 22, 34),
                 fill_opacity=0.75, stroke=PANEL_EDGE, stroke_opacity=0.5, stroke_width=1))


def draw_list_mask(doc):
    """Mask of the clinic list: opaque white where rows show (white in colour and alpha alike),
    clear outside, with the rows fading out over the top and bottom 8 units."""
    w, h = doc.width, doc.height
    fade = doc.linear(0, 0, 0, h, [(0, (0, 0, 0), 0), (0.04, WHITE, 1), (0.96, WHITE, 1),
                                   (1, (0, 0, 0), 0)])
    doc.add(path(rounded_rect_path(0, 0, w, h, 8), fill=fade))


# ---------------------------------------------------------------------------------------------
# Which drawing makes which image
# ---------------------------------------------------------------------------------------------
def drawing_for(name, branding):
    """The function that draws the named image into a Doc, or None when there is none."""
    fixed = {
        "BG.png": draw_bg,
        "SplashScreen.png": lambda d: draw_splash(d, branding),
        "Spine.png": draw_spine_context,
        "Spine_Head.png": draw_spine_head,
        "ZoomINButton.png": lambda d: draw_zoom_button(d, "+"),
        "ZoomOUTButton.png": lambda d: draw_zoom_button(d, "-"),
        "TextBox.png": draw_text_box,
        "Arrow.png": draw_arrow,
        "newMenu.png": draw_new_menu,
        "newSearch.png": draw_new_search,
        "menu_LargeList.png": draw_large_list,
        "listItemBg.png": draw_list_item,
        "menu_LargeBox.png": lambda d: draw_callout(d, 40.0),
        "menu_SmallBox.png": lambda d: draw_callout(d, 31.5),
        "MeridellLogo.png": draw_meridell_logo,
        "logo.png": draw_logo,
        "CloseButton.png": draw_close_button,
        "Find_Back.png": draw_find_back,
        "Find_IL.png": lambda d: draw_state_button(d, "Illinois"),
        "Find_KY.png": lambda d: draw_state_button(d, "Kentucky"),
        "Find_TX.png": lambda d: draw_state_button(d, "Texas"),
        "Find_Book.png": draw_find_book,
        "Find_ListBox.png": draw_find_list_box,
        "Find_ListBox_MASK.png": draw_list_mask,
    }
    if name in fixed:
        return fixed[name]
    match = re.fullmatch(r"SpineGlow/(\w+)_glow\.png", name)
    if match and any(v.ident == match.group(1) for v in SPINE.vertebrae):
        return lambda d: draw_glow(d, SPINE.by_ident(match.group(1)))
    match = re.fullmatch(r"Symptom_(\w+)\.png", name)
    if match and match.group(1) in SYMPTOM_AREAS:
        return lambda d: draw_symptom(d, match.group(1))
    return None


def read_branding(path):
    """The app's name and the copyright notice from shell/branding.h, so the artwork and the code
    say the same."""
    with open(path, encoding="utf-8") as f:
        source = f.read()

    def constant(name):
        match = re.search(name + r'\s*=\s*"((?:[^"\\]|\\.)*)"', source)
        if not match:
            raise SystemExit(f"{path}: {name} not found")
        return re.sub(r"\\u([0-9A-Fa-f]{4})", lambda m: chr(int(m.group(1), 16)), match.group(1))

    return {"name": constant("kAppName"), "maker": constant("kMakerName"),
            "copyright": constant("kCopyrightNotice")}


def read_image_list(path):
    images = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if line:
                parts = line.split()
                if len(parts) != 3:
                    raise SystemExit(f"{path}:{number}: expected 'NAME WIDTH HEIGHT'")
                images.append((parts[0], int(parts[1]), int(parts[2])))
    return images


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--images")
    parser.add_argument("--branding")
    parser.add_argument("--out")
    parser.add_argument("--icons", help="write the home-screen icons' SVGs into this directory instead")
    args = parser.parse_args()
    if args.icons:
        write_icons(args.icons)
        return 0
    if not (args.images and args.branding and args.out):
        parser.error("--images, --branding and --out are needed (or --icons alone)")

    branding = read_branding(args.branding)
    missing = []
    for name, width, height in read_image_list(args.images):
        draw = drawing_for(name, branding)
        if draw is None:
            missing.append(name)
            continue
        doc = Doc(width, height)
        draw(doc)
        target = os.path.join(args.out, name[:-len(".png")] + ".svg")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "w", encoding="utf-8") as f:
            f.write(doc.svg())
    if missing:
        print("no drawing for: " + ", ".join(missing), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
