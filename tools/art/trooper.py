"""The invaders' paratrooper: a 6 x 3 sheet of 64 x 112 frames, facing right.

  0      under the open canopy (paratrooping)
  1, 2   the canopy swaying left and right (spare falling frames)
  3      touch-down crouch          4  standing          5  standing, rifle at the ready
  6-8    running
  9-11   shooting standing    12-14  shooting kneeling    15-17  shooting prone
         (in each shooting animation the first frame shows the muzzle flash: the game
          fires as the loop wraps back to it)

The frame centre is the paratrooper's origin; the boots stand on art row 54 (screen +52).
"""

from __future__ import annotations

import math

import numpy as np

import palette as P
from pixel import Canvas, capsule_mask, ellipse_mask, poly_mask, rect_mask, sheet, with_alpha, points_rot

SCALE = 2
FW, FH = 32, 56
CX = 16
FEET = 53

UNIFORM = P.ENEMY_UNIFORM
POST: list = []   # drawing steps that come after the outline (thin canopy lines)
HELMET = P.SLATE


def _limb(c: Canvas, x0, y0, x1, y1, col, r=0.75):
    c.fill_mask(capsule_mask(c.h, c.w, x0 + 0.5, y0 + 0.5, x1 + 0.5, y1 + 0.5, r), col)


def _head(c: Canvas, x: int, y: int) -> None:
    """Helmet and face with the top-left of the helmet at (x, y), facing right."""
    c.rect(x, y + 1, 5, 2, HELMET[3])
    c.rect(x + 1, y, 3, 1, HELMET[4])
    c.put(x + 1, y + 1, HELMET[5])
    c.rect(x - 1, y + 2, 7, 1, HELMET[2])          # brim
    c.rect(x + 1, y + 3, 4, 2, P.SKIN[3])          # face
    c.put(x + 4, y + 3, P.INK)                      # goggle / eye
    c.put(x + 1, y + 4, P.SKIN[2])
    c.put(x + 2, y + 5, UNIFORM[1])                 # chin strap


