// The browser build played by headless Chromium, as a player would: `make web-test`.
//
//   node tests/web/web_test.mjs build-web
//
// Serves the folder on 127.0.0.1 (a free port), then checks: the first frame within 5 s and not
// blank; NEW GAME -> name -> map -> START reaches a battle; Space fires; Escape pauses; a reload
// keeps the name and progress (in IndexedDB); a second tab plays without saving; a phone-sized
// touch screen shows the touch buttons
// and a tap on FIRE fires; a won battle reaches a real leaderboard service (skyrend-server, the
// second argument, on another port of 127.0.0.1, so across origins); and nothing goes wrong on
// the console. Pictures of each step go to
// build-web/web-test/. Exits 1 when a check fails.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";

import { capture, start_browser, to_page, letterbox } from "../../tools/web/browser.mjs";

const ROOT = process.argv[2] || "build-web";
const SERVER_BIN = process.argv[3] || "build/skyrend-server";
const SHOTS = path.join(ROOT, "web-test");
mkdirSync(SHOTS, { recursive: true });

const PLAYER_NAME = "Ada";
const FIRST_FRAME_LIMIT_MS = 5000;
const COUNTDOWN_MS = 4200;  // "3", "2", "1", "DEFEND" and a little more

// Where the game's controls are, in its own 1280x720 picture.
const MAIN_MENU = { new_game: [640, 222], map: [640, 291] };
const MAP_MENU = { first_location: [420, 480] };
const LOCATION_POPUP = { start: [531, 524] };
// The column above the turret's barrel (it starts pointing straight up), where its shells fly.
const SHELL_AREA = { x: 610, y: 60, width: 60, height: 500 };
// The touch controls: FIRE at the bottom left, the aim buttons at the bottom right.
const TOUCH = { fire: [230, 610], fire_area: { x: 180, y: 560, width: 100, height: 100 } };
const WHOLE = { x: 0, y: 0, width: 1280, height: 720 };

let failures = 0;
function check(ok, what, detail = "") {
  console.log(`${ok ? "ok  " : "FAIL"} - ${what}${detail ? " (" + detail + ")" : ""}`);
  if (!ok) ++failures;
  return ok;
}

// --- pictures -----------------------------------------------------------------------------

// The index of the screenshot pixel that shows the game's logical point (x, y).
function pixel_at(image, viewport, x, y) {
  const box = letterbox(viewport);
  const device = image.width / viewport.width;  // screenshots are in device pixels
  const px = Math.min(image.width - 1, Math.floor((box.x + (x + 0.5) * box.scale) * device));
  const py = Math.min(image.height - 1, Math.floor((box.y + (y + 0.5) * box.scale) * device));
  return (py * image.width + px) * 4;
}

// How many logical pixels of an area differ clearly between two pictures (of any two viewports).
function changed_count(a, b, viewport, area, viewport_b = viewport) {
  let changed = 0;
  for (let y = area.y; y < area.y + area.height; ++y) {
    for (let x = area.x; x < area.x + area.width; ++x) {
      const i = pixel_at(a, viewport, x, y), j = pixel_at(b, viewport_b, x, y);
      const d = Math.abs(a.pixels[i] - b.pixels[j]) + Math.abs(a.pixels[i + 1] - b.pixels[j + 1]) +
                Math.abs(a.pixels[i + 2] - b.pixels[j + 2]);
      if (d > 48) ++changed;
    }
  }
  return changed;
}

function changed_share(a, b, viewport, area, viewport_b = viewport) {
  return changed_count(a, b, viewport, area, viewport_b) / (area.width * area.height);
}

// How many different colours (to 4 bits a channel) a picture has: a blank canvas has one.
function colour_count(image) {
  const seen = new Set();
  for (let i = 0; i < image.pixels.length; i += 4 * 7)
    seen.add(((image.pixels[i] >> 4) << 8) | ((image.pixels[i + 1] >> 4) << 4) | (image.pixels[i + 2] >> 4));
  return seen.size;
}

// --- driving the page ---------------------------------------------------------------------

function watch_console(page, problems) {
  page.on("pageerror", (error) => problems.push("uncaught: " + error.message));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push("console error: " + message.text());
  });
}

async function wait_first_frame(page, viewport) {
  const started = Date.now();
  while (Date.now() - started < FIRST_FRAME_LIMIT_MS + 3000) {
    const image = await capture(page);
    if (colour_count(image) >= 16) return { image, ms: Date.now() - started };
    await page.waitForTimeout(100);
  }
  return { image: await capture(page), ms: Infinity };
}

async function press_at(page, viewport, [x, y], touch = false) {
  const p = to_page(viewport, x, y);
  if (touch) await page.touchscreen.tap(p.x, p.y);
  else await page.mouse.click(p.x, p.y);
}

