"""The ten battle backgrounds of the campaign, 1280 x 720 each.

The campaign runs from a spring morning on the western border to a night over the
capital, so the light darkens as the battles get harder. The sky band where aircraft
fly (screen y 80 to 260) stays calm; the ground strip (screen y 640 to 720) is where
the turret and the landed troopers stand.
"""

from __future__ import annotations

import math

import numpy as np

import palette as P
import scenery as S
from pixel import Canvas, hexc, mix, with_alpha

LOCATIONS = [
    # file stem, display name
    ("bg_01_zelenka_fields", "Zelenka Fields"),
    ("bg_02_brodno_crossing", "Brodno Crossing"),
    ("bg_03_vrana_forest", "Vrana Forest"),
    ("bg_04_tarsk_pass", "Tarsk Pass"),
    ("bg_05_kovengrad_works", "Kovengrad Works"),
    ("bg_06_port_selvo", "Port Selvo"),
    ("bg_07_stary_hrad", "Stary Hrad"),
    ("bg_08_mirsk_refinery", "Mirsk Refinery"),
    ("bg_09_belogor_steppe", "Belogor Steppe"),
    ("bg_10_korvan_city", "Korvan City"),
]


def _grass_ground(s: S.Scene, seed: int, tone: float = 0.0) -> None:
    top = mix(hexc("#6f8a3c"), hexc("#8a6a3a"), tone)
    mid = mix(hexc("#56702f"), hexc("#6a5030"), tone)
    dark = mix(hexc("#3a4d22"), hexc("#4a3622"), tone)
    S.ground(s, top, mid, dark, mix(top, hexc("#c8c070"), 0.4), mix(dark, P.INK, 0.4), seed,
             tufts=mix(hexc("#7f9a44"), hexc("#9a7a44"), tone), stones=[hexc("#6b6a66"), hexc("#9a978e")])


# --------------------------------------------------------------------------- 1


def zelenka_fields() -> Canvas:
    """Spring morning on the western border: fields, farmsteads and a windmill."""
    s = S.Scene(sky=["#5d8fd0", "#86b2e2", "#b9d6ee", "#f2e2c4"], horizon_y=300, haze=hexc("#cfdbe4"),
                sun_side=-1, seed=11)
    S.sky_gradient(s)
    S.sun(s, 86, 236, 9, hexc("#fff6d8"), hexc("#ffe9b0"), 2.0)
    S.clouds(s, 30, 110, 0.42, [hexc("#b9cde6"), hexc("#d6e4f3"), hexc("#f4f8fc")], seed=12, scale=70, stretch=3.5)
    S.clouds(s, 150, 220, 0.35, [hexc("#c4d4e6"), hexc("#e0eaf4"), hexc("#fbfcfd")], seed=13, scale=50, stretch=3)
    S.mountains(s, 286, 46, 170, hexc("#93a9c0"), hexc("#b4c6d8"), seed=14, sharp=False, haze_to=0.6)
    p = S.hills(s, 300, 26, 120, hexc("#7f9c6a"), hexc("#9ab683"), seed=15)
    S.tree_line(s, p + 3, hexc("#5f7d50"), hexc("#7d9a66"), 16, 5, 9, (4, 10), kind="round")
    c = s.canvas
    rng = np.random.default_rng(17)
    # patchwork fields in receding strips
    cols = [hexc("#a8b25a"), hexc("#c9b861"), hexc("#8da64e"), hexc("#b7a24e"), hexc("#9fb05c")]
    y = 303
    for band in range(5):
        hgt = 3 + band * 1.6
        x = 0
        while x < S.W:
            wdt = int(rng.integers(40, 110))
            col = cols[int(rng.integers(0, len(cols)))]
            c.rect(x, int(y), wdt, int(hgt) + 1, col)
            for fx in range(x, x + wdt, 3):
                c.put(fx, int(y + hgt / 2), mix(col, P.INK, 0.15))
            x += wdt
        c.hline(0, S.W - 1, int(y), mix(cols[0], hexc("#e8f0c0"), 0.3))
        y += hgt + 1
    # farmsteads and a windmill on the rise
    for (hx, base, wdt, ht, roof) in [(150, 303, 14, 8, "#a8432f"), (168, 304, 10, 6, "#8c3a2a"),
                                      (420, 302, 16, 9, "#9e4a32"), (440, 303, 9, 6, "#7e3526")]:
        S.house(c, hx, base, wdt, ht, hexc("#e6dcc4"), hexc(roof), hexc("#4a4a50"), rng=rng)
    S.windmill(c, 520, 303, 18, hexc("#d9cdb0"), hexc("#7a4a30"), hexc("#efe6d2"), sails=False)  # they turn in the game
    S.haystack(c, 260, 312, 5, hexc("#c8a24a"), hexc("#e8c66a"))
    S.haystack(c, 276, 313, 4, hexc("#c8a24a"), hexc("#e8c66a"))
    S.haystack(c, 356, 311, 4, hexc("#bd9844"), hexc("#e0bc60"))
    # a wooden fence along the field edge
    for fx in range(0, S.W, 7):
        c.vline(fx, 314, 319, hexc("#6a4e30"))
    c.hline(0, S.W - 1, 315, hexc("#7e6040"))
    c.hline(0, S.W - 1, 317, hexc("#6a4e30"))
    _grass_ground(s, 18)
    return c


# --------------------------------------------------------------------------- 2


