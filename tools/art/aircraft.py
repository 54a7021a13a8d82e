"""The invaders' aircraft, drawn facing right (+x); the game mirrors them to fly left.

  helicopter  4 frames of 160 x 72 in one row: main and tail rotor turning
  bomber      4 frames of 192 x 64 in one row: jet exhaust flickering, beacon blinking
  drone       4 frames of 112 x 48 in one row: rotors spinning, sensor eye pulsing

Each frame is centred on the aircraft's origin (the middle of the frame).
"""

from __future__ import annotations

import math

import numpy as np

import palette as P
from pixel import Canvas, ellipse_mask, poly_mask, rect_mask, capsule_mask, sheet, with_alpha, mix

SCALE = 2
FRAMES = 4


def _hostile_mark(c: Canvas, cx: int, cy: int) -> None:
    """The invaders' mark: a black chevron on a signal-orange disc (5 x 5)."""
    h, w = c.h, c.w
    c.fill_mask(ellipse_mask(h, w, cx + 0.5, cy + 0.5, 2.8, 2.8), P.INK)
    c.fill_mask(ellipse_mask(h, w, cx + 0.5, cy + 0.5, 2.2, 2.2), P.SIGNAL[3])
    c.put(cx - 1, cy - 1, P.INK)
    c.put(cx, cy, P.INK)
    c.put(cx + 1, cy - 1, P.INK)
    c.put(cx, cy + 1, P.SIGNAL[1])


def _body(c: Canvas, mask: np.ndarray, colours=None, soft: int = 2, vertical: float = 0.35) -> None:
    c.shade_mask(mask, colours or P.SLATE[1:7], soft=soft, ambient=0.52, strength=0.6, vertical=vertical,
                 light=(-0.35, -1), dither=False)


# --------------------------------------------------------------------------- helicopter

HELI_W, HELI_H = 80, 36


def _heli_frame(f: int) -> Canvas:
    c = Canvas(HELI_W, HELI_H)
    h, w = c.h, c.w
    # tail boom and fin
    boom = poly_mask(h, w, [(24, 14), (7, 15.5), (4, 14.5), (4, 19), (8, 19.5), (24, 22)])
    fin = poly_mask(h, w, [(4, 16), (2.5, 8), (6, 8), (10, 16)])
    _body(c, boom | fin, soft=1)
    c.fill_mask(boom & rect_mask(h, w, 13, 0, 3, h), P.SIGNAL[3])
    c.fill_mask(boom & rect_mask(h, w, 16, 0, 1, h), P.SIGNAL[1])
    # horizontal stabiliser
    c.rect(9, 19, 5, 1, P.SLATE[2])
    # fuselage
    body = poly_mask(h, w, [(22, 14), (30, 12), (56, 12), (63, 13.5), (70.5, 18.5), (70.5, 22),
                            (66, 26.5), (28, 27), (21, 24), (20.5, 16)])
    _body(c, body)
    # engine housing on top with intake and exhaust
    eng = poly_mask(h, w, [(28, 12.5), (31, 8.5), (51, 8.5), (55, 12.5)])
    _body(c, eng, soft=1, vertical=0.2)
    c.rect(52, 10, 2, 2, P.INK)
    c.rect(28, 10, 2, 2, P.SOOT[1])
    c.hline(32, 50, 9, P.SLATE[6])
    c.rect(40, 5, 2, 4, P.SLATE[2])      # rotor mast
    c.rect(38, 4, 6, 1, P.SLATE[3])      # hub
    # cockpit glass
    glass = poly_mask(h, w, [(57.5, 13.5), (63, 13.5), (69.5, 19), (59, 19)])
    c.shade_mask(glass, P.GLASS[1:5], soft=1, ambient=0.5, strength=0.7, light=(0.4, -1), dither=False)
    c.line(60, 14, 62, 14, P.GLASS[4])
    c.vline(63, 14, 18, P.SLATE[2])
    # cabin windows and the open door with a trooper ready to jump
    for x in (25, 29, 50, 54):
        c.rect(x, 16, 2, 2, P.GLASS[2])
        c.put(x, 16, P.GLASS[4])
    c.rect(34, 15, 11, 9, P.INK)
    c.rect(35, 16, 9, 8, P.SOOT[1])
    c.rect(40, 17, 2, 2, P.SKIN[3])          # the jumper's face
    c.rect(39, 16, 4, 1, P.ENEMY_UNIFORM[3])  # helmet
    c.rect(39, 19, 4, 4, P.ENEMY_UNIFORM[2])
    c.vline(44, 15, 23, P.SLATE[5])          # door rail
    # belly stripe, stub wing with rocket pod
    c.hline(22, 66, 25, P.SLATE[1])
    c.rect(44, 22, 12, 2, P.SLATE[2])
    c.hline(44, 55, 22, P.SLATE[5])
    c.rect(47, 24, 8, 2, P.GUNMETAL[3])
    c.hline(47, 54, 24, P.GUNMETAL[5])
    c.put(55, 24, P.INK)
    c.put(55, 25, P.INK)
    _hostile_mark(c, 58, 21)
    # skids
    c.hline(26, 60, 31, P.GUNMETAL[3])
    c.put(61, 30, P.GUNMETAL[3])
    c.put(62, 29, P.GUNMETAL[3])
    c.vline(32, 27, 30, P.GUNMETAL[2])
    c.vline(53, 27, 30, P.GUNMETAL[2])
    c.outline(P.INK)
    # tail rotor: a blurred disc with a turning blade
    c.fill_mask(ellipse_mask(h, w, 4.5, 12, 3.3, 3.3), with_alpha(P.SLATE[5], 70))
    ang = f * math.pi / 4
    for s in (-1, 1):
        c.line(4, 12, 4 + s * math.cos(ang) * 3, 12 + s * math.sin(ang) * 3, P.SLATE[1])
    c.put(4, 12, P.GUNMETAL[4])
    # main rotor: a long blade seen edge-on, its visible length changing as it turns
    c.fill_mask(rect_mask(h, w, 5, 3, 72, 1), with_alpha(P.SLATE[5], 60))
    phase = f * math.pi / 4
    for blade in range(2):
        a = phase + blade * math.pi
        reach = math.cos(a) * 35
        x0, x1 = sorted((41, 41 + reach))
        c.fill_mask(rect_mask(h, w, x0, 3, max(1, x1 - x0), 1), P.INK)
        c.fill_mask(rect_mask(h, w, x0, 2, max(1, x1 - x0), 1), with_alpha(P.SLATE[2], 160))
    c.rect(38, 3, 6, 2, P.INK)
    return c


