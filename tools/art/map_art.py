"""The campaign map of Korvania, 1280 x 720, in the style of a field-staff map.

The side panels of the map screen cover screen x 24-354 and 926-1256 (y 96-644), so
the country lies in the middle and the ten sites sit between x 380 and 900. SITES
gives each site's centre in screen pixels (the `marker_x`/`marker_y` to configure);
ROUTES are the roads drawn between them, which follow the suggested unlock graph.
"""

from __future__ import annotations

import math

import numpy as np

import palette as P
from pixel import (Canvas, bayer, ellipse_mask, fbm, grid, hexc, mix, poly_mask, quantise, rect_mask, with_alpha)

W, H = 640, 360

# screen-pixel centres of the ten sites, in campaign order
SITES = {
    1: (420, 480),   # Zelenka Fields, farmland on the western border
    2: (520, 404),   # Brodno Crossing, the bridge over the Brodna
    3: (456, 300),   # Vrana Forest
    4: (560, 196),   # Tarsk Pass, in the northern mountains
    5: (640, 330),   # Kovengrad Works
    6: (590, 566),   # Port Selvo, on the southern coast
    7: (724, 238),   # Stary Hrad, the old castle
    8: (744, 470),   # Mirsk Refinery, in the eastern marsh
    9: (856, 176),   # Belogor Steppe, the north-eastern plain
    10: (850, 380),  # Korvan City, the capital
}

# which sites each freed site opens (a branching road to the capital)
UNLOCKS = {1: [3], 2: [3, 6], 3: [4, 5], 4: [7], 5: [7, 8], 6: [5, 8], 7: [9], 8: [10], 9: [10], 10: []}

PAPER = [hexc("#8a7a5a"), hexc("#a8966c"), hexc("#c2b084"), hexc("#d6c69a"), hexc("#e4d6ae")]
LAND = [hexc("#7e8a5a"), hexc("#94a06a"), hexc("#a8b27a"), hexc("#bcc48e")]
SEA = [hexc("#4a6a84"), hexc("#5a7c96"), hexc("#6e90a8"), hexc("#86a6ba")]
INKLINE = hexc("#3a2e22")
ROAD = hexc("#8a2c2a")


def _site(n):
    x, y = SITES[n]
    return x / 2, y / 2