def brodno_crossing() -> Canvas:
    """Bright midday over the Brodna river: a steel bridge and the town church."""
    s = S.Scene(sky=["#3f7cc8", "#6aa2de", "#a6cdee", "#dcecf4"], horizon_y=290, haze=hexc("#c4d6e2"),
                sun_side=1, seed=21)
    S.sky_gradient(s)
    S.clouds(s, 20, 90, 0.38, [hexc("#a9c3e2"), hexc("#d2e2f2"), hexc("#f8fbfd")], seed=22, scale=60, stretch=3.2)
    S.clouds(s, 170, 240, 0.3, [hexc("#b8cfe6"), hexc("#dbe8f4"), hexc("#fbfcfd")], seed=23, scale=44, stretch=2.6)
    S.mountains(s, 272, 40, 140, hexc("#8ea4bc"), hexc("#adc2d4"), seed=24, sharp=False, haze_to=0.5)
    p = S.hills(s, 286, 30, 110, hexc("#6f8f62"), hexc("#8fae79"), seed=25)
    S.tree_line(s, p + 2, hexc("#52724a"), hexc("#6f9060"), 26, 5, 8, (4, 9), kind="round")
    c = s.canvas
    rng = np.random.default_rng(27)
    # the river valley floor and the water
    c.rect(0, 288, S.W, 12, hexc("#7d9a5a"))
    c.hline(0, S.W - 1, 288, hexc("#97b46c"))
    S.water(s, 300, 320, hexc("#5e8fb8"), hexc("#3c6a94"), hexc("#dcefff"), seed=28, glint_x=470)
    c.hline(0, S.W - 1, 300, hexc("#a8c8dc"))
    # the town on the far bank
    for k, hx in enumerate(range(30, 200, 19)):
        S.house(c, hx, 288, int(rng.integers(10, 15)), int(rng.integers(6, 10)), hexc("#e2d6bc"),
                hexc(["#a8432f", "#8c3a2a", "#6e5a44"][k % 3]), hexc("#4a4a55"), rng=rng)
    S.onion_church(c, 96, 288, 1.2, hexc("#efe8d8"), hexc("#3e7a5a"), hexc("#ffd65a"), hexc("#b8ab94"))
    # the truss bridge
    S.truss_bridge(c, 250, 640, 292, 16, hexc("#3e4a5a"), hexc("#7c8ca0"), hexc("#5a5a60"), 318)
    # reeds on the near bank
    for x in range(0, S.W, 3):
        if rng.random() < 0.6:
            ht = int(rng.integers(2, 6))
            c.vline(x, 320 - ht, 319, hexc("#6a8a3a"))
    _grass_ground(s, 29, tone=0.1)
    return c


# --------------------------------------------------------------------------- 3


def vrana_forest() -> Canvas:
    """An overcast morning in the deep pine forest, mist between the ridges."""
    s = S.Scene(sky=["#7d8ea0", "#98a8b6", "#b7c3cb", "#d3d8d6"], horizon_y=300, haze=hexc("#c0c8c8"),
                sun_side=-1, seed=31)
    S.sky_gradient(s)
    S.clouds(s, 0, 70, 0.62, [hexc("#7a8a9a"), hexc("#8e9cab"), hexc("#a6b2bd")], seed=32, scale=80, stretch=3.5)
    S.clouds(s, 190, 250, 0.3, [hexc("#a9b4bc"), hexc("#bcc5cb"), hexc("#cfd5d8")], seed=33, scale=50, stretch=3)
    p = S.hills(s, 262, 40, 100, hexc("#8a9a9a"), hexc("#9eacab"), seed=34)
    S.tree_line(s, p, hexc("#84958f"), None, 35, 7, 12, (3, 6))
    p = S.hills(s, 280, 34, 90, hexc("#6a7f74"), hexc("#7a8f83"), seed=36)
    S.tree_line(s, p, hexc("#627a6c"), hexc("#748a7c"), 37, 9, 16, (3, 6))
    c = s.canvas
    # mist band
    S.clouds(s, 270, 300, 0.55, [hexc("#aab6b4"), hexc("#bcc6c4"), hexc("#cdd4d2")], seed=38, scale=40,
             stretch=4, alpha=200)
    p = S.hills(s, 300, 22, 70, hexc("#3e5646"), hexc("#4e6854"), seed=39)
    S.tree_line(s, p, hexc("#344c3c"), hexc("#4a654f"), 40, 14, 26, (3, 7))
    # a wooden watchtower among the near firs
    tx, base = 470, 318
    c.rect(tx, base - 44, 2, 44, hexc("#4a3a2a"))
    c.rect(tx + 14, base - 44, 2, 44, hexc("#3a2c20"))
    for y in range(base - 40, base, 8):
        c.line(tx, y, tx + 15, y + 7, hexc("#4a3a2a"))
        c.line(tx + 15, y, tx, y + 7, hexc("#3a2c20"))
    c.rect(tx - 3, base - 56, 22, 12, hexc("#5a4632"))
    c.rect(tx - 1, base - 53, 18, 5, hexc("#2a2420"))
    c.poly([(tx - 5, base - 56), (tx + 8, base - 64), (tx + 21, base - 56)], hexc("#3e5038"))
    rng = np.random.default_rng(41)
    for x in range(0, S.W, 9):
        if rng.random() < 0.5 and not (455 < x < 500):
            S.pine(c, x + rng.uniform(0, 4), 321, rng.uniform(16, 30), hexc("#243a2c"), hexc("#365040"), -1)
    S.ground(s, hexc("#5a5a3a"), hexc("#464a30"), hexc("#2e3422"), hexc("#7a7040"), hexc("#22281a"), 42,
             tufts=hexc("#4e6a3a"), stones=[hexc("#5a5a58"), hexc("#7e7e78")])
    return c


