"""Projectiles, explosions, landing dust, the reward star and the defender medal.

Contents
  projectile sheet   4 x 4 frames of 32 x 32: shells 0-3, rifle shots 4-7,
                     bombs 8-11, drone bolts 12-15, all pointing along +x
  explosions         three sheets of 100 x 100 frames, each a different blast
  landing dust       one row of four 64 x 32 frames
  star, medal        the victory screen's star (two 34 x 34 frames) and medal
"""

from __future__ import annotations

import math

import numpy as np

import palette as P
from pixel import (Canvas, ellipse_mask, fbm, grid, mix, poly_mask, quantise, rect_mask, sheet,
                   shift, with_alpha)

# --------------------------------------------------------------------------- projectiles

PROJ = 16  # art pixels per frame side (32 on screen)


def _tracer(c: Canvas, head_x: float, cy: float, length: float, core, glow, trail, flicker: int,
            width: float = 0.9) -> None:
    h, w = c.h, c.w
    xs, ys = grid(h, w)
    # trail: a tapering streak behind the head
    t = (head_x - xs) / max(1.0, length)
    thick = width * (1 - t)
    trail_m = (t >= 0) & (t <= 1) & (np.abs(ys - cy) <= thick + 0.35)
    c.fill_mask(trail_m & (t > 0.55), trail[0])
    c.fill_mask(trail_m & (t <= 0.55) & (t > 0.2), trail[1])
    c.fill_mask(trail_m & (t <= 0.2), trail[2])
    # glow halo around the head
    halo = ellipse_mask(h, w, head_x - 0.5, cy, 2.6 + 0.4 * (flicker % 2), 1.9)
    c.fill_mask(halo & ~trail_m, glow)
    c.fill_mask(ellipse_mask(h, w, head_x - 0.3, cy, 1.6, 0.9), core)


def _shell_frame(i: int) -> Canvas:
    c = Canvas(PROJ, PROJ)
    # A long, bright tracer (the brightest of the fire ramp, a wider streak and halo), so a
    # shell reads at a glance against every sky.
    lengths = [10.5, 11.5, 10, 11.5]
    cy = 7.5
    _tracer(c, 12.5, cy, lengths[i], P.FIRE[0], with_alpha(P.FIRE[1], 200),
            [with_alpha(P.FIRE[3], 230), P.FIRE[2], P.FIRE[0]], i, width=1.25)
    # the shell itself: a short brass-tipped slug at the head
    c.put(13, 7, P.FIRE[0])
    c.put(12, 7, P.FIRE[1])
    c.put(13, 8, P.FIRE[1])
    if i % 2 == 0:
        c.put(14, 7, with_alpha(P.FIRE[2], 200))
    return c


def _rifle_frame(i: int) -> Canvas:
    c = Canvas(PROJ, PROJ)
    lengths = [5, 6, 4, 6]
    _tracer(c, 11.5, 7.5, lengths[i], P.FIRE[1], with_alpha(P.RED_EYE[2], 150),
            [with_alpha(P.RED_EYE[1], 190), P.RED_EYE[2], P.FIRE[3]], i)
    return c


def _bomb_frame(i: int) -> Canvas:
    c = Canvas(PROJ, PROJ)
    h, w = c.h, c.w
    body = ellipse_mask(h, w, 8.5, 8, 4.4, 2.9)
    c.shade_mask(body, P.SLATE[1:7], soft=1, ambient=0.55, strength=0.7, light=(-0.2, -1), dither=False)
    c.fill_mask(rect_mask(h, w, 3, 7, 2, 2), P.SLATE[2])
    # tail fins, slightly fluttering
    spread = 3 if i % 2 == 0 else 2
    c.poly([(2, 8 - spread - 0.5), (5, 6.5), (5, 9.5), (2, 8 + spread + 0.5)], P.SLATE[3])
    c.vline(2, 8 - spread, 7 + spread, P.SLATE[5])
    # hazard band and nose fuse
    c.vline(9, 6, 9, P.SIGNAL[3])
    c.vline(10, 5, 10, P.SIGNAL[2])
    c.put(13, 7, P.GUNMETAL[4])
    c.put(13, 8, P.GUNMETAL[3])
    # arming light, blinking
    if i < 2:
        c.put(7, 6, P.RED_EYE[3])
    c.outline(P.INK)
    return c


