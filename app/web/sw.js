// The offline copy of one build of the game (tools/web/stamp_build.mjs writes the version and the
// list of files into build-web/sw.js). Installing stores every file of the build in a cache named
// after its version; once active, it removes the caches of other builds. The page's own files are
// answered from the cache, so a second visit loads from it and plays offline; anything else (the
// leaderboard service on another address) goes to the network as usual.
const VERSION = "__SKYREND_VERSION__";
const FILES = __SKYREND_FILES__;
const CACHE = "skyrend-" + VERSION;

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(CACHE)
                    .then((cache) => cache.addAll(FILES.map((file) => new Request(file, { cache: "no-cache" }))))
                    .then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => {
  event.waitUntil(caches.keys()
                    .then((names) => Promise.all(names.filter((name) => name.startsWith("skyrend-") && name !== CACHE)
                                                       .map((name) => caches.delete(name))))
                    .then(() => self.clients.claim()));
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  // The page with developer options in its address is still the page.
  const navigation = request.mode === "navigate";
  event.respondWith(caches.open(CACHE)
                      .then((cache) => cache.match(navigation ? "./" : request, { ignoreSearch: navigation }))
                      .then((hit) => hit || fetch(request)));
});