// Fires (`fire` presses, or presses and lets go) and says whether shells were seen above the
// turret, against how much that column changes by itself in the same time.
async function fires(page, viewport, fire, name) {
  let detail = "";
  for (let attempt = 0; attempt < 3; ++attempt) {
    const calm_a = await capture(page);
    await page.waitForTimeout(150);
    const calm_b = await capture(page);
    const calm = changed_count(calm_a, calm_b, viewport, SHELL_AREA);
    await fire(true);
    await page.waitForTimeout(150);
    const firing = await capture(page, path.join(SHOTS, `${name}.png`));
    await fire(false);
    const shot = changed_count(calm_b, firing, viewport, SHELL_AREA);
    detail = `${shot} pixels above the barrel changed while firing, ${calm} without`;
    if (shot >= 12 && shot > 2 * calm) return { ok: true, detail };
    await page.waitForTimeout(500);
  }
  return { ok: false, detail };
}

// The files of the save folder as the page's IndexedDB holds them (IDBFS: one record per path).
async function saved_files(page) {
  return page.evaluate(() => new Promise((resolve) => {
    const open = indexedDB.open("/libsdl");
    open.onerror = () => resolve({});
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains("FILE_DATA")) return resolve({});
      const files = {};
      const cursor = db.transaction("FILE_DATA").objectStore("FILE_DATA").openCursor();
      cursor.onsuccess = () => {
        const at = cursor.result;
        if (!at) return resolve(files);
        if (at.value.contents) files[at.key] = new TextDecoder().decode(at.value.contents);
        at.continue();
      };
      cursor.onerror = () => resolve(files);
    };
  }));
}

async function reach_battle(page, viewport, touch) {
  const kind = touch ? "touch" : "desktop";
  const menu = await capture(page);
  await press_at(page, viewport, MAIN_MENU.new_game, touch);
  await page.waitForTimeout(700);
  await page.keyboard.type(PLAYER_NAME);
  await page.keyboard.press("Enter");
  await page.waitForTimeout(1200);
  const map = await capture(page, path.join(SHOTS, `${kind}-map.png`));
  const map_change = changed_share(menu, map, viewport, WHOLE);
  await press_at(page, viewport, MAP_MENU.first_location, touch);
  await page.waitForTimeout(800);
  const popup = await capture(page, path.join(SHOTS, `${kind}-location.png`));
  await press_at(page, viewport, LOCATION_POPUP.start, touch);
  await page.waitForTimeout(COUNTDOWN_MS);
  const battle = await capture(page, path.join(SHOTS, `${kind}-battle.png`));
  await page.waitForTimeout(500);
  const later = await capture(page);
  const battle_change = changed_share(popup, battle, viewport, WHOLE);
  const motion = changed_count(battle, later, viewport, WHOLE);
  return {
    reached_map: map_change > 0.3,
    map_detail: `${(map_change * 100).toFixed(0)}% of the picture changed`,
    reached_battle: battle_change > 0.3 && motion > 20,  // a new picture, and it moves
    battle_detail: `${(battle_change * 100).toFixed(0)}% changed from the location pop-up, ${motion} pixels moved in 0.5 s`,
    battle,
  };
}

// --- the checks ---------------------------------------------------------------------------