def _bolt_frame(i: int) -> Canvas:
    c = Canvas(PROJ, PROJ)
    h, w = c.h, c.w
    pulse = [0.0, 0.5, 1.0, 0.5][i]
    c.fill_mask(ellipse_mask(h, w, 8.5, 7.5, 5 + pulse * 0.8, 2.6 + pulse * 0.5), with_alpha(P.CYAN_BOLT[1], 120))
    c.fill_mask(ellipse_mask(h, w, 9.5, 7.5, 4.2, 1.7), P.CYAN_BOLT[2])
    c.fill_mask(ellipse_mask(h, w, 10, 7.5, 2.6, 0.9), P.CYAN_BOLT[3])
    c.hline(9, 12, 7, P.CYAN_BOLT[4])
    # crackling sparks behind it
    sparks = [[(3, 6), (5, 10)], [(2, 9), (4, 5)], [(3, 10), (5, 5)], [(2, 6), (4, 9)]][i]
    for (x, y) in sparks:
        c.put(x, y, P.CYAN_BOLT[3])
    return c


def draw_projectile_sheet() -> Canvas:
    frames = ([_shell_frame(i) for i in range(4)] + [_rifle_frame(i) for i in range(4)]
              + [_bomb_frame(i) for i in range(4)] + [_bolt_frame(i) for i in range(4)])
    return sheet(frames, 4)


# --------------------------------------------------------------------------- explosions

EXP = 50  # art pixels per frame side (100 on screen)


