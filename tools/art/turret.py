"""The player's anti-aircraft turret: base in four damage stages, barrel in two,
shell casings and the health bar's shield icon.

Geometry (screen pixels; art is drawn at half size and saved at 2x):
  base    136 x 72, turret origin at image (68, 44), barrel pivot at (68, 26)
  barrel   32 x 128, pointing up, pivot at image (16, 110), muzzle at (16, 2)
"""

from __future__ import annotations

import numpy as np

import palette as P
from pixel import Canvas, ellipse_mask, poly_mask, rect_mask, shift, mix, with_alpha

SCALE = 2
BASE_W, BASE_H = 68, 36
ORIGIN = (34, 22)            # art pixels; the turret's own position
PIVOT = (34, 13)             # art pixels; where BarrelPivot sits
BARREL_W, BARREL_H = 16, 64
BARREL_PIVOT = (8, 55)       # art pixels inside the barrel image
BARREL_MUZZLE = (8, 1)


def _sandbags(c: Canvas, rng: np.random.Generator, torn: int) -> None:
    """Two staggered rows of sandbags along the foot of the emplacement."""
    h, w = c.h, c.w
    bags = []
    for row, (y, x0) in enumerate([(31, 1), (27, 5)]):
        x = x0
        while x < w - 4 - (4 if row else 0):
            bw = 8 if row == 0 else 7
            bags.append((x, y, bw, 5 if row == 0 else 5))
            x += bw
    for i, (x, y, bw, bh) in enumerate(bags):
        m = ellipse_mask(h, w, x + bw / 2, y + bh / 2, bw / 2 + 0.3, bh / 2 + 0.2)
        c.shade_mask(m, P.SANDBAG[0:5], soft=1, ambient=0.55, strength=0.6)
        # tie crease
        c.put(x + bw // 2, y + 1, P.SANDBAG[1])
        c.put(x + bw // 2, y + bh - 2, P.SANDBAG[1])
    for _ in range(torn):
        x = int(rng.integers(4, w - 6))
        y = int(rng.integers(28, 34))
        c.rect(x, y, 2, 1, P.SANDBAG[0])
        c.put(x + int(rng.integers(-1, 3)), y + 1, P.SANDBAG[4])
        c.put(x + 1, y + 2, P.SANDBAG[3])


def insignia(c: Canvas, cx: int, cy: int) -> None:
    """Korvania's mark: a crimson lozenge on white with a gold heart, 7 x 7."""
    for dy in range(-3, 4):
        span = 3 - abs(dy)
        c.hline(cx - span, cx + span, cy + dy, P.INK)
    for dy in range(-2, 3):
        span = 2 - abs(dy)
        c.hline(cx - span, cx + span, cy + dy, P.CLOTH_WHITE[4])
    c.hline(cx - 1, cx + 1, cy, P.CRIMSON[2])
    c.put(cx, cy - 1, P.CRIMSON[3])
    c.put(cx, cy + 1, P.CRIMSON[1])
    c.put(cx, cy, P.GOLD[4])


def _hull_mask(h: int, w: int) -> np.ndarray:
    return poly_mask(h, w, [(12, 15), (56, 15), (62, 22), (63, 29), (5, 29), (6, 22)])


def _dome_mask(h: int, w: int) -> np.ndarray:
    return ellipse_mask(h, w, PIVOT[0], PIVOT[1] + 1.5, 13.5, 8.5) & ~rect_mask(h, w, 0, 20, w, 20)


def draw_base(stage: int) -> Canvas:
    rng = np.random.default_rng(1000 + stage)
    c = Canvas(BASE_W, BASE_H)
    h, w = c.h, c.w

    # concrete footing
    foot = rect_mask(h, w, 2, 32, 64, 4) | rect_mask(h, w, 0, 34, 68, 2)
    c.shade_mask(foot, P.CONCRETE, soft=1, ambient=0.5, strength=0.5)
    c.hline(0, 67, 35, P.CONCRETE[0])

    _sandbags(c, rng, torn=[0, 2, 5, 9][stage])

    # armoured hull
    hull = _hull_mask(h, w)
    c.shade_mask(hull, P.OLIVE[1:6], soft=3, ambient=0.5, strength=0.65, vertical=0.25, dither=False)
    # side skirts: darker lower band with plates
    skirt = hull & rect_mask(h, w, 0, 25, w, 4)
    c.fill_ramp(skirt, np.full((h, w), 0.35), P.OLIVE[0:4], dither=False)
    c.hline(6, 62, 25, P.OLIVE[4])
    for x in range(9, 62, 9):
        c.vline(x, 26, 28, P.OLIVE[0])
    # top edge highlight and panel seams
    c.hline(13, 55, 15, P.OLIVE[5])
    c.line(12, 16, 6, 22, P.OLIVE[4])
    c.line(56, 16, 62, 22, P.OLIVE[2])
    c.vline(21, 17, 24, P.OLIVE[1])
    c.vline(47, 17, 24, P.OLIVE[1])
    # rivets
    for x in list(range(8, 22, 3)) + list(range(48, 62, 3)):
        c.put(x, 23, P.OLIVE[5])
        c.put(x, 24, P.OLIVE[1])
    # national mark on the right cheek, vision block on the left
    insignia(c, 54, 20)
    c.rect(10, 18, 7, 3, P.INK)
    c.rect(11, 19, 5, 1, P.GLASS[3])
    c.put(11, 19, P.GLASS[4])
    # ammunition crate at the left end
    c.rect(1, 23, 7, 6, P.INK)
    c.rect(2, 24, 5, 4, P.OLIVE[2])
    c.hline(2, 6, 24, P.OLIVE[4])
    c.rect(3, 26, 3, 1, P.BRASS[3])

    # turntable dome
    dome = _dome_mask(h, w)
    c.shade_mask(dome, P.OLIVE[1:6], soft=3, ambient=0.52, strength=0.75, dither=False)
    ring = dome & ~shift(dome, 0, -1)
    c.fill_mask(ring & rect_mask(h, w, 0, 18, w, 3), P.OLIVE[0])
    c.hline(22, 46, 19, P.OLIVE[1])
    c.hline(21, 47, 20, P.INK_SOFT)
    # barrel slot and commander's hatch
    c.rect(PIVOT[0] - 4, 5, 8, 3, P.OLIVE[0])
    c.rect(PIVOT[0] - 3, 6, 6, 2, P.INK)
    c.fill_mask(ellipse_mask(h, w, 25, 11, 3, 1.6), P.OLIVE[2])
    c.hline(23, 27, 10, P.OLIVE[5])
    c.put(25, 12, P.OLIVE[0])

    _damage(c, rng, stage, hull | dome)
    c.outline(P.INK)
    if stage >= 2:
        _smoke_and_fire(c, rng, stage)
    return c


def _damage(c: Canvas, rng: np.random.Generator, stage: int, body: np.ndarray) -> None:
    """Scorch marks, bullet dents, torn plates: more with every stage."""
    if stage == 0:
        return
    h, w = c.h, c.w
    ys, xs = np.nonzero(body)
    # scorch blotches
    for _ in range([0, 2, 4, 7][stage]):
        i = int(rng.integers(0, len(xs)))
        m = ellipse_mask(h, w, xs[i], ys[i], float(rng.uniform(2, 4 + stage)), float(rng.uniform(1.5, 3)))
        vals = np.clip(np.random.default_rng(int(rng.integers(1 << 30))).random((h, w)), 0, 1)
        soot = m & body & (vals < 0.55 + 0.1 * stage)
        c.fill_mask(soot, with_alpha(P.SOOT[1], 150 + 25 * stage))
    # dents and bullet holes
    for _ in range([0, 5, 9, 14][stage]):
        i = int(rng.integers(0, len(xs)))
        x, y = int(xs[i]), int(ys[i])
        c.put(x, y, P.INK)
        c.put(x - 1, y - 1, P.STEEL[4])
        c.put(x + 1, y, P.SOOT[2])
    # scratches showing bare metal
    for _ in range([0, 3, 5, 8][stage]):
        i = int(rng.integers(0, len(xs)))
        x, y = int(xs[i]), int(ys[i])
        ln = int(rng.integers(2, 5))
        for k in range(ln):
            if body[min(h - 1, y + k // 2), min(w - 1, x + k)]:
                c.put(x + k, y + k // 2, P.STEEL[4])
    if stage >= 2:
        # a torn armour plate: dark hole with rusted, bent edges
        for (cx, cy, rx, ry) in [(40, 21, 4, 2.5)] + ([(17, 17, 3.5, 2.2), (30, 25, 3, 1.6)] if stage == 3 else []):
            hole = ellipse_mask(h, w, cx, cy, rx, ry) & body
            edge = ellipse_mask(h, w, cx, cy, rx + 1, ry + 1) & body & ~hole
            c.fill_mask(edge, P.RUST[1])
            c.fill_mask(hole, P.SOOT[0])
            c.fill_mask(hole & shift(hole, 0, 1) & ~shift(hole, 0, 2), P.RUST[1])
            c.put(int(cx - rx + 1), int(cy), P.STEEL[4])
    if stage == 3:
        # the dome is cracked and the hull blackened along the top
        c.line(28, 6, 31, 11, P.INK)
        c.line(31, 11, 29, 15, P.INK)
        c.line(39, 9, 42, 14, P.INK)
        m = body & rect_mask(h, w, 0, 14, w, 3)
        rnd = np.random.default_rng(77).random((h, w))
        c.fill_mask(m & (rnd < 0.5), with_alpha(P.SOOT[1], 200))


def _smoke_and_fire(c: Canvas, rng: np.random.Generator, stage: int) -> None:
    """Small licking flames (stage 3) and a wisp of smoke rising from a hole."""
    h, w = c.h, c.w
    spots = [(40, 20)] if stage == 2 else [(40, 20), (17, 16), (30, 24)]
    for (x, y) in spots:
        if stage == 3:
            flame = poly_mask(h, w, [(x - 2.5, y + 1), (x - 1, y - 3), (x, y - 5.5), (x + 1.5, y - 2.5), (x + 2.5, y + 1)])
            c.fill_mask(flame, P.FIRE[4])
            inner = poly_mask(h, w, [(x - 1.2, y + 1), (x, y - 3), (x + 1.2, y + 1)])
            c.fill_mask(inner, P.FIRE[2])
            c.put(x, y, P.FIRE[1])
        # smoke puffs drifting up and right
        for k in range(3 if stage == 3 else 2):
            px, py = x + k * 1.5 + 0.5, y - 5 - k * 3.2
            if py < 1:
                break
            r = 1.6 + k * 0.7
            m = ellipse_mask(h, w, px, py, r, r * 0.85)
            c.fill_mask(m & ~c.alpha_mask(200), with_alpha(P.SMOKE[3 + (k % 2)], 190 - 40 * k))


def draw_wreck() -> Canvas:
    """What is left once the turret is destroyed: the last damage stage burnt dark, the dome
    split, the barrel broken off short at the slot, and embers in the holes. Same size and
    origin as the base, so it stands exactly where the turret stood."""
    rng = np.random.default_rng(3100)
    c = draw_base(3)
    body = c.alpha_mask(1)
    # char: every opaque pixel pulled most of the way toward soot, darker higher up
    rgb = c.a[:, :, :3].astype(np.float32)
    soot = np.array(P.SMOKE[0][:3], np.float32)
    rows = np.linspace(0.85, 0.6, c.h, dtype=np.float32)[:, None, None]
    c.a[:, :, :3] = np.where(body[:, :, None], rgb * (1 - rows) + soot * rows, rgb).astype(np.uint8)
    # a crack down the dome and a gap where the barrel was
    c.line(PIVOT[0] + 1, 6, PIVOT[0] - 3, 18, P.INK)
    c.line(PIVOT[0] + 2, 6, PIVOT[0] - 2, 18, P.SMOKE[1])
    c.rect(PIVOT[0] - 4, 4, 8, 4, P.INK)
    # the broken barrel stub, tipped over to the right
    stub = poly_mask(c.h, c.w, [(PIVOT[0] + 1, 7), (PIVOT[0] + 4, 5), (PIVOT[0] + 13, 1), (PIVOT[0] + 14, 3.5),
                                (PIVOT[0] + 5, 8.5)])
    c.shade_mask(stub, P.SMOKE[0:4], soft=1, ambient=0.5, strength=0.6)
    c.put(PIVOT[0] + 13, 2, P.INK)
    # embers glowing in the holes
    for _ in range(7):
        x = int(rng.integers(8, c.w - 8))
        y = int(rng.integers(12, 30))
        if body[y, x]:
            c.put(x, y, P.FIRE[4 + int(rng.integers(0, 2))])
    c.outline(P.INK)
    return c


def draw_barrel(stage: int) -> Canvas:
    rng = np.random.default_rng(2000 + stage)
    c = Canvas(BARREL_W, BARREL_H)
    h, w = c.h, c.w
    cx = BARREL_PIVOT[0]
    # breech block / mantlet (mostly under the dome)
    breech = rect_mask(h, w, cx - 5, 50, 10, 12) | ellipse_mask(h, w, cx, 57, 5.5, 5.5)
    c.shade_mask(breech, P.OLIVE[0:5], soft=2, ambient=0.45, strength=0.7, light=(-1, -0.3))
    c.hline(cx - 4, cx + 4, 51, P.OLIVE[4])
    # recoil cylinder beside the tube
    cyl = rect_mask(h, w, cx - 4, 34, 2, 17)
    c.fill_ramp(cyl, np.full((h, w), 0.5), P.GUNMETAL[1:5], dither=False)
    c.vline(cx - 4, 34, 50, P.GUNMETAL[4])
    # tube
    tube = rect_mask(h, w, cx - 2, 6, 4, 46)
    xs = np.arange(w, dtype=np.float32)
    vals = np.clip(1.0 - np.abs(xs - (cx - 1.0)) / 2.6, 0, 1)[None, :].repeat(h, 0)
    c.fill_ramp(tube, vals, P.GUNMETAL[1:6], dither=False)
    # perforated cooling jacket
    jacket = rect_mask(h, w, cx - 3, 20, 6, 14)
    c.fill_ramp(jacket, np.clip(vals + 0.05, 0, 1), P.OLIVE[1:6], dither=False)
    for y in range(22, 33, 3):
        c.put(cx - 1, y, P.INK)
        c.put(cx + 1, y, P.INK)
    c.hline(cx - 3, cx + 2, 20, P.OLIVE[5])
    c.hline(cx - 3, cx + 2, 33, P.OLIVE[1])
    # muzzle brake with side ports
    brake = rect_mask(h, w, cx - 3, 1, 6, 6)
    c.fill_ramp(brake, vals, P.GUNMETAL[1:6], dither=False)
    c.rect(cx - 3, 3, 1, 2, P.INK)
    c.rect(cx + 2, 3, 1, 2, P.INK)
    c.hline(cx - 2, cx + 1, 1, P.GUNMETAL[5])
    c.rect(cx - 1, 0, 2, 1, P.INK)
    if stage == 1:
        # heat-blued, scorched muzzle, dents, a torn jacket
        m = rect_mask(h, w, 0, 0, w, 12) & c.alpha_mask()
        rnd = rng.random((h, w))
        c.fill_mask(m & (rnd < 0.45), with_alpha(P.SOOT[1], 210))
        c.fill_mask(rect_mask(h, w, cx - 3, 26, 6, 4) & c.alpha_mask(), P.SOOT[0])
        c.put(cx + 2, 27, P.RUST[3])
        c.put(cx - 3, 29, P.RUST[2])
        for y in (12, 16, 40, 45):
            c.put(cx + int(rng.integers(-1, 2)), y, P.INK)
            c.put(cx - 1, y - 1, P.STEEL[5])
        c.line(cx - 4, 38, cx - 4, 44, P.SOOT[1])
    c.outline(P.INK)
    return c


def draw_casing(variant: int) -> Canvas:
    """A spent brass shell casing, standing upright (it lies on its side at rest)."""
    c = Canvas(4, 11)
    shades = P.BRASS if variant == 0 else [mix(x, P.RUST[1], 0.25) for x in P.BRASS]
    h, w = c.h, c.w
    body = rect_mask(h, w, 0, 2, 4, 8) | rect_mask(h, w, 1, 0, 2, 2)
    xs = np.arange(w, dtype=np.float32)
    vals = np.clip(1.0 - np.abs(xs - 1.0) / 2.6, 0, 1)[None, :].repeat(h, 0)
    c.fill_ramp(body, vals, shades[1:6], dither=False)
    c.hline(0, 3, 9, shades[1])       # rim
    c.hline(0, 3, 10, P.INK_SOFT)
    c.put(1, 10, shades[2])
    c.put(2, 10, shades[2])
    c.put(1, 0, P.SOOT[2])             # open, smoky mouth
    c.put(2, 0, P.SOOT[1])
    return c


def draw_shield() -> Canvas:
    """The health bar's shield icon: a blue heater shield with a gold rim and raven wing."""
    c = Canvas(12, 14)
    h, w = c.h, c.w
    outer = poly_mask(h, w, [(0, 0), (12, 0), (12, 6), (9.5, 11), (6, 14), (2.5, 11), (0, 6)])
    inner = poly_mask(h, w, [(1.5, 1.5), (10.5, 1.5), (10.5, 6), (8.5, 10), (6, 12), (3.5, 10), (1.5, 6)])
    c.shade_mask(outer, P.GOLD[1:6], soft=1, ambient=0.6, strength=0.6)
    c.shade_mask(inner, P.ROYAL[1:5], soft=2, ambient=0.55, strength=0.6)
    # white chevron of the national arms
    for x in range(2, 10):
        y = 4 + abs(x - 5.5) * -0.6 + 2
        c.put(x, int(round(y)), P.CLOTH_WHITE[4])
        c.put(x, int(round(y)) + 1, P.CLOTH_WHITE[2])
    c.put(3, 2, P.ROYAL[4])
    c.put(4, 2, P.ROYAL[4])
    return c