async function desktop(session) {
  const viewport = { width: 1280, height: 720 };
  const context = await session.browser.newContext({ viewport });
  const page = await context.newPage();
  const problems = [];
  watch_console(page, problems);

  await page.goto(session.url);
  const first = await wait_first_frame(page, viewport);
  await capture(page, path.join(SHOTS, "desktop-menu.png"));
  check(first.ms <= FIRST_FRAME_LIMIT_MS, "first frame within 5 s and not blank", `${first.ms} ms`);
  const menu_before = first.image;
  const sound_before = await page.evaluate(() => window.Module.SDL2?.audioContext?.state ?? "none");

  const battle = await reach_battle(page, viewport, false);
  const sound_after = await page.evaluate(() => window.Module.SDL2?.audioContext?.state ?? "none");
  check(sound_before === "none" && sound_after === "running", "sound starts with the first click, not before",
        `before: ${sound_before}, after: ${sound_after}`);
  check(battle.reached_map, "NEW GAME and a name lead to the map", battle.map_detail);
  check(battle.reached_battle, "START on the first location reaches a battle", battle.battle_detail);

  const space = await fires(page, viewport, (down) => (down ? page.keyboard.down("Space") : page.keyboard.up("Space")), "desktop-firing");
  check(space.ok, "Space fires", space.detail);

  await page.keyboard.press("Escape");
  await page.waitForTimeout(600);
  const paused_a = await capture(page, path.join(SHOTS, "desktop-paused.png"));
  await page.waitForTimeout(500);
  const paused_b = await capture(page);
  const frozen = changed_count(paused_a, paused_b, viewport, WHOLE);
  const overlay = changed_share(battle.battle, paused_a, viewport, WHOLE);
  check(overlay > 0.1 && frozen === 0, "Escape pauses: the pause menu shows and the battle stands still",
        `${(overlay * 100).toFixed(0)}% of the picture changed, then ${frozen} pixels in 0.5 s`);

  const saved = await saved_files(page);
  const names = Object.keys(saved).map((file) => path.basename(file));
  check(Object.values(saved).some((text) => text.includes(PLAYER_NAME)), "the player's name is saved in IndexedDB",
        names.join(", "));

  await page.reload();
  const again = await wait_first_frame(page, viewport);
  await page.waitForTimeout(500);
  const menu_after = await capture(page, path.join(SHOTS, "desktop-menu-after-reload.png"));
  // MAP is greyed out without a campaign and lit once there is one.
  const map_button = { x: 500, y: 266, width: 280, height: 52 };
  const map_lit = changed_share(menu_before, menu_after, viewport, map_button) > 0.05;
  await press_at(page, viewport, MAIN_MENU.map);
  await page.waitForTimeout(1200);
  const map_after = await capture(page, path.join(SHOTS, "desktop-map-after-reload.png"));
  check(again.ms <= FIRST_FRAME_LIMIT_MS && map_lit && changed_share(menu_after, map_after, viewport, WHOLE) > 0.3,
        "after a reload the campaign is still there (MAP opens it)");
  const saved_again = await saved_files(page);
  check(Object.values(saved_again).some((text) => text.includes(PLAYER_NAME)), "after a reload the name is still saved");

  check(problems.length === 0, "no uncaught error or console error on the desktop page", problems.join(" | "));
  await context.close();
  return { image: battle.battle, viewport };
}