class Blast:
    """A recipe for one explosion: fire blobs, smoke puffs, debris and sparks."""

    def __init__(self, seed: int, frames: int, blobs: int, size: float, smoke: float,
                 debris: int, sparks: int, flash: float, rise: float, ring: bool = False):
        self.rng = np.random.default_rng(seed)
        self.frames = frames
        self.size = size
        self.smoke = smoke
        self.flash = flash
        self.rise = rise
        self.ring = ring
        r = self.rng
        self.blobs = []
        for k in range(blobs):
            ang = r.uniform(0, 2 * math.pi)
            dist = r.uniform(0.0, 0.55) * size * (0 if k == 0 else 1)
            self.blobs.append(dict(
                x=math.cos(ang) * dist, y=math.sin(ang) * dist * 0.85,
                vx=math.cos(ang) * r.uniform(0.15, 0.5) * size, vy=math.sin(ang) * r.uniform(0.1, 0.4) * size,
                r=r.uniform(0.45, 0.8) * size * (1.25 if k == 0 else 1), delay=0 if k == 0 else r.uniform(0, 0.2)))
        self.debris = [dict(ang=r.uniform(0, 2 * math.pi), speed=r.uniform(0.7, 1.3) * size * 1.5,
                            g=r.uniform(4, 9), kind=int(r.integers(0, 3))) for _ in range(debris)]
        self.sparks = [dict(ang=r.uniform(0, 2 * math.pi), speed=r.uniform(0.8, 1.5) * size * 1.3)
                       for _ in range(sparks)]
        self.noise = [fbm(np.random.default_rng(seed * 7 + k), EXP, EXP, 12, 3) for k in range(3)]

    def frame(self, f: int) -> Canvas:
        c = Canvas(EXP, EXP)
        h, w = c.h, c.w
        t = f / max(1, self.frames - 1)
        cx, cy = EXP / 2, EXP / 2 + 2
        xs, ys = grid(h, w)
        density = np.zeros((h, w), np.float32)
        heat = np.zeros((h, w), np.float32)
        for b in self.blobs:
            tt = max(0.0, t - b["delay"]) / (1 - b["delay"])
            grow = 1 - (1 - min(1.0, tt * 1.6)) ** 2.2
            if t < b["delay"]:
                continue
            bx = cx + b["x"] + b["vx"] * tt
            by = cy + b["y"] + b["vy"] * tt - self.rise * tt * tt * 10
            br = b["r"] * (0.3 + 0.9 * grow) + tt * 3
            d = np.sqrt((xs - bx) ** 2 + (ys - by) ** 2) / max(br, 0.5)
            dens = np.clip(1.15 - d, 0, 1)
            density = np.maximum(density, dens)
            heat = np.maximum(heat, dens ** 1.6 * (1.15 - tt * 1.35))
        n0, n1 = self.noise[0], self.noise[1]
        # everything thins out before the frame's edge so no frame is cut off
        window = np.clip(np.minimum.reduce([xs, EXP - xs, ys, EXP - ys]) / 6.0 - 0.2, 0, 1)
        density = density * (0.75 + 0.5 * n0) * window
        heat = heat * (0.7 + 0.6 * n1) * window
        # smoke: what is dense but no longer hot; it thins out with noise over time
        cut = 0.12 + 0.75 * t ** 1.6
        smoke_m = density > cut
        if self.smoke > 0:
            light = np.clip(0.6 - (ys - cy) / (EXP * 0.8) - (xs - cx) / (EXP * 1.6) + 0.25 * (n1 - 0.5), 0, 1)
            light = light * (1 - 0.55 * t)
            ramp = P.SMOKE[0:6]
            c.fill_ramp(smoke_m, light, ramp)
            # ragged, translucent edge in the last frames
            if t > 0.6:
                edge = smoke_m & ~(density > cut + 0.08)
                c.a[edge, 3] = (c.a[edge, 3] * 0.55).astype(np.uint8)
        fire_m = heat > 0.18
        hv = np.clip((heat - 0.18) / 0.8, 0, 1)
        fire_ramp = list(reversed(P.FIRE))  # dark red .. white
        c.fill_ramp(fire_m, hv, fire_ramp)
        # the first frames: a white flash with rays
        if f <= 1 and self.flash > 0:
            rr = self.flash * (1.0 if f == 0 else 1.5)
            c.fill_mask(ellipse_mask(h, w, cx, cy, rr, rr), P.FIRE[0])
            for k in range(8):
                a = k * math.pi / 4 + 0.3
                ln = rr * (2.2 if k % 2 == 0 else 1.5)
                ln = min(ln, EXP / 2 - 3)
                c.line(cx, cy, cx + math.cos(a) * ln, cy + math.sin(a) * ln, P.FIRE[1] if f == 0 else P.FIRE[2])
        if self.ring and 1 <= f <= 3:
            rr = 5 + f * 6
            ringm = ellipse_mask(h, w, cx, cy, rr, rr * 0.8) & ~ellipse_mask(h, w, cx, cy, rr - 1.2, rr * 0.8 - 1.2)
            c.fill_mask(ringm, with_alpha(P.CLOTH_WHITE[4], 150 - f * 30))
        # debris: dark shards thrown out and falling, with a short trail
        for d in self.debris:
            tt = t * 1.1
            dx = math.cos(d["ang"]) * d["speed"] * tt
            dy = math.sin(d["ang"]) * d["speed"] * tt * 0.8 + d["g"] * tt * tt * 3
            x, y = cx + dx, cy + dy
            if tt > 0.95 or not (2 <= x < w - 3 and 2 <= y < h - 3):
                continue
            col = [P.SOOT[0], P.GUNMETAL[2], P.SIGNAL[1]][d["kind"]]
            c.put(int(x), int(y), col)
            if d["kind"] != 1:
                c.put(int(x) + 1, int(y), col)
            px = x - math.cos(d["ang"]) * 2
            py = y - math.sin(d["ang"]) * 2
            if t < 0.5:
                c.put(int(px), int(py), with_alpha(P.FIRE[3], 160))
        for s in self.sparks:
            tt = t * 1.4
            if tt > 0.8:
                continue
            x = cx + math.cos(s["ang"]) * s["speed"] * tt
            y = cy + math.sin(s["ang"]) * s["speed"] * tt + 6 * tt * tt
            if 1 <= x < w - 1 and 1 <= y < h - 1:
                c.put(int(x), int(y), P.SPARK[0] if tt < 0.4 else P.SPARK[2])
        return c