# --------------------------------------------------------------------------- 4


def tarsk_pass() -> Canvas:
    """A cold, clear day high in the Tarsk mountains, at the old border fort."""
    s = S.Scene(sky=["#2f5fa8", "#4f84c4", "#8cb6de", "#d6e6f0"], horizon_y=280, haze=hexc("#b8cce0"),
                sun_side=1, seed=41)
    S.sky_gradient(s)
    S.sun(s, 560, 60, 7, hexc("#fffcec"), hexc("#f4f0d8"), 2.2)
    S.clouds(s, 100, 170, 0.28, [hexc("#a9c2de"), hexc("#d4e2f0"), hexc("#ffffff")], seed=42, scale=40, stretch=3)
    S.peaks(s, 268, 9, 70, 120, hexc("#6a82a6"), hexc("#7e96b8"), hexc("#a8bcd6"), seed=43,
            snow=hexc("#f4f8fc"), snow_shadow=hexc("#c4d2e4"), snow_depth=0.35, haze_to=0.55, spread=1.3)
    S.peaks(s, 290, 11, 34, 62, hexc("#4a5e7e"), hexc("#56698a"), hexc("#8298b6"), seed=44,
            snow=hexc("#e8eff6"), snow_shadow=hexc("#aebdd2"), snow_depth=0.3, haze_to=0.35, spread=1.5)
    p = S.hills(s, 300, 30, 80, hexc("#3e5062"), hexc("#5a6e80"), seed=45)
    S.tree_line(s, p, hexc("#2e4438"), hexc("#46604e"), 46, 8, 16, (3, 8))
    c = s.canvas
    # the stone border fort on a ledge
    fx, base = 380, 300
    c.rect(fx, base - 18, 60, 18, hexc("#8a8478"))
    for mx in range(fx, fx + 60, 4):
        c.rect(mx, base - 21, 2, 3, hexc("#8a8478"))
    c.hline(fx, fx + 59, base - 18, hexc("#b4ae9e"))
    c.rect(fx + 22, base - 34, 16, 16, hexc("#7a7468"))
    c.vline(fx + 22, base - 34, base - 18, hexc("#a8a292"))
    for mx in range(fx + 22, fx + 38, 3):
        c.rect(mx, base - 37, 2, 3, hexc("#7a7468"))
    c.rect(fx + 28, base - 28, 3, 4, hexc("#2a2a30"))
    c.vline(fx + 30, base - 50, base - 37, hexc("#3a3a40"))
    c.rect(fx + 31, base - 50, 9, 3, hexc("#a82c3a"))
    c.rect(fx + 31, base - 47, 9, 3, hexc("#eee9dc"))
    c.rect(fx + 31, base - 50, 3, 6, hexc("#2a3f84"))
    # a winding road and a snowy field below
    c.rect(0, 300, S.W, 20, hexc("#dfe8ee"))
    rng = np.random.default_rng(47)
    for x in range(0, S.W):
        y = 306 + 5 * math.sin(x / 60.0)
        c.hline(x, x, int(y), hexc("#9a9890"))
        c.put(x, int(y) + 1, hexc("#8a887e"))
    for x in range(0, S.W, 7):
        if rng.random() < 0.4:
            S.pine(c, x + rng.uniform(0, 4), 320, rng.uniform(10, 22), hexc("#2a4036"), hexc("#e8f0f4"), 1)
    S.ground(s, hexc("#e8eef2"), hexc("#c4ced8"), hexc("#8a96a6"), hexc("#ffffff"), hexc("#7a8494"), 48,
             tufts=None, edge=hexc("#ffffff"), stones=[hexc("#5a5e66"), hexc("#8a8e96")])
    return c


# --------------------------------------------------------------------------- 5


