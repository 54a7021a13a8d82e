"""The colours of Korvania: Skyrend's art, in ramps from dark to light.

The player's side wears olive and the national crimson, white and blue; the
invaders fly slate grey with signal orange, so friend and foe never blur.
"""

from pixel import ramp, hexc

INK = hexc("#141620")          # outlines, the same ink as the UI's text outlines
INK_SOFT = hexc("#262838")
GOLD_UI = hexc("#ffe56a")       # the UI's gold

OLIVE = ramp("#232a1c", "#343f25", "#4a5830", "#63733d", "#7f8f50", "#a3ae6f")
KHAKI = ramp("#3a3222", "#5a4c30", "#7a6a44", "#9e8c5c", "#c2b07a")
STEEL = ramp("#1f222c", "#333743", "#4a4f5c", "#666c78", "#8c929c", "#b9bec4")
GUNMETAL = ramp("#181a22", "#272a35", "#3a3e4a", "#535866", "#737a88", "#9aa1ac")
CONCRETE = ramp("#3b3a40", "#55535a", "#716e72", "#8e8a8a", "#aca79f")
SANDBAG = ramp("#4a3c26", "#6b5736", "#8c774c", "#ab9866", "#c8b888")
BRASS = ramp("#4e3210", "#7c5218", "#ad7d28", "#d8a93f", "#f3d57e", "#fff2c0")
RUST = ramp("#3a1c12", "#5e2c18", "#874220", "#a8602c")
SOOT = ramp("#141216", "#221e22", "#332d30", "#463e40")

FIRE = ramp("#fffbe6", "#fff09a", "#ffd24a", "#ffa033", "#f06a22", "#c53c1c", "#7e2216")
SMOKE = ramp("#231f24", "#37313a", "#4f474f", "#6b6267", "#8a8083", "#aca2a2", "#cbc3bd")
SPARK = ramp("#fff7c8", "#ffe56a", "#ffae40")

# flag and national colours
CRIMSON = ramp("#4e121c", "#7a1c2a", "#a82c3a", "#cc4450", "#e4707a")
CLOTH_WHITE = ramp("#9c968a", "#c2bcae", "#dcd6c6", "#eee9dc", "#fffaf0")
ROYAL = ramp("#121a3c", "#1d2a5c", "#2a3f84", "#3a58aa", "#5478c8")
GOLD = ramp("#5a3e0c", "#8c6216", "#c08c24", "#e6b83a", "#ffe56a", "#fff4bc")

# invaders
SLATE = ramp("#1b1e26", "#2a2f3a", "#3c4350", "#525a68", "#6c7584", "#8d96a4", "#b2bac4")
SIGNAL = ramp("#5c1a0c", "#94300f", "#cc4a14", "#f06d1e", "#ff9a4a")
GLASS = ramp("#10223a", "#1e3e5e", "#33658a", "#5a98b8", "#a6d8e8")
ENEMY_UNIFORM = ramp("#1e2028", "#2e323e", "#424856", "#58606e", "#727a88")
CANOPY = ramp("#3e3a36", "#5c5650", "#7e776e", "#a39a8c", "#c6bcaa")
SKIN = ramp("#4a2e22", "#7a4e38", "#a8724e", "#d09a70", "#ecc49a")
RED_EYE = ramp("#5a0c10", "#b01c20", "#ff4a3a", "#ffb0a0")
CYAN_BOLT = ramp("#0c3a54", "#1a7aa0", "#3ec8e8", "#a8f4ff", "#f0ffff")
