// The page around the game: the loading bar, the full-screen button and key, the hidden text box
// of phones' keyboards, sound and pause when the tab is hidden, the question before leaving a
// battle, the pack files fetched after the first frame, the offline copy (sw.js), and errors shown
// where the player sees them. Everything else is the game (skyrend.js).
(() => {
  const build = window.SKYREND_BUILD || { version: "", sizes: {}, late: [] };
  const canvas = document.getElementById("canvas");
  const loading = document.getElementById("loading");
  const loading_text = document.getElementById("loading-text");
  const bar = document.getElementById("progress-bar");
  const message = document.getElementById("message");
  const button = document.getElementById("fullscreen");
  const text_input = document.getElementById("text-input");
  const root = document.documentElement;
  const canFullscreen = !!(root.requestFullscreen || root.webkitRequestFullscreen);
  const touch = typeof matchMedia === "function" && matchMedia("(pointer: coarse)").matches;

  // --- what the player sees while it loads and when it stops ---------------------------------

  // Bytes of the game (skyrend.wasm, counted as it streams in) and of the pack loaded before the
  // first frame (skyrend.data, as emscripten reports it: loaded and total in the same bytes,
  // which may be the compressed ones), each weighed by its size in the build.
  const progress = { wasm: 0, data: 0, data_total: 0, shown: 0 };
  const show_progress = () => {
    const wasm_size = build.sizes["skyrend.wasm"] || 0, data_size = build.sizes["skyrend.data"] || 0;
    if (wasm_size + data_size <= 0) return;
    const data_part = progress.data_total > 0 ? Math.min(1, progress.data / progress.data_total) : 0;
    const done = Math.min(progress.wasm, wasm_size) + data_part * data_size;
    // Never backwards, whatever the order the figures come in.
    progress.shown = Math.max(progress.shown, Math.min(100, Math.floor((done / (wasm_size + data_size)) * 100)));
    bar.style.width = progress.shown + "%";
    loading_text.textContent = `Loading… ${progress.shown} %`;
    loading.setAttribute("aria-valuenow", String(progress.shown));
  };
  const show_message = (text, offer_reload) => {
    loading.hidden = true;
    document.getElementById("message-text").textContent = text;
    document.getElementById("again").hidden = !offer_reload;
    message.hidden = false;
  };
  document.getElementById("again").addEventListener("click", () => location.reload());

  // --- full screen --------------------------------------------------------------------------

  // The page's own controls are gestures the game never sees: it hears of them, so that sound
  // starts with them as with a click on the game.
  const tell_gesture = () => {
    if (window.Module && Module._skyrend_page_gesture) Module._skyrend_page_gesture();
  };
  const toggleFullscreen = () => {
    tell_gesture();
    if (document.fullscreenElement || document.webkitFullscreenElement) {
      (document.exitFullscreen || document.webkitExitFullscreen).call(document);
    } else if (canFullscreen) {
      const request = root.requestFullscreen || root.webkitRequestFullscreen;
      Promise.resolve(request.call(root)).catch(() => {});
    }
    canvas.focus();
  };
  button.addEventListener("click", toggleFullscreen);
  let idle_timer = 0;
  const wake = () => {
    button.classList.remove("idle");
    clearTimeout(idle_timer);
    idle_timer = setTimeout(() => button.classList.add("idle"), 3000);
  };
  window.addEventListener("mousemove", wake);
  window.addEventListener("touchstart", wake, { passive: true });
  wake();
  // F11 goes full screen like the button; taken before the game sees the key.
  window.addEventListener("keydown", (event) => {
    if (event.key === "F11" && canFullscreen) {
      event.preventDefault();
      event.stopImmediatePropagation();
      toggleFullscreen();
    }
  }, true);

  // --- a hidden tab: the game pauses (SDL tells it), the sound stops -------------------------

  let suspended_by_page = false;
  document.addEventListener("visibilitychange", () => {
    const audio = window.Module && Module.SDL2 && Module.SDL2.audioContext;
    if (!audio) return;
    if (document.hidden) {
      if (audio.state === "running") {
        suspended_by_page = true;
        audio.suspend().catch(() => {});
      }
    } else if (suspended_by_page) {
      suspended_by_page = false;
      audio.resume().catch(() => {});
    }
  });

  // --- a phone turned upright: the overlay covers the game, which pauses as for a hidden tab ---

  if (typeof matchMedia === "function") {
    const upright = matchMedia("(orientation: portrait) and (pointer: coarse) and (max-width: 600px)");
    upright.addEventListener("change", (event) => {
      if (event.matches && window.Module && Module._skyrend_page_covered) Module._skyrend_page_covered();
    });
  }

  // --- leaving during a battle asks first ----------------------------------------------------

  window.addEventListener("beforeunload", (event) => {
    if (!window.Module || !Module.skyrendAskBeforeLeaving) return;
    event.preventDefault();
    event.returnValue = "";
  });

  // --- typing on a phone ---------------------------------------------------------------------

  // While the game takes typed text on a touch device, the hidden text box holds the focus, so
  // the soft keyboard opens; each change is handed to the game and the box emptied. Keys such as
  // Enter and Backspace go on to the game as keys.
  const send_text = () => {
    const text = text_input.value;
    text_input.value = "";
    if (text && window.Module && Module.ccall) Module.ccall("skyrend_page_text", null, ["string"], [text]);
  };
  text_input.addEventListener("input", send_text);
  // The text arrives through "input" above; the game must not take it twice from the key.
  text_input.addEventListener("keypress", (event) => event.stopPropagation());
  let text_wanted = false;
  const screen_keyboard = (on) => {
    text_wanted = on;
    if (!touch) return;
    if (on) {
      text_input.value = "";
      text_input.focus({ preventScroll: true });
    } else if (document.activeElement === text_input) {
      text_input.blur();
      canvas.focus({ preventScroll: true });
    }
  };

  // Some browsers (iOS Safari) open the keyboard only for a focus given during a touch: a tap on
  // the game while it wants text gives it again, then.
  canvas.addEventListener("touchend", () => {
    if (touch && text_wanted && document.activeElement !== text_input) text_input.focus({ preventScroll: true });
  });

  // --- the pack files that wait until after the first frame ----------------------------------

  // Music and sound effects are not needed by the main menu: they come after the first frame,
  // the menu's own tracks first, and the game picks each up as it lands.
  const late_order = (files) => {
    let menu_tracks = [];
    try {
      const ini = Module.FS.readFile("/assets/game.ini", { encoding: "utf8" });
      const line = /^\s*main_menu_music\s*=\s*"([^"]*)"/m.exec(ini);
      if (line) menu_tracks = line[1].split(",").map((name) => name.trim()).filter((name) => name);
    } catch (error) {
      // no game.ini to read: the files come in their listed order
    }
    const rank = (file) => {
      const name = file.split("/").pop();
      if (menu_tracks.includes(name)) return 0;
      if (file.startsWith("sfx/")) return 1;
      return 2;
    };
    return files.slice().sort((a, b) => rank(a) - rank(b) || a.localeCompare(b));
  };
  const fetch_late_files = async () => {
    const files = late_order(build.late || []);
    for (let i = 0; i < files.length; ++i) {
      const file = files[i];
      let bytes = null;
      for (let attempt = 0; attempt < 4 && !bytes; ++attempt) {
        try {
          const response = await fetch("pack/" + file);
          if (!response.ok) throw new Error("HTTP " + response.status);
          bytes = new Uint8Array(await response.arrayBuffer());
        } catch (error) {
          if (attempt === 3) console.warn(`Could not load pack://${file} (${error})`);
          else await new Promise((resolve) => setTimeout(resolve, 500 * (attempt + 1)));
        }
      }
      const still_pending = i + 1 < files.length ? 1 : 0;
      if (bytes) {
        const target = "/assets/" + file;
        Module.FS.mkdirTree(target.slice(0, target.lastIndexOf("/")));
        Module.FS.writeFile(target, bytes);
      }
      Module._skyrend_late_pack_files(bytes ? 1 : 0, still_pending);
    }
    if (files.length === 0) Module._skyrend_late_pack_files(0, 0);
    Module.skyrendLateFilesDone = true;
    register_offline_copy();
  };

  // --- the offline copy ----------------------------------------------------------------------

  // Once everything has arrived, a service worker keeps this build's files, so the next visit
  // loads from it and plays offline. Registered only then, so that it never competes with the
  // first frame for the line.
  const register_offline_copy = () => {
    if (!("serviceWorker" in navigator) || !build.version) return;
    navigator.serviceWorker.register("sw.js").catch((error) => {
      console.warn("No offline copy of the game (" + error + ")");
    });
  };

  // --- the game ------------------------------------------------------------------------------

  // Developer options as on the desktop, from the address: index.html?args=--scene%20Main
  const args = new URLSearchParams(location.search).get("args");

  window.Module = {
    canvas,
    arguments: args ? args.split(" ").filter((word) => word !== "") : [],
    setStatus: (text) => {
      // Emscripten reports the pack's download here as "... (loaded/total)"; an empty text
      // means the game is running.
      const figures = /\((\d+)\/(\d+)\)/.exec(text || "");
      if (figures) {
        progress.data = Number(figures[1]);
        progress.data_total = Number(figures[2]);
        show_progress();
      }
    },
    // The game's code, streamed and compiled as it arrives, counted for the loading bar.
    instantiateWasm: (imports, receive) => {
      const count = (response) => {
        if (!response.ok) throw new Error("skyrend.wasm: HTTP " + response.status);
        if (!response.body) return response;
        const reader = response.body.getReader();
        const stream = new ReadableStream({
          async pull(controller) {
            const { done, value } = await reader.read();
            if (done) return controller.close();
            progress.wasm += value.byteLength;
            show_progress();
            controller.enqueue(value);
          },
        });
        return new Response(stream, { headers: { "Content-Type": "application/wasm" } });
      };
      fetch("skyrend.wasm", { credentials: "same-origin" })
        .then(count)
        .then((response) => WebAssembly.instantiateStreaming(response, imports))
        .then((result) => receive(result.instance, result.module))
        .catch((error) => show_message("The game could not start: " + error, true));
      return {};
    },
    onRuntimeInitialized: () => {
      loading.hidden = true;
      button.hidden = !canFullscreen;
      canvas.focus();
      Module.skyrendScreenKeyboard = screen_keyboard;
      // Two frames on: the game's first frame is on the screen.
      requestAnimationFrame(() => requestAnimationFrame(() => {
        fetch_late_files().catch((error) => console.warn("Could not load the rest of the pack (" + error + ")"));
      }));
    },
    onGameEnded: () => show_message("The game has ended.", true),
    onAbort: (what) => show_message("The game stopped: " + what, true),
  };
  window.addEventListener("error", (event) => {
    show_message("The game stopped: " + (event.message || event.error), true);
  });
  show_progress();
})();
