#!/usr/bin/python3
"""Draws every picture of Korvania: Skyrend and writes the PNGs into assets/.

    /usr/bin/python3 tools/art/generate.py               # everything
    /usr/bin/python3 tools/art/generate.py --only turret  # one group
    /usr/bin/python3 tools/art/generate.py --preview /tmp/art_preview

The output is the same on every run: each picture draws from its own fixed seed.
--preview also writes enlarged contact sheets on a neutral backdrop for review.
"""

from __future__ import annotations

import argparse
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import numpy as np  # noqa: E402

from pixel import Canvas, save_array, sheet  # noqa: E402

REPO = os.path.abspath(os.path.join(HERE, "..", ".."))
DEFAULT_OUT = os.path.join(REPO, "assets")


class Writer:
    """Saves pictures under the output folder and, optionally, previews."""

    def __init__(self, out: str, preview: str | None):
        self.out = out
        self.preview = preview
        self.written: list[str] = []

    def save(self, rel: str, canvas: Canvas, scale: int, preview_zoom: int = 0,
             backdrop=(92, 96, 120)) -> None:
        path = os.path.join(self.out, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        canvas.save(path, scale)
        self.written.append(rel)
        if self.preview and preview_zoom:
            self._preview(rel, canvas, scale * preview_zoom, backdrop)

    def preview_only(self, name: str, canvas: Canvas, zoom: int, backdrop=(92, 96, 120)) -> None:
        """A review picture that is not part of the pack."""
        if self.preview:
            self._preview(name, canvas, zoom, backdrop)

    def _preview(self, rel: str, canvas: Canvas, zoom: int, backdrop) -> None:
        os.makedirs(self.preview, exist_ok=True)
        bg = Canvas(canvas.w, canvas.h, fill=backdrop)
        # a checker under the picture shows its transparent parts
        ys, xs = np.mgrid[0:canvas.h, 0:canvas.w]
        checker = ((xs // 4 + ys // 4) % 2).astype(bool)
        bg.a[checker] = (backdrop[0] + 12, backdrop[1] + 12, backdrop[2] + 12, 255)
        bg.blit(canvas, 0, 0)
        name = rel.replace("/", "__")
        save_array(bg.upscaled(zoom), os.path.join(self.preview, name))


def group_turret(w: Writer) -> None:
    import turret
    for stage in range(4):
        name = "turret_base.png" if stage == 0 else f"turret_base_{stage + 1}.png"
        w.save(f"sprites/{name}", turret.draw_base(stage), turret.SCALE, 3)
    w.save("sprites/turret_wreck.png", turret.draw_wreck(), turret.SCALE, 3)
    w.save("sprites/turret_barrel.png", turret.draw_barrel(0), turret.SCALE, 3)
    w.save("sprites/turret_barrel_2.png", turret.draw_barrel(1), turret.SCALE, 3)
    w.save("sprites/shell_casing_01.png", turret.draw_casing(0), 1, 12)
    w.save("sprites/shell_casing_02.png", turret.draw_casing(1), 1, 12)
    w.save("sprites/health_shield.png", turret.draw_shield(), turret.SCALE, 6)


def group_effects(w: Writer) -> None:
    import effects
    w.save("sprites/projectile-sheet.png", effects.draw_projectile_sheet(), 2, 4)
    for k in (1, 2, 3):
        sh, _cols = effects.draw_explosion(k)
        w.save(f"effects/explosion0{k}-sheet.png", sh, 2, 1, backdrop=(120, 150, 190))
    w.save("sprites/trooper_landing_dust_sheet.png", effects.draw_landing_dust(), 2, 4, backdrop=(120, 150, 190))
    w.save("sprites/paratrooper_shadow.png", effects.draw_shadow(), 2, 6, backdrop=(150, 140, 100))
    w.save("sprites/star-sheet.png", effects.draw_star_sheet(), 2, 6)
    w.save("sprites/medal.png", effects.draw_medal(), 2, 4)


def group_aircraft(w: Writer) -> None:
    import aircraft
    w.save("sprites/helicopter-sheet.png", aircraft.draw_helicopter(), aircraft.SCALE, 2, backdrop=(120, 150, 190))
    w.save("sprites/bomber-sheet.png", aircraft.draw_bomber(), aircraft.SCALE, 2, backdrop=(120, 150, 190))
    w.save("sprites/drone-sheet.png", aircraft.draw_drone(), aircraft.SCALE, 3, backdrop=(120, 150, 190))


def group_trooper(w: Writer) -> None:
    import trooper
    w.save("sprites/paratrooper-sheet.png", trooper.draw_trooper_sheet(), trooper.SCALE, 2, backdrop=(120, 150, 190))


def group_menu(w: Writer) -> None:
    import menu_art
    w.save("sprites/kv-flag-sheet.png", menu_art.draw_flag_sheet(), menu_art.FLAG_SCALE, 0)
    w.preview_only("flag_frames.png", menu_art.draw_flag_sheet(), 2)
    w.save("menu/main_menu_barrel.png", menu_art.draw_menu_barrel(), 2, 2, backdrop=(60, 60, 90))
    import backgrounds
    w.save("menu/main_menu_background.png", backgrounds.main_menu(), 2, 1)
    w.save("menu/campaign_complete_background.png", backgrounds.campaign_complete(), 2, 1)
    import map_art
    w.save("menu/map_background.png", map_art.draw_map(), 2, 1)


def group_backgrounds(w: Writer) -> None:
    import backgrounds
    for (stem, _name), build in zip(backgrounds.LOCATIONS, backgrounds.BUILDERS):
        w.save(f"backgrounds/{stem}.png", build(), 2, 1)


def group_backdrops(w: Writer) -> None:
    import backdrop_details as d
    w.save("backdrops/windmill_sails.png", d.draw_windmill_sails(), d.SCALE, 3, backdrop=(120, 150, 190))
    w.save("backdrops/chimney_smoke.png", d.draw_chimney_smoke(), d.SCALE, 3, backdrop=(120, 150, 190))
    w.save("backdrops/water_glint.png", d.draw_water_glint(), d.SCALE, 6, backdrop=(60, 90, 130))
    w.save("backdrops/birds.png", d.draw_birds(), d.SCALE, 4, backdrop=(150, 180, 220))


def group_icon(w: Writer) -> None:
    import icon
    w.save("icons/skyrend_64.png", icon.draw_icon(), 1, 4)
    w.save("icons/skyrend_256.png", icon.draw_icon(), 4, 0)


GROUPS = {
    "turret": group_turret,
    "effects": group_effects,
    "aircraft": group_aircraft,
    "trooper": group_trooper,
    "menu": group_menu,
    "backgrounds": group_backgrounds,
    "backdrops": group_backdrops,
    "icon": group_icon,
}


def main(argv: list[str]) -> int:
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--out", default=DEFAULT_OUT, help="assets folder to write into (default: the repo's assets/)")
    ap.add_argument("--only", action="append", choices=sorted(GROUPS), help="draw only these groups")
    ap.add_argument("--preview", help="also write enlarged previews into this folder")
    args = ap.parse_args(argv)

    w = Writer(os.path.abspath(args.out), args.preview)
    for name in args.only or list(GROUPS):
        t0 = time.time()
        GROUPS[name](w)
        print(f"{name}: done in {time.time() - t0:.1f} s")
    print(f"{len(w.written)} pictures written under {w.out}")
    if not args.only:
        import backgrounds
        import checks
        problems = checks.check(w.out, [f"backgrounds/{stem}.png" for stem, _ in backgrounds.LOCATIONS])
        for p in problems:
            print(f"error: {p}", file=sys.stderr)
        if problems:
            return 1
        size = sum(os.path.getsize(os.path.join(w.out, rel)) for rel in w.written)
        print(f"checked: every sheet divides into its frames; {size / 1e6:.2f} MB in all")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
