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