def draw_helicopter() -> Canvas:
    return sheet([_heli_frame(f) for f in range(FRAMES)], FRAMES)


# --------------------------------------------------------------------------- bomber

BOMB_W, BOMB_H = 96, 32


def _bomber_frame(f: int) -> Canvas:
    c = Canvas(BOMB_W, BOMB_H)
    h, w = c.h, c.w
    # jet exhaust behind the nacelle, flickering
    flame_len = [9, 13, 10, 14][f]
    glow = ellipse_mask(h, w, 30 - flame_len * 0.45, 23.3, flame_len * 0.62, 2.6)
    c.fill_mask(glow, with_alpha(P.FIRE[3], 110))
    flame = poly_mask(h, w, [(31, 21), (30 - flame_len, 23.3), (31, 26)])
    c.fill_mask(flame, P.FIRE[4])
    core = poly_mask(h, w, [(31, 22), (30 - flame_len * 0.6, 23.3), (31, 25)])
    c.fill_mask(core, P.FIRE[2])
    c.fill_mask(poly_mask(h, w, [(31, 22.6), (30 - flame_len * 0.3, 23.3), (31, 24.2)]), P.FIRE[0])
    # tail fin and stabiliser
    fin = poly_mask(h, w, [(9, 14), (4, 2), (10, 2), (22, 13)])
    _body(c, fin, soft=1)
    c.fill_mask(fin & rect_mask(h, w, 0, 4, w, 3), P.SIGNAL[3])
    # fuselage: a long, slim body with a tapered glass nose
    body = poly_mask(h, w, [(7, 14), (22, 11.5), (76, 11.5), (86, 13), (93, 16.5), (86, 20), (70, 21),
                            (20, 20.5), (8, 17)])
    _body(c, body)
    stab = poly_mask(h, w, [(3, 14), (16, 13.5), (18, 15.5), (4, 16)])
    _body(c, stab, soft=1)
    # swept wing root and the engine nacelle beneath it
    wing = poly_mask(h, w, [(38, 17), (62, 16.5), (54, 20.5), (34, 21)])
    _body(c, wing, colours=P.SLATE[0:6], soft=1)
    nac = poly_mask(h, w, [(30, 21), (54, 20.5), (57, 22), (56, 25.5), (31, 26)])
    _body(c, nac, colours=P.GUNMETAL[1:6], soft=1)
    c.rect(55, 21, 2, 4, P.INK)            # intake
    c.rect(30, 21, 2, 5, P.SOOT[1])        # nozzle
    c.hline(33, 54, 21, P.GUNMETAL[5])
    # canopy and glass nose
    canopy = poly_mask(h, w, [(70, 11.5), (73, 9), (80, 9), (84, 12)])
    c.shade_mask(canopy, P.GLASS[1:5], soft=1, ambient=0.5, strength=0.7, light=(0.4, -1), dither=False)
    nose = poly_mask(h, w, [(86, 13.2), (93, 16.5), (86, 17)])
    c.shade_mask(nose, P.GLASS[1:5], soft=1, ambient=0.5, strength=0.7, light=(0.4, -1), dither=False)
    c.put(75, 10, P.GLASS[4])
    # panel lines, bomb bay, markings
    for x in (30, 44, 60, 74):
        c.vline(x, 12, 19, P.SLATE[2])
    c.rect(58, 20, 12, 1, P.INK)
    c.hline(58, 69, 21, P.SIGNAL[2])
    c.hline(22, 84, 12, P.SLATE[6])
    _hostile_mark(c, 64, 14)
    c.rect(14, 13, 2, 4, P.SIGNAL[2])
    c.outline(P.INK)
    # blinking beacons on the fin tip and belly
    if f in (0, 1):
        c.put(5, 1, P.RED_EYE[2])
        c.put(4, 1, with_alpha(P.RED_EYE[3], 160))
    else:
        c.put(5, 1, P.RED_EYE[0])
    if f in (2, 3):
        c.put(48, 22, P.RED_EYE[2])
    return c


