// The browser build's battle frame time against the desktop build's, on the same scene in one run:
//
//   node bench/web_frame_time.mjs [build-web] [build/skyrend]      (make web and make build first)
//
// Both play the battle `Main` from the same seed with a fixed 1/60 s frame, so they draw the same
// frames. The desktop game runs in a 1280x720 window on a private Xvfb display with vsync off;
// its frame time is the extra wall time of 900 frames over 300, so start-up does not count. The
// browser game runs in headless Chromium (a 1280x720 page); its frame time is the work of each
// main-loop call (the game's frame and its drawing, up to WebGL having drawn it: gl.finish()),
// timed around it by the page, over the same frames 300 to 900. Both draw on the CPU here: the
// desktop through Mesa's llvmpipe OpenGL, Chromium through its SwiftShader WebGL. Prints both, their ratio, and the sizes of the build.
import { spawn, spawnSync } from "node:child_process";
import { readdirSync, readFileSync, mkdtempSync } from "node:fs";
import { gzipSync } from "node:zlib";
import os from "node:os";
import path from "node:path";

import { start_browser } from "../tools/web/browser.mjs";

const WEB = process.argv[2] || "build-web";
const DESKTOP = process.argv[3] || "build/skyrend";
const SEED = 7;
const FIRST = 300, LAST = 900;
const GAME_ARGS = ["--scene", "Main", "--seed", String(SEED), "--fixed-dt", "0.0166666667"];
const ROUNDS = 3;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// --- the desktop build, in a window on a private X display ---------------------------------

async function start_xvfb() {
  const xvfb = spawn("Xvfb", ["-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                     { stdio: ["ignore", "pipe", "ignore"] });
  const display = await new Promise((resolve, reject) => {
    xvfb.stdout.once("data", (data) => resolve(":" + String(data).trim()));
    xvfb.once("exit", () => reject(new Error("Xvfb did not start")));
  });
  return { display, stop: () => xvfb.kill() };
}

function desktop_run(display, frames) {
  const save = mkdtempSync(path.join(os.tmpdir(), "skyrend-bench-"));
  const started = process.hrtime.bigint();
  const where = display ? ["--windowed"] : ["--headless"];
  const run = spawnSync(DESKTOP, [...GAME_ARGS, ...where, "--frames", String(frames), "--save-dir", save], {
    env: { ...process.env, DISPLAY: display, SDL_RENDER_VSYNC: "0", SDL_AUDIODRIVER: "dummy" },
    stdio: "ignore",
  });
  if (run.status !== 0) throw new Error(`${DESKTOP} exited with ${run.status}`);
  return Number(process.hrtime.bigint() - started) / 1e6;
}

// The extra wall time of LAST frames over FIRST, per frame: in a window on `display`, or headless
// (the offscreen software renderer, nothing presented) without one.
function desktop_frame_ms_on(display) {
  const samples = [];
  for (let round = 0; round < ROUNDS; ++round)
    samples.push((desktop_run(display, LAST) - desktop_run(display, FIRST)) / (LAST - FIRST));
  return median(samples);
}

async function desktop_frame_ms() {
  const x = await start_xvfb();
  try {
    return desktop_frame_ms_on(x.display);
  } finally {
    x.stop();
  }
}

// --- the browser build, in headless Chromium ------------------------------------------------

let renderer = "";
async function web_frame_ms(session) {
  const samples = [];
  for (let round = 0; round < ROUNDS; ++round) {
    const context = await session.browser.newContext({ viewport: { width: 1280, height: 720 } });
    const page = await context.newPage();
    // Times each call of the game's main loop; the page's own code runs before the game's.
    await page.addInitScript(({ first, last }) => {
      window.__frames = { count: 0, total: 0, first, last, started: 0 };
      const hook = () => {
        const m = window.Module;
        if (!m || m.__timed) return;
        m.__timed = true;
        m.preMainLoop = () => { window.__frames.started = performance.now(); };
        m.postMainLoop = () => {
          // WebGL only queues the drawing; finish() waits until it has been drawn.
          if (m.ctx) m.ctx.finish();
          const f = window.__frames;
          ++f.count;
          if (f.count > f.first && f.count <= f.last) f.total += performance.now() - f.started;
        };
      };
      Object.defineProperty(window, "Module", {
        configurable: true,
        get() { return this.__module; },
        set(value) { this.__module = value; hook(); },
      });
    }, { first: FIRST, last: LAST });
    await page.goto(session.url + "?args=" + encodeURIComponent(GAME_ARGS.join(" ")));
    await page.waitForFunction((last) => window.__frames && window.__frames.count >= last, LAST, { timeout: 120000 });
    const result = await page.evaluate(() => ({ ...window.__frames,
      context: !window.Module.ctx ? "no WebGL" :
               typeof WebGL2RenderingContext !== "undefined" && window.Module.ctx instanceof WebGL2RenderingContext ? "WebGL 2" : "WebGL 1" }));
    renderer = result.context;
    if (round === 0) await page.screenshot({ path: path.join(WEB, "bench-battle.png") });  // the scene measured
    samples.push(result.total / (result.last - result.first));
    await context.close();
  }
  return median(samples);
}

// --- sizes ----------------------------------------------------------------------------------

// What the first frame needs (the page, the game and the main menu's pack), and the pack files
// the page fetches after it (pack/: music and sound effects).
function files_below(dir, prefix = "") {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) =>
    entry.isDirectory() ? files_below(path.join(dir, entry.name), prefix + entry.name + "/") : [prefix + entry.name]);
}
function build_sizes() {
  const sum = (files) => {
    let raw = 0, gzipped = 0;
    for (const name of files) {
      const bytes = readFileSync(path.join(WEB, name));
      raw += bytes.length;
      gzipped += gzipSync(bytes, { level: 9 }).length;
    }
    return { raw, gzipped };
  };
  const first = sum(["index.html", "page.js", "build.js", "skyrend.js", "skyrend.wasm", "skyrend.data"]);
  const late = sum(files_below(path.join(WEB, "pack")).map((file) => "pack/" + file));
  return { raw: first.raw + late.raw, gzipped: first.gzipped + late.gzipped, first, late };
}

const mb = (bytes) => (bytes / (1024 * 1024)).toFixed(2) + " MB";
const session = await start_browser(WEB);
try {
  const web = await web_frame_ms(session);
  const desktop = await desktop_frame_ms();
  const headless = desktop_frame_ms_on(null);
  const sizes = build_sizes();
  console.log(`battle frame, frames ${FIRST}-${LAST}, seed ${SEED}, median of ${ROUNDS} runs`);
  console.log(`  desktop (window on Xvfb, vsync off): ${desktop.toFixed(3)} ms`);
  console.log(`  browser (headless Chromium, ${renderer}): ${web.toFixed(3)} ms`);
  console.log(`  browser / desktop: ${(web / desktop).toFixed(2)}x (target at most 1.5x)`);
  console.log(`  (desktop headless, software renderer, nothing presented: ${headless.toFixed(3)} ms)`);
  console.log(`build-web: ${mb(sizes.raw)} (page, .js, .wasm, .data, pack/), ${mb(sizes.gzipped)} gzipped (target at most 12 MB)`);
  console.log(`  before the first frame: ${mb(sizes.first.raw)}, ${mb(sizes.first.gzipped)} gzipped; ` +
              `after it (pack/): ${mb(sizes.late.raw)}, ${mb(sizes.late.gzipped)} gzipped`);
} finally {
  await session.close();
}
