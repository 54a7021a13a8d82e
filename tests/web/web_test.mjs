// The browser build played by headless Chromium, as a player would: `make web-test`.
//
//   node tests/web/web_test.mjs build-web
//
// Serves the folder on 127.0.0.1 (a free port), then checks: the first frame within 5 s and not
// blank; the main menu has no EXIT and a click where it was leaves the page alive; NEW GAME ->
// name -> map -> START reaches a battle; Space fires; Escape pauses; a hidden tab pauses the
// battle and suspends the sound, which comes back with the tab; Back during a battle asks first;
// the pause menu's EXIT leads to the map; a reload keeps the name and progress (in IndexedDB); a
// second tab plays without saving; a phone-sized touch screen types the name through the hidden
// text box, shows the touch buttons and a tap on FIRE fires; phones held upright ask to be turned, tablets play either way;
// on a phone on its side (and a tablet) every menu screen, tapped through, is measured from the
// game's own account of it: every target at least 44 CSS px, every text 9 px high; a won
// battle reaches a real leaderboard service (skyrend-server, the second argument, on another
// port of 127.0.0.1, so across origins), and a tab closed right after the win keeps it; on a
// 1 MB/s line the loading bar counts up and the first frame comes within 3 s; the icons and
// manifest are there, a second visit plays offline from the service worker's copy and a new
// build replaces it; and nothing goes wrong on the console. Pictures of each step go to
// build-web/web-test/. Exits 1 when a check fails.
import { spawn } from "node:child_process";
import { appendFileSync, cpSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

import { capture, start_browser, to_page, letterbox } from "../../tools/web/browser.mjs";
import { serve } from "../../tools/web/serve.mjs";
import { stamp } from "../../tools/web/stamp_build.mjs";

const ROOT = process.argv[2] || "build-web";
const SERVER_BIN = process.argv[3] || "build/skyrend-server";
const SHOTS = path.join(ROOT, "web-test");
mkdirSync(SHOTS, { recursive: true });

const PLAYER_NAME = "Ada";
const FIRST_FRAME_LIMIT_MS = 5000;
const SLOW_LINE_BYTES_PER_SECOND = 1000000;  // 1 MB/s
const SLOW_FIRST_FRAME_LIMIT_MS = 3000;
const COUNTDOWN_MS = 4200;  // "3", "2", "1", "DEFEND" and a little more

// Where the game's controls are, in its own 1280x720 picture. In a browser the main menu has
// five buttons (no EXIT); where a desktop's sixth would be, the panel's edge.
// Six buttons in the browser (no EXIT), 51 high and 10 apart, centred: NEW GAME, MAP, DAILY ...
const MAIN_MENU = { new_game: [640, 208], map: [640, 269], where_exit_was: [640, 548] };
const PAUSE_MENU = { exit: [640, 590] };
// HOW TO PLAY, before a new game's first battle: any click or tap goes on.
const HOW_TO_PLAY = { anywhere: [640, 600], panel: { x: 300, y: 80, width: 680, height: 120 } };
const MAP_MENU = { first_location: [420, 480] };
const LOCATION_POPUP = { start: [531, 524] };
// The column above the turret's barrel (it starts pointing straight up), where its shells fly.
// It stops short of the HUD's band (the timer, the first-time hints), whose changes are not shells.
const SHELL_AREA = { x: 610, y: 130, width: 60, height: 430 };
// The touch controls: FIRE at the bottom left, the aim buttons at the bottom right.
const TOUCH = { fire: [230, 610], fire_area: { x: 180, y: 560, width: 100, height: 100 } };
const WHOLE = { x: 0, y: 0, width: 1280, height: 720 };
// Around the barrel (the turret stands at 640, 646), and along its line with the pointer at 1200, 150.
const BARREL_AREA = { x: 590, y: 520, width: 160, height: 110 };
const AIMED_SHELL_AREA = { x: 740, y: 330, width: 250, height: 230 };
const PAUSE_PANEL_AREA = { x: 440, y: 180, width: 400, height: 360 };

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

function watch_console(page, problems, warnings = null) {
  page.on("pageerror", (error) => problems.push("uncaught: " + error.message));
  page.on("console", (message) => {
    if (message.type() === "error") problems.push("console error: " + message.text());
    if (warnings && message.type() === "warning") warnings.push(message.text());
  });
}

// The game's first frame: the loading bar is gone and the canvas shows a picture (the bar and
// its text alone have colours enough to look like one).
const game_is_drawing = async (page) => {
  const loaded = await page.evaluate(() => {
    const loading = document.getElementById("loading");
    return !!window.Module && !!window.Module.calledRun && (!loading || loading.hidden);
  }).catch(() => false);
  if (!loaded) return null;
  const image = await capture(page);
  return colour_count(image) >= 16 ? image : null;
};

async function wait_first_frame(page, viewport, limit_ms = FIRST_FRAME_LIMIT_MS + 3000, step_ms = 100) {
  const started = Date.now();
  while (Date.now() - started < limit_ms) {
    const image = await game_is_drawing(page);
    if (image) return { image, ms: Date.now() - started };
    await page.waitForTimeout(step_ms);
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
async function fires(page, viewport, fire, name, area = SHELL_AREA) {
  let detail = "";
  for (let attempt = 0; attempt < 3; ++attempt) {
    const calm_a = await capture(page);
    await page.waitForTimeout(150);
    const calm_b = await capture(page);
    const calm = changed_count(calm_a, calm_b, viewport, area);
    await fire(true);
    await page.waitForTimeout(150);
    const firing = await capture(page, path.join(SHOTS, `${name}.png`));
    await fire(false);
    const shot = changed_count(calm_b, firing, viewport, area);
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
  // A touch device has the phone layout: its buttons are found by what they say.
  const press = (text, at) => (touch ? tap_target(page, viewport, text) : press_at(page, viewport, at));
  const menu = await capture(page);
  await press("NEW GAME", MAIN_MENU.new_game);
  await page.waitForTimeout(700);
  const typing_into = await page.evaluate(() => document.activeElement && document.activeElement.id);
  await page.keyboard.type(PLAYER_NAME);
  await page.keyboard.press("Enter");
  await page.waitForTimeout(1200);
  const typing_after = await page.evaluate(() => document.activeElement && document.activeElement.id);
  const map = await capture(page, path.join(SHOTS, `${kind}-map.png`));
  const map_change = changed_share(menu, map, viewport, WHOLE);
  await press("1", MAP_MENU.first_location);
  await page.waitForTimeout(800);
  const popup = await capture(page, path.join(SHOTS, `${kind}-location.png`));
  await press("START", LOCATION_POPUP.start);
  await page.waitForTimeout(1200);
  const rules = await capture(page, path.join(SHOTS, `${kind}-how-to-play.png`));
  const rules_shown = changed_share(popup, rules, viewport, HOW_TO_PLAY.panel);
  await page.waitForTimeout(600);
  const rules_still = changed_count(rules, await capture(page), viewport, WHOLE);
  await press_at(page, viewport, HOW_TO_PLAY.anywhere, touch);
  await page.waitForTimeout(COUNTDOWN_MS);
  const battle = await capture(page, path.join(SHOTS, `${kind}-battle.png`));
  await page.waitForTimeout(500);
  const later = await capture(page);
  const battle_change = changed_share(popup, battle, viewport, WHOLE);
  const motion = changed_count(battle, later, viewport, WHOLE);
  return {
    // The rules wait on screen (the battle behind them stands still) until the click or tap.
    told_rules: rules_shown > 0.3 && rules_still === 0,
    rules_detail: `${(rules_shown * 100).toFixed(0)}% of the panel changed, then ${rules_still} pixels in 0.6 s`,
    typing_into,
    typing_after,
    reached_map: map_change > 0.3,
    map_detail: `${(map_change * 100).toFixed(0)}% of the picture changed`,
    reached_battle: battle_change > 0.3 && motion > 20,  // a new picture, and it moves
    battle_detail: `${(battle_change * 100).toFixed(0)}% changed from the location pop-up, ${motion} pixels moved in 0.5 s`,
    battle,
  };
}

// --- the checks ---------------------------------------------------------------------------

// The page as a tab that goes to the background and comes back (another tab, a phone switching
// apps): the browser says so with visibilitychange, which SDL passes on as a hidden window.
async function set_tab_hidden(page, hidden) {
  await page.evaluate((hidden) => {
    Object.defineProperty(document, "hidden", { configurable: true, get: () => hidden });
    Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (hidden ? "hidden" : "visible") });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
}

const sound_state = (page) => page.evaluate(() => window.Module.SDL2?.audioContext?.state ?? "none");

// Whether leaving the page asks first: Back, and what the browser showed. A question is
// answered "stay", so the page is still there after it.
async function back_asks(page) {
  let asked = "";
  const answer = async (dialog) => {
    asked = dialog.type();
    await dialog.dismiss();
  };
  page.on("dialog", answer);
  const before = page.url();
  await page.goBack({ timeout: 3000 }).catch(() => {});
  await page.waitForTimeout(300);
  page.off("dialog", answer);
  return { asked, stayed: page.url() === before };
}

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
  const sound_before = await sound_state(page);

  // No EXIT on the web: a click where the desktop has it does nothing, and the page lives on.
  await page.waitForTimeout(1000);  // past the menu's fade-in
  const before_click = await capture(page);
  await press_at(page, viewport, MAIN_MENU.where_exit_was);
  await page.waitForTimeout(400);
  const after_click = await capture(page);
  const ended = await page.evaluate(() => !document.getElementById("message").hidden);
  const still = changed_share(before_click, after_click, viewport, { x: 480, y: 200, width: 320, height: 320 });
  // ...and the menu still answers: NEW GAME lights up under the pointer.
  const hover = to_page(viewport, ...MAIN_MENU.new_game);
  await page.mouse.move(hover.x, hover.y);
  await page.waitForTimeout(300);
  const hovered = await capture(page);
  await page.mouse.move(5, 5);
  const new_game_area = { x: 500, y: 182, width: 280, height: 51 };
  const answers = changed_share(after_click, hovered, viewport, new_game_area);
  check(!ended && still < 0.05 && answers > 0.01, "the main menu has no EXIT: a click where it would be leaves the menu as it is, and alive",
        `${(still * 100).toFixed(1)}% of the menu changed, end message ${ended ? "shown" : "not shown"}, ` +
        `${(answers * 100).toFixed(1)}% of NEW GAME changed under the pointer`);

  const battle = await reach_battle(page, viewport, false);
  const sound_after = await sound_state(page);
  check(sound_before === "none" && sound_after === "running", "sound starts with the first click, not before",
        `before: ${sound_before}, after: ${sound_after}`);
  check(battle.reached_map, "NEW GAME and a name lead to the map", battle.map_detail);
  check(battle.told_rules, "a new game's first battle starts with HOW TO PLAY, which a click dismisses",
        battle.rules_detail);
  check(battle.reached_battle, "START on the first location reaches a battle", battle.battle_detail);

  // The mouse aims: the pointer far to the right turns the barrel out of its straight-up column.
  const before_aim = await capture(page);
  const far_right = to_page(viewport, 1200, 150);
  await page.mouse.move(far_right.x, far_right.y, { steps: 5 });
  await page.waitForTimeout(1500);
  const aimed = await capture(page, path.join(SHOTS, "desktop-mouse-aim.png"));
  const barrel = changed_count(before_aim, aimed, viewport, BARREL_AREA);
  check(barrel > 40, "the mouse aims: the barrel turns toward the pointer", `${barrel} pixels changed by the barrel`);
  const click = await fires(page, viewport, (down) => (down ? page.mouse.down() : page.mouse.up()), "desktop-mouse-firing",
                            AIMED_SHELL_AREA);
  check(click.ok, "the left mouse button fires", click.detail);
  const straight_up = to_page(viewport, 640, 100);
  await page.mouse.move(straight_up.x, straight_up.y, { steps: 5 });  // back to straight up for the keys
  // The page's full-screen button shows while the mouse moves and fades 3 s after (0.4 s long):
  // wait it out, so the paused picture below is the game's alone.
  await page.waitForTimeout(3800);

  const space = await fires(page, viewport, (down) => (down ? page.keyboard.down("Space") : page.keyboard.up("Space")), "desktop-firing");
  check(space.ok, "Space fires", space.detail);

  // Back during the battle asks first (the browser's own question), and staying keeps it going.
  const back = await back_asks(page);
  const asked_while = await page.evaluate(() => window.Module.skyrendAskBeforeLeaving === true);
  check(back.asked === "beforeunload" && back.stayed && asked_while, "Back during a battle asks before leaving",
        `dialog: ${back.asked || "none"}, ${back.stayed ? "stayed" : "left"}`);

  await page.keyboard.press("Escape");
  await page.waitForTimeout(600);
  const paused_a = await capture(page, path.join(SHOTS, "desktop-paused.png"));
  await page.waitForTimeout(500);
  const paused_b = await capture(page);
  const frozen = changed_count(paused_a, paused_b, viewport, WHOLE);
  const overlay = changed_share(battle.battle, paused_a, viewport, WHOLE);
  check(overlay > 0.1 && frozen === 0, "Escape pauses: the pause menu shows and the battle stands still",
        `${(overlay * 100).toFixed(0)}% of the picture changed, then ${frozen} pixels in 0.5 s`);

  // Escape again goes back to the battle (after its "DEFEND!" banner); then the tab is hidden.
  await page.keyboard.press("Escape");
  await page.waitForTimeout(2600);
  const playing_a = await capture(page);
  await page.waitForTimeout(300);
  const playing_b = await capture(page);
  const playing = changed_count(playing_a, playing_b, viewport, WHOLE);
  await set_tab_hidden(page, true);
  await page.waitForTimeout(400);
  const sound_hidden = await sound_state(page);
  await set_tab_hidden(page, false);
  await page.waitForTimeout(600);
  const sound_back = await sound_state(page);
  const back_a = await capture(page, path.join(SHOTS, "desktop-after-hidden-tab.png"));
  await page.waitForTimeout(500);
  const back_b = await capture(page);
  const moved_after = changed_count(back_a, back_b, viewport, WHOLE);
  const pause_shown = changed_share(paused_a, back_a, viewport, PAUSE_PANEL_AREA) < 0.05;
  check(playing > 20 && sound_hidden === "suspended" && sound_back === "running",
        "a hidden tab suspends the sound and coming back resumes it", `playing: ${playing} pixels moved; sound hidden: ${sound_hidden}, back: ${sound_back}`);
  check(pause_shown && moved_after === 0, "a hidden tab pauses the battle, which stays paused when the tab is back",
        `pause menu ${pause_shown ? "shown" : "not shown"}, ${moved_after} pixels moved in 0.5 s`);

  // The pause menu's EXIT leads to the map, which plays on; leaving then asks nothing.
  await press_at(page, viewport, PAUSE_MENU.exit);
  await page.waitForTimeout(1200);
  const map_a = await capture(page, path.join(SHOTS, "desktop-exit-to-map.png"));
  const left = changed_share(back_a, map_a, viewport, WHOLE);
  const asks_now = await page.evaluate(() => window.Module.skyrendAskBeforeLeaving === true);
  const ended_now = await page.evaluate(() => !document.getElementById("message").hidden);
  check(left > 0.3 && !asks_now && !ended_now, "the pause menu's EXIT leads to the map, and leaving then asks nothing",
        `${(left * 100).toFixed(0)}% of the picture changed; asks before leaving: ${asks_now}`);

  // The full-screen button and F11 start sound on a page that has none yet (fresh pages).
  const starts_sound = async (how) => {
    const fresh = await context.newPage();
    watch_console(fresh, problems);
    await fresh.goto(session.url);
    await wait_first_frame(fresh, viewport);
    const none_yet = await sound_state(fresh);
    await how(fresh);
    await fresh.waitForTimeout(600);
    const after = await sound_state(fresh);
    await fresh.close();
    return { ok: none_yet === "none" && after === "running", detail: `before: ${none_yet}, after: ${after}` };
  };
  const by_button = await starts_sound(async (fresh) => {
    await fresh.mouse.move(640, 360);  // the button hides itself while the mouse rests
    await fresh.click("#fullscreen");
  });
  check(by_button.ok, "the full-screen button starts the sound", by_button.detail);
  const by_f11 = await starts_sound((fresh) => fresh.keyboard.press("F11"));
  check(by_f11.ok, "F11 starts the sound", by_f11.detail);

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

// --- what the game's screen shows, measured ------------------------------------------------

const MIN_TARGET_CSS = 44;  // a finger's target, each way
const MIN_TEXT_CSS = 9;     // capitals' height

// The game's own account of its screen (engine/ui/ui_report.h), in its 1280x720 pixels.
async function ui_report(page) {
  return page.evaluate(() => JSON.parse(window.Module.ccall("skyrend_ui_report", "string", [], [])));
}

// A screen in CSS px of the page: its smallest target and text, and whatever falls short,
// sticks out of the picture, is cut off or lies on another target. In a battle only its overlays
// are menus (the HUD, the countdown and the floating scores are not).
function measure(report, viewport) {
  const { scale } = letterbox(viewport);
  const off = (r) => r.x < -0.5 || r.y < -0.5 || r.x + r.width > 1280.5 || r.y + r.height > 720.5;
  const targets = report.targets.filter((t) => t.reachable);
  const battlefield = (t) => /^Main\//.test(t.path) && !/^Main\/(Overlay|PauseOverlay|PauseOptionsOverlay|QuitConfirmOverlay|HelpOverlay)\//.test(t.path);
  const texts = report.texts.filter((t) => !battlefield(t));
  const problems = [];
  let min_target = Infinity, min_text = Infinity;
  for (const t of targets) {
    const side = Math.min(t.width, t.height) * scale;
    min_target = Math.min(min_target, side);
    if (side < MIN_TARGET_CSS) problems.push(`"${t.text || t.path}" ${side.toFixed(1)} px`);
    if (off(t)) problems.push(`"${t.text || t.path}" off the picture`);
  }
  for (const t of texts) {
    const high = t.text_height * scale;
    min_text = Math.min(min_text, high);
    if (high < MIN_TEXT_CSS) problems.push(`"${t.text.slice(0, 24)}" ${high.toFixed(1)} px high`);
    if (t.cut_off) problems.push(`"${t.text.slice(0, 24)}" cut off`);
    if (off(t)) problems.push(`"${t.text.slice(0, 24)}" off the picture`);
  }
  for (let i = 0; i < targets.length; ++i)
    for (let j = i + 1; j < targets.length; ++j) {
      const a = targets[i], b = targets[j];
      const w = Math.min(a.x + a.width, b.x + b.width) - Math.max(a.x, b.x);
      const h = Math.min(a.y + a.height, b.y + b.height) - Math.max(a.y, b.y);
      if (w > 1 && h > 1) problems.push(`"${a.text || a.path}" on "${b.text || b.path}"`);
    }
  return { min_target, min_text, targets: targets.length, texts: texts.length, problems };
}

// Taps the target that says `text` (the first reachable one) where the game drew it.
async function tap_target(page, viewport, text) {
  const report = await ui_report(page);
  const target = report.targets.find((t) => t.reachable && t.text === text);
  if (!target) {
    throw new Error(`no "${text}" to tap; the screen offers ${report.targets.filter((t) => t.reachable).map((t) => `"${t.text}"`).join(", ")}`);
  }
  await press_at(page, viewport, [target.x + target.width / 2, target.y + target.height / 2], true);
}

// Waits for a target that says `text` (a screen that has finished opening).
async function wait_for_target(page, text, ms = 20000) {
  const until = Date.now() + ms;
  while (Date.now() < until) {
    const report = await ui_report(page).catch(() => null);
    if (report && report.targets.some((t) => t.reachable && t.text === text)) return true;
    await page.waitForTimeout(200);
  }
  return false;
}

// Measures the screen shown now, saves its picture and checks it; returns the figures.
async function look_at(page, viewport, where, name, { any_tap = false } = {}) {
  await page.waitForTimeout(500);
  await capture(page, path.join(SHOTS, `${where.replace(/\W+/g, "-")}-${name}.png`));
  const m = measure(await ui_report(page), viewport);
  check((m.targets > 0 || any_tap) && m.texts > 0 && m.problems.length === 0,
        `${where}, ${name}: every target at least ${MIN_TARGET_CSS} CSS px, every text at least ${MIN_TEXT_CSS} px high, nothing cut off`,
        `smallest target ${m.min_target.toFixed(1)} px, smallest text ${m.min_text.toFixed(1)} px, ${m.targets} targets` +
        (m.problems.length ? "; " + m.problems.slice(0, 5).join(", ") : ""));
  return m;
}

// Every menu screen on a phone on its side, tapped through as a player would.
async function phone_menus(session) {
  const viewport = { width: 844, height: 390 };
  const where = "phone 844x390";
  const context = await session.browser.newContext({ viewport, isMobile: true, hasTouch: true, deviceScaleFactor: 3 });
  const problems = [];
  const figures = [];
  const look = async (page, name, how) => figures.push(await look_at(page, viewport, where, name, how));
  const close_help = async (page) => {
    await press_at(page, viewport, [640, 600], true);  // any tap closes the page
    await page.waitForTimeout(400);
  };
  try {
    const page = await context.newPage();
    watch_console(page, problems);
    await page.goto(session.url);
    await wait_first_frame(page, viewport);
    await page.waitForTimeout(800);
    await look(page, "main-menu");
    await tap_target(page, viewport, "OPTIONS");
    await look(page, "options");
    await tap_target(page, viewport, "CONTROLS");
    await look(page, "controls");
    await tap_target(page, viewport, "BACK");  // the controls' own, then the options'
    await page.waitForTimeout(300);
    await tap_target(page, viewport, "BACK");
    await page.waitForTimeout(300);
    await tap_target(page, viewport, "HOW TO PLAY");
    await look(page, "how-to-play");
    await close_help(page);
    await tap_target(page, viewport, "CREDITS");
    await look(page, "credits");
    await tap_target(page, viewport, "BACK");
    await page.waitForTimeout(300);
    await tap_target(page, viewport, "NEW GAME");
    await look(page, "name-entry");
    await page.keyboard.type(PLAYER_NAME);
    await page.keyboard.press("Enter");
    await page.waitForTimeout(1200);
    await look(page, "map");
    await tap_target(page, viewport, "CAMPAIGN");
    await look(page, "map-campaign-table");
    await tap_target(page, viewport, "YOUR BEST");
    await look(page, "map-own-records-table");
    await tap_target(page, viewport, "BACK");  // closes the table; the map stays
    await page.waitForTimeout(300);
    await tap_target(page, viewport, "1");
    await look(page, "location-popup");
    await tap_target(page, viewport, "START");
    await page.waitForTimeout(1200);
    await look(page, "battle-how-to-play", { any_tap: true });  // any tap goes on
    await close_help(page);
    await page.waitForTimeout(COUNTDOWN_MS);
    await page.keyboard.press("Escape");
    await page.waitForTimeout(600);
    await look(page, "pause");
    await tap_target(page, viewport, "OPTIONS");
    await look(page, "pause-options");
    await tap_target(page, viewport, "BACK");
    await page.waitForTimeout(300);
    await tap_target(page, viewport, "MAIN MENU");
    await page.waitForTimeout(1200);
    await tap_target(page, viewport, "NEW GAME");
    await look(page, "new-game-question");
    await tap_target(page, viewport, "CANCEL");
    await page.close();

    // A short battle won by holding fire: the victory summary and its buttons.
    const won = await context.newPage();
    watch_console(won, problems);
    await prepare_short_battle(won, { player: "PHONE ACE" });
    await won.goto(session.url + BATTLE_ARGS);
    await wait_first_frame(won, viewport);
    await won.keyboard.down("Space");
    const summary = await wait_for_target(won, "CONTINUE", 60000);
    await won.keyboard.up("Space");
    check(summary, `${where}: a short battle held on fire is won and shows its summary`);
    if (summary) {
      await won.waitForTimeout(4000);  // the rows revealed one by one
      await look(won, "victory");
    }
    await won.close();

    const done = await context.newPage();
    watch_console(done, problems);
    await done.goto(session.url + "?args=" + encodeURIComponent("--scene CampaignCompleteMenu"));
    await wait_first_frame(done, viewport);
    await done.waitForTimeout(1500);
    await look(done, "campaign-complete");
    await done.close();
  } finally {
    await context.close();
  }
  const least = (key) => Math.min(...figures.map((f) => f[key]));
  console.log(`phone 844x390 over ${figures.length} screens: smallest target ${least("min_target").toFixed(1)} CSS px, ` +
              `smallest text ${least("min_text").toFixed(1)} CSS px high`);
  check(problems.length === 0, "no uncaught error or console error on the phone's menus", problems.join(" | "));
}

// Whether the page shows its "turn your phone" overlay, and how much of the page it covers.
async function turn_overlay(page) {
  return page.evaluate(() => {
    const turn = document.getElementById("turn");
    const box = turn.getBoundingClientRect();
    const shown = getComputedStyle(turn).display !== "none";
    return { shown, covers: shown ? (box.width * box.height) / (innerWidth * innerHeight) : 0, text: turn.innerText.trim(),
             font_px: parseFloat(getComputedStyle(turn).fontSize) };
  });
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
  const sideways = await turn_overlay(page);
  check(!sideways.shown, "phone on its side: no overlay, the game itself");
  const battle = await reach_battle(page, viewport, true);
  check(battle.reached_battle, "phone: taps on NEW GAME, the map and START reach a battle", battle.battle_detail);
  const saved = await saved_files(page);
  const names = Object.values(saved).map((text) => /player_name\s*=\s*"([^"]*)"/.exec(text)).filter(Boolean).map((m) => m[1]);
  check(battle.typing_into === "text-input" && battle.typing_after !== "text-input" && names.includes(PLAYER_NAME),
        "phone: the name is typed into the hidden text box (soft keyboard), once, and Enter takes it",
        `focus while typing: ${battle.typing_into}, after: ${battle.typing_after}, saved names: ${names.join(", ") || "none"}`);

  // The same battlefield as on the desktop, with the FIRE button over it.
  const button = changed_share(desktop_battle.image, battle.battle, desktop_battle.viewport, TOUCH.fire_area, viewport);
  check(button > 0.2, "phone: the touch buttons are shown (touch controls on by default)",
        `${(button * 100).toFixed(0)}% of FIRE's corner differs from the desktop battle`);

  const tap = await fires(page, viewport, async (down) => {
    if (down) await press_at(page, viewport, TOUCH.fire, true);
  }, "touch-firing");
  check(tap.ok, "phone: a tap on FIRE fires", tap.detail);

  // The page's own button is a finger wide too.
  const full = await page.evaluate(() => {
    const box = document.getElementById("fullscreen").getBoundingClientRect();
    return { width: box.width, height: box.height };
  });
  check(full.width >= 44 && full.height >= 44, "phone: the full-screen button is at least 44 CSS px",
        `${full.width}x${full.height}`);

  // Held upright, a phone asks to be turned (the game is laid out for a wide screen), and the
  // battle under the overlay pauses.
  const before_turning = await capture(page);
  for (const upright of [{ width: 390, height: 844 }, { width: 360, height: 640 }]) {
    await page.setViewportSize(upright);
    await page.waitForTimeout(400);
    const overlay = await turn_overlay(page);
    await capture(page, path.join(SHOTS, `phone-upright-${upright.width}x${upright.height}.png`));
    check(overlay.shown && overlay.covers > 0.99 && /turn your phone/i.test(overlay.text) && overlay.font_px >= MIN_TEXT_CSS,
          `phone upright at ${upright.width}x${upright.height}: "Turn your phone" covers the page, readable`,
          `${overlay.shown ? "shown" : "not shown"}, ${(overlay.covers * 100).toFixed(0)}% of the page, text ${overlay.font_px} CSS px`);
  }
  await page.setViewportSize(viewport);
  await page.waitForTimeout(600);
  const turned_back = await turn_overlay(page);
  const back_a = await capture(page, path.join(SHOTS, "phone-turned-back.png"));
  await page.waitForTimeout(500);
  const back_b = await capture(page);
  const paused_look = changed_share(before_turning, back_a, viewport, PAUSE_PANEL_AREA);
  const moved = changed_count(back_a, back_b, viewport, WHOLE);
  check(!turned_back.shown && paused_look > 0.3 && moved === 0,
        "phone turned back on its side: the overlay goes and the battle waits, paused",
        `${(paused_look * 100).toFixed(0)}% of the middle changed (the pause menu), ${moved} pixels moved in 0.5 s`);
  check(problems.length === 0, "no uncaught error or console error on the phone page", problems.join(" | "));
  await context.close();
}

// A tablet plays both ways up: the game letterboxed, no overlay.
async function tablet(session) {
  const context = await session.browser.newContext({ viewport: { width: 820, height: 1180 }, isMobile: true, hasTouch: true,
                                                     deviceScaleFactor: 2 });
  const page = await context.newPage();
  const problems = [];
  watch_console(page, problems);
  await prepare_short_battle(page, { player: "TABLET" });  // a campaign to open the map with
  await page.goto(session.url);
  for (const viewport of [{ width: 820, height: 1180 }, { width: 1180, height: 820 }]) {
    await page.setViewportSize(viewport);
    const first = await wait_first_frame(page, viewport);
    await capture(page, path.join(SHOTS, `tablet-${viewport.width}x${viewport.height}.png`));
    const overlay = await turn_overlay(page);
    check(first.ms <= FIRST_FRAME_LIMIT_MS && !overlay.shown, `tablet at ${viewport.width}x${viewport.height}: the game shows, no overlay`,
          `${first.ms} ms, overlay ${overlay.shown ? "shown" : "not shown"}`);
    // A tablet's fingers get the phone's layout: the same sizes, larger on its larger screen.
    const where = `tablet ${viewport.width}x${viewport.height}`;
    await page.waitForTimeout(800);
    await look_at(page, viewport, where, "main-menu");
    await tap_target(page, viewport, "OPTIONS");
    await look_at(page, viewport, where, "options");
    await tap_target(page, viewport, "BACK");
    await page.waitForTimeout(300);
    await tap_target(page, viewport, "MAP");
    await page.waitForTimeout(1200);
    await look_at(page, viewport, where, "map");
    await tap_target(page, viewport, "CAMPAIGN");
    await look_at(page, viewport, where, "map-campaign-table");
    await tap_target(page, viewport, "BACK");
    await page.waitForTimeout(300);
    await tap_target(page, viewport, "BACK");
    await page.waitForTimeout(1200);
  }
  check(problems.length === 0, "no uncaught error or console error on the tablet page", problems.join(" | "));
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

// Before main(): a pack with a battle short enough to win by holding fire (and, with `port`, the
// leaderboard on and pointing at the service), and a campaign save with the player's name unless
// the page already has one (a reopened page keeps what it saved).
async function prepare_short_battle(page, { port = 0, key = "", player }) {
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
          if (port) {
            ini = set(ini, "leaderboard", "enabled", "true");
            ini = set(ini, "leaderboard", "api_base_url", `"http://127.0.0.1:${port}/"`);
            ini = set(ini, "leaderboard", "api_key", `"${key}"`);
          }
          FS.writeFile("/assets/game.ini", ini);
          const campaign = "/libsdl/Korvania/Skyrend/campaign.cfg";
          if (!FS.analyzePath(campaign).exists) {
            FS.mkdirTree("/libsdl/Korvania/Skyrend");
            FS.writeFile(campaign, `[profile]\nplayer_name="${player}"\ncampaign_data_version=1\n`);
          }
          if (started) started();
        };
      },
    });
  }, { port, key, player });
}

