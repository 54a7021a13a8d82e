"""Landscape toolkit for the 1280 x 720 backgrounds (drawn at 640 x 360, saved at 2x).

Contents
  Scene         one picture with its light: sky colours, sun side, haze colour
  sky           banded, dithered gradients; sun, moon, stars; clouds
  terrain       mountain ranges, hills, tree lines, water
  buildings     houses, churches, factories, chimneys, towers, bridges, ships ...
  ground        the strip at the bottom where the turret and the troopers stand

Every layer takes its colours from the Scene so one picture keeps one light.
The ground strip starts at art row GROUND_TOP (screen y 640).
"""

from __future__ import annotations

import math
from dataclasses import dataclass, field

import numpy as np

import palette as P
from pixel import (Canvas, bayer, ellipse_mask, fbm, grid, hexc, mix, poly_mask, quantise, rect_mask, ridge,
                   rgba, with_alpha)

W, H = 640, 360
GROUND_TOP = 320


@dataclass
class Scene:
    sky: list                      # gradient stops from the top of the sky to the horizon
    horizon_y: int = 290           # art row where the sky gradient ends
    haze: tuple = (200, 200, 210, 255)
    sun_side: float = -1.0         # -1: light from the left, +1: from the right
    seed: int = 1
    canvas: Canvas = field(default=None)

    def __post_init__(self):
        self.canvas = Canvas(W, H)
        self.rng = np.random.default_rng(self.seed)


# --------------------------------------------------------------------------- sky


def sky_gradient(s: Scene, bands: int = 9) -> None:
    c = s.canvas
    stops = [rgba(x) for x in s.sky]
    ys = np.arange(H, dtype=np.float32)
    t = np.clip(ys / max(1, s.horizon_y), 0, 1)
    cols = []
    for b in range(bands):
        u = b / (bands - 1) * (len(stops) - 1)
        i = min(int(u), len(stops) - 2)
        cols.append(mix(stops[i], stops[i + 1], u - i))
    idx = quantise(np.repeat(t[:, None], W, axis=1), bands, dither=True)
    pal = np.array(cols, dtype=np.uint8)
    c.a[:, :] = pal[idx]


def stars(s: Scene, count: int, max_y: int, colour=(230, 230, 255, 255)) -> None:
    r = s.rng
    for _ in range(count):
        x, y = int(r.integers(0, W)), int(r.integers(0, max_y))
        bright = r.random()
        fade = min(1.0, 1.2 - y / max_y)
        col = with_alpha(colour, int(255 * max(0.15, min(1.0, bright * fade + 0.2))))
        s.canvas.put(x, y, col)
        if bright > 0.93 and fade > 0.6:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                s.canvas.put(x + dx, y + dy, with_alpha(colour, 110))


def sun(s: Scene, x: float, y: float, r: float, core, glow, glow_r: float = 2.4) -> None:
    c = s.canvas
    for k, (rr, a) in enumerate([(glow_r * 1.6, 40), (glow_r * 1.25, 60), (glow_r, 90)]):
        c.fill_mask(ellipse_mask(H, W, x, y, r * rr, r * rr), with_alpha(glow, a))
    c.fill_mask(ellipse_mask(H, W, x, y, r, r), core)


def moon(s: Scene, x: float, y: float, r: float, lit, shade, glow) -> None:
    c = s.canvas
    c.fill_mask(ellipse_mask(H, W, x, y, r * 2.6, r * 2.6), with_alpha(glow, 30))
    c.fill_mask(ellipse_mask(H, W, x, y, r * 1.7, r * 1.7), with_alpha(glow, 45))
    disc = ellipse_mask(H, W, x, y, r, r)
    c.fill_mask(disc, lit)
    c.fill_mask(disc & ~ellipse_mask(H, W, x - r * 0.35, y - r * 0.1, r, r), shade)
    for (dx, dy, rr) in [(-0.3, -0.25, 0.22), (0.2, 0.3, 0.16), (-0.1, 0.45, 0.12), (0.35, -0.3, 0.12)]:
        c.fill_mask(ellipse_mask(H, W, x + dx * r, y + dy * r, rr * r, rr * r) & disc, shade)


