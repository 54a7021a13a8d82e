"""Small pixel-art canvas on top of numpy: shapes, masks, shading, outlines.

Contents
  colours     hex parsing, mixing, ramps
  Canvas      an RGBA image at art resolution (one art pixel = one cell)
  masks       boolean shape masks (polygon, ellipse, capsule) and mask shading
  dithering   4 x 4 ordered dither used for gradients and soft shading
  output      nearest-neighbour upscaling and PNG saving

Everything is deterministic: callers pass their own seeded random generators.
"""

from __future__ import annotations

import math
from typing import Iterable, Sequence

import numpy as np
from PIL import Image

# --------------------------------------------------------------------------- colours


def hexc(text: str, alpha: int = 255) -> tuple[int, int, int, int]:
    """'#rrggbb' -> (r, g, b, a)."""
    text = text.lstrip("#")
    return (int(text[0:2], 16), int(text[2:4], 16), int(text[4:6], 16), alpha)


def rgba(c) -> tuple[int, int, int, int]:
    if isinstance(c, str):
        return hexc(c)
    if len(c) == 3:
        return (int(c[0]), int(c[1]), int(c[2]), 255)
    return (int(c[0]), int(c[1]), int(c[2]), int(c[3]))


def mix(a, b, t: float):
    a, b = rgba(a), rgba(b)
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(4))


def ramp(*colours) -> list[tuple[int, int, int, int]]:
    return [rgba(c) for c in colours]


def with_alpha(c, alpha: int):
    c = rgba(c)
    return (c[0], c[1], c[2], alpha)


# --------------------------------------------------------------------------- dithering

BAYER4 = np.array(
    [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]], dtype=np.float32
)
BAYER4 = (BAYER4 + 0.5) / 16.0


def bayer(h: int, w: int, ox: int = 0, oy: int = 0) -> np.ndarray:
    """Threshold map in (0, 1) of the given size."""
    ys = (np.arange(h) + oy) % 4
    xs = (np.arange(w) + ox) % 4
    return BAYER4[ys[:, None], xs[None, :]]


def quantise(values: np.ndarray, levels: int, dither: bool = True, ox: int = 0, oy: int = 0) -> np.ndarray:
    """Map values in [0, 1] to integer levels 0..levels-1, ordered-dithered."""
    v = np.clip(values, 0.0, 1.0) * (levels - 1)
    base = np.floor(v)
    frac = v - base
    if dither:
        thr = bayer(values.shape[0], values.shape[1], ox, oy)
        base = base + (frac > thr)
    else:
        base = np.round(v)
    return np.clip(base, 0, levels - 1).astype(np.int32)


# --------------------------------------------------------------------------- masks


def grid(h: int, w: int):
    ys, xs = np.mgrid[0:h, 0:w]
    return xs.astype(np.float32) + 0.5, ys.astype(np.float32) + 0.5


def poly_mask(h: int, w: int, pts: Sequence[tuple[float, float]]) -> np.ndarray:
    """Pixels whose centre lies inside the polygon (even-odd rule)."""
    xs, ys = grid(h, w)
    inside = np.zeros((h, w), dtype=bool)
    n = len(pts)
    for i in range(n):
        x0, y0 = pts[i]
        x1, y1 = pts[(i + 1) % n]
        if y0 == y1:
            continue
        cond = (ys >= min(y0, y1)) & (ys < max(y0, y1))
        xcross = x0 + (ys - y0) * (x1 - x0) / (y1 - y0)
        inside ^= cond & (xs < xcross)
    return inside


def ellipse_mask(h: int, w: int, cx: float, cy: float, rx: float, ry: float) -> np.ndarray:
    xs, ys = grid(h, w)
    rx = max(rx, 0.01)
    ry = max(ry, 0.01)
    return ((xs - cx) / rx) ** 2 + ((ys - cy) / ry) ** 2 <= 1.0


def capsule_mask(h: int, w: int, x0, y0, x1, y1, r: float) -> np.ndarray:
    """Thick segment with round ends."""
    xs, ys = grid(h, w)
    dx, dy = x1 - x0, y1 - y0
    ll = dx * dx + dy * dy
    if ll == 0:
        t = np.zeros_like(xs)
    else:
        t = np.clip(((xs - x0) * dx + (ys - y0) * dy) / ll, 0, 1)
    px = x0 + t * dx
    py = y0 + t * dy
    return (xs - px) ** 2 + (ys - py) ** 2 <= r * r


