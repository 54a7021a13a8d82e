"""The game's icon: the turret under a dusk sky, firing at a bomber, in a gold frame.

Drawn at 64 x 64 art pixels; the 256 px icon is the same picture scaled 4 x (nearest), so both
sizes show the same crisp pixels.
"""

from __future__ import annotations

import numpy as np

import palette as P
from pixel import Canvas, hexc, mix

SIZE = 64


def _sky(c: Canvas) -> None:
    top, middle, low = hexc("#1e1834"), hexc("#3f3e56"), hexc("#c5603c")
    for y in range(SIZE):
        t = y / (SIZE - 1)
        colour = mix(top, middle, t / 0.6) if t < 0.6 else mix(middle, low, (t - 0.6) / 0.4)
        c.rect(0, y, SIZE, 1, colour)
    rng = np.random.default_rng(11)
    for _ in range(18):
        x, y = int(rng.integers(6, SIZE - 6)), int(rng.integers(6, 30))
        c.put(x, y, hexc("#fff4bc") if rng.random() < 0.3 else hexc("#b2bac4"))


def _bomber(c: Canvas) -> None:
    body = P.SLATE
    c.capsule(8, 10, 24, 8, 2.2, body[2])
    c.poly([(13, 9), (21, 9), (15, 16), (11, 16)], body[3])     # near wing
    c.poly([(14, 8), (20, 8), (16, 4), (13, 4)], body[1])       # far wing
    c.poly([(7, 9), (9, 9), (7, 4), (5, 4)], body[3])            # tail fin
    c.put(23, 8, P.GLASS[3])
    c.outline(P.INK)


def _turret(c: Canvas) -> None:
    # sandbags, the dome, and the barrel raised toward the bomber
    for i, x in enumerate(range(8, 57, 8)):
        c.ellipse(x + 3.5, 57.5 - (i % 2) * 0.5, 4.5, 2.8, P.SANDBAG[2 + (i % 2)])
    c.capsule(33, 43, 20, 22, 2.6, P.GUNMETAL[3])
    c.capsule(33, 43, 21, 23, 1.2, P.GUNMETAL[4])
    c.rect(18, 19, 4, 4, P.GUNMETAL[2])                         # muzzle brake
    c.ellipse(32, 47, 12.5, 8.5, P.OLIVE[3])
    c.ellipse(30, 45, 7.5, 4.5, P.OLIVE[4])
    c.rect(19, 48, 27, 6, P.OLIVE[2])
    c.put(33, 49, P.GOLD_UI)
    c.outline(P.INK)


def _shot(c: Canvas) -> None:
    for k in range(6):  # the tracer, toward the bomber
        c.put(17 - k // 2, 17 - k, P.SPARK[min(k // 2, 2)])
    c.ellipse(19, 19, 2.2, 2.2, P.FIRE[1])
    c.put(19, 19, P.FIRE[0])


def _frame(c: Canvas) -> None:
    ys, xs = np.mgrid[0:SIZE, 0:SIZE]
    # rounded corners: everything outside a 6-pixel radius is clear
    r = 6
    cx = np.clip(xs, r, SIZE - 1 - r)
    cy = np.clip(ys, r, SIZE - 1 - r)
    outside = (xs - cx) ** 2 + (ys - cy) ** 2 > r * r
    edge = ((xs - cx) ** 2 + (ys - cy) ** 2 > (r - 2) ** 2) | (xs < 2) | (ys < 2) | (xs > SIZE - 3) | (ys > SIZE - 3)
    c.a[edge & ~outside] = P.GOLD_UI
    ink = ((xs - cx) ** 2 + (ys - cy) ** 2 > (r - 3) ** 2) | (xs < 3) | (ys < 3) | (xs > SIZE - 4) | (ys > SIZE - 4)
    c.a[ink & ~edge & ~outside] = P.INK
    c.a[outside] = (0, 0, 0, 0)


def draw_icon() -> Canvas:
    c = Canvas(SIZE, SIZE)
    _sky(c)
    layer = Canvas(SIZE, SIZE)
    _bomber(layer)
    c.blit(layer, 0, 0)
    layer = Canvas(SIZE, SIZE)
    _turret(layer)
    c.blit(layer, 0, 0)
    _shot(c)
    _frame(c)
    return c