async function phone(session, desktop_battle) {
  // A phone on its side.
  const viewport = { width: 844, height: 390 };
  const context = await session.browser.newContext({ viewport, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  const page = await context.newPage();
  const problems = [];
  watch_console(page, problems);
  await page.goto(session.url);
  const first = await wait_first_frame(page, viewport);
  check(first.ms <= FIRST_FRAME_LIMIT_MS, "phone: first frame within 5 s", `${first.ms} ms`);
  const battle = await reach_battle(page, viewport, true);
  check(battle.reached_battle, "phone: taps on NEW GAME, the map and START reach a battle", battle.battle_detail);

  // The same battlefield as on the desktop, with the FIRE button over it.
  const button = changed_share(desktop_battle.image, battle.battle, desktop_battle.viewport, TOUCH.fire_area, viewport);
  check(button > 0.2, "phone: the touch buttons are shown (touch controls on by default)",
        `${(button * 100).toFixed(0)}% of FIRE's corner differs from the desktop battle`);

  const tap = await fires(page, viewport, async (down) => {
    if (down) await press_at(page, viewport, TOUCH.fire, true);
  }, "touch-firing");
  check(tap.ok, "phone: a tap on FIRE fires", tap.detail);
  check(problems.length === 0, "no uncaught error or console error on the phone page", problems.join(" | "));
  await context.close();
}

// --- online: a won battle reaches the leaderboard service ---------------------------------

const API_KEY = "web-test-key";
const ONLINE_PLAYER = "WEB ACE";

async function start_server(origin) {
  const dir = mkdtempSync(path.join(os.tmpdir(), "skyrend-web-test-"));
  const log = path.join(dir, "access.log");
  const server = spawn(SERVER_BIN, ["--listen", "127.0.0.1:0", "--database", "sqlite:" + path.join(dir, "scores.db"),
                                    "--pack", "assets", "--access-log", log, "--allowed-origin", origin],
                       { env: { ...process.env, SKYREND_SERVER_KEYS: API_KEY }, stdio: ["ignore", "pipe", "pipe"] });
  const port = await new Promise((resolve, reject) => {
    let out = "";
    server.stdout.on("data", (data) => {
      out += data;
      const found = /listening on [^:]+:(\d+)/.exec(out);
      if (found) resolve(Number(found[1]));
    });
    server.once("exit", (code) => reject(new Error("skyrend-server exited with " + code)));
  });
  return { port, log, stop: () => server.kill("SIGTERM") };
}

// Two tabs of one origin share its IndexedDB: the second plays without saving, and once the
// first is closed a reload of the second owns the saves again.
async function two_tabs(session) {
  const viewport = { width: 1280, height: 720 };
  const context = await session.browser.newContext({ viewport });
  const lines = (page) => {
    const seen = [];
    page.on("console", (message) => seen.push(message.text()));
    return seen;
  };
  const first = await context.newPage();
  const first_lines = lines(first);
  await first.goto(session.url);
  await wait_first_frame(first, viewport);
  const second = await context.newPage();
  let second_lines = lines(second);
  const said = (seen) => seen.some((text) => text.includes("The game is already running"));
  await second.goto(session.url);
  await wait_first_frame(second, viewport);
  // It waits up to 2 s for the first tab to let the saves go before it starts without them.
  for (let waited = 0; !said(second_lines) && waited < 6000; waited += 100) await second.waitForTimeout(100);
  check(said(second_lines) && !said(first_lines), "a second tab says the game is already running and plays without saving",
        second_lines.filter((text) => text.includes("running")).join(" | ") || "(nothing said)");
  await first.close();
  second_lines.length = 0;
  await second.reload();
  await wait_first_frame(second, viewport);
  await second.waitForTimeout(3000);  // longer than a second tab waits before it gives up
  const owns = await second.evaluate(() => window.Module?.skyrendSavesHeldElsewhere === false);
  check(!said(second_lines) && owns, "once the first tab is closed, a reload of the second owns the saves");
  await context.close();
}

async function online(session) {
  if (!check(existsSync(SERVER_BIN), "the leaderboard service is built", SERVER_BIN)) return;
  const origin = session.url.replace(/\/$/, "");
  const server = await start_server(origin);
  const viewport = { width: 1280, height: 720 };
  const context = await session.browser.newContext({ viewport });
  const page = await context.newPage();
  const problems = [];
  watch_console(page, problems);
  // Before main(): a pack whose leaderboard is on and points at the service, with a battle short
  // enough to win by holding fire, and a campaign save with the player's name.
  await page.addInitScript(({ port, key, player }) => {
    const set = (ini, section, name, value) => {
      const lines = ini.split("\n");
      let inside = false;
      for (let i = 0; i < lines.length; ++i) {
        const header = /^\[(.+)\]/.exec(lines[i].trim());
        if (header) inside = header[1] === section;
        else if (inside && lines[i].split("=")[0].trim() === name) lines[i] = `${name} = ${value}`;
      }
      return lines.join("\n");
    };
    Object.defineProperty(window, "Module", {
      configurable: true,
      get() { return this.__module; },
      set(module) {
        this.__module = module;
        const started = module.onRuntimeInitialized;
        module.onRuntimeInitialized = () => {
          const FS = module.FS;
          let ini = FS.readFile("/assets/game.ini", { encoding: "utf8" });
          ini = set(ini, "gameplay", "location_duration_seconds", "8.0");
          ini = set(ini, "aircraft_spawner", "spawn_interval", "1000.0");
          ini = set(ini, "aircraft_helicopter", "aircraft_speed", "400.0");
          ini = set(ini, "aircraft_helicopter", "drop_interval", "1000.0");
          ini = set(ini, "leaderboard", "enabled", "true");
          ini = set(ini, "leaderboard", "api_base_url", `"http://127.0.0.1:${port}/"`);
          ini = set(ini, "leaderboard", "api_key", `"${key}"`);
          FS.writeFile("/assets/game.ini", ini);
          FS.mkdirTree("/libsdl/Korvania/Skyrend");
          FS.writeFile("/libsdl/Korvania/Skyrend/campaign.cfg",
                       `[profile]\nplayer_name="${player}"\ncampaign_data_version=1\n`);
          if (started) started();
        };
      },
    });
  }, { port: server.port, key: API_KEY, player: ONLINE_PLAYER });
  try {
    await page.goto(session.url + "?args=" + encodeURIComponent("--scene Main --seed 7 --fixed-dt 0.0166666667"));
    await wait_first_frame(page, viewport);
    await page.keyboard.down("Space");
    let log = "";
    const deadline = Date.now() + 60000;
    while (Date.now() < deadline && !/POST \/submit-score\.php 2\d\d/.test(log)) {
      await page.waitForTimeout(1000);
      log = existsSync(server.log) ? readFileSync(server.log, "utf8") : "";
    }
    await page.keyboard.up("Space");
    await capture(page, path.join(SHOTS, "online-victory.png"));
    check(/POST \/submit-score\.php 2\d\d/.test(log), "a won battle in the browser reaches the leaderboard service",
          log.split("\n").filter((line) => line.includes(".php")).slice(-3).join(" | "));
    check(problems.length === 0, "no uncaught error or console error on the online page", problems.join(" | "));
  } finally {
    server.stop();
    await context.close();
  }
}

const session = await start_browser(ROOT);
try {
  const desktop_battle = await desktop(session);
  await phone(session, desktop_battle);
  await two_tabs(session);
  await online(session);
} catch (error) {
  check(false, "the browser test ran to its end", error.stack || String(error));
} finally {
  await session.close();
}
console.log(failures === 0 ? "web-test: all checks passed" : `web-test: ${failures} check(s) failed`);
process.exit(failures === 0 ? 0 : 1);