const BATTLE_ARGS = "?args=" + encodeURIComponent("--scene Main --seed 7 --fixed-dt 0.0166666667");
const WON = /\[freed\][^[]*=\s*true/;

async function online(session) {
  if (!check(existsSync(SERVER_BIN), "the leaderboard service is built", SERVER_BIN)) return;
  const origin = session.url.replace(/\/$/, "");
  const server = await start_server(origin);
  const viewport = { width: 1280, height: 720 };
  const context = await session.browser.newContext({ viewport });
  const problems = [], warnings = [];
  try {
    const page = await context.newPage();
    watch_console(page, problems, warnings);
    await prepare_short_battle(page, { port: server.port, key: API_KEY, player: ONLINE_PLAYER });
    await page.goto(session.url + BATTLE_ARGS);
    await wait_first_frame(page, viewport);
    await page.keyboard.down("Space");
    // The tab is closed the moment the win is in the page's save folder: IndexedDB must have it.
    let won = false;
    const deadline = Date.now() + 60000;
    while (Date.now() < deadline && !won) {
      won = await page.evaluate((pattern) => {
        try {
          return new RegExp(pattern).test(Module.FS.readFile("/libsdl/Korvania/Skyrend/campaign.cfg", { encoding: "utf8" }));
        } catch {
          return false;
        }
      }, WON.source);
      if (!won) await page.waitForTimeout(20);
    }
    await page.close();
    check(won, "a battle held on fire is won (the win is in the save folder)");

    const reopened = await context.newPage();
    watch_console(reopened, problems, warnings);
    await prepare_short_battle(reopened, { port: server.port, key: API_KEY, player: ONLINE_PLAYER });
    await reopened.goto(session.url);
    await wait_first_frame(reopened, viewport);
    const saved = await saved_files(reopened);
    const campaign = Object.entries(saved).find(([file]) => file.endsWith("/campaign.cfg"));
    check(campaign && WON.test(campaign[1]), "a tab closed right after a win keeps the win (IndexedDB, on reopening)",
          campaign ? campaign[1].replace(/\n/g, " ").slice(0, 160) : "no campaign.cfg");

    // The won battle reaches the service: sent before the tab closed, or from the queue the
    // reopened page found.
    let log = "";
    const sent_by = Date.now() + 30000;
    while (Date.now() < sent_by && !/POST \/submit-score\.php 2\d\d/.test(log)) {
      await reopened.waitForTimeout(500);
      log = existsSync(server.log) ? readFileSync(server.log, "utf8") : "";
    }
    await capture(reopened, path.join(SHOTS, "online-after-win.png"));
    check(/POST \/submit-score\.php 2\d\d/.test(log), "a won battle in the browser reaches the leaderboard service",
          log.split("\n").filter((line) => line.includes(".php")).slice(-3).join(" | "));
    const copy_failures = [...problems, ...warnings].filter((text) => text.includes("IndexedDB"));
    check(problems.length === 0, "no uncaught error or console error on the online page", problems.join(" | "));
    check(copy_failures.length === 0, "no failed copy to IndexedDB", copy_failures.join(" | "));
  } finally {
    server.stop();
    await context.close();
  }
}

// --- a slow line: the loading bar, the first frame, the rest after it ----------------------

async function slow_line(session) {
  const viewport = { width: 1280, height: 720 };
  const context = await session.browser.newContext({ viewport });
  const page = await context.newPage();
  const problems = [], warnings = [];
  watch_console(page, problems, warnings);
  const cdp = await context.newCDPSession(page);
  await cdp.send("Network.enable");
  await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
  await cdp.send("Network.emulateNetworkConditions", {
    offline: false, latency: 20, downloadThroughput: SLOW_LINE_BYTES_PER_SECOND, uploadThroughput: SLOW_LINE_BYTES_PER_SECOND,
  });
  let before_first_frame = 0;
  let counting = true;
  cdp.on("Network.loadingFinished", (event) => {
    if (counting) before_first_frame += event.encodedDataLength;
  });
  // The bar as the page shows it, sampled while it loads.
  await page.addInitScript(() => {
    window.__bar = [];
    const sample = () => {
      const bar = document.getElementById("progress-bar"), text = document.getElementById("loading-text");
      if (bar && text && !document.getElementById("loading").hidden) window.__bar.push([bar.style.width, text.textContent]);
      if (!window.Module || !window.Module.calledRun) setTimeout(sample, 50);
    };
    setTimeout(sample, 0);
  });
  const started = Date.now();
  await page.goto(session.url, { waitUntil: "commit" });
  const first = await wait_first_frame(page, viewport, 15000, 25);
  const ms = first.ms === Infinity ? Infinity : Date.now() - started;
  counting = false;
  await capture(page, path.join(SHOTS, "slow-line-first-frame.png"));
  check(ms <= SLOW_FIRST_FRAME_LIMIT_MS, "on a 1 MB/s line the first frame comes within 3 s",
        `${ms} ms, ${(before_first_frame / 1e6).toFixed(2)} MB over the line before it`);
  const bar = await page.evaluate(() => window.__bar);
  const percents = bar.map(([width, text]) => [parseFloat(width), Number((/(\d+) %/.exec(text) || [])[1])]);
  const between = percents.filter(([width, shown]) => width > 0 && width < 100 && Math.abs(width - shown) < 1);
  const rising = percents.every(([w], i) => i === 0 || w >= percents[i - 1][0]);
  check(between.length >= 2 && rising, "the loading bar shows the percent loaded, rising",
        `${percents.length} samples, e.g. ${between.slice(0, 4).map(([w]) => w + "%").join(" ")}`);

  // Music and sound effects come after the first frame, into the pack.
  const deadline = Date.now() + 30000;
  while (Date.now() < deadline && !(await page.evaluate(() => window.Module.skyrendLateFilesDone === true)))
    await page.waitForTimeout(250);
  const late = await page.evaluate(() => {
    const present = (file) => window.Module.FS.analyzePath("/assets/" + file).exists;
    return { total: window.SKYREND_BUILD.late.length, here: window.SKYREND_BUILD.late.filter(present).length,
             music: window.SKYREND_BUILD.late.filter((file) => file.startsWith("music/")).length };
  });
  check(late.music > 0 && late.here === late.total, "music and sound effects arrive after the first frame",
        `${late.here} of ${late.total} files (${late.music} tracks)`);
  const missing = warnings.filter((text) => /Could not load (music|pack)/.test(text));
  check(problems.length === 0 && missing.length === 0, "no error on the slow page, no music given up",
        [...problems, ...missing].join(" | "));
  await context.close();
  return ms;
}

// --- installable, offline, replaced by a new build -----------------------------------------

const SERVED = ["index.html", "page.js", "build.js", "sw.js", "skyrend.js", "skyrend.wasm", "skyrend.data", "favicon.png",
                "icon-192.png", "icon-512.png", "manifest.webmanifest", "pack"];

async function offline(session) {
  // A copy of the build on its own server, so that it can be stopped (offline) and changed (a
  // new build) without touching build-web.
  const dir = mkdtempSync(path.join(os.tmpdir(), "skyrend-web-offline-"));
  for (const file of SERVED) cpSync(path.join(ROOT, file), path.join(dir, file), { recursive: true });
  let site = await serve(dir, 0);
  const port = new URL(site.url).port;
  const stop = async () => {
    site.server.closeAllConnections();
    await new Promise((resolve) => site.server.close(resolve));
  };
  const viewport = { width: 1280, height: 720 };
  const context = await session.browser.newContext({ viewport });
  const problems = [];
  try {
    const page = await context.newPage();
    watch_console(page, problems);
    await page.goto(site.url);
    await wait_first_frame(page, viewport);

    const page_info = await page.evaluate(async () => {
      const icon = document.querySelector("link[rel=icon]").href;
      const manifest_url = document.querySelector("link[rel=manifest]").href;
      const manifest = await (await fetch(manifest_url)).json();
      const sizes = [];
      for (const entry of manifest.icons) {
        const bitmap = await createImageBitmap(await (await fetch(new URL(entry.src, manifest_url))).blob());
        sizes.push(`${entry.sizes}=${bitmap.width}x${bitmap.height}`);
      }
      const favicon = await createImageBitmap(await (await fetch(icon)).blob());
      return { manifest, sizes, favicon: `${favicon.width}x${favicon.height}` };
    });
    const icons_match = page_info.sizes.length >= 2 && page_info.sizes.every((s) => s.split("=")[0] === s.split("=")[1]) &&
                        page_info.sizes.some((s) => s.startsWith("512x512")) && page_info.sizes.some((s) => s.startsWith("192x192"));
    check(page_info.favicon === "64x64" && icons_match && page_info.manifest.display === "standalone" &&
          page_info.manifest.orientation === "landscape",
          "a favicon, icons of the sizes they say and a web app manifest (standalone, landscape)",
          `favicon ${page_info.favicon}; ${page_info.sizes.join(", ")}; ${page_info.manifest.display}, ${page_info.manifest.orientation}`);

    const cached = async (p) => p.evaluate(async () => {
      await navigator.serviceWorker.ready;
      return (await caches.keys()).filter((name) => name.startsWith("skyrend-"));
    });
    const wait_for = async (p, what, ms = 30000) => {
      const until = Date.now() + ms;
      while (Date.now() < until) {
        if (await p.evaluate(what).catch(() => false)) return true;
        await p.waitForTimeout(250);
      }
      return false;
    };
    const version_1 = JSON.parse(readFileSync(path.join(dir, "build.js"), "utf8").replace(/^[^{]*/, "").replace(/;\s*$/, "")).version;
    const ready = await wait_for(page, async () => {
      const names = await caches.keys();
      return !!navigator.serviceWorker.controller && names.length > 0;
    });
    const first_caches = await cached(page);
    check(ready && first_caches.length === 1 && first_caches[0] === "skyrend-" + version_1,
          "after a first visit the service worker keeps this build's files", first_caches.join(", "));

    // Offline: the server is gone; the second visit loads from the copy and plays.
    await stop();
    await page.reload();
    const offline_first = await wait_first_frame(page, viewport);
    await capture(page, path.join(SHOTS, "offline-second-visit.png"));
    await press_at(page, viewport, MAIN_MENU.new_game);
    await page.waitForTimeout(700);
    await page.keyboard.type("Off");
    await page.keyboard.press("Enter");
    await page.waitForTimeout(1200);
    const offline_map = await capture(page, path.join(SHOTS, "offline-map.png"));
    const offline_moved = changed_share(offline_first.image, offline_map, viewport, WHOLE);
    check(offline_first.ms <= FIRST_FRAME_LIMIT_MS && offline_moved > 0.3, "a second visit with no server loads from the copy and plays",
          `${offline_first.ms} ms to the first frame, ${(offline_moved * 100).toFixed(0)}% changed after NEW GAME`);

    // A new build on the same address replaces the copy.
    appendFileSync(path.join(dir, "index.html"), "<!-- the next build -->\n");
    const version_2 = stamp(dir).version;
    site = await serve(dir, Number(port));
    await page.reload();
    const replaced = await wait_for(page, async () => {
      const names = (await caches.keys()).filter((name) => name.startsWith("skyrend-"));
      if (names.length !== 1) return false;
      const page = await (await caches.open(names[0])).match("./");
      return !!page && (await page.text()).includes("the next build");
    });
    const now = await cached(page);
    check(version_2 !== version_1 && replaced && now.length === 1 && now[0] === "skyrend-" + version_2,
          "a new build replaces the copy (one cache, the new version)", `${version_1} -> ${version_2}: ${now.join(", ")}`);
    check(problems.length === 0, "no uncaught error or console error on the offline page", problems.join(" | "));
  } finally {
    await context.close();
    await stop().catch(() => {});
    rmSync(dir, { recursive: true, force: true });
  }
}

// --- make web-serve: ETags, compression, only the folder ------------------------------------

function http_get(url, headers = {}) {
  return new Promise((resolve, reject) => {
    const request = http.get(url, { headers }, (response) => {
      const chunks = [];
      response.on("data", (chunk) => chunks.push(chunk));
      response.on("end", () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    });
    request.on("error", reject);
  });
}

function decoded(response) {
  const encoding = response.headers["content-encoding"];
  if (encoding === "br") return zlib.brotliDecompressSync(response.body);
  if (encoding === "gzip") return zlib.gunzipSync(response.body);
  return response.body;
}

async function web_serve(session) {
  const wasm = readFileSync(path.join(ROOT, "skyrend.wasm"));
  const ogg = readdirSync(path.join(ROOT, "pack", "music"))[0];
  const cases = [
    { what: "brotli when offered", file: "skyrend.wasm", accept: "gzip, deflate, br", encoding: "br" },
    { what: "gzip when brotli is not offered", file: "skyrend.wasm", accept: "gzip", encoding: "gzip" },
    { what: "gzip when brotli is refused", file: "skyrend.data", accept: "br;q=0, gzip", encoding: "gzip" },
    { what: "as it is when nothing is offered", file: "skyrend.wasm", accept: "", encoding: undefined },
    { what: "Ogg as it is (compressed already)", file: "pack/music/" + ogg, accept: "br, gzip", encoding: undefined },
  ];
  for (const c of cases) {
    const first = await http_get(session.url + c.file, c.accept ? { "accept-encoding": c.accept } : {});
    const body = decoded(first);
    const same = body.equals(readFileSync(path.join(ROOT, c.file)));
    const again = await http_get(session.url + c.file, { ...(c.accept ? { "accept-encoding": c.accept } : {}),
                                                         "if-none-match": first.headers.etag || "none" });
    check(first.status === 200 && first.headers["content-encoding"] === c.encoding && same && !!first.headers.etag &&
          again.status === 304 && again.body.length === 0,
          `web-serve: ${c.file} ${c.what}, with an ETag that answers a reload with an empty 304`,
          `${first.status} ${first.headers["content-encoding"] || "identity"} ${first.body.length} bytes, ETag ${first.headers.etag}; ` +
          `again: ${again.status} ${again.body.length} bytes`);
  }
  const br = await http_get(session.url + "skyrend.wasm", { "accept-encoding": "br" });
  check(br.body.length < wasm.length * 0.6, "web-serve: the game's code travels compressed to well under its size",
        `${wasm.length} -> ${br.body.length} bytes`);
  const other = await http_get(session.url + "skyrend.wasm", { "accept-encoding": "gzip", "if-none-match": br.headers.etag });
  check(other.status === 200 && other.headers.etag !== br.headers.etag, "web-serve: each encoding has its own ETag",
        `${br.headers.etag} / ${other.headers.etag}`);
  const types = {};
  for (const file of ["skyrend.wasm", "manifest.webmanifest", "index.html"])
    types[file] = (await http_get(session.url + file)).headers["content-type"];
  check(types["skyrend.wasm"] === "application/wasm" && types["manifest.webmanifest"] === "application/manifest+json" &&
        /^text\/html/.test(types["index.html"]), "web-serve: the types browsers want", JSON.stringify(types));
  // A reload in the browser (no offline copy here) asks for every file again and gets 304s.
  const viewport = { width: 1280, height: 720 };
  const context = await session.browser.newContext({ viewport, serviceWorkers: "block" });
  const page = await context.newPage();
  const late_done = async () => {
    const until = Date.now() + 20000;
    while (Date.now() < until && !(await page.evaluate(() => window.Module?.skyrendLateFilesDone === true).catch(() => false)))
      await page.waitForTimeout(100);
  };
  await page.goto(session.url);
  await wait_first_frame(page, viewport);
  await late_done();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Network.enable");
  let reload_bytes = 0, not_modified = 0, answers = 0;
  cdp.on("Network.responseReceived", (event) => {
    ++answers;
    if (event.response.status === 304) ++not_modified;
  });
  cdp.on("Network.loadingFinished", (event) => { reload_bytes += event.encodedDataLength; });
  await page.reload();
  const reloaded = await wait_first_frame(page, viewport);
  await late_done();
  await context.close();
  check(reloaded.ms <= FIRST_FRAME_LIMIT_MS && answers >= 5 && reload_bytes < 100000,
        "web-serve: a reload of an unchanged build costs next to nothing",
        `${(reload_bytes / 1000).toFixed(1)} kB over the line for ${answers} files (${not_modified} answered 304 Not Modified, ` +
        "the rest revalidated from the browser's cache)");

  // The checkout's README.md sits just outside the served folder.
  const outside = [];
  for (const climb of ["%2e%2e/README.md", "..%2fREADME.md", "%2e%2e%2f%2e%2e%2f" + path.basename(path.resolve(".")) + "/README.md"])
    outside.push((await http_get(session.url + climb)).status);
  check(existsSync(path.join(ROOT, "..", "README.md")) && outside.every((status) => status === 404),
        "web-serve: nothing outside the folder", outside.join(", "));
}

const session = await start_browser(ROOT);
try {
  // WEB_TEST_ONLY=online,slow runs some parts (the phone's needs the desktop's battle picture).
  const only = (process.env.WEB_TEST_ONLY || "").split(",").filter(Boolean);
  const runs = (name) => only.length === 0 || only.includes(name);
  if (runs("desktop") || runs("phone")) {
    const desktop_battle = await desktop(session);
    if (runs("phone")) await phone(session, desktop_battle);
  }
  if (runs("menus")) await phone_menus(session);
  if (runs("tablet")) await tablet(session);
  if (runs("tabs")) await two_tabs(session);
  if (runs("online")) await online(session);
  if (runs("slow")) {
    const slow_ms = await slow_line(session);
    console.log(`first frame on a 1 MB/s line: ${slow_ms} ms`);
  }
  if (runs("offline")) await offline(session);
  if (runs("serve")) await web_serve(session);
} catch (error) {
  check(false, "the browser test ran to its end", error.stack || String(error));
} finally {
  await session.close();
}
console.log(failures === 0 ? "web-test: all checks passed" : `web-test: ${failures} check(s) failed`);
process.exit(failures === 0 ? 0 : 1);
