// Replays across builds: battles recorded by the desktop build play back in the browser build
// to the same checksums, outcome and score (`make web-test` runs it after web_test.mjs).
//
//   node tests/web/web_replay_test.mjs build-web build/skyrend
//
// For each battle: the desktop game plays it headless with the autopilot and keeps its replay;
// the desktop plays that replay back and says how it went; the file is put in the page's saves
// (IndexedDB, as the game's own files are) and the browser build plays it with --replay, at 4x
// (Right twice on its controls); the browser's verdict must be the desktop's, word for word. Then
// the browser fights a battle itself and the desktop plays the browser's replay back. A daily
// challenge's battle goes both ways too: the same day gives the same battle on either build.
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";

import { start_browser } from "../../tools/web/browser.mjs";

const ROOT = process.argv[2] || "build-web";
const GAME = process.argv[3] || "build/skyrend";
const VERDICT_LIMIT_MS = 120000;
const RECORD_LIMIT_MS = 180000;
// Short battles with plenty of input: a novice loses the last locations within two minutes.
// SKYREND_WEB_REPLAYS=N plays N of them (novices at locations 6-10, seeds from 100) for a figure.
// A daily battle names its day instead of a location: the day picks the location, the seed and
// the modifiers (2027-01-04: Kovengrad Works, faster aircraft and quicker troopers).
const DAILY = { skill: "novice", daily: "2027-01-04", seed: 3 };
const BATTLES = [
  { skill: "novice", location: 10, seed: 3 },
  { skill: "novice", location: 9, seed: 11 },
  DAILY,
];
for (let i = BATTLES.length; i < Number(process.env.SKYREND_WEB_REPLAYS || 0); ++i)
  BATTLES.push({ skill: "novice", location: 6 + (i % 5), seed: 100 + i });

let failures = 0;
function check(ok, what, detail = "") {
  console.log(`${ok ? "ok  " : "FAIL"} - ${what}${detail ? " (" + detail + ")" : ""}`);
  if (!ok) failures += 1;
}

function desktop(args) {
  const run = spawnSync(GAME, ["--headless", "--no-draw", ...args], { encoding: "utf8" });
  return { code: run.status, out: (run.stdout || "") + (run.stderr || "") };
}

// The game's options for a battle: its location, or its day.
function battle_args(battle) {
  return ["--autoplay", battle.skill, ...(battle.daily ? ["--daily", battle.daily] : ["--location", String(battle.location)]),
          "--seed", String(battle.seed)];
}

function battle_name(battle) {
  return `${battle.skill}-${battle.daily ? "daily-" + battle.daily : battle.location}-${battle.seed}`;
}

function verdict_line(text) {
  return text.split("\n").find((line) => line.startsWith("replay:")) || "";
}

// The replay as a file of the page's save storage, written before the game's page ever loads:
// the same database, store and record shape the game's IDBFS folder uses.
async function put_in_saves(page, file, bytes) {
  return page.evaluate(({ file, bytes }) => new Promise((resolve) => {
    const open = indexedDB.open("/libsdl", 21);
    open.onupgradeneeded = () => {
      const store = open.result.createObjectStore("FILE_DATA");
      store.createIndex("timestamp", "timestamp", { unique: false });
    };
    open.onerror = () => resolve(false);
    open.onsuccess = () => {
      const tx = open.result.transaction("FILE_DATA", "readwrite");
      tx.objectStore("FILE_DATA").put({ timestamp: new Date(), mode: 0o100644, contents: new Uint8Array(bytes) }, file);
      tx.oncomplete = () => { open.result.close(); resolve(true); };
      tx.onerror = () => resolve(false);
    };
  }), { file, bytes: Array.from(bytes) });
}

// A file of the page's saves as bytes, or null while it is not there.
async function saved_bytes(page, suffix) {
  return page.evaluate((suffix) => new Promise((resolve) => {
    const open = indexedDB.open("/libsdl");
    open.onerror = () => resolve(null);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains("FILE_DATA")) return resolve(null);
      const cursor = db.transaction("FILE_DATA").objectStore("FILE_DATA").openCursor();
      cursor.onsuccess = () => {
        const at = cursor.result;
        if (!at) return resolve(null);
        if (String(at.key).endsWith(suffix) && at.value.contents) return resolve(Array.from(at.value.contents));
        at.continue();
      };
      cursor.onerror = () => resolve(null);
    };
  }), suffix);
}