def kovengrad_works() -> Canvas:
    """A hazy afternoon over the Kovengrad steelworks."""
    s = S.Scene(sky=["#7a8aa0", "#a2a8b0", "#c8c0b0", "#e2cfa8"], horizon_y=295, haze=hexc("#cfc2a8"),
                sun_side=-1, seed=51)
    S.sky_gradient(s)
    S.sun(s, 150, 200, 10, hexc("#fff0c8"), hexc("#f0d8a0"), 2.0)
    S.clouds(s, 10, 80, 0.45, [hexc("#8c96a4"), hexc("#a8aeb6"), hexc("#c6c6c4")], seed=52, scale=70, stretch=3.5)
    S.mountains(s, 280, 36, 160, hexc("#a6a2a0"), hexc("#bab2a8"), seed=53, sharp=False, haze_to=0.6)
    c = s.canvas
    rng = np.random.default_rng(54)
    far = hexc("#8e8a8a")
    S.skyline(c, rng, 0, S.W, 292, 8, 22, far, mix(far, P.INK, 0.2), 0.0, gap=(1, 4))
    mid = hexc("#5e5a5c")
    for (x, h) in [(90, 70), (112, 62), (300, 80), (520, 66), (545, 74)]:
        S.chimney_stack(c, x, 300, 8, h, mid, hexc("#a8402c"), None, seed=x, lean=1.0)  # the game's smoke rises
    S.cooling_tower(c, 190, 302, 40, 46, hexc("#8c8886"), hexc("#aaa6a2"), hexc("#6e6a68"))
    S.cooling_tower(c, 236, 302, 34, 40, hexc("#848080"), hexc("#a29e9a"), hexc("#666262"))
    S.clouds(s, 236, 262, 0.5, [hexc("#bcb6ae"), hexc("#d0cac0"), hexc("#e2dcd0")], seed=55, scale=24,
             stretch=2, alpha=220)
    # factory halls with saw-tooth roofs
    for (x, w, h) in [(0, 80, 20), (330, 120, 24), (460, 90, 18), (560, 80, 22)]:
        c.rect(x, 318 - h, w, h, hexc("#4a4648"))
        for tx in range(x, x + w, 10):
            c.poly([(tx, 318 - h), (tx + 10, 318 - h - 6), (tx + 10, 318 - h)], hexc("#5c5658"))
            c.vline(tx + 9, 318 - h - 5, 318 - h, hexc("#c8b07a"))
        for wx in range(x + 3, x + w - 3, 6):
            c.rect(wx, 318 - h + 6, 3, 4, hexc("#d8b060") if rng.random() < 0.3 else hexc("#2e2c30"))
    S.crane(c, 150, 318, 50, 40, hexc("#c8702a"))
    S.crane(c, 470, 300, 40, 30, hexc("#b0602a"))
    S.ground(s, hexc("#7a746a"), hexc("#625c54"), hexc("#464038"), hexc("#9a9284"), hexc("#34302a"), 56,
             tufts=None, stones=[hexc("#3e3a36"), hexc("#8a8478")])
    # rail tracks across the yard
    c.hline(0, S.W - 1, 326, hexc("#8a8a8e"))
    c.hline(0, S.W - 1, 330, hexc("#8a8a8e"))
    for x in range(0, S.W, 5):
        c.rect(x, 325, 2, 7, hexc("#4a3a2c"))
    c.hline(0, S.W - 1, 326, hexc("#a6a6aa"))
    c.hline(0, S.W - 1, 330, hexc("#a6a6aa"))
    return c


# --------------------------------------------------------------------------- 6


def port_selvo() -> Canvas:
    """Golden late afternoon at the harbour of Selvo on the Korvan Sea."""
    s = S.Scene(sky=["#4a6ea8", "#7c94c0", "#d4b4a0", "#f6cc8a"], horizon_y=284, haze=hexc("#f0c898"),
                sun_side=1, seed=61)
    S.sky_gradient(s)
    S.sun(s, 520, 262, 12, hexc("#fff0c0"), hexc("#ffc870"), 2.2)
    S.clouds(s, 40, 110, 0.36, [hexc("#8a8eb4"), hexc("#c4a8b0"), hexc("#f4d0b0")], seed=62, scale=60, stretch=3.6)
    S.clouds(s, 200, 250, 0.3, [hexc("#c49aa0"), hexc("#e8b8a0"), hexc("#ffdcb0")], seed=63, scale=44, stretch=3.5)
    c = s.canvas
    S.water(s, 284, 320, hexc("#6a84a8"), hexc("#2e4a70"), hexc("#ffe0a0"), seed=64, glint_x=520)
    c.hline(0, S.W - 1, 284, hexc("#f6d8a8"))
    # headland with the lighthouse, ships in the roads
    c.poly([(0, 284), (0, 262), (30, 256), (70, 262), (110, 276), (130, 284)], hexc("#5a5470"))
    c.line(0, 262, 30, 256, hexc("#8a7a90"))
    S.lighthouse(c, 40, 258, 30, hexc("#efe8dc"), hexc("#b8323e"), hexc("#3a3444"), hexc("#fff0a0"))
    S.ship(c, 250, 286, 46, hexc("#3a3c50"), hexc("#8a8aa0"), hexc("#c8c0b8"), hexc("#ffe0a0"))
    S.ship(c, 380, 283, 28, hexc("#4a4c60"), hexc("#9a9ab0"), hexc("#d0c8c0"), hexc("#ffe0a0"))
    # the quay with cranes, warehouses and containers
    quay = hexc("#4e4a56")
    c.rect(0, 304, S.W, 16, quay)
    c.hline(0, S.W - 1, 304, hexc("#8a8090"))
    rng = np.random.default_rng(65)
    for x in range(440, S.W, 26):
        S.crane(c, x, 304, int(rng.integers(34, 46)), 26, hexc("#c8602a"))
    for x in range(150, 430, 40):
        c.rect(x, 292, 34, 12, hexc("#6a6070"))
        c.poly([(x - 1, 292), (x + 17, 286), (x + 35, 292)], hexc("#7a5048"))
        c.rect(x + 14, 296, 6, 8, hexc("#3a3440"))
    cols = [hexc("#a83a30"), hexc("#3a6a8a"), hexc("#c89a3a"), hexc("#4a7a4a")]
    for x in range(10, 140, 13):
        for y in (308, 313):
            if rng.random() < 0.8:
                col = cols[int(rng.integers(0, 4))]
                c.rect(x, y, 12, 5, col)
                c.hline(x, x + 11, y, mix(col, hexc("#ffffff"), 0.3))
    S.ground(s, hexc("#8a7e78"), hexc("#6e6462"), hexc("#4a4246"), hexc("#a89a90"), hexc("#3a3238"), 66,
             tufts=None, stones=[hexc("#3a3238"), hexc("#a89a90")])
    # mooring bollards along the quay edge
    for x in range(20, S.W, 80):
        c.rect(x, 317, 4, 3, hexc("#2e2a30"))
        c.hline(x, x + 3, 317, hexc("#6a6470"))
    return c


