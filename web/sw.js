// Keeps the page and its files so that the game starts with no network after one visit. One
// cache per build: the page comes from the network when there is one (so a new build is seen on
// the next visit), else from the cache; the other files are named by their content and never
// change, so the cache answers for them first. A build's cache is filled whole before its worker
// takes over, and the caches of other builds then go: a page never mixes two builds' files.
'use strict';
const CACHE = 'zodi-vod-odido-@ZODI_BUILD_ID@';
const FILES = [
@ZODI_SITE_FILES@];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE)
    .then((cache) => cache.addAll(FILES.map((file) => new Request(file, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((name) => name.startsWith('zodi-vod-odido-') &&
                                                        name !== CACHE)
                                      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET')
    return;
  if (request.mode === 'navigate') {
    // Checked with the server each time, so that a new build is never hidden by a stale copy.
    event.respondWith(fetch(request.url, { cache: 'no-cache', credentials: 'same-origin' })
      .catch(() => caches.open(CACHE).then((cache) => cache.match('index.html')))
      .then((response) => response || Response.error()));
    return;
  }
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(request))
    .then((response) => response || fetch(request)));
});
