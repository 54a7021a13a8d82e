// Finishes a browser build folder after linking: the icons and the web app manifest (from the
// pack's icon), the list of pack files the page fetches after the first frame (pack/), and the
// build's version, which names the offline copy the service worker keeps.
//
//   node tools/web/stamp_build.mjs build-web [assets/icons]
//
// Writes build.js (version, sizes, late files: read by the page) and sw.js (the service worker,
// from app/web/sw.js). The version is a digest of every file the page loads, so any change to the
// build gives a new service worker, which replaces the old copy.
import { createHash } from "node:crypto";
import { existsSync, readdirSync, readFileSync, statSync, writeFileSync, copyFileSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { deflateSync } from "node:zlib";

import { decode_png } from "./browser.mjs";

const HERE = path.dirname(fileURLToPath(import.meta.url));
const TEMPLATE = path.join(HERE, "..", "..", "app", "web", "sw.js");

function fail(text) {
  console.error("stamp_build: " + text);
  process.exit(1);
}

// --- icons ----------------------------------------------------------------------------------

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buffer) {
  let c = 0xffffffff;
  for (const byte of buffer) c = CRC_TABLE[(c ^ byte) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, body) {
  const out = Buffer.alloc(12 + body.length);
  out.writeUInt32BE(body.length, 0);
  out.write(type, 4, "ascii");
  body.copy(out, 8);
  out.writeUInt32BE(crc32(out.subarray(4, 8 + body.length)), 8 + body.length);
  return out;
}
/// RGBA pixels as an 8-bit RGBA PNG.
export function encode_png({ width, height, pixels }) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8;
  header[9] = 6;
  const raw = Buffer.alloc(height * (width * 4 + 1));
  for (let y = 0; y < height; ++y) pixels.copy(raw, y * (width * 4 + 1) + 1, y * width * 4, (y + 1) * width * 4);
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header),
                        chunk("IDAT", deflateSync(raw, { level: 9 })), chunk("IEND", Buffer.alloc(0))]);
}
/// A picture scaled to size x size: each output pixel the average of the source pixels it covers
/// (weighted by alpha, so transparent edges do not darken), or the nearest one when enlarging.
export function scale_picture(image, size) {
  const out = Buffer.alloc(size * size * 4);
  const step = image.width / size;
  for (let y = 0; y < size; ++y) {
    for (let x = 0; x < size; ++x) {
      const x0 = Math.floor(x * step), y0 = Math.floor(y * step);
      const x1 = Math.max(x0 + 1, Math.floor((x + 1) * step)), y1 = Math.max(y0 + 1, Math.floor((y + 1) * step));
      let r = 0, g = 0, b = 0, a = 0, n = 0;
      for (let sy = y0; sy < Math.min(y1, image.height); ++sy) {
        for (let sx = x0; sx < Math.min(x1, image.width); ++sx) {
          const i = (sy * image.width + sx) * 4, w = image.pixels[i + 3];
          r += image.pixels[i] * w; g += image.pixels[i + 1] * w; b += image.pixels[i + 2] * w; a += w; ++n;
        }
      }
      const o = (y * size + x) * 4;
      if (a > 0) { out[o] = Math.round(r / a); out[o + 1] = Math.round(g / a); out[o + 2] = Math.round(b / a); }
      out[o + 3] = n ? Math.round(a / n) : 0;
    }
  }
  return { width: size, height: size, pixels: out };
}

function make_icons(dir, icons) {
  const small = path.join(icons, "skyrend_64.png"), large = path.join(icons, "skyrend_256.png");
  if (!existsSync(small) || !existsSync(large)) fail(`no skyrend_64.png and skyrend_256.png in ${icons}`);
  copyFileSync(small, path.join(dir, "favicon.png"));
  const picture = decode_png(readFileSync(large));
  for (const size of [192, 512]) writeFileSync(path.join(dir, `icon-${size}.png`), encode_png(scale_picture(picture, size)));
  const manifest = {
    name: "Korvania: Skyrend",
    short_name: "Skyrend",
    start_url: "./",
    scope: "./",
    display: "standalone",
    orientation: "landscape",
    background_color: "#000000",
    theme_color: "#000000",
    icons: [
      { src: "favicon.png", sizes: "64x64", type: "image/png" },
      { src: "icon-192.png", sizes: "192x192", type: "image/png" },
      { src: "icon-512.png", sizes: "512x512", type: "image/png", purpose: "any" },
    ],
  };
  writeFileSync(path.join(dir, "manifest.webmanifest"), JSON.stringify(manifest, null, 2) + "\n");
}

// --- the build's files ----------------------------------------------------------------------

function files_below(dir, prefix = "") {
  if (!existsSync(dir)) return [];
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const name = prefix + entry.name;
    return entry.isDirectory() ? files_below(path.join(dir, entry.name), name + "/") : [name];
  }).sort();
}

export function stamp(dir, icons) {
  for (const needed of ["index.html", "page.js", "skyrend.js", "skyrend.wasm", "skyrend.data"])
    if (!existsSync(path.join(dir, needed))) fail(`no ${needed} in ${dir}`);
  if (icons) make_icons(dir, icons);
  const late = files_below(path.join(dir, "pack"));
  const shell = ["index.html", "page.js", "skyrend.js", "skyrend.wasm", "skyrend.data", "favicon.png", "icon-192.png",
                 "icon-512.png", "manifest.webmanifest"].filter((file) => existsSync(path.join(dir, file)));
  const loaded = [...shell, ...late.map((file) => "pack/" + file)];
  const digest = createHash("sha256");
  for (const file of loaded) {
    digest.update(file + "\0");
    digest.update(readFileSync(path.join(dir, file)));
  }
  const version = digest.digest("hex").slice(0, 16);
  const sizes = {};
  for (const file of ["skyrend.wasm", "skyrend.data"]) sizes[file] = statSync(path.join(dir, file)).size;
  const info = { version, sizes, late };
  writeFileSync(path.join(dir, "build.js"),
                "// Written by tools/web/stamp_build.mjs: this build's version, sizes and late pack files.\n" +
                `self.SKYREND_BUILD = ${JSON.stringify(info)};\n`);
  // The page itself is stored under "./" too: a second visit opens the folder's address.
  const cached = ["./", "build.js", ...loaded];
  const worker = readFileSync(TEMPLATE, "utf8")
    .replace("__SKYREND_VERSION__", version)
    .replace("__SKYREND_FILES__", JSON.stringify(cached));
  writeFileSync(path.join(dir, "sw.js"), worker);
  return info;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const dir = process.argv[2];
  if (!dir) fail("usage: stamp_build.mjs BUILD_DIR [ICONS_DIR]");
  const info = stamp(dir, process.argv[3]);
  console.log(`stamp_build: version ${info.version}, ${info.late.length} pack files after the first frame`);
}