def draw_map() -> Canvas:
    c = Canvas(W, H)
    rng = np.random.default_rng(301)
    xs, ys = grid(H, W)

    # the paper, mottled and darker toward the edges
    n = fbm(rng, H, W, 64, 4)
    edge = np.minimum.reduce([xs / W, (W - xs) / W, ys / H, (H - ys) / H]) * 2
    v = np.clip(0.35 + 0.5 * n + np.clip(edge, 0, 0.5) * 0.6, 0, 1)
    c.fill_ramp(np.ones((H, W), bool), v, PAPER)

    # the coastline: Korvania's land with the sea to the south and south-west
    coast_noise = fbm(np.random.default_rng(302), H, W, 40, 4)
    land_field = (1.0 - (((xs - 330) / 250) ** 2 + ((ys - 150) / 175) ** 2)) + (coast_noise - 0.5) * 0.45
    sea_side = (ys - 0.55 * (W - xs) * 0.35) > 250
    sea = (land_field < 0.0) & (ys > 170) | sea_side & (ys > 250)
    sea &= ~((xs > 470) & (ys < 250))
    sv = np.clip(0.5 + 0.5 * (coast_noise - 0.5) - (ys - 250) / 400, 0, 1)
    c.fill_ramp(sea, sv, SEA)
    # wave hatching offshore
    for y in range(200, H, 6):
        for x in range(int(rng.integers(0, 12)), W, 14):
            if sea[y, min(W - 1, x)] and sea[y, min(W - 1, x + 4)]:
                c.hline(x, x + 3, y, with_alpha(SEA[3], 200))
    coast = sea & ~(np.roll(sea, 1, 0) & np.roll(sea, -1, 0) & np.roll(sea, 1, 1) & np.roll(sea, -1, 1))
    c.fill_mask(coast, INKLINE)

    # Korvania itself, tinted green inside its border
    border_field = (1.0 - (((xs - 330) / 175) ** 2 + ((ys - 178) / 135) ** 2)) + (coast_noise - 0.5) * 0.35
    korv = (border_field > 0.0) & ~sea
    kv = np.clip(0.45 + 0.6 * (n - 0.5) + 0.1, 0, 1)
    c.fill_ramp(korv, kv, LAND)
    ring = korv & ~(np.roll(korv, 1, 0) & np.roll(korv, -1, 0) & np.roll(korv, 1, 1) & np.roll(korv, -1, 1))
    dash = ((xs.astype(int) + ys.astype(int)) // 3) % 2 == 0
    c.fill_mask(ring & ~sea & dash, hexc("#6a2a2a"))
    c.fill_mask(ring & ~sea & ~dash, hexc("#c8b084"))

    # mountains of the north: little hatched peaks
    for _ in range(46):
        x = float(rng.uniform(220, 470))
        y = float(rng.uniform(68, 128))
        if not korv[int(y), int(x)] and rng.random() < 0.6:
            continue
        hgt = float(rng.uniform(5, 9))
        c.poly([(x - hgt, y + 2), (x, y - hgt + 2), (x + hgt, y + 2)], hexc("#8a7a5a"))
        c.line(x, y - hgt + 2, x + hgt, y + 2, INKLINE)
        c.line(x, y - hgt + 2, x - hgt, y + 2, hexc("#5a4a36"))
        c.poly([(x - 2, y - hgt + 5), (x, y - hgt + 2), (x + 2, y - hgt + 5)], hexc("#f0ead8"))
    # forests: clusters of tree marks around Vrana and the west
    for (fx, fy, count, spread) in [(228, 150, 40, 26), (190, 200, 18, 16), (300, 120, 14, 14), (420, 140, 10, 12)]:
        for _ in range(count):
            x = fx + float(rng.normal(0, spread * 0.6))
            y = fy + float(rng.normal(0, spread * 0.4))
            if 0 <= x < W and 0 <= y < H and korv[int(y), int(x)]:
                c.fill_mask(ellipse_mask(H, W, x, y, 2.2, 2.0), hexc("#4e6a3a"))
                c.put(int(x) - 1, int(y) - 1, hexc("#6e8a4e"))
                c.put(int(x), int(y) + 2, INKLINE)
    # fields near Zelenka: little ploughed patches
    for _ in range(24):
        x = int(rng.integers(160, 250))
        y = int(rng.integers(215, 260))
        if korv[y, x]:
            col = [hexc("#c4b46a"), hexc("#b0a85a"), hexc("#a8b06a")][int(rng.integers(0, 3))]
            c.rect(x, y, 7, 4, col)
            c.hline(x, x + 6, y + 2, mix(col, INKLINE, 0.2))
    # the marsh of Mirsk
    for _ in range(70):
        x = int(rng.integers(340, 420))
        y = int(rng.integers(215, 255))
        if korv[y, x]:
            c.hline(x, x + 2, y, hexc("#4a6a6a"))
            c.put(x + 1, y - 1, hexc("#5a7a4a"))
    # steppe dots in the north-east
    for _ in range(90):
        x = int(rng.integers(390, 470))
        y = int(rng.integers(60, 120))
        if korv[y, x]:
            c.put(x, y, hexc("#8a8a5a"))

    # rivers: the Brodna from the mountains to the sea, and its eastern arm
    def river(points, width=1):
        pts = []
        for (a, b) in zip(points, points[1:]):
            steps = int(max(abs(b[0] - a[0]), abs(b[1] - a[1])))
            for k in range(steps):
                t = k / steps
                x = a[0] + (b[0] - a[0]) * t + math.sin(k * 0.35) * 1.2
                y = a[1] + (b[1] - a[1]) * t
                pts.append((x, y))
        for (x, y) in pts:
            c.rect(int(x), int(y), width + 1, width, SEA[1])
            c.put(int(x) + width + 1, int(y), SEA[3])

    river([(262, 100), (250, 140), (266, 180), (258, 204), (268, 240), (262, 290), (266, 312)], 1)
    river([(360, 110), (340, 150), (330, 185), (300, 195), (266, 196)], 1)

    # roads between the sites, following the unlock graph
    for a, outs in UNLOCKS.items():
        for b in outs:
            (x0, y0), (x1, y1) = _site(a), _site(b)
            steps = int(math.hypot(x1 - x0, y1 - y0))
            for k in range(steps):
                if (k // 3) % 2:
                    continue
                t = k / max(1, steps)
                bend = math.sin(t * math.pi) * 6 * (1 if (a + b) % 2 else -1)
                nx, ny = -(y1 - y0) / max(1, steps), (x1 - x0) / max(1, steps)
                x = x0 + (x1 - x0) * t + nx * bend
                y = y0 + (y1 - y0) * t + ny * bend
                c.rect(int(x), int(y), 2, 2, ROAD)

    # site emblems: a ring with a small picture beside each marker's spot
    for k, (sx, sy) in SITES.items():
        x, y = sx / 2, sy / 2
        c.fill_mask(ellipse_mask(H, W, x, y, 13, 13) & ~ellipse_mask(H, W, x, y, 11.8, 11.8), with_alpha(INKLINE, 140))
        _site_icon(c, k, int(x + 14), int(y + 6))

    # the capital's star
    x, y = _site(10)
    _star(c, x - 16, y - 14, 4, hexc("#b8323e"))

    # compass rose in the lower right corner, below the leaderboard panel
    _compass(c, 598, 338)
    # graticule
    for gx in range(0, W, 80):
        for gy in range(0, H, 2):
            if (gy // 2) % 3 == 0:
                c.put(gx, gy, with_alpha(INKLINE, 60))
    for gy in range(0, H, 80):
        for gx in range(0, W, 2):
            if (gx // 2) % 3 == 0:
                c.put(gx, gy, with_alpha(INKLINE, 60))
    # frame
    c.rect(0, 0, W, 2, INKLINE)
    c.rect(0, H - 2, W, 2, INKLINE)
    c.rect(0, 0, 2, H, INKLINE)
    c.rect(W - 2, 0, 2, H, INKLINE)
    c.rect(3, 3, W - 6, 1, hexc("#8a7a5a"))
    c.rect(3, H - 4, W - 6, 1, hexc("#8a7a5a"))
    c.rect(3, 3, 1, H - 6, hexc("#8a7a5a"))
    c.rect(W - 4, 3, 1, H - 6, hexc("#8a7a5a"))
    return c


def _star(c: Canvas, x: float, y: float, r: float, colour) -> None:
    pts = []
    for k in range(10):
        rr = r if k % 2 == 0 else r * 0.45
        a = -math.pi / 2 + k * math.pi / 5
        pts.append((x + math.cos(a) * rr, y + math.sin(a) * rr))
    c.poly(pts, colour)


def _compass(c: Canvas, x: int, y: int) -> None:
    for (dx, dy) in [(0, -1), (1, 0), (0, 1), (-1, 0)]:
        tip = (x + dx * 14, y + dy * 14)
        side_a = (x - dy * 3, y + dx * 3)
        side_b = (x + dy * 3, y - dx * 3)
        c.poly([tip, side_a, (x, y)], INKLINE)
        c.poly([tip, side_b, (x, y)], hexc("#e4d6ae"))
    c.fill_mask(ellipse_mask(H, W, x + 0.5, y + 0.5, 2, 2), hexc("#b8323e"))
    # an N above the north point
    for k in range(5):
        c.put(x - 2, y - 23 + k, INKLINE)
        c.put(x + 2, y - 23 + k, INKLINE)
        c.put(x - 2 + k, y - 23 + k, INKLINE)


def _site_icon(c: Canvas, k: int, x: int, y: int) -> None:
    """A small pictogram for each site, drawn beside its marker."""
    ink = INKLINE
    if k == 1:      # farm: a barn
        c.poly([(x - 1, y), (x + 3.5, y - 4), (x + 8, y)], hexc("#a8432f"))
        c.rect(x, y, 7, 4, hexc("#e0d4b8"))
        c.rect(x + 3, y + 2, 2, 2, ink)
    elif k == 2:    # bridge
        c.hline(x, x + 9, y + 2, ink)
        for bx in range(x, x + 10, 3):
            c.line(bx, y + 2, bx + 1, y - 1, ink)
        c.hline(x, x + 9, y - 1, ink)
    elif k == 3:    # forest
        for bx in (x, x + 4):
            c.poly([(bx - 2, y + 3), (bx + 1, y - 4), (bx + 4, y + 3)], hexc("#3e5a30"))
    elif k == 4:    # pass: peak with a flag
        c.poly([(x - 1, y + 3), (x + 4, y - 4), (x + 9, y + 3)], hexc("#8a7a5a"))
        c.poly([(x + 2, y - 1), (x + 4, y - 4), (x + 6, y - 1)], hexc("#f0ead8"))
    elif k == 5:    # works: factory with chimney
        c.rect(x, y - 1, 9, 4, hexc("#6a625a"))
        c.rect(x + 6, y - 6, 2, 5, hexc("#6a625a"))
        c.put(x + 7, y - 8, hexc("#a8a098"))
        c.put(x + 8, y - 9, hexc("#a8a098"))
    elif k == 6:    # port: anchor
        c.vline(x + 3, y - 4, y + 3, ink)
        c.hline(x + 1, x + 5, y - 3, ink)
        c.line(x, y + 1, x + 3, y + 3, ink)
        c.line(x + 6, y + 1, x + 3, y + 3, ink)
    elif k == 7:    # castle
        c.rect(x, y - 3, 9, 6, hexc("#8a7a6a"))
        for bx in range(x, x + 9, 2):
            c.put(bx, y - 4, hexc("#8a7a6a"))
        c.rect(x + 3, y, 3, 3, ink)
    elif k == 8:    # refinery: tank and flare
        c.rect(x, y - 1, 6, 4, hexc("#6a625a"))
        c.vline(x + 8, y - 5, y + 2, hexc("#6a625a"))
        c.put(x + 8, y - 6, hexc("#ff8a2a"))
        c.put(x + 8, y - 7, hexc("#ffd25a"))
    elif k == 9:    # steppe: snowflake
        c.hline(x, x + 6, y, hexc("#e8eef6"))
        c.vline(x + 3, y - 3, y + 3, hexc("#e8eef6"))
        c.line(x + 1, y - 2, x + 5, y + 2, hexc("#c8d4e4"))
        c.line(x + 5, y - 2, x + 1, y + 2, hexc("#c8d4e4"))
    elif k == 10:   # capital: domes
        c.rect(x, y - 2, 10, 5, hexc("#c8b8a0"))
        for bx in (x + 2, x + 7):
            c.fill_mask(ellipse_mask(H, W, bx + 0.5, y - 3, 2, 2), hexc("#c89a3a"))
