// What the page knows of its build, and what lets it work without the
// network: the picture set of one language fetched as soon as the page
// knows which, the wasm by its content name, the service worker that keeps
// the site for later visits, and, for the single-file edition, everything
// read from the file itself (where the browser keeps no storage for a file,
// store.js says so). page.js asks for all of it through window.morvanelSite.
'use strict';

(function () {
  const meta = document.querySelector('meta[name="morvanel-build"]');
  // A page copied without a build (the sources opened directly) has no sets.
  const build = meta ? JSON.parse(meta.content) : { languages: [], sets: {}, defaultLanguage: 'en' };
  const embedded = !!build.embedded;

  function base64Bytes(text) {
    const binary = atob(text.replace(/\s+/g, ''));
    const bytes = new Uint8Array(binary.length);
    for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // The set's archive: a little-endian 32-bit length, a JSON list of
  // [name, size], then the files' bytes in that order.
  function unpack(buffer) {
    const bytes = new Uint8Array(buffer);
    const indexLength = new DataView(bytes.buffer, bytes.byteOffset, 4).getUint32(0, true);
    const index = JSON.parse(new TextDecoder().decode(bytes.subarray(4, 4 + indexLength)));
    const files = [];
    let at = 4 + indexLength;
    for (const [name, size] of index) {
      if (at + size > bytes.length) throw new Error('the picture set is cut short at ' + name);
      files.push([name, bytes.subarray(at, at + size)]);
      at += size;
    }
    return files;
  }

  const sets = {};
  // The set of one language, fetched once; resolves to its files.
  function pictureSet(lang) {
    if (!sets[lang]) {
      const name = build.sets[lang];
      if (!name) return Promise.reject(new Error('the site has no pictures for ' + lang));
      sets[lang] = embedded
        ? Promise.resolve().then(() => unpack(base64Bytes(document.getElementById(name).textContent)))
        : fetch(name).catch((error) => {
            throw new Error(name + ': ' + (error.message || error));
          }).then((r) => {
            if (!r.ok) throw new Error(name + ': ' + r.status + ' ' + r.statusText);
            return r.arrayBuffer();
          }).then(unpack);
    }
    return sets[lang];
  }

  // Where the program's own files are: the wasm under its content name.
  function locateFile(file, prefix) {
    if (file === 'morvanel.wasm' && build.wasm) return prefix + build.wasm;
    return prefix + file;
  }

  // Settles once the worker keeps this build and the set shown: from then
  // on the lesson opens without the network. Rejects where there is none.
  let keptLanguage = null;
  function keepOffline(lang) {
    keptLanguage = lang;
    if (embedded || !('serviceWorker' in navigator) || location.protocol === 'file:')
      return Promise.reject(new Error('no service worker here'));
    // A copy of the site without sw.js (a SCORM package) stays online only.
    return navigator.serviceWorker
      .register('sw.js', { updateViaCache: 'none' })
      .then(async (registration) => {
        await navigator.serviceWorker.ready;
        // The worker of an older build may still be the active one while this
        // build's is installed: the page waits for its own.
        for (let tries = 0; tries < 3; ++tries) {
          const kept = await keep(registration.active);
          if (kept === build.version) return kept;
          await nextWorker(registration);
        }
        throw new Error('the service worker keeps another build');
      });
  }

  function keep(worker) {
    return new Promise((resolve, reject) => {
      const onMessage = (e) => {
        if (!e.data || e.data.type !== 'morvanel:kept') return;
        navigator.serviceWorker.removeEventListener('message', onMessage);
        if (e.data.error) reject(new Error(e.data.error));
        else resolve(e.data.version);
      };
      navigator.serviceWorker.addEventListener('message', onMessage);
      worker.postMessage({ type: 'morvanel:keep', urls: [build.sets[keptLanguage]] });
    });
  }

  // Settles when a worker being installed (or found by an update) is active.
  function nextWorker(registration) {
    const activated = (worker) => new Promise((resolve) => {
      if (worker.state === 'activated' || worker.state === 'redundant') return resolve();
      worker.addEventListener('statechange', () => {
        if (worker.state === 'activated' || worker.state === 'redundant') resolve();
      });
    });
    const pending = registration.installing || registration.waiting;
    if (pending) return activated(pending);
    return new Promise((resolve, reject) => {
      registration.addEventListener('updatefound', () => activated(registration.installing).then(resolve), { once: true });
      registration.update().then(() => {
        if (!registration.installing && !registration.waiting) resolve();
      }, reject);
    });
  }

  window.morvanelSite = {
    build,
    embedded,
    languages: build.languages,
    defaultLanguage: build.defaultLanguage,
    pictureSet,
    locateFile,
    wasmBinary: () => (embedded ? base64Bytes(document.getElementById('morvanel-wasm').textContent) : undefined),
    keepOffline,
  };
})();