def rect_mask(h: int, w: int, x: float, y: float, rw: float, rh: float) -> np.ndarray:
    xs, ys = grid(h, w)
    return (xs >= x) & (xs < x + rw) & (ys >= y) & (ys < y + rh)


def shift(mask: np.ndarray, dx: int, dy: int, fill: bool = False) -> np.ndarray:
    """Mask moved by (dx, dy); uncovered cells take `fill`."""
    out = np.full_like(mask, fill)
    h, w = mask.shape
    sx0, sx1 = max(0, -dx), min(w, w - dx)
    sy0, sy1 = max(0, -dy), min(h, h - dy)
    if sx0 < sx1 and sy0 < sy1:
        out[sy0 + dy:sy1 + dy, sx0 + dx:sx1 + dx] = mask[sy0:sy1, sx0:sx1]
    return out


def box_blur(a: np.ndarray, r: int) -> np.ndarray:
    a = a.astype(np.float32)
    if r <= 0:
        return a
    k = 2 * r + 1
    pad = np.pad(a, r, mode="edge")
    c = np.cumsum(np.cumsum(pad, axis=0), axis=1)
    c = np.pad(c, ((1, 0), (1, 0)))
    s = c[k:, k:] - c[:-k, k:] - c[k:, :-k] + c[:-k, :-k]
    return s / (k * k)


def shade_values(mask: np.ndarray, light=(-0.6, -0.8), soft: int = 2, ambient: float = 0.55,
                 strength: float = 0.55, vertical: float = 0.0) -> np.ndarray:
    """Lighting value in [0, 1] per pixel of a shape, from its blurred outline normal."""
    b = box_blur(mask.astype(np.float32), soft)
    gy, gx = np.gradient(b)
    lx, ly = light
    ln = math.hypot(lx, ly) or 1.0
    lx, ly = lx / ln, ly / ln
    # outward normal is -gradient; a face toward the light is lit
    lit = (-gx * lx - gy * ly) * (2.0 * soft + 1.0)
    val = ambient + strength * np.clip(lit, -1.0, 1.0)
    if vertical:
        ys = np.nonzero(mask)[0]
        if ys.size:
            top, bot = ys.min(), ys.max() + 1
            yy = (np.arange(mask.shape[0], dtype=np.float32) - top) / max(1, bot - top)
            val = val - vertical * (yy[:, None] - 0.5)
    return np.clip(val, 0.0, 1.0)


# --------------------------------------------------------------------------- canvas