def draw_explosion(kind: int) -> tuple[Canvas, int]:
    """Returns the sheet and its column count."""
    if kind == 1:   # an aircraft blown apart: fireball, debris, dark smoke
        b = Blast(seed=101, frames=10, blobs=8, size=17, smoke=1, debris=14, sparks=10, flash=5, rise=0.35)
        cols = 5
    elif kind == 2:  # a heavy blast: big rolling fireball and a tall smoke cloud
        b = Blast(seed=202, frames=12, blobs=10, size=19, smoke=1, debris=8, sparks=6, flash=7, rise=0.6)
        cols = 4
    else:            # a flak burst: sharp flash, shock ring, sparks and a puff of black smoke
        b = Blast(seed=303, frames=9, blobs=6, size=14, smoke=1, debris=6, sparks=22, flash=6, rise=0.2, ring=True)
        cols = 3
    frames = [b.frame(i) for i in range(b.frames)]
    return sheet(frames, cols), cols


# --------------------------------------------------------------------------- dust


def draw_landing_dust() -> Canvas:
    """Puffs of dust kicked out to both sides of the boots, growing and thinning."""
    frames = []
    # (x offset per unit of spread, height, base radius)
    puffs = [(-1.0, 0.2, 2.6), (-0.62, 0.55, 3.2), (-0.28, 0.3, 3.6), (0.0, 0.9, 3.0),
             (0.3, 0.35, 3.5), (0.64, 0.6, 3.1), (1.0, 0.25, 2.5)]
    for f in range(4):
        c = Canvas(32, 16)
        h, w = c.h, c.w
        spread = [5.0, 8.5, 11.0, 12.5][f]
        grow = [0.75, 1.0, 1.1, 0.95][f]
        lift = [1.0, 2.5, 4.0, 5.0][f]
        below = grid(h, w)[1] < 15.5
        order = sorted(range(len(puffs)), key=lambda k: -puffs[k][1])
        for k in order:
            sx, up, r = puffs[k]
            if f == 3 and k % 2 == 1:
                r *= 0.6
            pm = ellipse_mask(h, w, 16 + sx * spread, 13 - up * lift * 1.6, r * grow, r * grow * 0.85) & below
            c.shade_mask(pm, P.SANDBAG[1:5], soft=1, ambient=0.5, strength=0.8, light=(-0.4, -1), dither=False)
        c.outline(with_alpha(P.SANDBAG[0], 200))
        c.recolour_alpha([1.0, 0.92, 0.75, 0.5][f])
        frames.append(c)
    return sheet(frames, 4)


def draw_shadow() -> Canvas:
    c = Canvas(16, 5)
    c.fill_mask(ellipse_mask(5, 16, 8, 2.5, 8, 2.5), with_alpha(P.INK, 90))
    c.fill_mask(ellipse_mask(5, 16, 8, 2.5, 5.5, 1.6), with_alpha(P.INK, 140))
    return c


# --------------------------------------------------------------------------- star and medal


def _star_mask(h, w, cx, cy, r_out, r_in, rot=-math.pi / 2):
    pts = []
    for k in range(10):
        r = r_out if k % 2 == 0 else r_in
        a = rot + k * math.pi / 5
        pts.append((cx + math.cos(a) * r, cy + math.sin(a) * r))
    return poly_mask(h, w, pts)


