"""Menu decorations: Korvania's waving flag and the big anti-aircraft gun.

  flag    7 frames side by side, each 160 x 192 (80 x 96 art pixels saved at 2x, the size
          the menu draws them at: one art pixel is 2 screen pixels, like the battle)
  barrel  320 x 200: a heavy gun on a sandbagged mount, elevated toward the upper right
"""

from __future__ import annotations

import math

import numpy as np

import palette as P
from pixel import Canvas, capsule_mask, ellipse_mask, poly_mask, rect_mask, sheet, with_alpha, mix

FLAG_SCALE = 2
FLAG_FRAMES = 7
FW, FH = 80, 96
CLOTH_W, CLOTH_H = 62, 38
POLE_X = 4
CLOTH_X, CLOTH_Y = 7, 6
BAND_W = 15


def _cloth_colour(x: int, y: int):
    """Which ramp a cloth pixel belongs to: blue hoist band, white over crimson."""
    if x < BAND_W:
        # the national lozenge in gold on the hoist band
        cx, cy = BAND_W / 2 - 0.5, CLOTH_H / 2 - 0.5
        d = abs(x - cx) + abs(y - cy)
        if d <= 3.5:
            return P.CRIMSON[1:5]
        if d <= 5.5:
            return P.GOLD[2:6]
        return P.ROYAL[1:5]
    if x < BAND_W + 1:
        return P.GOLD[2:6]
    return P.CLOTH_WHITE[1:5] if y < CLOTH_H / 2 else P.CRIMSON[1:5]


def _flag_frame(f: int) -> Canvas:
    c = Canvas(FW, FH)
    phase = 2 * math.pi * f / FLAG_FRAMES
    k = 2 * math.pi / 34.0
    # pole with a gold finial
    c.rect(POLE_X, 4, 3, FH - 4, P.GUNMETAL[3])
    c.vline(POLE_X, 4, FH - 1, P.GUNMETAL[5])
    c.vline(POLE_X + 2, 4, FH - 1, P.GUNMETAL[1])
    fin = ellipse_mask(FH, FW, POLE_X + 1.5, 2.5, 2.6, 2.6)
    c.shade_mask(fin, P.GOLD[1:6], soft=1, ambient=0.6, strength=0.6, dither=False)
    # the cloth: each column shifted and shaded by a travelling wave
    for x in range(CLOTH_W):
        amp = 1.0 + 4.2 * (x / CLOTH_W)
        wave = math.sin(k * x - phase)
        dy = amp * wave
        slope = math.cos(k * x - phase)
        light = 0.55 + 0.42 * slope * min(1.0, 0.3 + x / 20)
        # the cloth shortens a little where it folds away
        shrink = int(round(1.2 * (1 - slope) * (x / CLOTH_W)))
        for y in range(shrink, CLOTH_H - shrink):
            rmp = _cloth_colour(x, y)
            idx = int(np.clip(round(light * (len(rmp) - 1)), 0, len(rmp) - 1))
            c.put(CLOTH_X + x, CLOTH_Y + y + int(round(dy)), rmp[idx])
    # a frayed fly end
    c.outline(P.INK)
    # the halyard rope and the cloth's hem against the pole
    c.vline(POLE_X + 3, CLOTH_Y, CLOTH_Y + CLOTH_H, P.CLOTH_WHITE[1])
    return c


def draw_flag_sheet() -> Canvas:
    return sheet([_flag_frame(f) for f in range(FLAG_FRAMES)], FLAG_FRAMES)


# --------------------------------------------------------------------------- menu gun

GUN_W, GUN_H = 160, 100


