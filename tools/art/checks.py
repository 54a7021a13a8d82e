"""Checks the written pictures against the layouts the game reads them with.

Each sheet must divide into whole frames of the stated size, and nothing drawn may
touch a frame's edge (it would be cut off or bleed into the next frame). The full
pictures must be 1280 x 720. Returns a list of problems; empty means all is well.
"""

from __future__ import annotations

import os

import numpy as np
from PIL import Image

# file, columns, rows, frame width, frame height, edges that must stay clear
SHEETS = [
    ("sprites/projectile-sheet.png", 4, 4, 32, 32, True),
    ("sprites/helicopter-sheet.png", 4, 1, 160, 72, True),
    ("sprites/bomber-sheet.png", 4, 1, 192, 64, True),
    ("sprites/drone-sheet.png", 4, 1, 112, 48, True),
    ("sprites/paratrooper-sheet.png", 6, 3, 64, 112, True),
    ("sprites/trooper_landing_dust_sheet.png", 4, 1, 64, 32, False),
    ("sprites/star-sheet.png", 2, 1, 34, 34, False),
    ("sprites/kv-flag-sheet.png", 7, 1, 160, 192, False),
    ("effects/explosion01-sheet.png", 5, 2, 100, 100, True),
    ("effects/explosion02-sheet.png", 4, 3, 100, 100, True),
    ("effects/explosion03-sheet.png", 3, 3, 100, 100, True),
]

SINGLE = [
    ("sprites/turret_base.png", 136, 72), ("sprites/turret_base_2.png", 136, 72),
    ("sprites/turret_base_3.png", 136, 72), ("sprites/turret_base_4.png", 136, 72),
    ("sprites/turret_barrel.png", 32, 128), ("sprites/turret_barrel_2.png", 32, 128),
    ("sprites/shell_casing_01.png", 4, 11), ("sprites/shell_casing_02.png", 4, 11),
    ("sprites/health_shield.png", 24, 28), ("sprites/paratrooper_shadow.png", 32, 10),
    ("sprites/medal.png", 76, 84), ("menu/main_menu_barrel.png", 320, 200),
    ("menu/main_menu_background.png", 1280, 720), ("menu/map_background.png", 1280, 720),
]


def check(out: str, backgrounds: list[str]) -> list[str]:
    problems = []

    def load(rel):
        path = os.path.join(out, rel)
        if not os.path.exists(path):
            problems.append(f"missing: {rel}")
            return None
        return np.array(Image.open(path).convert("RGBA"))

    for rel, cols, rows, fw, fh, clear in SHEETS:
        a = load(rel)
        if a is None:
            continue
        if a.shape[1] != cols * fw or a.shape[0] != rows * fh:
            problems.append(f"{rel}: {a.shape[1]} x {a.shape[0]}, expected {cols * fw} x {rows * fh}")
            continue
        for r in range(rows):
            for c in range(cols):
                f = a[r * fh:(r + 1) * fh, c * fw:(c + 1) * fw, 3]
                if f.max() == 0:
                    problems.append(f"{rel}: frame {r * cols + c} is empty")
                if clear and (f[0].any() or f[-1].any() or f[:, 0].any() or f[:, -1].any()):
                    problems.append(f"{rel}: frame {r * cols + c} touches its edge")
    for rel, w, h in SINGLE + [(b, 1280, 720) for b in backgrounds]:
        a = load(rel)
        if a is not None and (a.shape[1] != w or a.shape[0] != h):
            problems.append(f"{rel}: {a.shape[1]} x {a.shape[0]}, expected {w} x {h}")
    return problems
