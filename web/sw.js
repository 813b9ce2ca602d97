// Keeps the game playable offline and quick to start again. The build writes its version (a hash
// of the page's files) and the list below into this file, so a new build is a new worker: it
// fetches the new files at install and drops the old copy when it takes over. The page's files
// are answered from the copy first; fonts fetched by need join it on their first fetch.
const VERSION = "@VERSION@";
const CACHE = "stackwell-" + VERSION;
const FILES = ["@FILES@"];

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    await cache.addAll(FILES);
    // The fonts a player already had come along into the new copy, so an update keeps the
    // language they play in working offline.
    for (const name of await caches.keys()) {
      if (name === CACHE || !name.startsWith("stackwell-")) continue;
      const old = await caches.open(name);
      for (const request of await old.keys()) {
        if (new URL(request.url).pathname.includes("/fonts/")) await cache.add(request.url).catch(() => {});
      }
    }
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil(
    caches.keys()
      .then((keys) => Promise.all(keys.filter((k) => k !== CACHE && k.startsWith("stackwell-")).map((k) => caches.delete(k))))
      .then(() => self.clients.claim()));
});

// The page asks to keep a font it fetched before this worker ran; it is in the browser's HTTP
// cache then, so no second download. Only this page's own font files are taken.
self.addEventListener("message", (event) => {
  let url;
  try { url = new URL(String(event.data && event.data.keep), self.registration.scope); } catch (e) { return; }
  if (url.origin !== self.location.origin || !/\/fonts\/[\w.-]+\.ttf$/.test(url.pathname)) return;
  event.waitUntil((async () => {
    const cache = await caches.open(CACHE);
    if (await cache.match(url)) return;
    const response = await fetch(url, { cache: "force-cache" });
    if (response.ok) await cache.put(url, response);
  })().catch(() => {}));
});

// The copy first; then the network, keeping what it sends for next time. Other requests (the
// API server, anything not of this page) go to the network untouched.
self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(CACHE);
    const hit = await cache.match(request, { ignoreSearch: true });
    if (hit) return hit;
    try {
      const response = await fetch(request);
      if (response.ok && response.type === "basic") await cache.put(request, response.clone());
      return response;
    } catch (e) {
      if (request.mode === "navigate") {
        const page = await cache.match("stackwell.html");
        if (page) return page;
      }
      return Response.error();
    }
  })());
});
