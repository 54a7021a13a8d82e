// The browser build's start-up, run before main() (linked with --pre-js).
//
// The save folder: SDL's per-user folder in a browser is /libsdl/<org>/<app>/ (what save://
// names). /libsdl is an IndexedDB-backed folder (IDBFS): its files are read from the page's
// IndexedDB before main() starts, and engine/files calls Module.skyrendPersistSaves() after every
// write or deletion to copy them back (below).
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
    // Just read, the folder is what IndexedDB holds.
    if (!error) {
      IDBFS.getLocalSet(mount(), (local_error, set) => {
        if (local_error) return;
        stored = {};
        for (const path of Object.keys(set.entries)) stored[path] = set.entries[path].timestamp.getTime();
      });
    }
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

  // Copies to IndexedDB. A copy reads the save folder in one go, in the same turn of the page's
  // event loop as the game's writes, and hands every changed file to one IndexedDB transaction
  // at once: the folder cannot change between the look and the read (a save group's journal and
  // temporary files come and go within one frame, and a copy that listed them and read them a
  // moment later found them gone: "FS error"), and a tab closed right after a save still gets
  // the transaction, which IndexedDB finishes on its own. Copies of one frame's changes are taken
  // together (a microtask, after the frame's code). A failed copy is tried again, a little later
  // each time, until one succeeds; "stored" is then what IndexedDB holds, by path and time.
  let stored = null;      // path -> modification time (ms) in IndexedDB; null: not known
  let queued = false;
  let in_flight = 0;
  let failures = 0;
  let retry_timer = 0;
  const mount = () => FS.lookupPath(SAVE_ROOT).node.mount;
  const read_stored = (done) => {
    IDBFS.getRemoteSet(mount(), (error, remote) => {
      if (error) return done(error);
      stored = {};
      for (const path of Object.keys(remote.entries)) stored[path] = remote.entries[path].timestamp.getTime();
      done(null);
    });
  };
  const failed = (error) => {
    stored = null;  // read again before the next copy
    ++failures;
    if (failures >= 3) console.warn("Could not copy the saves to IndexedDB (" + error + "); trying again");
    clearTimeout(retry_timer);
    retry_timer = setTimeout(copy_now, Math.min(200 * Math.pow(2, failures), 5000));
  };
  const copy_now = () => {
    queued = false;
    if (stored === null) {
      read_stored((error) => (error ? failed(error) : copy_now()));
      return;
    }
    let local;
    IDBFS.getLocalSet(mount(), (error, set) => {
      if (error) return failed(error);
      local = set;
    });
    if (!local) return;
    const changed = Object.keys(local.entries).filter((path) => stored[path] !== local.entries[path].timestamp.getTime());
    const removed = Object.keys(stored).filter((path) => !(path in local.entries));
    if (changed.length === 0 && removed.length === 0) {
      if (in_flight === 0 && Module.onSavesPersisted) Module.onSavesPersisted();
      return;
    }
    IDBFS.getDB(SAVE_ROOT, (error, db) => {
      if (error) return failed(error);
      let transaction;
      const entries = [];
      try {
        // Read now, all of it, before the game runs again.
        for (const path of changed.sort()) {
          IDBFS.loadLocalEntry(path, (read_error, entry) => {
            if (read_error) throw read_error;
            entries.push({ path: path, entry: entry });
          });
        }
        transaction = db.transaction([IDBFS.DB_STORE_NAME], "readwrite");
        const store = transaction.objectStore(IDBFS.DB_STORE_NAME);
        for (const item of entries) store.put(item.entry, item.path);
        for (const path of removed.sort().reverse()) store.delete(path);
      } catch (copy_error) {
        return failed(copy_error);
      }
      // What IndexedDB holds once this transaction lands; a failure reads it again.
      for (const item of entries) stored[item.path] = item.entry.timestamp.getTime();
      for (const path of removed) delete stored[path];
      ++in_flight;
      transaction.oncomplete = () => {
        --in_flight;
        failures = 0;
        if (in_flight === 0 && !queued && Module.onSavesPersisted) Module.onSavesPersisted();
      };
      transaction.onabort = transaction.onerror = (event) => {
        if (event && event.preventDefault) event.preventDefault();
        if (transaction.skyrend_failed) return;
        transaction.skyrend_failed = true;
        --in_flight;
        failed(transaction.error || "aborted");
      };
    });
  };
  Module.skyrendPersistSaves = () => {
    if (queued) return;
    queued = true;
    queueMicrotask(copy_now);
  };
  Module.skyrendSavesBusy = () => queued || in_flight > 0;
});
