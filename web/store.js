// The module's files in the browser: one IndexedDB database for each copy of
// the site, named by the site's path, so that two copies on one origin keep
// apart; and one tab at a time on it (Web Locks), so that two tabs do not
// write over each other's files. A save writes all the files in one
// transaction: it is kept whole or not at all, and a failure is told.
'use strict';

(function () {
  const kFileStore = 'files';
  // What the page kept before the store had its own key: one store for every
  // copy on the origin, the toolchain's IndexedDB file system at /data.
  const kOldName = '/data';
  const kOldStore = 'FILE_DATA';

  // The site's path: the address's directory, '/lessons/pond/' for
  // /lessons/pond/index.html and for /lessons/pond/.
  const sitePath = location.pathname.slice(0, location.pathname.lastIndexOf('/') + 1);
  const key = 'morvanel:' + sitePath;

  function done(request) {
    return new Promise((resolve, reject) => {
      request.onsuccess = () => resolve(request.result);
      request.onerror = (e) => {
        e.preventDefault();
        reject(request.error);
      };
    });
  }
  function finished(transaction) {
    return new Promise((resolve, reject) => {
      transaction.oncomplete = () => resolve();
      // A transaction the browser refuses to commit (no room left) aborts
      // without a failed request.
      transaction.onabort = () => reject(transaction.error || new Error('the save was refused'));
      transaction.onerror = (e) => e.preventDefault();
    });
  }

  function openStore() {
    let created = false;
    const request = indexedDB.open(key, 1);
    request.onupgradeneeded = (e) => {
      created = e.oldVersion === 0;
      request.result.createObjectStore(kFileStore);
    };
    return done(request).then((db) => ({ db, created }));
  }

  // The old shared store, when there is one, without making one.
  function openOldStore() {
    const request = indexedDB.open(kOldName);
    request.onupgradeneeded = () => request.transaction.abort();
    return done(request).then(
      (db) => (db.objectStoreNames.contains(kOldStore) ? db : (db.close(), null)),
      () => null);
  }

  async function readOldFiles(isModuleFile) {
    const old = await openOldStore();
    if (!old) return null;
    const files = {};
    const store = old.transaction([kOldStore], 'readonly').objectStore(kOldStore);
    const [keys, values] = await Promise.all([done(store.getAllKeys()), done(store.getAll())]);
    keys.forEach((path, i) => {
      const name = String(path).slice(kOldName.length + 1);
      if (String(path).startsWith(kOldName + '/') && isModuleFile(name) && values[i] && values[i].contents)
        files[name] = new Uint8Array(values[i].contents);
    });
    old.close();
    return files;
  }

  function withLock(name, work) {
    if (!navigator.locks) return work();
    return navigator.locks.request(name, work);
  }

  class Store {
    constructor(db) {
      this.db = db;
      this.saving = Promise.resolve(true);
    }

    async load() {
      const store = this.db.transaction([kFileStore], 'readonly').objectStore(kFileStore);
      const [names, contents] = await Promise.all([done(store.getAllKeys()), done(store.getAll())]);
      const files = {};
      names.forEach((name, i) => (files[name] = contents[i]));
      return files;
    }

    // Replaces what is stored with files (name to bytes), once the saves
    // asked for before it are done; resolves to whether it was kept.
    save(files) {
      const run = () => {
        const transaction = this.db.transaction([kFileStore], 'readwrite');
        const store = transaction.objectStore(kFileStore);
        store.clear();
        for (const [name, bytes] of Object.entries(files)) store.put(bytes, name);
        return finished(transaction);
      };
      this.saving = this.saving.then(run).then(() => true, (error) => {
        this.onFailure(error);
        return false;
      });
      return this.saving;
    }

    onFailure() {}
  }

  // Opens this copy's store. A new one takes over the old shared store's
  // module files, once: the old store goes then, so no other copy takes them.
  async function open(isModuleFile) {
    const { db, created } = await openStore();
    const store = new Store(db);
    if (created) {
      await withLock('morvanel:old-store', async () => {
        const files = await readOldFiles(isModuleFile);
        if (!files) return;
        const transaction = db.transaction([kFileStore], 'readwrite');
        for (const [name, bytes] of Object.entries(files)) transaction.objectStore(kFileStore).put(bytes, name);
        await finished(transaction);
        await new Promise((resolve) => {
          const request = indexedDB.deleteDatabase(kOldName);
          request.onsuccess = request.onerror = request.onblocked = () => resolve();
        });
      }).catch((error) => console.warn('morvanel: the files kept before could not be taken over:', error));
    }
    return store;
  }

  // One tab at a time runs the lesson of this store. Resolves once this tab
  // holds it; until then waiting() is told, with a function that asks the
  // tab holding it to give it up. onAsked is called in the holding tab when
  // another asks: it resolves once this tab has stored its files and stopped.
  // The store is let go with the function the promise resolves to.
  function hold({ waiting, onAsked }) {
    if (!navigator.locks) {
      console.warn('morvanel: this browser cannot tell one tab from another here (no Web Locks): ' +
        'two tabs of this lesson would write over each other\'s files');
      return Promise.resolve(() => {});
    }
    const channel = new BroadcastChannel(key);
    return new Promise((resolve) => {
      let release = null;
      const held = new Promise((r) => (release = r));
      let asked = false;
      channel.onmessage = (e) => {
        if (e.data !== 'give-up' || asked || !release.holding) return;
        asked = true;
        Promise.resolve(onAsked()).finally(() => release());
      };
      const granted = (lock) => {
        if (!lock) return null;
        release.holding = true;
        resolve(() => release());
        return held;
      };
      navigator.locks.request(key, { ifAvailable: true }, granted).then(() => {
        if (release.holding) return;
        waiting(() => {
          channel.postMessage('give-up');
          navigator.locks.request(key, granted);
        });
      }, (error) => {
        // No locks where there is no storage either (an opaque origin).
        console.warn('morvanel: no tab can hold the store here:', error);
        resolve(() => {});
      });
    });
  }

  window.morvanelStore = { key, sitePath, open, hold };
})();