# --------------------------------------------------------------------------- 7


def stary_hrad() -> Canvas:
    """Sunset over the old castle of Stary Hrad and its town."""
    s = S.Scene(sky=["#3a3a78", "#7a4e8a", "#d0708a", "#f6a868"], horizon_y=290, haze=hexc("#e08a80"),
                sun_side=-1, seed=71)
    S.sky_gradient(s, bands=10)
    S.sun(s, 120, 270, 14, hexc("#ffe0a0"), hexc("#ff9a6a"), 2.0)
    S.clouds(s, 40, 120, 0.38, [hexc("#5a3e78"), hexc("#a0587c"), hexc("#f0a080")], seed=72, scale=70, stretch=4)
    S.clouds(s, 190, 250, 0.32, [hexc("#8a4a78"), hexc("#d07080"), hexc("#ffb888")], seed=73, scale=44, stretch=3.5)
    S.mountains(s, 282, 40, 150, hexc("#7a4a7a"), hexc("#b86a80"), seed=74, sharp=False, haze_to=0.4)
    c = s.canvas
    # the castle hill
    S.hills(s, 300, 20, 200, hexc("#4a2e52"), hexc("#8a4a62"), seed=75)
    c.poly([(330, 300), (380, 262), (440, 258), (500, 270), (560, 300)], hexc("#4a2e52"))
    c.line(330, 300, 380, 262, hexc("#9a5468"))
    c.line(380, 262, 440, 258, hexc("#9a5468"))
    S.castle(c, 386, 262, 1.4, hexc("#5e3c5e"), hexc("#a0607a"), hexc("#3e2640"), hexc("#3a2a48"), hexc("#ffd080"))
    rng = np.random.default_rng(76)
    # old town roofs below
    for k, hx in enumerate(range(0, S.W, 15)):
        if 330 < hx < 560 and rng.random() < 0.6:
            continue
        S.house(c, hx, 312, int(rng.integers(10, 15)), int(rng.integers(6, 12)), hexc("#6a4660"),
                hexc(["#8a3a48", "#7a3440", "#5a3a50"][k % 3]), hexc("#3a2840"), rng=rng, lit_windows=0.35)
    S.onion_church(c, 250, 312, 1.1, hexc("#7a5670"), hexc("#4a6a5a"), hexc("#ffd65a"), hexc("#5a3e58"))
    S.ground(s, hexc("#8a6a4a"), hexc("#6a5038"), hexc("#46342a"), hexc("#b08a5a"), hexc("#3a2a22"), 77,
             tufts=hexc("#9a7a4a"), stones=[hexc("#4a3a34"), hexc("#9a8470")])
    return c


# --------------------------------------------------------------------------- 8


def mirsk_refinery() -> Canvas:
    """Dusk over the marsh refinery of Mirsk, gas flares burning."""
    s = S.Scene(sky=["#1e1e3e", "#46305a", "#8a3e50", "#d0683e"], horizon_y=292, haze=hexc("#8a4a50"),
                sun_side=1, seed=81)
    S.sky_gradient(s, bands=10)
    S.stars(s, 60, 90, hexc("#d8d0f0"))
    S.clouds(s, 60, 130, 0.34, [hexc("#2e2446"), hexc("#5a3452"), hexc("#9a4a50")], seed=82, scale=70, stretch=4)
    S.mountains(s, 284, 28, 180, hexc("#4a2e48"), hexc("#6a3a4e"), seed=83, sharp=False, haze_to=0.3)
    c = s.canvas
    rng = np.random.default_rng(84)
    dark = hexc("#2a1e30")
    lit = hexc("#8a4a48")
    flame = [hexc("#fff2b0"), hexc("#ffa040"), hexc("#ff6a2a")]
    for (x, w, h) in [(60, 8, 46), (84, 6, 34), (300, 10, 56), (330, 7, 40), (500, 9, 50)]:
        S.refinery_column(c, x, 302, w, h, dark, lit, hexc("#1a1420"))
    for (x, h) in [(130, 60), (420, 72), (590, 54)]:
        S.flare_stack(c, x, 302, h, dark, flame)
    for (x, w, h) in [(160, 30, 14), (196, 26, 12), (360, 34, 16), (540, 28, 12)]:
        S.storage_tank(c, x, 302, w, h, hexc("#3a2c3e"), hexc("#7a4a50"), hexc("#1e1624"))
    # pipe racks
    for y in (296, 299):
        c.hline(0, S.W - 1, y, hexc("#3a2a38"))
    for x in range(0, S.W, 12):
        c.vline(x, 296, 302, hexc("#2a1e2a"))
    # the marsh: dark water with reeds catching the flare light
    S.water(s, 302, 320, hexc("#5a3a4a"), hexc("#2a1e2e"), hexc("#ff9a50"), seed=85, glint_x=420)
    for x in range(0, S.W, 2):
        if rng.random() < 0.45:
            ht = int(rng.integers(3, 9))
            c.vline(x, 320 - ht, 319, hexc("#2e2a22"))
            if rng.random() < 0.3:
                c.put(x, 320 - ht, hexc("#6a4a30"))
    # lit windows on the columns
    for _ in range(40):
        x, y = int(rng.integers(0, S.W)), int(rng.integers(250, 300))
        if c.get(x, y)[:3] == tuple(dark[:3]):
            c.put(x, y, hexc("#ffc070"))
    S.ground(s, hexc("#4e3e32"), hexc("#3a2e28"), hexc("#241c1c"), hexc("#6a5240"), hexc("#1a1414"), 86,
             tufts=hexc("#3e3a28"), stones=[hexc("#2a2222"), hexc("#6a5a4e")])
    return c