def draw_bomber() -> Canvas:
    return sheet([_bomber_frame(f) for f in range(FRAMES)], FRAMES)


# --------------------------------------------------------------------------- drone

DRONE_W, DRONE_H = 56, 24


def _drone_frame(f: int) -> Canvas:
    c = Canvas(DRONE_W, DRONE_H)
    h, w = c.h, c.w
    # arms out to the two visible rotor motors (the far pair hides behind)
    arms = capsule_mask(h, w, 20, 11, 9, 7.5, 1.1) | capsule_mask(h, w, 36, 11, 47, 7.5, 1.1)
    _body(c, arms, colours=P.GUNMETAL[1:6], soft=1, vertical=0.0)
    far = capsule_mask(h, w, 22, 10, 14, 6.5, 0.8) | capsule_mask(h, w, 34, 10, 42, 6.5, 0.8)
    c.fill_mask(far & ~arms, P.GUNMETAL[1])
    for mx in (9, 47):
        motor = rect_mask(h, w, mx - 2, 5, 4, 4)
        _body(c, motor, colours=P.GUNMETAL[1:6], soft=1, vertical=0.0)
    # the body pod with a dome on top
    pod = ellipse_mask(h, w, 28, 13, 10.5, 5.2)
    dome = ellipse_mask(h, w, 27, 9.5, 5, 3) & rect_mask(h, w, 0, 0, w, 10)
    _body(c, pod | dome)
    c.hline(19, 37, 15, P.SLATE[2])
    c.fill_mask(pod & rect_mask(h, w, 18, 16, 20, 1), P.SIGNAL[2])
    _hostile_mark(c, 22, 11)
    # antenna
    c.vline(25, 4, 7, P.GUNMETAL[4])
    c.put(25, 3, P.RED_EYE[2] if f % 2 == 0 else P.RED_EYE[1])
    # landing struts
    c.line(22, 17, 19, 21, P.GUNMETAL[3])
    c.line(34, 17, 37, 21, P.GUNMETAL[3])
    c.hline(17, 20, 21, P.GUNMETAL[3])
    c.hline(36, 39, 21, P.GUNMETAL[3])
    # chin gun pointing forward and down
    gun = capsule_mask(h, w, 30, 18, 41, 19.5, 0.9)
    c.fill_mask(gun, P.GUNMETAL[3])
    c.hline(31, 40, 18, P.GUNMETAL[5])
    c.rect(28, 17, 4, 3, P.GUNMETAL[2])
    # sensor ball with its red eye
    ball = ellipse_mask(h, w, 37.5, 12.5, 2.8, 2.8)
    _body(c, ball, colours=P.GUNMETAL[1:6], soft=1, vertical=0.0)
    eye = [2, 3, 2, 1][f]
    c.put(38, 12, P.RED_EYE[eye])
    c.put(39, 12, P.RED_EYE[max(0, eye - 1)])
    c.put(38, 13, P.RED_EYE[max(0, eye - 1)])
    c.outline(P.INK)
    # spinning rotors: a faint disc and two blades at changing lengths
    for mx in (9, 47):
        c.fill_mask(rect_mask(h, w, mx - 7, 3, 15, 1), with_alpha(P.SLATE[5], 80))
        for blade in range(2):
            a = f * math.pi / 4 + blade * math.pi + (0.6 if mx > 20 else 0)
            reach = math.cos(a) * 7
            x0, x1 = sorted((mx, mx + reach))
            c.fill_mask(rect_mask(h, w, x0, 3, max(1, x1 - x0), 1), P.INK)
        c.rect(mx - 1, 3, 2, 2, P.GUNMETAL[3])
    return c


def draw_drone() -> Canvas:
    return sheet([_drone_frame(f) for f in range(FRAMES)], FRAMES)
