"""Small animated details laid over the battle backgrounds, each a sheet of frames in one row:

  windmill_sails  8 frames, 36 x 36 art px: the four sails turning a quarter turn (the sails
                  are alike, so a quarter turn loops); the hub sits at the frame's centre
  chimney_smoke   12 frames, 30 x 48 art px: puffs rising from the bottom-left corner (the
                  chimney's mouth) and drifting right as they thin; loops
  water_glint     10 frames, 9 x 5 art px: a sparkle that flares and fades, then rests
  birds           4 frames, 26 x 12 art px: three birds flapping, flying left to right

The backgrounds leave out what these replace (the windmill's sails, the chimneys' smoke), and
the game places the sheets over them (`[location_N] backdrop_details`).
"""

from __future__ import annotations

import math

import numpy as np

import palette as P
from pixel import Canvas, ellipse_mask, hexc, sheet, with_alpha

SCALE = 2

SAIL_FRAMES, SAIL_SIZE = 8, 36
SMOKE_FRAMES, SMOKE_W, SMOKE_H = 12, 30, 48
GLINT_FRAMES, GLINT_W, GLINT_H = 10, 9, 5
BIRD_FRAMES, BIRD_W, BIRD_H = 4, 26, 12


def _sails_frame(f: int, sail=hexc("#efe6d2"), hub=hexc("#7a4a30")) -> Canvas:
    c = Canvas(SAIL_SIZE, SAIL_SIZE)
    cx = cy = SAIL_SIZE / 2 - 0.5
    turn = (math.pi / 2) * f / SAIL_FRAMES
    for k in range(4):
        a = k * math.pi / 2 + 0.5 + turn
        ex, ey = cx + math.cos(a) * 14, cy + math.sin(a) * 14
        c.line(cx, cy, ex, ey, sail)
        px, py = -math.sin(a) * 2.5, math.cos(a) * 2.5
        c.poly([(cx + math.cos(a) * 4, cy + math.sin(a) * 4), (ex, ey), (ex + px, ey + py),
                (cx + math.cos(a) * 4 + px, cy + math.sin(a) * 4 + py)], with_alpha(sail, 170))
    c.rect(int(cx) - 1, int(cy) - 1, 3, 3, hub)
    return c


def draw_windmill_sails() -> Canvas:
    return sheet([_sails_frame(f) for f in range(SAIL_FRAMES)], SAIL_FRAMES)


def _smoke_frame(f: int) -> Canvas:
    c = Canvas(SMOKE_W, SMOKE_H)
    rng = np.random.default_rng(700)
    wobble = rng.uniform(-1.0, 1.0, 64)
    cols = [P.SMOKE[5], P.SMOKE[4], P.SMOKE[3]]
    # Nine puffs on one path from the mouth; each frame moves every puff on by a ninth of the
    # gap between two, so frame 12 is frame 0 again.
    count = 9
    for k in range(count + 1):
        t = (k + f / SMOKE_FRAMES) / count  # 0 at the mouth, 1 where the smoke is gone
        if t > 1.0:
            continue
        px = 3 + t * (SMOKE_W - 10) + wobble[k] * t * 1.5
        py = SMOKE_H - 3 - t * (SMOKE_H - 10)
        r = 2 + t * 6
        col = cols[min(len(cols) - 1, int(t * len(cols)))]
        alpha = int(max(0, 210 * (1 - t) ** 1.2))
        if alpha > 8:
            c.fill_mask(ellipse_mask(c.h, c.w, px, py, r * 1.2, r * 0.8), with_alpha(col, alpha))
    return c


def draw_chimney_smoke() -> Canvas:
    return sheet([_smoke_frame(f) for f in range(SMOKE_FRAMES)], SMOKE_FRAMES)


def _glint_frame(f: int) -> Canvas:
    c = Canvas(GLINT_W, GLINT_H)
    # up over three frames, down over three, then dark for the rest of the loop
    strength = [0.35, 0.75, 1.0, 0.75, 0.45, 0.2, 0.0, 0.0, 0.0, 0.0][f]
    if strength <= 0:
        return c
    cx, cy = GLINT_W // 2, GLINT_H // 2
    white = hexc("#fffbe6")
    arm = int(round(1 + 3 * strength))
    a = int(255 * min(1.0, 0.4 + strength))
    c.hline(cx - arm, cx + arm, cy, with_alpha(white, int(a * 0.7)))
    if strength > 0.5:
        c.vline(cx, cy - 1, cy + 1, with_alpha(white, int(a * 0.7)))
    c.put(cx, cy, with_alpha(white, a))
    return c


def draw_water_glint() -> Canvas:
    return sheet([_glint_frame(f) for f in range(GLINT_FRAMES)], GLINT_FRAMES)


def _bird(c: Canvas, x: int, y: int, phase: int, ink) -> None:
    # wings up, level, down, level
    dy = [-2, 0, 1, 0][phase % 4]
    c.put(x, y, ink)
    c.line(x - 3, y + dy, x, y, ink)
    c.line(x, y, x + 3, y + dy, ink)


def _birds_frame(f: int) -> Canvas:
    c = Canvas(BIRD_W, BIRD_H)
    ink = hexc("#2a2c3a")
    for (bx, by, offset) in [(5, 6, 0), (13, 3, 1), (21, 8, 2)]:
        _bird(c, bx, by, f + offset, ink)
    return c


def draw_birds() -> Canvas:
    return sheet([_birds_frame(f) for f in range(BIRD_FRAMES)], BIRD_FRAMES)