def clouds(s: Scene, y0: int, y1: int, cover: float, colours, seed: int, scale: int = 48,
           stretch: float = 3.0, alpha: int = 255) -> None:
    """A layer of flat-shaded clouds between rows y0 and y1; colours dark..light."""
    c = s.canvas
    rng = np.random.default_rng(seed)
    hh = y1 - y0
    n = fbm(rng, hh, int(W / stretch) + 2, max(2, int(scale / stretch)), 4)
    n = np.repeat(n, int(math.ceil(stretch)), axis=1)[:, :W] if stretch >= 1 else n
    # smooth the stretched noise back out horizontally
    from pixel import box_blur
    n = box_blur(n, 1)
    ys = np.arange(hh, dtype=np.float32)
    envelope = np.clip(np.sin(np.clip(ys / max(1, hh - 1), 0, 1) * math.pi), 0, 1) ** 0.7
    dens = n * envelope[:, None]
    thr = 1.0 - cover
    m = dens > thr * 0.75
    # light from above and the sun's side: rows just under an empty row are lit
    from pixel import shade_values
    vals = shade_values(m, light=(s.sun_side * 0.5, -1.0), soft=2, ambient=0.5, strength=0.7)
    vals += (dens - thr * 0.75) * 0.8
    layer = Canvas(W, hh)
    layer.fill_ramp(m, np.clip(vals, 0, 1), [with_alpha(col, alpha) for col in colours], dither=True, oy=y0)
    c.blit(layer, 0, y0)


# --------------------------------------------------------------------------- terrain


def mountains(s: Scene, base: int, height: float, cell: int, body, lit, seed: int, haze_to: float = 0.0,
              **_unused) -> np.ndarray:
    """A far, rounded range: one flat colour with a lit rim on the slopes facing the sun."""
    c = s.canvas
    rng = np.random.default_rng(seed)
    prof = ridge(rng, W, base, height, cell, 5, sharp=False)
    xs, ys = grid(H, W)
    m = ys >= prof[None, :]
    c.fill_mask(m, body)
    slope = np.gradient(prof)
    toward = np.repeat(((slope * -s.sun_side) > 0.02)[None, :], H, axis=0)
    rim = m & (ys < prof[None, :] + 2) & toward
    c.fill_mask(rim, lit)
    if haze_to > 0:
        haze_vals = np.clip((ys - (base - height * 0.3)) / (height * 0.5 + 1), 0, 1) * haze_to
        c.fill_mask(m & (haze_vals > bayer(H, W)), s.haze)
    return prof


def _jagged(rng, p0, p1, rough: float, depth: int = 4):
    """Points from p0 to p1 with the middle pushed about by midpoint displacement."""
    pts = [p0, p1]
    for _ in range(depth):
        out = [pts[0]]
        for a, b in zip(pts, pts[1:]):
            mx, my = (a[0] + b[0]) / 2, (a[1] + b[1]) / 2
            ln = math.hypot(b[0] - a[0], b[1] - a[1])
            nx, ny = -(b[1] - a[1]) / max(ln, 1e-6), (b[0] - a[0]) / max(ln, 1e-6)
            d = float(rng.uniform(-1, 1)) * ln * rough
            out += [(mx + nx * d, my + ny * d), b]
        pts = out
    return pts