# --------------------------------------------------------------------------- 9


def belogor_steppe() -> Canvas:
    """A winter evening on the snowy Belogor steppe, power lines to a frozen town."""
    s = S.Scene(sky=["#1c2a50", "#34508a", "#7a94c0", "#c8c8d8"], horizon_y=292, haze=hexc("#a8b4cc"),
                sun_side=-1, seed=91)
    S.sky_gradient(s, bands=10)
    S.stars(s, 80, 110, hexc("#e0e8ff"))
    S.moon(s, 470, 64, 9, hexc("#f0f0e6"), hexc("#c8ccd0"), hexc("#dfe6ff"))
    S.clouds(s, 130, 200, 0.3, [hexc("#4e6494"), hexc("#7088b4"), hexc("#a4b4d4")], seed=92, scale=50, stretch=4)
    S.mountains(s, 290, 22, 200, hexc("#8c9ab8"), hexc("#a8b4cc"), seed=93, sharp=False, haze_to=0.4)
    c = s.canvas
    rng = np.random.default_rng(94)
    # the snowfield
    c.rect(0, 292, S.W, 28, hexc("#c8d2e4"))
    for y in range(292, 320, 3):
        c.hline(0, S.W - 1, y, hexc("#d6deec") if y % 2 else hexc("#bcc6da"))
    # a dark, snow-laden forest edge on the left and a village at its foot
    for x in range(0, 330, 3):
        S.pine(c, x + rng.uniform(0, 3), 294, rng.uniform(9, 17), hexc("#3a4866"), hexc("#c8d4ea"), -1)
    for k, hx in enumerate(range(120, 300, 26)):
        S.house(c, hx, 300, int(rng.integers(11, 15)), int(rng.integers(6, 8)), hexc("#8a7a70"), hexc("#e8eef6"),
                hexc("#4a4658"), rng=rng, lit_windows=0.6)
    # distant frozen town
    S.skyline(c, rng, 380, 600, 294, 5, 14, hexc("#6a7898"), hexc("#56607c"), 0.35, gap=(1, 3))
    S.onion_church(c, 470, 294, 0.9, hexc("#7a86a4"), hexc("#4e5a7c"), hexc("#ffd65a"), hexc("#5e6a8a"))
    # power line pylons marching across
    xs = []
    for k, x in enumerate(range(20, S.W, 110)):
        ht = 34 - k * 2
        S.pylon(c, x, 306 - k, ht, hexc("#3e4660"))
        xs.append((x, 306 - k - ht + 4))
    for (a, ya), (b, yb) in zip(xs, xs[1:]):
        for k in range(b - a + 1):
            t = k / (b - a)
            y = ya + (yb - ya) * t + 6 * 4 * t * (1 - t)
            c.put(a + k, int(round(y)), hexc("#3e4660"))
    # birches
    for x in (60, 72, 210, 560, 600, 612):
        ht = int(rng.integers(22, 34))
        c.rect(x, 320 - ht, 2, ht, hexc("#e8e8e0"))
        for y in range(320 - ht, 320, 4):
            c.put(x + int(rng.integers(0, 2)), y, hexc("#3a3a40"))
        for k in range(6):
            bx = x + int(rng.integers(-7, 8))
            by = 320 - ht + int(rng.integers(0, ht // 2))
            c.line(x + 1, by + 4, bx, by, hexc("#6a5a5a"))
    S.ground(s, hexc("#e4ecf6"), hexc("#c4cee0"), hexc("#8e9ab8"), hexc("#ffffff"), hexc("#7a86a4"), 95,
             tufts=None, edge=hexc("#ffffff"), stones=[hexc("#5a6280"), hexc("#9aa4c0")])
    return c


# --------------------------------------------------------------------------- 10


def korvan_city() -> Canvas:
    """Night over Korvan, the capital: searchlights, domes and the television tower."""
    s = S.Scene(sky=["#0a0e24", "#141c3e", "#263462", "#3e4a7a"], horizon_y=300, haze=hexc("#3a4470"),
                sun_side=1, seed=101)
    S.sky_gradient(s, bands=10)
    S.stars(s, 170, 200, hexc("#e8ecff"))
    S.moon(s, 110, 56, 11, hexc("#f4f0dc"), hexc("#c8c4b4"), hexc("#c8d0ff"))
    S.clouds(s, 80, 140, 0.26, [hexc("#1a2244"), hexc("#2a3460"), hexc("#46507e")], seed=102, scale=60, stretch=4)
    c = s.canvas
    rng = np.random.default_rng(103)
    # searchlights sweeping the sky from behind the city
    for (x, ang) in [(90, -1.25), (330, -1.9), (560, -1.45)]:
        S.searchlight(c, x, 300, ang, 300, hexc("#c8d8ff", 60))
    far = hexc("#232a4c")
    S.skyline(c, rng, 0, S.W, 292, 10, 34, far, hexc("#1c2240"), 0.18, lit_colour=hexc("#c8b070"), gap=(0, 2))
    # the television tower
    tx = 470
    tower = hexc("#3c4674")
    c.poly([(tx - 4, 300), (tx - 1.5, 170), (tx + 1.5, 170), (tx + 4, 300)], tower)
    c.vline(tx - 1, 172, 298, hexc("#56609a"))
    c.fill_mask(S.ellipse_mask(S.H, S.W, tx, 196, 8, 4.5), tower)
    c.fill_mask(S.ellipse_mask(S.H, S.W, tx - 2, 194, 4, 1.6), hexc("#56609a"))
    for wx in range(tx - 6, tx + 7, 2):
        c.put(wx, 197, hexc("#ffd880"))
    c.vline(tx, 150, 170, hexc("#3a4060"))
    c.put(tx, 149, hexc("#ff4a3a"))
    c.put(tx, 180, hexc("#ff4a3a"))
    mid = hexc("#161a34")
    S.skyline(c, rng, 0, S.W, 306, 14, 46, mid, hexc("#101428"), 0.3, lit_colour=hexc("#ffd070"), gap=(0, 1))
    # the cathedral with golden domes in the middle distance
    cx, base = 250, 306
    c.rect(cx, base - 34, 56, 34, hexc("#1e2240"))
    for (dx, r, ht) in [(8, 6, 44), (28, 9, 54), (48, 6, 44)]:
        c.rect(cx + dx - r + 2, base - ht, 2 * r - 4, ht - 34, hexc("#1e2240"))
        c.fill_mask(S.ellipse_mask(S.H, S.W, cx + dx, base - ht - 2, r, r * 0.8), hexc("#b08a3a"))
        c.fill_mask(S.ellipse_mask(S.H, S.W, cx + dx - r * 0.35, base - ht - r * 0.55, r * 0.35, r * 0.25),
                    hexc("#ffe08a"))
        c.vline(cx + dx, base - ht - int(r * 0.8) - 6, base - ht - int(r * 0.8) - 1, hexc("#ffd65a"))
        c.hline(cx + dx - 1, cx + dx + 1, base - ht - int(r * 0.8) - 4, hexc("#ffd65a"))
    for wx in range(cx + 4, cx + 54, 6):
        c.rect(wx, base - 24, 2, 5, hexc("#ffc860"))
    # near street: lamp posts along a promenade wall
    c.rect(0, 306, S.W, 14, hexc("#1a1e36"))
    c.hline(0, S.W - 1, 306, hexc("#3a4270"))
    for x in range(30, S.W, 70):
        c.vline(x, 290, 318, hexc("#2e3454"))
        c.rect(x - 1, 288, 3, 2, hexc("#ffe6a0"))
        c.fill_mask(S.ellipse_mask(S.H, S.W, x, 290, 7, 5), hexc("#ffd880", 50))
    S.ground(s, hexc("#4a4e6a"), hexc("#363a54"), hexc("#22263c"), hexc("#6a6e8a"), hexc("#181a2a"), 104,
             tufts=None, stones=[hexc("#1e2236"), hexc("#5a5e7a")])
    # paving joints
    for x in range(0, S.W, 16):
        c.vline(x, 322, 359, hexc("#2a2e46"))
    for y in (330, 342, 354):
        c.hline(0, S.W - 1, y, hexc("#2a2e46"))
    return c


BUILDERS = [zelenka_fields, brodno_crossing, vrana_forest, tarsk_pass, kovengrad_works, port_selvo, stary_hrad,
            mirsk_refinery, belogor_steppe, korvan_city]


# --------------------------------------------------------------------------- menus


def main_menu() -> Canvas:
    """Twilight over Korvan: the menu's backdrop (see `_korvan_panorama`)."""
    return _korvan_panorama(dawn=False)


def campaign_complete() -> Canvas:
    """Dawn over a freed Korvan: the campaign-complete backdrop, the menu's view at sunrise."""
    return _korvan_panorama(dawn=True)


def _korvan_panorama(dawn: bool) -> Canvas:
    """Korvan from the hills: the castle, the cathedral and the tower over the river.

    Left open for the decorations: a rise at the far left where the flag can stand
    (pole foot near screen (130, 660)) and a sandbagged spot at the right for the
    big gun (its foot near screen (1090, 690)). At twilight searchlights still sweep the
    sky; at dawn the sun rises behind the tower and the lights are out.
    """
    if dawn:
        sky = ["#2c4a8a", "#5a7ec0", "#a89ec4", "#f0b48a", "#ffe2a0"]
        tone = dict(haze="#e8b890", cloud=[hexc("#8a8ab8"), hexc("#d8a8b0"), hexc("#ffe0b8")],
                    peak=(hexc("#6a6a9a"), hexc("#7a78a6"), hexc("#a89ab8")), snow=hexc("#f4e0e0"),
                    snow_shadow=hexc("#b0a0c0"), far=(hexc("#4a4a78"), hexc("#3e3e6a")), hill=hexc("#3a3460"),
                    hill_edge=hexc("#8a7aa0"), castle=(hexc("#3e3866"), hexc("#9a86a8"), hexc("#2a2650"),
                                                        hexc("#302a58")), lit=hexc("#ffe6b0"),
                    church=hexc("#2e2a58"), dome=hexc("#e0b050"), dome_lit=hexc("#fff0b0"), tower=hexc("#3a3a6a"),
                    near=(hexc("#221e44"), hexc("#1c1a3a")), water=(hexc("#c89a9a"), hexc("#4a4a7a"), hexc("#fff0c0")),
                    rise=hexc("#3a3448"), rise_edge=hexc("#8a7a80"),
                    ground=(hexc("#5a5060"), hexc("#443a4a"), hexc("#2c2434"), hexc("#7a6a72"), hexc("#1c1626")),
                    tufts=hexc("#4e4a4a"), stones=[hexc("#2a2434"), hexc("#7a6a76")], lit_share=0.06)
    else:
        sky = ["#0e1030", "#241a4c", "#4a2a62", "#9a4a62", "#e88a5a"]
        tone = dict(haze="#8a4a68", cloud=[hexc("#3a2456"), hexc("#6a3460"), hexc("#c86a66")],
                    peak=(hexc("#3e2a58"), hexc("#46305e"), hexc("#6e4070")), snow=hexc("#c89ab0"),
                    snow_shadow=hexc("#8a5a82"), far=(hexc("#2e2048"), hexc("#241a3c")), hill=hexc("#22183a"),
                    hill_edge=hexc("#5a3a62"), castle=(hexc("#2a1e44"), hexc("#6a4266"), hexc("#1a1230"),
                                                        hexc("#1e1636")), lit=hexc("#ffc070"),
                    church=hexc("#1e163a"), dome=hexc("#b0843a"), dome_lit=hexc("#ffe08a"), tower=hexc("#2e2450"),
                    near=(hexc("#160f2c"), hexc("#120c24")), water=(hexc("#6a3a5e"), hexc("#2a1a3e"), hexc("#ffb080")),
                    rise=hexc("#2a2436"), rise_edge=hexc("#5a4a5a"),
                    ground=(hexc("#4a3e4a"), hexc("#362c3a"), hexc("#221a28"), hexc("#6a5a62"), hexc("#161020")),
                    tufts=hexc("#3e3a3a"), stones=[hexc("#1e1828"), hexc("#6a5a66")], lit_share=0.2)
    t = tone
    s = S.Scene(sky=sky, horizon_y=300, haze=hexc(t["haze"]), sun_side=1, seed=201)
    S.sky_gradient(s, bands=12)
    if dawn:
        S.sun(s, 608, 218, 13, hexc("#fff6d8"), hexc("#ffd890"), 2.6)
        S.stars(s, 60, 90, hexc("#e8e6ff"))
    else:
        S.stars(s, 220, 170, hexc("#e8e6ff"))
    S.clouds(s, 150, 215, 0.3, t["cloud"], seed=202, scale=60, stretch=4)
    S.peaks(s, 280, 12, 40, 80, *t["peak"], seed=203, snow=t["snow"], snow_shadow=t["snow_shadow"], snow_depth=0.25,
            haze_to=0.45, spread=1.6)
    c = s.canvas
    rng = np.random.default_rng(204)
    # searchlights (at twilight) and the far city
    if not dawn:
        for (x, ang) in [(150, -1.2), (470, -1.75)]:
            S.searchlight(c, x, 300, ang, 280, hexc("#ffd8c8", 50))
    S.skyline(c, rng, 0, S.W, 298, 8, 26, *t["far"], t["lit_share"], lit_colour=t["lit"])
    # the castle on its hill at the left, the cathedral and the tower at the right
    c.poly([(0, 300), (0, 262), (40, 252), (110, 258), (150, 280), (170, 300)], t["hill"])
    c.line(0, 262, 40, 252, t["hill_edge"])
    c.line(40, 252, 110, 258, t["hill_edge"])
    S.castle(c, 22, 256, 1.2, *t["castle"], t["lit"])
    cx, base = 420, 304
    c.rect(cx, base - 30, 50, 30, t["church"])
    for (dx, r, ht) in [(8, 5, 38), (25, 8, 48), (42, 5, 38)]:
        c.rect(cx + dx - r + 2, base - ht, 2 * r - 4, ht - 30, t["church"])
        c.fill_mask(S.ellipse_mask(S.H, S.W, cx + dx, base - ht - 2, r, r * 0.8), t["dome"])
        c.fill_mask(S.ellipse_mask(S.H, S.W, cx + dx - r * 0.35, base - ht - r * 0.55, r * 0.35, r * 0.25),
                    t["dome_lit"])
        c.vline(cx + dx, base - ht - int(r * 0.8) - 6, base - ht - int(r * 0.8) - 1, hexc("#ffd65a"))
    for wx in range(cx + 4, cx + 48, 6):
        c.rect(wx, base - 20, 2, 4, hexc("#ffc860"))
    tx = 560
    c.poly([(tx - 3, 304), (tx - 1, 196), (tx + 1, 196), (tx + 3, 304)], t["tower"])
    c.fill_mask(S.ellipse_mask(S.H, S.W, tx, 216, 6, 3.5), t["tower"])
    for wx in range(tx - 5, tx + 6, 2):
        c.put(wx, 217, hexc("#ffd880"))
    c.put(tx, 180, hexc("#ff4a3a"))
    c.vline(tx, 181, 196, hexc("#3a2e5a"))
    S.skyline(c, rng, 0, S.W, 312, 10, 30, *t["near"], t["lit_share"] * 1.5, lit_colour=hexc("#ffd070"))
    # a river under the city walls catching the light
    S.water(s, 312, 320, *t["water"], seed=205, glint_x=470)
    # the rise for the flag and the emplacement for the gun
    c.poly([(0, 320), (0, 312), (30, 308), (90, 310), (130, 320)], t["rise"])
    c.line(0, 312, 30, 308, t["rise_edge"])
    S.ground(s, *t["ground"], 206, tufts=t["tufts"], stones=t["stones"])
    return c