def _torso(c: Canvas, x: int, y: int, h: int = 8, lean: int = 0) -> None:
    """Torso with webbing; top-left at (x, y), 5 wide."""
    pts = [(x + lean, y), (x + 5 + lean, y), (x + 5, y + h), (x, y + h)]
    m = poly_mask(c.h, c.w, pts)
    c.shade_mask(m, UNIFORM[1:5], soft=1, ambient=0.55, strength=0.6, light=(-0.5, -1), dither=False)
    c.hline(x, x + 4, y + h - 2, P.KHAKI[1])        # belt
    c.put(x + 2 + lean // 2, y + 2, P.KHAKI[2])     # strap
    c.put(x + 1 + lean // 2, y + 3, P.KHAKI[2])
    c.put(x + 4 + lean, y + 1, P.SIGNAL[3])          # armband
    c.put(x + 4 + lean, y + 2, P.SIGNAL[2])
    # pack on the back
    c.rect(x - 2 + lean, y + 1, 2, 4, P.KHAKI[2])
    c.put(x - 2 + lean, y + 1, P.KHAKI[3])


def _legs_standing(c: Canvas, hip_y: int, spread: int = 1) -> None:
    _limb(c, CX - 1, hip_y, CX - 1 - spread, FEET - 1, UNIFORM[1])
    _limb(c, CX + 1, hip_y, CX + 1 + spread, FEET - 1, UNIFORM[2])
    c.rect(CX - 2 - spread, FEET - 1, 3, 2, P.INK_SOFT)
    c.rect(CX + spread, FEET - 1, 3, 2, P.INK_SOFT)
    c.put(CX + 2 + spread, FEET - 1, P.SOOT[3])


def _rifle(c: Canvas, x0: int, y0: int, x1: int, y1: int) -> None:
    """Stock at (x0, y0), muzzle at (x1, y1)."""
    n = max(abs(x1 - x0), abs(y1 - y0))
    for k in range(n + 1):
        t = k / max(1, n)
        x = round(x0 + (x1 - x0) * t)
        y = round(y0 + (y1 - y0) * t)
        col = P.KHAKI[2] if t < 0.3 else (P.GUNMETAL[3] if t < 0.85 else P.GUNMETAL[4])
        c.put(x, y, col)
    # magazine under the receiver
    mx = round(x0 + (x1 - x0) * 0.45)
    my = round(y0 + (y1 - y0) * 0.45)
    c.put(mx, my + 1, P.GUNMETAL[2])
    c.put(mx + 1, my + 2, P.GUNMETAL[2])


def _flash(c: Canvas, x: int, y: int) -> None:
    c.put(x, y, P.FIRE[0])
    c.put(x + 1, y, P.FIRE[1])
    c.put(x + 2, y, P.FIRE[2])
    c.put(x + 3, y, with_alpha(P.FIRE[3], 200))
    c.put(x + 1, y - 1, P.FIRE[2])
    c.put(x + 1, y + 1, P.FIRE[2])
    c.put(x + 2, y - 2, with_alpha(P.FIRE[3], 180))
    c.put(x + 2, y + 2, with_alpha(P.FIRE[3], 180))


# --------------------------------------------------------------------------- poses


def _canopy(c: Canvas, tilt: float) -> None:
    """The open canopy with its lines down to the shoulders, tilted about the harness."""
    h, w = c.h, c.w
    pivot = (CX + 0.5, 37.0)
    top = []
    for k in range(21):
        a = math.pi + k * math.pi / 20
        top.append((CX + 0.5 + math.cos(a) * 12.5, 14 + math.sin(a) * 10.5))
    # scalloped skirt between the gores
    skirt = []
    for k in range(7):
        x0 = 29 - k * 3.571
        skirt.append((x0, 14))
        skirt.append((x0 - 1.79, 15.6))
    pts = top + skirt + [(4, 14)]
    rot = points_rot([(x - pivot[0], y - pivot[1]) for x, y in pts], pivot[0], pivot[1], tilt)
    m = poly_mask(h, w, rot)
    # gores: alternating panels, one signal-orange panel at the crown
    xs, ys = np.mgrid[0:h, 0:w][1] + 0.5, np.mgrid[0:h, 0:w][0] + 0.5
    ang = np.arctan2(ys - pivot[1], xs - pivot[0]) - tilt
    gore = np.floor((ang + math.pi) / (math.pi / 14)).astype(int) % 2 == 0
    shade = np.clip(0.85 - (ys - 2) / 16 - (xs - 10) / 50, 0, 1)
    c.fill_ramp(m & gore, shade, P.CANOPY[1:5], dither=False)
    c.fill_ramp(m & ~gore, shade * 0.8, P.CANOPY[0:4], dither=False)
    crown = m & (np.abs(ang + math.pi / 2) < 0.075) & (ys < 12)
    c.fill_mask(crown, P.SIGNAL[3])
    # suspension lines, drawn once the figure is outlined
    ends = points_rot([(x - pivot[0], y - pivot[1]) for x, y in [(4, 14.5), (9, 15.3), (24, 15.3), (29, 14.5)]],
                      pivot[0], pivot[1], tilt)
    hands = [(CX - 2, 35), (CX - 1, 35), (CX + 2, 35), (CX + 3, 35)]
    def lines(cv: Canvas) -> None:
        for (ex, ey), (hx, hy) in zip(ends, hands):
            cv.line(ex, ey, hx, hy, with_alpha(P.CANOPY[3], 230))
    POST.append(lines)


def _hanging(c: Canvas, tilt: float) -> None:
    """Soldier under the canopy, hands on the risers, legs together."""
    dx = int(round(-tilt * 10))
    _canopy(c, tilt)
    _limb(c, CX - 1 + dx, 46, CX - 1 + dx, FEET - 2, UNIFORM[1])
    _limb(c, CX + 1 + dx, 46, CX + 2 + dx, FEET - 2, UNIFORM[2])
    c.rect(CX - 2 + dx, FEET - 2, 3, 2, P.INK_SOFT)
    c.rect(CX + 1 + dx, FEET - 2, 3, 2, P.INK_SOFT)
    _torso(c, CX - 2 + dx, 39)
    _head(c, CX - 2 + dx, 33)
    _limb(c, CX - 2 + dx, 40, CX - 2, 36, UNIFORM[2], 0.6)
    _limb(c, CX + 2 + dx, 40, CX + 3, 36, UNIFORM[3], 0.6)
    _rifle(c, CX - 3 + dx, 47, CX + 2 + dx, 38)     # slung across the back


def _standing(c: Canvas, ready: bool) -> None:
    _legs_standing(c, 46)
    _torso(c, CX - 2, 39)
    _head(c, CX - 2, 33)
    if ready:
        _rifle(c, CX - 1, 43, CX + 9, 39)
        _limb(c, CX, 40, CX + 1, 43, UNIFORM[2], 0.6)
        _limb(c, CX + 2, 40, CX + 5, 41, UNIFORM[3], 0.6)
    else:
        _rifle(c, CX - 2, 46, CX + 3, 36)
        _limb(c, CX, 40, CX + 1, 44, UNIFORM[2], 0.6)
        _limb(c, CX + 2, 40, CX + 3, 41, UNIFORM[3], 0.6)


def _crouch(c: Canvas) -> None:
    _limb(c, CX - 1, 49, CX - 3, 51, UNIFORM[1])
    _limb(c, CX - 3, 51, CX - 2, FEET - 1, UNIFORM[1])
    _limb(c, CX + 1, 49, CX + 4, 50, UNIFORM[2])
    _limb(c, CX + 4, 50, CX + 4, FEET - 1, UNIFORM[2])
    c.rect(CX - 3, FEET - 1, 3, 2, P.INK_SOFT)
    c.rect(CX + 3, FEET - 1, 3, 2, P.INK_SOFT)
    _torso(c, CX - 2, 42, lean=1)
    _head(c, CX - 1, 36)
    _rifle(c, CX - 3, 49, CX + 4, 41)
    _limb(c, CX + 1, 43, CX + 3, 46, UNIFORM[3], 0.6)


def _running(c: Canvas, phase: int) -> None:
    bob = [0, -1, 0][phase]
    legs = [((-4, 0), (4, -2)), ((0, -3), (1, 0)), ((4, -2), (-4, 0))][phase]
    hip = 46 + bob
    (bx, by), (fx, fy) = legs
    # back leg then front leg, each with a bent knee
    knee_b = (CX - 1 + bx // 2, hip + 4 + (1 if by else 0))
    _limb(c, CX - 1, hip, *knee_b, UNIFORM[1])
    _limb(c, *knee_b, CX - 1 + bx, FEET - 1 + by, UNIFORM[1])
    knee_f = (CX + 1 + fx // 2 + 1, hip + 3)
    _limb(c, CX + 1, hip, *knee_f, UNIFORM[2])
    _limb(c, *knee_f, CX + 1 + fx, FEET - 1 + fy, UNIFORM[2])
    c.rect(CX - 2 + bx, FEET - 1 + by, 3, 2, P.INK_SOFT)
    c.rect(CX + fx, FEET - 1 + fy, 3, 2, P.INK_SOFT)
    _torso(c, CX - 2, 39 + bob, lean=2)
    _head(c, CX, 33 + bob)
    _rifle(c, CX - 2, 45 + bob, CX + 7, 38 + bob)
    arm = [(CX + 3, 43), (CX + 4, 42), (CX + 3, 43)][phase]
    _limb(c, CX + 2, 40 + bob, arm[0], arm[1] + bob, UNIFORM[3], 0.6)


def _shoot_standing(c: Canvas, f: int) -> tuple[int, int]:
    kick = [1, 0, 0][f]
    rise = [0, -1, 0][f]
    _legs_standing(c, 46, spread=2)
    _torso(c, CX - 2 - kick, 39)
    _head(c, CX - 1 - kick, 33)
    y = 39 + rise
    _rifle(c, CX - 2 - kick, y + 1, CX + 10 - kick, y)
    _limb(c, CX - 1 - kick, 40, CX + 1 - kick, y + 1, UNIFORM[2], 0.6)
    _limb(c, CX + 2 - kick, 40, CX + 6 - kick, y + 1, UNIFORM[3], 0.6)
    return CX + 11 - kick, y


def _shoot_kneeling(c: Canvas, f: int) -> tuple[int, int]:
    kick = [1, 0, 0][f]
    rise = [0, -1, 0][f]
    # rear knee on the ground, front knee up
    _limb(c, CX - 1, 50, CX - 3, FEET - 1, UNIFORM[1])
    _limb(c, CX - 3, FEET - 1, CX - 7, FEET - 1, UNIFORM[1])
    c.rect(CX - 9, FEET - 1, 3, 2, P.INK_SOFT)
    _limb(c, CX + 1, 50, CX + 4, 49, UNIFORM[2])
    _limb(c, CX + 4, 49, CX + 4, FEET - 1, UNIFORM[2])
    c.rect(CX + 3, FEET - 1, 3, 2, P.INK_SOFT)
    _torso(c, CX - 2 - kick, 43)
    _head(c, CX - 1 - kick, 37)
    y = 43 + rise
    _rifle(c, CX - 2 - kick, y + 1, CX + 10 - kick, y)
    _limb(c, CX - 1 - kick, 44, CX + 1 - kick, y + 1, UNIFORM[2], 0.6)
    _limb(c, CX + 2 - kick, 44, CX + 6 - kick, y + 1, UNIFORM[3], 0.6)
    return CX + 11 - kick, y


def _shoot_prone(c: Canvas, f: int) -> tuple[int, int]:
    kick = [1, 0, 0][f]
    rise = [0, -1, 0][f]
    # lying flat: legs to the left, chest on the ground, head raised behind the rifle
    _limb(c, CX - 11 - kick, FEET - 1, CX - 4 - kick, FEET - 2, UNIFORM[1])
    _limb(c, CX - 10 - kick, FEET, CX - 4 - kick, FEET - 1, UNIFORM[2])
    c.rect(CX - 13 - kick, FEET - 2, 2, 3, P.INK_SOFT)
    body = poly_mask(c.h, c.w, [(CX - 5 - kick, FEET - 4), (CX + 3 - kick, FEET - 4), (CX + 4 - kick, FEET + 1),
                                (CX - 5 - kick, FEET + 1)])
    c.shade_mask(body, UNIFORM[1:5], soft=1, ambient=0.55, strength=0.6, light=(-0.5, -1), dither=False)
    c.rect(CX - 4 - kick, FEET - 6, 4, 2, P.KHAKI[2])          # pack
    c.put(CX + 2 - kick, FEET - 4, P.SIGNAL[3])
    _head(c, CX + 3 - kick, FEET - 8)
    y = FEET - 3 + rise
    _rifle(c, CX + 1 - kick, y + 1, CX + 11 - kick, y)
    _limb(c, CX + 3 - kick, FEET - 2, CX + 7 - kick, y + 1, UNIFORM[3], 0.6)
    c.put(CX + 8 - kick, FEET, P.GUNMETAL[2])                   # bipod leg
    return CX + 12 - kick, y


def _frame(i: int) -> tuple[Canvas, tuple[int, int] | None]:
    c = Canvas(FW, FH)
    muzzle = None
    POST.clear()
    if i == 0:
        _hanging(c, 0.0)
    elif i == 1:
        _hanging(c, -0.045)
    elif i == 2:
        _hanging(c, 0.045)
    elif i == 3:
        _crouch(c)
    elif i == 4:
        _standing(c, ready=False)
    elif i == 5:
        _standing(c, ready=True)
    elif 6 <= i <= 8:
        _running(c, i - 6)
    else:
        k, f = divmod(i - 9, 3)
        muzzle = [_shoot_standing, _shoot_kneeling, _shoot_prone][k](c, f)
    c.outline(P.INK)
    for step in POST:
        step(c)
    if muzzle and (i - 9) % 3 == 0:
        _flash(c, muzzle[0], muzzle[1])
    return c, muzzle


def draw_trooper_sheet() -> Canvas:
    return sheet([_frame(i)[0] for i in range(18)], 6)


def muzzle_offsets() -> dict[int, tuple[int, int]]:
    """Screen-pixel muzzle positions of the three shooting animations, relative to the
    frame centre, for the frame the shot leaves on (the first of each animation)."""
    out = {}
    for k in range(3):
        _, (mx, my) = _frame(9 + 3 * k)
        out[k + 1] = ((mx + 1 - FW // 2) * SCALE, (my - FH // 2) * SCALE + 1)
    return out