def peaks(s: Scene, base: int, count: int, min_h: float, max_h: float, body, shadow, lit, seed: int,
          snow=None, snow_shadow=None, snow_depth: float = 0.3, haze_to: float = 0.0, spread: float = 1.5) -> None:
    """A range of sharp peaks, each with a sunny face and a shaded face and a snow cap."""
    layer = Canvas(W, H)
    rng = np.random.default_rng(seed)
    xs_apex = np.sort(rng.uniform(-30, W + 30, count))
    heights = rng.uniform(min_h, max_h, count)
    order = np.argsort(-heights)          # tallest first, smaller ones stand in front
    sun = s.sun_side or -1
    for i in order:
        ax, hgt = float(xs_apex[i]), float(heights[i])
        ay = base - hgt
        half = hgt * float(rng.uniform(spread * 0.8, spread * 1.2))
        left = _jagged(rng, (ax - half, base + 1), (ax, ay), 0.06)
        right = _jagged(rng, (ax, ay), (ax + half, base + 1), 0.06)
        foot = (ax + float(rng.uniform(-0.25, 0.25)) * half, base + 1)
        divide = _jagged(rng, (ax, ay), foot, 0.08, 3)
        whole = poly_mask(H, W, left + right[1:])
        left_face = poly_mask(H, W, left + divide[1:]) & whole
        sunny = left_face if sun < 0 else whole & ~left_face
        layer.fill_mask(whole, shadow)
        layer.fill_mask(sunny, lit)
        # a few darker gullies running down the sunny face
        for _ in range(int(hgt / 16)):
            t = float(rng.uniform(0.25, 0.8))
            gx = ax + (-1 if sun < 0 else 1) * half * t * float(rng.uniform(0.3, 0.9))
            gy = ay + hgt * t * 0.9
            g = _jagged(rng, (gx, gy - hgt * 0.12), (gx + float(rng.uniform(-3, 3)), gy + hgt * 0.18), 0.12, 3)
            for a, b in zip(g, g[1:]):
                if sunny[int(min(H - 1, max(0, a[1]))), int(min(W - 1, max(0, a[0])))]:
                    layer.line(a[0], a[1], b[0], b[1], body)
        if snow is not None:
            sd = hgt * snow_depth * float(rng.uniform(0.7, 1.2))
            lx = ax - half * sd / hgt
            rx = ax + half * sd / hgt
            bottom = _jagged(rng, (rx, ay + sd), (lx, ay + sd), 0.22, 4)
            cap = poly_mask(H, W, [(ax, ay - 0.5)] + bottom) & whole
            layer.fill_mask(cap, snow_shadow or mix(snow, shadow, 0.4))
            layer.fill_mask(cap & sunny, snow)
    if haze_to > 0:
        xs, ys = grid(H, W)
        hv = np.clip((ys - (base - max_h * 0.45)) / (max_h * 0.45 + 1), 0, 1) * haze_to
        layer.fill_mask(layer.alpha_mask() & (hv > bayer(H, W)), s.haze)
    s.canvas.blit(layer, 0, 0)


def hills(s: Scene, base: int, height: float, cell: int, colour, lit, seed: int, octaves: int = 4) -> np.ndarray:
    c = s.canvas
    rng = np.random.default_rng(seed)
    prof = ridge(rng, W, base, height, cell, octaves, sharp=False)
    xs, ys = grid(H, W)
    m = ys >= prof[None, :]
    c.fill_mask(m, colour)
    rim = m & (ys < prof[None, :] + 2)
    slope = np.gradient(prof)
    toward = (slope * -s.sun_side) > -0.05
    c.fill_mask(rim & np.repeat(toward[None, :], H, axis=0), lit)
    return prof


def pine(c: Canvas, x: float, base: float, height: float, colour, lit=None, sun_side: float = -1.0) -> None:
    """A fir silhouette of stacked tiers."""
    tiers = max(2, int(height / 5))
    width = height * 0.42
    for k in range(tiers):
        top = base - height + k * height / tiers * 0.8
        bot = top + height / tiers * 1.55
        half = width * (0.35 + 0.65 * (k + 1) / tiers)
        c.poly([(x, top), (x + half, bot), (x - half, bot)], colour)
        if lit is not None:
            edge_x = x + (-half * 0.6 if sun_side < 0 else half * 0.6)
            c.line(x, top + 1, edge_x, bot - 1, lit)
    c.rect(int(x), int(base - 2), 1, 2, colour)