def draw_star_sheet() -> Canvas:
    frames = []
    for f in range(2):
        c = Canvas(17, 17)
        h, w = c.h, c.w
        m = _star_mask(h, w, 8.5, 9.0, 8.0, 3.6)
        c.shade_mask(m, P.GOLD[2:6] if f == 0 else P.GOLD[3:6] + [P.GOLD[5]], soft=1, ambient=0.6, strength=0.6,
                     dither=False)
        # raised centre ridge
        c.put(8, 8, P.GOLD[5])
        c.put(8, 9, P.GOLD[4])
        c.outline(P.INK)
        if f == 1:
            # a glint across the upper arms and a twinkle at the tip
            c.put(6, 6, P.CLOTH_WHITE[4])
            c.put(7, 5, P.CLOTH_WHITE[4])
            c.put(5, 7, P.GOLD[5])
            c.put(14, 2, P.CLOTH_WHITE[4])
            c.put(13, 2, P.GOLD[4])
            c.put(15, 2, P.GOLD[4])
            c.put(14, 1, P.GOLD[4])
            c.put(14, 3, P.GOLD[4])
        frames.append(c)
    return sheet(frames, 2)


def draw_medal() -> Canvas:
    c = Canvas(38, 42)
    h, w = c.h, c.w
    # ribbon in the national colours, cut in a V where it meets the ring
    ribbon = poly_mask(h, w, [(9, 0), (29, 0), (29, 17), (19, 21), (9, 17)])
    xs, ys = grid(h, w)
    stripes = [(9, 13, P.CRIMSON[2]), (13, 16, P.CLOTH_WHITE[3]), (16, 22, P.ROYAL[2]),
               (22, 25, P.CLOTH_WHITE[3]), (25, 29, P.CRIMSON[2])]
    for x0, x1, col in stripes:
        c.fill_mask(ribbon & (xs >= x0) & (xs < x1), col)
    fold = ribbon & (ys < 3)
    c.fill_mask(fold, with_alpha(P.INK, 70))
    c.fill_mask(ribbon & (xs >= 9) & (xs < 10), with_alpha(P.INK, 60))
    # suspension ring
    ringm = ellipse_mask(h, w, 19, 20, 2.6, 2.2) & ~ellipse_mask(h, w, 19, 20, 1.2, 1.0)
    c.fill_mask(ringm, P.GOLD[3])
    # the medal: an eight-pointed gold star on a round plate
    star = _star_mask(h, w, 19, 30.5, 11.5, 8.0, rot=-math.pi / 2)
    star |= _star_mask(h, w, 19, 30.5, 11.5, 8.0, rot=-math.pi / 2 + math.pi / 5)
    star8 = poly_mask(h, w, [(19 + math.cos(a) * (11.5 if k % 2 == 0 else 8.3),
                              30.5 + math.sin(a) * (11.5 if k % 2 == 0 else 8.3))
                             for k, a in enumerate([-math.pi / 2 + k * math.pi / 8 for k in range(16)])])
    c.shade_mask(star8, P.GOLD[1:6], soft=2, ambient=0.55, strength=0.7, dither=False)
    disc = ellipse_mask(h, w, 19, 30.5, 6.8, 6.8)
    c.shade_mask(disc, P.CRIMSON[1:5], soft=2, ambient=0.55, strength=0.7, dither=False)
    c.fill_mask(disc & ~ellipse_mask(h, w, 19, 30.5, 5.9, 5.9), P.GOLD[4])
    # the national lozenge in the centre
    for dy in range(-4, 5):
        span = 4 - abs(dy)
        c.hline(19 - span, 19 + span, 30 + dy, P.CLOTH_WHITE[4] if abs(dy) < 4 else P.CLOTH_WHITE[2])
    for dy in range(-2, 3):
        span = 2 - abs(dy)
        c.hline(19 - span, 19 + span, 30 + dy, P.ROYAL[3])
    c.put(19, 30, P.GOLD[5])
    c.outline(P.INK)
    # a sparkle on the upper left point
    c.put(11, 23, P.CLOTH_WHITE[4])
    c.put(12, 24, P.GOLD[5])
    return c
