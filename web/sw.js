// The site's service worker: the lesson without the network after a first
// visit. The build puts its version and its file list above this line
// (self.morvanelBuild). One cache holds one build whole, filled when the
// worker is installed, and a new build's worker removes the old one's cache,
// so old code never runs with new pictures or the other way round.
'use strict';

const build = self.morvanelBuild;
// The scope is in the name: two copies of the site at two paths of one
// origin keep their caches apart.
const kPrefix = 'morvanel ' + self.registration.scope + ' ';
const cacheName = kPrefix + build.version;
// Past this the network counts as gone and the cached build is served.
const kNetworkLimitMs = 4000;

const scopeUrl = new URL(self.registration.scope);
const precache = build.precache.map((name) => new URL(name, scopeUrl).href);
const immutable = new Set(build.immutable.map((name) => new URL(name, scopeUrl).href));
const sets = new Set(build.sets.map((name) => new URL(name, scopeUrl).href));

self.addEventListener('install', (event) => {
  event.waitUntil(
    caches
      .open(cacheName)
      // Content-named files may come from the browser's cache; the others are asked again.
      .then((cache) => cache.addAll(precache.map((url) => new Request(url, { cache: immutable.has(url) ? 'default' : 'no-cache' }))))
      .then(() => self.skipWaiting()),
  );
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches
      .keys()
      .then((names) => Promise.all(names.filter((n) => n.startsWith(kPrefix) && n !== cacheName).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()),
  );
});

// A page asks for the set it shows to be kept (it may have fetched it before
// this worker was there).
self.addEventListener('message', (event) => {
  const data = event.data || {};
  if (data.type !== 'morvanel:keep' || !Array.isArray(data.urls)) return;
  const urls = data.urls.map((u) => new URL(u, scopeUrl).href).filter((u) => sets.has(u));
  event.waitUntil(
    caches.open(cacheName).then(async (cache) => {
      for (const url of urls) if (!(await cache.match(url))) await cache.add(url);
      if (event.source) event.source.postMessage({ type: 'morvanel:kept', version: build.version, urls });
    }).catch((error) => {
      if (event.source) event.source.postMessage({ type: 'morvanel:kept', version: build.version, urls: [], error: String(error) });
    }),
  );
});

function withLimit(promise, ms) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error('no answer in ' + ms + ' ms')), ms);
    promise.then((v) => { clearTimeout(timer); resolve(v); }, (e) => { clearTimeout(timer); reject(e); });
  });
}

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  if (url.origin !== scopeUrl.origin || !url.href.startsWith(scopeUrl.href)) return;
  const bare = url.origin + url.pathname;

  if (immutable.has(bare)) {
    // The name is the content: the cache's copy is the right one. A set
    // used for the first time is kept.
    event.respondWith(
      caches.open(cacheName).then(async (cache) => {
        const hit = await cache.match(bare);
        if (hit) return hit;
        const response = await fetch(request);
        if (response.ok && sets.has(bare)) cache.put(bare, response.clone()).catch(() => {});
        return response;
      }),
    );
    return;
  }
  // The page, settings.json and the rest: the network's answer when there is
  // one, so a new build is seen at the next visit; else this build's copy.
  // What the network gives is not stored: the cache holds this build alone.
  const page = request.mode === 'navigate' || bare === scopeUrl.href;
  const fromCache = () => caches.match(page ? new URL('index.html', scopeUrl).href : bare, { cacheName });
  event.respondWith(
    withLimit(fetch(request.url, { cache: 'no-cache', credentials: 'same-origin' }), kNetworkLimitMs).then(
      async (response) => (response.status >= 500 && (await fromCache())) || response,
      async (error) => {
        const cached = await fromCache();
        if (cached) return cached;
        throw error;
      },
    ),
  );
});