def tree_line(s: Scene, prof: np.ndarray, colour, lit, seed: int, min_h: float, max_h: float,
              spacing=(3, 7), kind: str = "pine") -> None:
    rng = np.random.default_rng(seed)
    x = float(rng.uniform(0, spacing[1]))
    while x < W + 6:
        xi = int(min(W - 1, max(0, x)))
        hgt = float(rng.uniform(min_h, max_h))
        if kind == "pine":
            pine(s.canvas, x, prof[xi] + 2, hgt, colour, lit, s.sun_side)
        else:
            r = hgt / 2
            s.canvas.fill_mask(ellipse_mask(H, W, x, prof[xi] - r + 1, r * 1.1, r), colour)
            s.canvas.fill_mask(ellipse_mask(H, W, x + s.sun_side * r * 0.35, prof[xi] - r * 1.25, r * 0.55, r * 0.45), lit)
        x += float(rng.uniform(*spacing))
    # fill under the crowns so no sky shows through
    xs, ys = grid(H, W)
    s.canvas.fill_mask(ys >= prof[None, :] + 1, colour)


def water(s: Scene, y0: int, y1: int, top, bottom, glint, seed: int, glint_x: float | None = None) -> None:
    c = s.canvas
    rng = np.random.default_rng(seed)
    hh = y1 - y0
    t = np.repeat((np.arange(hh, dtype=np.float32) / max(1, hh - 1))[:, None], W, axis=1)
    idx = quantise(t, 4, dither=True, oy=y0)
    cols = np.array([mix(top, bottom, k / 3) for k in range(4)], dtype=np.uint8)
    c.a[y0:y1] = cols[idx]
    # ripple lines, denser near the viewer
    for _ in range(int(W * hh / 90)):
        y = int(rng.integers(y0, y1))
        x = int(rng.integers(0, W))
        ln = int(2 + (y - y0) / max(1, hh) * 8)
        near = glint_x is not None and abs(x - glint_x) < 18 + (y - y0) * 0.6
        col = glint if near else mix(top, glint, 0.35)
        c.hline(x, x + ln, y, with_alpha(col, 200 if near else 120))


# --------------------------------------------------------------------------- buildings


