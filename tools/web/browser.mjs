// What the browser test and the browser benchmark share: Playwright from the set-up's cache,
// Debian's Chromium (or the one named by CHROMIUM, or the first on PATH), the page served on
// 127.0.0.1, screenshots read as pixels, and the game's 1280x720 coordinates on the page.
import { createRequire } from "node:module";
import { existsSync } from "node:fs";
import path from "node:path";
import { inflateSync } from "node:zlib";

import { serve } from "./serve.mjs";

export const LOGICAL_WIDTH = 1280;
export const LOGICAL_HEIGHT = 720;

/// playwright-core, installed by tools/setup_web.sh beside the web libraries (SKYREND_WEB_PREFIX).
export function playwright() {
  const prefix = process.env.SKYREND_WEB_PREFIX;
  const require = createRequire(import.meta.url);
  const candidates = [];
  if (prefix) candidates.push(path.join(prefix, "..", "node", "node_modules", "playwright-core"));
  candidates.push("playwright-core");
  for (const candidate of candidates) {
    try {
      return require(candidate);
    } catch {
      // the next place
    }
  }
  throw new Error("playwright-core not found: run tools/setup_web.sh (make web does) and set SKYREND_WEB_PREFIX");
}

/// The Chromium to drive: $CHROMIUM, else chromium (or chromium-browser) found on PATH.
export function chromium_path() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const file = path.join(dir, name);
      if (existsSync(file)) return file;
    }
  }
  throw new Error("no chromium on PATH (apt-get install chromium), or set CHROMIUM");
}

/// Serves `root` and starts headless Chromium; `close()` ends both.
export async function start_browser(root) {
  const { server, url } = await serve(root, 0);
  const browser = await playwright().chromium.launch({
    executablePath: chromium_path(),
    headless: true,
    // No calls home: this machine's network is closed and a test must not depend on one.
    args: ["--disable-background-networking", "--disable-component-update", "--disable-sync",
           "--no-first-run", "--disable-quic", "--autoplay-policy=user-gesture-required"],
  });
  return {
    browser,
    url,
    close: async () => {
      await browser.close();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}

/// Decodes a PNG screenshot (8-bit RGB or RGBA, as Chromium writes them) into RGBA pixels.
export function decode_png(buffer) {
  let offset = 8;
  let width = 0, height = 0, channels = 0;
  const data = [];
  while (offset < buffer.length) {
    const length = buffer.readUInt32BE(offset);
    const type = buffer.toString("ascii", offset + 4, offset + 8);
    const body = buffer.subarray(offset + 8, offset + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) throw new Error("unsupported PNG (depth or interlace)");
      channels = { 2: 3, 6: 4 }[body[9]];
      if (!channels) throw new Error("unsupported PNG colour type " + body[9]);
    } else if (type === "IDAT") {
      data.push(body);
    } else if (type === "IEND") {
      break;
    }
    offset += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const out = Buffer.alloc(width * height * 4);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? line[i - channels] : 0;
      const up = previous[i];
      const up_left = i >= channels ? previous[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = left;
      else if (filter === 2) add = up;
      else if (filter === 3) add = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - up_left;
        const pa = Math.abs(p - left), pb = Math.abs(p - up), pc = Math.abs(p - up_left);
        add = pa <= pb && pa <= pc ? left : pb <= pc ? up : up_left;
      }
      line[i] = (line[i] + add) & 0xff;
    }
    for (let x = 0; x < width; ++x) {
      for (let c = 0; c < 3; ++c) out[(y * width + x) * 4 + c] = line[x * channels + c];
      out[(y * width + x) * 4 + 3] = channels === 4 ? line[x * channels + 3] : 255;
    }
    previous = line;
  }
  return { width, height, pixels: out };
}

/// A screenshot of the page as pixels.
export async function capture(page, file) {
  const png = await page.screenshot(file ? { path: file } : {});
  return decode_png(png);
}

/// Where the game's letterboxed 1280x720 picture lies in a viewport: scale and offset.
export function letterbox(viewport) {
  const scale = Math.min(viewport.width / LOGICAL_WIDTH, viewport.height / LOGICAL_HEIGHT);
  return {
    scale,
    x: (viewport.width - LOGICAL_WIDTH * scale) / 2,
    y: (viewport.height - LOGICAL_HEIGHT * scale) / 2,
  };
}

/// A point of the game's picture in page coordinates.
export function to_page(viewport, x, y) {
  const box = letterbox(viewport);
  return { x: box.x + x * box.scale, y: box.y + y * box.scale };
}