// The browser fights a battle with the autopilot; the replay it keeps, as bytes.
async function record_in_browser(session, battle) {
  const context = await session.browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await context.newPage();
  try {
    await page.goto(session.url + "?args=" + encodeURIComponent(battle_args(battle).join(" ")));
    const started = Date.now();
    while (Date.now() - started < RECORD_LIMIT_MS) {
      const bytes = await saved_bytes(page, "/replays/recent-0.skyreplay");
      if (bytes) return { bytes: Buffer.from(bytes), detail: `${((Date.now() - started) / 1000).toFixed(0)} s` };
      await page.waitForTimeout(1000);
    }
    return { bytes: null, detail: "no replay saved" };
  } finally {
    await context.close();
  }
}

async function play_in_browser(session, bytes, name) {
  const context = await session.browser.newContext({ viewport: { width: 1280, height: 720 } });
  const page = await context.newPage();
  try {
    const lines = [];
    page.on("console", (message) => lines.push(message.text()));
    await page.goto(session.url + "no-game-here");  // the same origin, without the game
    const file = `/libsdl/${name}.skyreplay`;
    if (!(await put_in_saves(page, file, bytes))) return { line: "", detail: "could not write IndexedDB" };
    await page.goto(session.url + "?args=" + encodeURIComponent(`--replay ${file}`));
    await page.waitForTimeout(1500);
    await page.mouse.click(640, 360);  // the page has the focus (and sound may start)
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    const started = Date.now();
    while (Date.now() - started < VERDICT_LIMIT_MS && !lines.some((l) => l.startsWith("replay:")))
      await page.waitForTimeout(250);
    const line = lines.find((l) => l.startsWith("replay:")) || "";
    return { line, detail: line ? `${((Date.now() - started) / 1000).toFixed(0)} s` : lines.slice(-5).join(" | ") };
  } finally {
    await context.close();
  }
}

const session = await start_browser(ROOT);
try {
  for (const battle of BATTLES) {
    const name = battle_name(battle);
    const save = mkdtempSync(path.join(os.tmpdir(), "skyrend-web-replay-"));
    const recorded = desktop([...battle_args(battle), "--save-dir", save]);
    const file = path.join(save, "replays", "recent-0.skyreplay");
    let bytes = null;
    try { bytes = readFileSync(file); } catch { bytes = null; }
    check(recorded.code === 0 && bytes !== null, `the desktop records ${name}`, recorded.out.slice(-200));
    if (!bytes) continue;
    const on_desktop = verdict_line(desktop(["--replay", file, "--save-dir", save]).out);
    check(on_desktop.startsWith("replay: played as recorded"), `the desktop plays ${name} back`, on_desktop);
    const in_browser = await play_in_browser(session, bytes, name);
    check(in_browser.line === on_desktop, `the browser plays ${name} back as the desktop does`,
          `${in_browser.line || "no verdict"}; ${in_browser.detail}`);
  }
  // And the other way round: the browser fights the first battle and the day's battle itself (the
  // same seed, so the same battle); the desktop plays the browser's replay and must tell the
  // same story, the same score included.
  for (const battle of [BATTLES[0], DAILY]) {
    const name = battle_name(battle);
    const reference = mkdtempSync(path.join(os.tmpdir(), "skyrend-web-replay-"));
    desktop([...battle_args(battle), "--save-dir", reference]);
    const desktop_story = verdict_line(
      desktop(["--replay", path.join(reference, "replays", "recent-0.skyreplay"), "--save-dir", reference]).out);
    const from_browser = await record_in_browser(session, battle);
    check(from_browser.bytes !== null, `the browser records ${name}`, from_browser.detail);
    if (from_browser.bytes) {
      const file = path.join(reference, "from-browser.skyreplay");
      writeFileSync(file, from_browser.bytes);
      const story = verdict_line(desktop(["--replay", file, "--save-dir", reference]).out);
      check(story === desktop_story && story.startsWith("replay: played as recorded"),
            `the desktop plays the browser's ${name} back as its own`, `${story} / ${desktop_story}`);
      if (battle.daily) check(story.includes(`, daily ${battle.daily}`), `${name} is that day's battle`, story);
    }
  }
} catch (error) {
  check(false, "the replay test ran to its end", error.stack || String(error));
} finally {
  await session.close();
}
console.log(failures === 0 ? "web-replay-test: all checks passed" : `web-replay-test: ${failures} check(s) failed`);
process.exit(failures === 0 ? 0 : 1);