def draw_menu_barrel() -> Canvas:
    c = Canvas(GUN_W, GUN_H)
    h, w = c.h, c.w
    ang = math.radians(-32)          # elevation toward the upper right
    ca, sa = math.cos(ang), math.sin(ang)
    tx, ty = 70, 60                  # trunnion
    length = 96

    def along(d, off=0.0):
        return tx + ca * d - sa * off, ty + sa * d + ca * off

    # recoil cylinders above the barrel
    x0, y0 = along(-6, -5)
    x1, y1 = along(40, -5)
    cyl = capsule_mask(h, w, x0, y0, x1, y1, 2.2)
    c.shade_mask(cyl, P.GUNMETAL[1:6], soft=1, ambient=0.5, strength=0.7, dither=False)
    # the barrel: a long tube with a cooling jacket and a muzzle brake
    x0, y0 = along(-14)
    x1, y1 = along(length)
    tube = capsule_mask(h, w, x0, y0, x1, y1, 2.6)
    c.shade_mask(tube, P.GUNMETAL[1:6], soft=1, ambient=0.5, strength=0.75, dither=False)
    jx0, jy0 = along(10)
    jx1, jy1 = along(46)
    jacket = capsule_mask(h, w, jx0, jy0, jx1, jy1, 3.6)
    c.shade_mask(jacket, P.OLIVE[1:6], soft=1, ambient=0.5, strength=0.75, dither=False)
    for d in range(14, 45, 5):
        px, py = along(d, 0)
        c.put(int(px), int(py), P.INK)
    bx0, by0 = along(length - 8)
    bx1, by1 = along(length + 1)
    brake = capsule_mask(h, w, bx0, by0, bx1, by1, 3.8)
    c.shade_mask(brake, P.GUNMETAL[1:6], soft=1, ambient=0.5, strength=0.75, dither=False)
    for d in (length - 6, length - 3):
        for off in (-3, 3):
            px, py = along(d, off)
            c.put(int(round(px)), int(round(py)), P.INK)
    # cradle, armour shield and elevation gear
    cradle = poly_mask(h, w, [along(-16, -7), along(14, -7), along(14, 7), along(-16, 7)])
    c.shade_mask(cradle, P.OLIVE[1:6], soft=2, ambient=0.5, strength=0.7, dither=False)
    shield = poly_mask(h, w, [(56, 42), (72, 37), (80, 47), (80, 64), (55, 68), (51, 56)])
    c.shade_mask(shield, P.OLIVE[1:6], soft=3, ambient=0.5, strength=0.7, vertical=0.3, dither=False)
    for (rx, ry) in [(58, 44), (71, 40), (77, 48), (77, 62), (57, 65), (54, 56)]:
        c.put(rx, ry, P.OLIVE[5])
        c.put(rx + 1, ry + 1, P.OLIVE[1])
    from turret import insignia
    insignia(c, 66, 53)
    wheel = ellipse_mask(h, w, 42, 66, 6, 6) & ~ellipse_mask(h, w, 42, 66, 4.2, 4.2)
    c.fill_mask(wheel, P.GUNMETAL[3])
    c.line(36, 66, 48, 66, P.GUNMETAL[2])
    c.line(42, 60, 42, 72, P.GUNMETAL[2])
    c.put(42, 66, P.GUNMETAL[5])
    # pedestal and turntable
    ped = poly_mask(h, w, [(52, 68), (86, 66), (94, 84), (44, 86)])
    c.shade_mask(ped, P.OLIVE[0:5], soft=2, ambient=0.5, strength=0.7, vertical=0.3, dither=False)
    c.hline(46, 92, 84, P.OLIVE[0])
    # sandbag ring
    y_rows = [(88, 4, 10), (82, 0, 10)]
    for row, (y, x0, bw) in enumerate(y_rows):
        x = x0 + (8 if row else 2)
        while x + bw < (w - 12 if row else w - 2):
            if row == 1 and 38 < x < 96:
                x += bw
                continue
            m = ellipse_mask(h, w, x + bw / 2, y + 3.5, bw / 2 + 0.4, 3.8)
            c.shade_mask(m, P.SANDBAG[0:5], soft=1, ambient=0.55, strength=0.7, dither=False)
            c.put(x + bw // 2, y + 1, P.SANDBAG[1])
            x += bw
    # a few ready shells leaning on the bags
    for sx in (112, 117, 122):
        c.rect(sx, 74, 3, 8, P.BRASS[3])
        c.vline(sx, 74, 81, P.BRASS[4])
        c.rect(sx, 71, 3, 3, P.GUNMETAL[3])
        c.put(sx + 1, 70, P.GUNMETAL[4])
    c.outline(P.INK)
    return c
