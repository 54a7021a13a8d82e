// The browser build's start-up, run before main() (linked with --pre-js).
//
// The save folder: SDL's per-user folder in a browser is /libsdl/<org>/<app>/ (what save://
// names). /libsdl is an IndexedDB-backed folder (IDBFS): its files are read from the page's
// IndexedDB before main() starts, and engine/files calls Module.skyrendPersistSaves() after every
// write or deletion to copy them back.
//
// Output: the game's log goes to the browser console as log lines (stdout) and warnings
// (stderr); a failure the game reports is not an error of the page.
var Module = typeof Module !== "undefined" ? Module : {};

Module.canvas = Module.canvas || document.getElementById("canvas");
Module.print = Module.print || ((text) => console.log(text));
Module.printErr = Module.printErr || ((text) => console.warn(text));

Module.preRun = Module.preRun || [];
Module.preRun.push(() => {
  const SAVE_ROOT = "/libsdl";
  FS.mkdir(SAVE_ROOT);
  FS.mount(IDBFS, {}, SAVE_ROOT);
  addRunDependency("skyrend-saves");
  FS.syncfs(true, (error) => {
    // A browser without IndexedDB (a private window in some browsers) still plays; its saves
    // last until the page is closed.
    if (error) console.warn("Saves stay in this page only: IndexedDB could not be read (" + error + ")");
    removeRunDependency("skyrend-saves");
  });

  // One tab of the game owns the saves (the origin's IndexedDB is shared by all its tabs): a
  // second tab plays without saving instead of overwriting the first one's progress. The lock is
  // held for the page's life; a reload waits a moment for the page it replaces to let it go.
  Module.skyrendSavesHeldElsewhere = false;
  if (navigator.locks && navigator.locks.request) {
    addRunDependency("skyrend-save-lock");
    let settled = false;
    const settle = (held_elsewhere) => {
      if (settled) return;
      settled = true;
      Module.skyrendSavesHeldElsewhere = held_elsewhere;
      removeRunDependency("skyrend-save-lock");
    };
    const give_up = new AbortController();
    const wait = setTimeout(() => {
      give_up.abort();
      settle(true);
    }, 2000);
    navigator.locks
      .request("skyrend-saves", { signal: give_up.signal }, () => {
        clearTimeout(wait);
        settle(false);
        return new Promise(() => {});  // never let go while the page lives
      })
      .catch(() => settle(true));
  }

  // One copy at a time; changes made during a copy are taken by one more copy right after it.
  let copying = false;
  let again = false;
  const copy = () => {
    copying = true;
    again = false;
    FS.syncfs(false, (error) => {
      if (error) console.warn("Could not copy the saves to IndexedDB (" + error + ")");
      copying = false;
      if (again) copy();
      else if (Module.onSavesPersisted) Module.onSavesPersisted();
    });
  };
  Module.skyrendPersistSaves = () => {
    if (copying) again = true;
    else copy();
  };
  Module.skyrendSavesBusy = () => copying;
});