class Canvas:
    """RGBA image at art resolution."""

    def __init__(self, w: int, h: int, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.a = np.zeros((h, w, 4), dtype=np.uint8)
        if fill != (0, 0, 0, 0):
            self.a[:, :] = rgba(fill)

    # -- single pixels and rectangles
    def put(self, x: int, y: int, c) -> None:
        x, y = int(x), int(y)
        if 0 <= x < self.w and 0 <= y < self.h:
            self._blend_px(x, y, rgba(c))

    def _blend_px(self, x, y, c):
        if c[3] == 255:
            self.a[y, x] = c
        elif c[3] > 0:
            dst = self.a[y, x].astype(np.float32)
            sa = c[3] / 255.0
            da = dst[3] / 255.0
            oa = sa + da * (1 - sa)
            rgb = (np.array(c[:3], np.float32) * sa + dst[:3] * da * (1 - sa)) / max(oa, 1e-6)
            self.a[y, x] = [*np.round(rgb).astype(np.uint8), int(round(oa * 255))]

    def get(self, x: int, y: int):
        if 0 <= x < self.w and 0 <= y < self.h:
            return tuple(int(v) for v in self.a[y, x])
        return (0, 0, 0, 0)

    def rect(self, x: int, y: int, w: int, h: int, c) -> None:
        x0, y0 = max(0, int(x)), max(0, int(y))
        x1, y1 = min(self.w, int(x + w)), min(self.h, int(y + h))
        if x0 < x1 and y0 < y1:
            c = rgba(c)
            if c[3] == 255:
                self.a[y0:y1, x0:x1] = c
            else:
                m = np.zeros((self.h, self.w), bool)
                m[y0:y1, x0:x1] = True
                self.fill_mask(m, c)

    def hline(self, x0: int, x1: int, y: int, c) -> None:
        if x1 < x0:
            x0, x1 = x1, x0
        self.rect(x0, y, x1 - x0 + 1, 1, c)

    def vline(self, x: int, y0: int, y1: int, c) -> None:
        if y1 < y0:
            y0, y1 = y1, y0
        self.rect(x, y0, 1, y1 - y0 + 1, c)

    def line(self, x0, y0, x1, y1, c) -> None:
        """Bresenham line between pixel coordinates."""
        x0, y0, x1, y1 = int(round(x0)), int(round(y0)), int(round(x1)), int(round(y1))
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx = 1 if x0 < x1 else -1
        sy = 1 if y0 < y1 else -1
        err = dx + dy
        while True:
            self.put(x0, y0, c)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    # -- masks
    def fill_mask(self, mask: np.ndarray, c) -> None:
        c = rgba(c)
        if c[3] == 255:
            self.a[mask] = c
            return
        if c[3] == 0:
            return
        dst = self.a[mask].astype(np.float32)
        sa = c[3] / 255.0
        da = dst[:, 3:4] / 255.0
        oa = sa + da * (1 - sa)
        rgb = (np.array(c[:3], np.float32) * sa + dst[:, :3] * da * (1 - sa)) / np.maximum(oa, 1e-6)
        out = np.concatenate([rgb, oa * 255.0], axis=1)
        self.a[mask] = np.clip(np.round(out), 0, 255).astype(np.uint8)

    def fill_ramp(self, mask: np.ndarray, values: np.ndarray, colours: Sequence, dither: bool = True,
                  ox: int = 0, oy: int = 0) -> None:
        """Colour a mask from a ramp by per-pixel values in [0, 1]."""
        idx = quantise(values, len(colours), dither, ox, oy)
        pal = np.array([rgba(c) for c in colours], dtype=np.uint8)
        for i in range(len(colours)):
            m = mask & (idx == i)
            if pal[i][3] == 255:
                self.a[m] = pal[i]
            else:
                self.fill_mask(m, tuple(pal[i]))

    def shade_mask(self, mask: np.ndarray, colours: Sequence, light=(-0.6, -0.8), soft: int = 2,
                   ambient: float = 0.55, strength: float = 0.55, vertical: float = 0.0,
                   dither: bool = True) -> None:
        vals = shade_values(mask, light, soft, ambient, strength, vertical)
        self.fill_ramp(mask, vals, colours, dither)

    def poly(self, pts, c) -> None:
        self.fill_mask(poly_mask(self.h, self.w, pts), c)

    def ellipse(self, cx, cy, rx, ry, c) -> None:
        self.fill_mask(ellipse_mask(self.h, self.w, cx, cy, rx, ry), c)

    def capsule(self, x0, y0, x1, y1, r, c) -> None:
        self.fill_mask(capsule_mask(self.h, self.w, x0, y0, x1, y1, r), c)

    def alpha_mask(self, threshold: int = 1) -> np.ndarray:
        return self.a[:, :, 3] >= threshold

    # -- composition
    def blit(self, other: "Canvas", x: int, y: int) -> None:
        """Alpha-composite another canvas with its top-left at (x, y)."""
        x, y = int(x), int(y)
        sx0, sy0 = max(0, -x), max(0, -y)
        sx1, sy1 = min(other.w, self.w - x), min(other.h, self.h - y)
        if sx0 >= sx1 or sy0 >= sy1:
            return
        src = other.a[sy0:sy1, sx0:sx1].astype(np.float32) / 255.0
        dst = self.a[sy0 + y:sy1 + y, sx0 + x:sx1 + x].astype(np.float32) / 255.0
        sa = src[:, :, 3:4]
        da = dst[:, :, 3:4]
        oa = sa + da * (1 - sa)
        rgb = (src[:, :, :3] * sa + dst[:, :, :3] * da * (1 - sa)) / np.maximum(oa, 1e-6)
        out = np.concatenate([rgb, oa], axis=2)
        self.a[sy0 + y:sy1 + y, sx0 + x:sx1 + x] = np.clip(np.round(out * 255), 0, 255).astype(np.uint8)

    def copy(self) -> "Canvas":
        c = Canvas(self.w, self.h)
        c.a = self.a.copy()
        return c

    def flipped_x(self) -> "Canvas":
        c = Canvas(self.w, self.h)
        c.a = self.a[:, ::-1].copy()
        return c

    def outline(self, c, diagonal: bool = False, threshold: int = 1) -> None:
        """Paint `c` on transparent pixels touching opaque ones."""
        m = self.alpha_mask(threshold)
        ring = shift(m, 1, 0) | shift(m, -1, 0) | shift(m, 0, 1) | shift(m, 0, -1)
        if diagonal:
            ring |= shift(m, 1, 1) | shift(m, -1, -1) | shift(m, 1, -1) | shift(m, -1, 1)
        ring &= ~m
        self.fill_mask(ring, c)

    def recolour_alpha(self, factor: float) -> None:
        self.a[:, :, 3] = np.clip(self.a[:, :, 3].astype(np.float32) * factor, 0, 255).astype(np.uint8)

    # -- output
    def upscaled(self, k: int) -> np.ndarray:
        return np.repeat(np.repeat(self.a, k, axis=0), k, axis=1)

    def save(self, path: str, scale: int = 1) -> None:
        save_array(self.upscaled(scale) if scale != 1 else self.a, path)


def save_array(a: np.ndarray, path: str) -> None:
    img = Image.fromarray(a, "RGBA")
    # clean colour under fully transparent pixels so files compress and stay stable
    arr = np.array(img)
    arr[arr[:, :, 3] == 0] = (0, 0, 0, 0)
    opaque = arr[:, :, 3]
    if opaque.min() == 255:
        Image.fromarray(arr[:, :, :3], "RGB").save(path, optimize=True)
    else:
        Image.fromarray(arr, "RGBA").save(path, optimize=True)


def sheet(frames: Sequence[Canvas], columns: int) -> Canvas:
    """Frames of equal size laid out row by row from the top left."""
    fw, fh = frames[0].w, frames[0].h
    rows = (len(frames) + columns - 1) // columns
    out = Canvas(fw * columns, fh * rows)
    for i, f in enumerate(frames):
        out.blit(f, (i % columns) * fw, (i // columns) * fh)
    return out


def noise2d(rng: np.random.Generator, h: int, w: int, cell: int) -> np.ndarray:
    """Smooth value noise in [0, 1] with features about `cell` pixels apart."""
    gh, gw = h // cell + 2, w // cell + 2
    g = rng.random((gh, gw)).astype(np.float32)
    ys = np.arange(h, dtype=np.float32) / cell
    xs = np.arange(w, dtype=np.float32) / cell
    y0 = np.floor(ys).astype(int)
    x0 = np.floor(xs).astype(int)
    ty = ys - y0
    tx = xs - x0
    ty = ty * ty * (3 - 2 * ty)
    tx = tx * tx * (3 - 2 * tx)
    a = g[y0[:, None], x0[None, :]]
    b = g[y0[:, None], x0[None, :] + 1]
    c = g[y0[:, None] + 1, x0[None, :]]
    d = g[y0[:, None] + 1, x0[None, :] + 1]
    top = a + (b - a) * tx[None, :]
    bot = c + (d - c) * tx[None, :]
    return top + (bot - top) * ty[:, None]


def fbm(rng: np.random.Generator, h: int, w: int, cell: int, octaves: int = 4) -> np.ndarray:
    total = np.zeros((h, w), np.float32)
    amp, norm = 1.0, 0.0
    for _ in range(octaves):
        total += amp * noise2d(rng, h, w, max(1, cell))
        norm += amp
        amp *= 0.5
        cell //= 2
    return total / norm


def ridge(rng: np.random.Generator, w: int, base: float, amp: float, cell: int, octaves: int = 5,
          sharp: bool = False) -> np.ndarray:
    """A 1-D height profile (y per column) for mountains and hills."""
    total = np.zeros(w, np.float32)
    a, norm = 1.0, 0.0
    c = cell
    for _ in range(octaves):
        n = w // max(1, c) + 2
        g = rng.random(n).astype(np.float32)
        xs = np.arange(w, dtype=np.float32) / max(1, c)
        x0 = np.floor(xs).astype(int)
        t = xs - x0
        if sharp:
            v = g[x0] + (g[x0 + 1] - g[x0]) * t
        else:
            t = t * t * (3 - 2 * t)
            v = g[x0] + (g[x0 + 1] - g[x0]) * t
        total += a * v
        norm += a
        a *= 0.5
        c = max(1, c // 2)
    total /= norm
    if sharp:
        total = 1.0 - np.abs(total * 2 - 1)
    return base - amp * total


def points_rot(pts: Iterable[tuple[float, float]], cx: float, cy: float, ang: float):
    ca, sa = math.cos(ang), math.sin(ang)
    return [(cx + x * ca - y * sa, cy + x * sa + y * ca) for x, y in pts]