def house(c: Canvas, x: int, base: int, w: int, h: int, wall, roof, window, dark=None, lit_windows: float = 0.0,
          rng=None, chimney: bool = True, roof_h: int | None = None) -> None:
    dark = dark or mix(wall, (0, 0, 0, 255), 0.35)
    roof_h = roof_h if roof_h is not None else max(3, w // 2 - 1)
    c.rect(x, base - h, w, h, wall)
    c.vline(x + w - 1, base - h, base - 1, dark)
    c.poly([(x - 1, base - h), (x + w / 2, base - h - roof_h), (x + w + 1, base - h)], roof)
    c.line(x - 1, base - h, x + w / 2, base - h - roof_h, mix(roof, (255, 255, 255, 255), 0.25))
    if chimney:
        c.rect(x + w - 3, base - h - roof_h + 1, 2, roof_h - 1, dark)
    for wx in range(x + 2, x + w - 2, 4):
        for wy in range(base - h + 2, base - 3, 5):
            on = rng is not None and rng.random() < lit_windows
            c.rect(wx, wy, 2, 2, (255, 214, 120, 255) if on else window)
    c.rect(x + w // 2 - 1, base - 4, 2, 4, dark)


def onion_church(c: Canvas, x: int, base: int, scale: float, wall, roof, gold, dark) -> None:
    w = int(14 * scale)
    h = int(16 * scale)
    c.rect(x, base - h, w, h, wall)
    c.vline(x + w - 1, base - h, base - 1, dark)
    # tower with an onion dome and a cross
    tw = max(4, int(6 * scale))
    tx = x + w // 2 - tw // 2
    th = int(14 * scale)
    c.rect(tx, base - h - th, tw, th, wall)
    c.vline(tx + tw - 1, base - h - th, base - h, dark)
    dome_y = base - h - th
    c.fill_mask(ellipse_mask(c.h, c.w, tx + tw / 2, dome_y - 2.5 * scale, tw * 0.75, 3.2 * scale), roof)
    c.poly([(tx + tw / 2 - 1.5, dome_y - 4.5 * scale), (tx + tw / 2, dome_y - 8 * scale), (tx + tw / 2 + 1.5, dome_y - 4.5 * scale)], roof)
    c.vline(int(tx + tw / 2), int(dome_y - 12 * scale), int(dome_y - 7 * scale), gold)
    c.hline(int(tx + tw / 2) - 1, int(tx + tw / 2) + 1, int(dome_y - 10 * scale), gold)
    c.put(int(tx + tw / 2) - 1, int(dome_y - 3 * scale), mix(roof, (255, 255, 255, 255), 0.4))
    c.poly([(x - 1, base - h), (x + w / 2, base - h - 4 * scale), (x + w + 1, base - h)], roof)
    c.rect(tx + 1, base - h - th + 3, max(1, tw - 3), 3, dark)
    c.rect(x + 2, base - 6, 2, 3, dark)
    c.rect(x + w - 5, base - 6, 2, 3, dark)


def chimney_stack(c: Canvas, x: int, base: int, w: int, h: int, colour, band, smoke_cols=None, seed: int = 0,
                  lean: float = 1.0) -> None:
    c.poly([(x, base), (x + 1, base - h), (x + w - 1, base - h), (x + w, base)], colour)
    for k in (3, 8):
        c.rect(x + 1, base - h + k, w - 2, 2, band)
    if smoke_cols:
        rng = np.random.default_rng(seed)
        px, py = x + w / 2, base - h - 2
        for k in range(9):
            r = 2 + k * 0.9
            px += lean * (1.8 + k * 0.5)
            py -= 2.2 + k * 0.4
            col = smoke_cols[min(len(smoke_cols) - 1, k // 3)]
            c.fill_mask(ellipse_mask(c.h, c.w, px + rng.uniform(-1, 1), py, r * 1.2, r * 0.8),
                        with_alpha(col, max(40, 210 - k * 18)))


def cooling_tower(c: Canvas, x: int, base: int, w: int, h: int, colour, lit, dark) -> None:
    pts_l, pts_r = [], []
    for k in range(h + 1):
        t = k / h
        waist = 1 - 0.28 * math.sin(t * math.pi * 0.95)
        half = w / 2 * waist * (1.0 - 0.12 * t)
        y = base - k
        pts_l.append((x + w / 2 - half, y))
        pts_r.append((x + w / 2 + half, y))
    c.poly(pts_l + list(reversed(pts_r)), colour)
    for (px, py) in pts_l[::1]:
        c.put(int(px), int(py), lit)
    for (px, py) in pts_r[::1]:
        c.put(int(px) - 1, int(py), dark)
    c.hline(int(pts_l[-1][0]), int(pts_r[-1][0]) - 1, base - h, dark)


def crane(c: Canvas, x: int, base: int, h: int, jib: int, colour, sun_side: float = -1) -> None:
    c.rect(x, base - h, 2, h, colour)
    for y in range(base - h + 2, base, 4):
        c.line(x, y, x + 1, y + 3, mix(colour, (0, 0, 0, 255), 0.3))
    c.hline(x - jib // 3, x + jib, base - h, colour)
    c.line(x + 1, base - h - 4, x + jib, base - h, colour)
    c.line(x + 1, base - h - 4, x - jib // 3, base - h, colour)
    c.vline(x + jib - 2, base - h, base - h + 8, colour)
    c.rect(x - jib // 3, base - h + 1, 3, 2, colour)


def truss_bridge(c: Canvas, x0: int, x1: int, deck: int, height: int, colour, lit, piers, water_y: int) -> None:
    c.rect(x0, deck, x1 - x0, 2, colour)
    span = 24
    for sx in range(x0, x1, span):
        ex = min(x1, sx + span)
        mid = (sx + ex) / 2
        # curved top chord
        prev = None
        for k in range(0, ex - sx + 1):
            t = k / max(1, ex - sx)
            y = deck - height * math.sin(t * math.pi) ** 0.6
            if prev:
                c.line(prev[0], prev[1], sx + k, y, colour)
            prev = (sx + k, y)
        for k in range(0, ex - sx + 1, 4):
            t = k / max(1, ex - sx)
            y = deck - height * math.sin(t * math.pi) ** 0.6
            c.line(sx + k, y, sx + k + (2 if k < (ex - sx) / 2 else -2), deck, colour)
        c.line(sx, deck - 1, mid, deck - height, lit)
        c.rect(sx - 1, deck, 3, water_y - deck + 2, piers)


def lighthouse(c: Canvas, x: int, base: int, h: int, white, red, dark, light) -> None:
    for k in range(h):
        t = k / h
        half = 3.5 - 1.5 * t
        band = (k // 5) % 2 == 0
        c.hline(int(x - half), int(x + half), base - k, red if band else white)
        c.put(int(x + half), base - k, dark)
    top = base - h
    c.rect(x - 3, top - 4, 7, 4, dark)
    c.rect(x - 2, top - 3, 5, 2, light)
    c.poly([(x - 3, top - 4), (x + 0.5, top - 7), (x + 4, top - 4)], red)
    c.hline(x - 4, x + 4, top, dark)


def ship(c: Canvas, x: int, waterline: int, length: int, hull, deck, cabin, lit) -> None:
    c.poly([(x, waterline - 4), (x + length, waterline - 5), (x + length - 4, waterline), (x + 3, waterline)], hull)
    c.hline(x + 1, x + length - 1, waterline - 5, deck)
    cx = x + int(length * 0.62)
    c.rect(cx, waterline - 11, 9, 6, cabin)
    c.rect(cx + 2, waterline - 15, 4, 4, cabin)
    c.rect(cx + 3, waterline - 18, 2, 3, hull)
    for wx in range(cx + 1, cx + 8, 2):
        c.put(wx, waterline - 9, lit)
    c.vline(x + length // 4, waterline - 16, waterline - 5, hull)
    c.line(x + length // 4, waterline - 16, x + length // 4 + 10, waterline - 6, hull)


def castle(c: Canvas, x: int, base: int, scale: float, wall, lit, dark, roof, window) -> None:
    def tower(tx, tw, th, cone=True):
        c.rect(tx, base - th, tw, th, wall)
        c.vline(tx, base - th, base - 1, lit)
        c.vline(tx + tw - 1, base - th, base - 1, dark)
        if cone:
            c.poly([(tx - 1, base - th), (tx + tw / 2, base - th - tw * 1.2), (tx + tw + 1, base - th)], roof)
        else:
            for mx in range(tx, tx + tw, 2):
                c.rect(mx, base - th - 2, 1, 2, wall)
        c.rect(tx + tw // 2 - 1, base - th + 4, 2, 3, window)

    s = scale
    c.rect(x, base - int(22 * s), int(70 * s), int(22 * s), wall)
    for mx in range(x, x + int(70 * s), 3):
        c.rect(mx, base - int(22 * s) - 2, 2, 2, wall)
    c.hline(x, x + int(70 * s), base - int(22 * s), lit)
    tower(x - int(4 * s), int(10 * s), int(34 * s))
    tower(x + int(24 * s), int(12 * s), int(46 * s))
    tower(x + int(44 * s), int(9 * s), int(30 * s), cone=False)
    tower(x + int(64 * s), int(10 * s), int(38 * s))
    c.rect(x + int(33 * s), base - int(9 * s), int(6 * s), int(9 * s), dark)
    c.fill_mask(ellipse_mask(c.h, c.w, x + 36 * s, base - 9 * s, 3 * s, 3 * s), dark)


def storage_tank(c: Canvas, x: int, base: int, w: int, h: int, colour, lit, dark) -> None:
    c.rect(x, base - h, w, h, colour)
    c.fill_mask(ellipse_mask(c.h, c.w, x + w / 2, base - h, w / 2, 2), lit)
    c.vline(x, base - h, base - 1, lit)
    c.vline(x + w - 1, base - h, base - 1, dark)
    for y in range(base - h + 3, base, 4):
        c.hline(x, x + w - 1, y, mix(colour, dark, 0.4))


def flare_stack(c: Canvas, x: int, base: int, h: int, colour, flame_cols) -> None:
    c.rect(x, base - h, 2, h, colour)
    for y in range(base - h + 4, base, 6):
        c.hline(x - 2, x + 3, y, colour)
    fx, fy = x + 1, base - h - 1
    c.fill_mask(ellipse_mask(c.h, c.w, fx, fy - 4, 6, 8), with_alpha(flame_cols[2], 70))
    c.poly([(fx - 3, fy), (fx - 1, fy - 8), (fx + 1, fy - 12), (fx + 2, fy - 6), (fx + 4, fy)], flame_cols[1])
    c.poly([(fx - 1.5, fy), (fx + 0.5, fy - 7), (fx + 2.5, fy)], flame_cols[0])


def refinery_column(c: Canvas, x: int, base: int, w: int, h: int, colour, lit, dark) -> None:
    c.rect(x, base - h, w, h, colour)
    c.vline(x, base - h, base - 1, lit)
    c.vline(x + w - 1, base - h, base - 1, dark)
    for y in range(base - h + 4, base, 7):
        c.hline(x - 2, x + w + 1, y, dark)
        c.put(x - 2, y - 1, dark)
        c.put(x + w + 1, y - 1, dark)
    c.rect(x + w // 2, base - h - 4, 1, 4, dark)


def skyline(c: Canvas, rng, x0: int, x1: int, base: int, min_h: int, max_h: int, colour, window, lit_frac: float,
            lit_colour=(255, 214, 120, 255), gap=(0, 2), roof=None) -> None:
    x = x0
    while x < x1:
        bw = int(rng.integers(8, 20))
        bh = int(rng.integers(min_h, max_h))
        c.rect(x, base - bh, bw, bh, colour)
        kind = rng.random()
        if kind < 0.15:
            c.poly([(x, base - bh), (x + bw / 2, base - bh - bw * 0.4), (x + bw, base - bh)], roof or colour)
        elif kind < 0.3:
            c.rect(x + bw // 2, base - bh - 5, 1, 5, colour)
        for wy in range(base - bh + 3, base - 2, 4):
            for wx in range(x + 2, x + bw - 2, 3):
                on = rng.random() < lit_frac
                c.put(wx, wy, lit_colour if on else window)
        x += bw + int(rng.integers(*gap))


def pylon(c: Canvas, x: int, base: int, h: int, colour) -> None:
    c.line(x - 4, base, x, base - h, colour)
    c.line(x + 4, base, x, base - h, colour)
    c.hline(x - 6, x + 6, base - h + 4, colour)
    c.hline(x - 4, x + 4, base - h + 9, colour)
    c.line(x - 3, base - 4, x + 3, base - 10, colour)
    c.line(x + 3, base - 4, x - 3, base - 10, colour)


def windmill(c: Canvas, x: int, base: int, h: int, wall, roof, sail, sails: bool = True) -> None:
    """A windmill; without `sails` the game turns a sheet of them on the hub (x, base - h - 1)."""
    c.poly([(x - 5, base), (x - 3, base - h), (x + 3, base - h), (x + 5, base)], wall)
    c.poly([(x - 4, base - h), (x, base - h - 5), (x + 4, base - h)], roof)
    cx, cy = x, base - h - 1
    for k in range(4 if sails else 0):
        a = k * math.pi / 2 + 0.5
        ex, ey = cx + math.cos(a) * 14, cy + math.sin(a) * 14
        c.line(cx, cy, ex, ey, sail)
        px, py = -math.sin(a) * 2.5, math.cos(a) * 2.5
        c.poly([(cx + math.cos(a) * 4, cy + math.sin(a) * 4), (ex, ey), (ex + px, ey + py),
                (cx + math.cos(a) * 4 + px, cy + math.sin(a) * 4 + py)], with_alpha(sail, 170))
    c.rect(x - 1, base - 5, 2, 5, roof)


def haystack(c: Canvas, x: int, base: int, r: float, colour, lit) -> None:
    c.fill_mask(ellipse_mask(c.h, c.w, x, base, r, r * 0.9) & rect_mask(c.h, c.w, 0, 0, c.w, base), colour)
    c.fill_mask(ellipse_mask(c.h, c.w, x - r * 0.3, base - r * 0.55, r * 0.45, r * 0.25), lit)


def searchlight(c: Canvas, x: int, base: int, angle: float, length: float, colour) -> None:
    spread = 0.06
    pts = [(x, base), (x + math.cos(angle - spread) * length, base + math.sin(angle - spread) * length),
           (x + math.cos(angle + spread) * length, base + math.sin(angle + spread) * length)]
    m = poly_mask(c.h, c.w, pts)
    # fade along the beam: dither it out
    xs, ys = grid(c.h, c.w)
    d = np.sqrt((xs - x) ** 2 + (ys - base) ** 2) / length
    m &= (1 - d) * 0.9 > bayer(c.h, c.w) * 1.0
    c.fill_mask(m, colour)


# --------------------------------------------------------------------------- ground


def ground(s: Scene, top, mid, dark, speck_light, speck_dark, seed: int, tufts=None, edge=None,
           stones=None) -> None:
    """The strip at the bottom: a lit top edge, a textured bed and a dark front."""
    c = s.canvas
    rng = np.random.default_rng(seed)
    y0 = GROUND_TOP
    hh = H - y0
    t = np.repeat((np.arange(hh, dtype=np.float32) / (hh - 1))[:, None], W, axis=1)
    n = fbm(rng, hh, W, 16, 3)
    v = np.clip(1.0 - t * 1.1 + (n - 0.5) * 0.5, 0, 1)
    idx = quantise(v, 3, dither=True, oy=y0)
    pal = np.array([rgba(dark), rgba(mid), rgba(top)], dtype=np.uint8)
    c.a[y0:H] = pal[idx]
    # specks of lighter and darker earth
    for _ in range(900):
        x = int(rng.integers(0, W))
        y = int(rng.integers(y0 + 2, H))
        c.put(x, y, speck_light if rng.random() < 0.5 else speck_dark)
        if rng.random() < 0.3:
            c.put(x + 1, y, speck_dark)
    # the lit edge and a soft shadow line below it
    c.hline(0, W - 1, y0, edge or mix(top, (255, 255, 255, 255), 0.25))
    c.hline(0, W - 1, y0 + 1, top)
    if tufts is not None:
        for _ in range(260):
            x = int(rng.integers(0, W))
            ht = int(rng.integers(1, 4))
            c.vline(x, y0 - ht, y0, tufts)
            if rng.random() < 0.5:
                c.put(x + 1, y0 - 1, tufts)
    if stones is not None:
        for _ in range(40):
            x = int(rng.integers(0, W - 4))
            y = int(rng.integers(y0 + 4, H - 3))
            c.rect(x, y, 3, 2, stones[0])
            c.hline(x, x + 1, y, stones[1])
