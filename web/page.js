// The page around the lesson: it gathers the browser's events for the
// program's polls, puts the frames the program draws on the canvas, sounds
// the speaker, keeps the module's files in the browser's storage and talks
// to a lesson host that embeds the page. The program itself is morvanel.js.
'use strict';

(function () {
  const kModuleDir = '/data';
  const kPictureWidth = 640;
  const kPictureHeight = 350;
  // A file a host may hand in or get back: one of the module's own, by a DOS
  // name that is not a device's.
  const kModuleFileName = /^[A-Za-z0-9_-]{1,8}\.(v|nv|dtf|ds)$/i;
  const kDeviceName = /^(con|prn|aux|nul|com[1-9]|lpt[1-9])\./i;
  // The largest file a host may hand in: the module keeps every name of the
  // variables and name files on its heap, and these leave it room.
  const kLargestFile = 65536;
  const kLargestNameFile = 16384;
  const kLongestTail = 126;
  const kMessagePrefix = 'morvanel:';
  // Event kinds and modifier bits as web_frontend.cpp reads them.
  const Kind = { move: 1, down: 2, up: 3, keyDown: 4, keyUp: 5, focus: 6, blur: 7, stop: 8, place: 9 };
  const Mod = { shift: 1, ctrl: 2, alt: 4, capsLock: 8, numLock: 16, repeat: 32 };
  const notice = window.morvanelNotice;

  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const image = context.createImageData(kPictureWidth, kPictureHeight);

  // --- events, waiting -------------------------------------------------------
  const queue = [];
  let waker = null;
  const channel = new MessageChannel();
  const yielders = [];
  channel.port1.onmessage = () => {
    const resolve = yielders.shift();
    if (resolve) resolve(0);
  };

  // Only a running program takes events; the focus it starts with it asks for itself.
  function push(kind, x, y, detail, code) {
    if (!running()) return;
    queue.push({ kind, t: Math.floor(performance.now()), x, y, detail, code });
    if (waker) waker(1);
  }

  // Settles at the next event or after limitMs; a short limit only lets the
  // browser run once (timers are not finer than a few milliseconds).
  function wait(limitMs) {
    if (queue.length) return Promise.resolve(1);
    return new Promise((resolve) => {
      let timer = 0;
      const done = (arrived) => {
        if (timer) clearTimeout(timer);
        if (waker === done) waker = null;
        resolve(arrived);
      };
      waker = done;
      if (limitMs < 4) {
        yielders.push(done);
        channel.port2.postMessage(0);
      } else {
        timer = setTimeout(() => done(0), limitMs);
      }
    });
  }

  function takeEvent(heap, at, writeCode) {
    const e = queue.shift();
    if (!e) return 0;
    heap[at] = e.kind;
    heap[at + 1] = e.t;
    heap[at + 2] = e.x;
    heap[at + 3] = e.y;
    heap[at + 4] = e.detail;
    if (e.code) writeCode(e.code);
    return 1;
  }

  // The picture pixel under a point of the page; beyond the picture it lies
  // outside 0..639 or 0..349, and the mouse driver's range holds it in.
  function picturePoint(e) {
    const r = canvas.getBoundingClientRect();
    if (r.width <= 0 || r.height <= 0) return [0, 0];
    return [
      Math.floor(((e.clientX - r.left) * kPictureWidth) / r.width),
      Math.floor(((e.clientY - r.top) * kPictureHeight) / r.height),
    ];
  }

  // Pointer events report the first button only as pointerdown; the others
  // come as changes of `buttons`, so the held set is compared each time.
  const kButtonBit = [1, 4, 2]; // DOM button 0 left, 1 middle, 2 right
  let heldButtons = 0;
  let lastPoint = null;
  // Events on the described screen's buttons (described.js) are theirs.
  function pageOwns(e) {
    return e.target instanceof Element && e.target.closest('[data-page-own]') !== null;
  }

  function onPointer(e) {
    if (!e.isPrimary || pageOwns(e)) return;
    const [x, y] = picturePoint(e);
    let held = e.type === 'pointercancel' ? 0 : e.buttons & 7;
    const bit = kButtonBit[e.button] || 0;
    if (e.type === 'pointerdown') held |= bit;
    if (e.type === 'pointerup') held &= ~bit;
    if (!lastPoint || lastPoint[0] !== x || lastPoint[1] !== y) {
      push(Kind.move, x, y, 0);
      lastPoint = [x, y];
    }
    // Bits 1 left, 2 right, 4 middle: the machine's buttons 0, 1, 2.
    for (let b = 0; b < 3; ++b) {
      const mask = 1 << b;
      if ((held & mask) !== (heldButtons & mask)) push(held & mask ? Kind.down : Kind.up, x, y, b);
    }
    heldButtons = held;
    if (e.type === 'pointerdown') {
      firstGesture();
      if (e.target === canvas) canvas.setPointerCapture(e.pointerId);
      e.preventDefault();
    }
  }
  for (const type of ['pointermove', 'pointerdown', 'pointerup', 'pointercancel'])
    window.addEventListener(type, onPointer, { passive: false });
  window.addEventListener('contextmenu', (e) => e.preventDefault());
  // Full screen on request: a double click or double tap on the black border
  // (a double click on the picture is the lesson's), or Alt+Enter.
  window.addEventListener('dblclick', (e) => {
    if (e.target !== canvas) toggleFullscreen();
  });

  function modifiers(e) {
    let m = 0;
    if (e.shiftKey) m |= Mod.shift;
    if (e.ctrlKey) m |= Mod.ctrl;
    if (e.altKey) m |= Mod.alt;
    if (e.getModifierState && e.getModifierState('CapsLock')) m |= Mod.capsLock;
    if (e.getModifierState && e.getModifierState('NumLock')) m |= Mod.numLock;
    if (e.repeat) m |= Mod.repeat;
    return m;
  }
  // Keys the browser would act on itself (scrolling, going back) are kept
  // for the lesson; the browser's own shortcuts with Ctrl or the function
  // keys stay the browser's, except Ctrl+Break and Ctrl+C.
  function keepFromBrowser(e) {
    if (e.metaKey) return false;
    if (e.ctrlKey) return e.code === 'Pause' || e.code === 'KeyC' || e.code === 'Cancel';
    if (e.altKey) return e.code === 'Enter' || e.code === 'NumpadEnter';
    return !/^F\d+$/.test(e.code);
  }
  // Tab moves the focus through the described screen's buttons, never into the lesson.
  const leftToPage = (e) => pageOwns(e) || e.code === 'Tab';
  window.addEventListener('keydown', (e) => {
    firstGesture();
    if (leftToPage(e)) return;
    push(Kind.keyDown, 0, 0, modifiers(e), e.code);
    if (keepFromBrowser(e)) e.preventDefault();
  });
  window.addEventListener('keyup', (e) => {
    if (!leftToPage(e)) push(Kind.keyUp, 0, 0, modifiers(e), e.code);
  });
  window.addEventListener('focus', () => push(Kind.focus, 0, 0, 0));
  window.addEventListener('blur', () => push(Kind.blur, 0, 0, 0));

  function toggleFullscreen() {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (document.documentElement.requestFullscreen) {
      document.documentElement.requestFullscreen().catch(() => {});
    }
  }

  // --- the picture -----------------------------------------------------------
  // For the page's benchmarks: what presenting frames has cost.
  const stats = { frames: 0, firstFrameMs: -1, frameMsTotal: 0, frameMsMax: 0 };
  function draw(pixels, renderMs) {
    const started = performance.now();
    image.data.set(pixels);
    context.putImageData(image, 0, 0);
    const frameMs = renderMs + performance.now() - started;
    if (stats.frames === 0) stats.firstFrameMs = performance.now();
    ++stats.frames;
    stats.frameMsTotal += frameMs;
    stats.frameMsMax = Math.max(stats.frameMsMax, frameMs);
  }

  // --- the speaker -----------------------------------------------------------
  // Browsers let a page sound only after the learner has done something on
  // it; tones before that are not heard. The context is suspended while
  // silent, so a quiet page costs the audio thread nothing.
  let audio = null;
  let oscillator = null;
  let gain = null;
  let toneHz = 0;
  let suspendTimer = 0;
  // The learner's first click or key: sound is allowed from then on, and full
  // screen, when the school asks for it, may be entered.
  let fullscreenAsked = false;
  function firstGesture() {
    if (classroom.fullScreen && !fullscreenAsked && !document.fullscreenElement) {
      fullscreenAsked = true;
      toggleFullscreen();
    }
    unlockAudio();
  }
  function unlockAudio() {
    if (audio) return;
    const AudioContextClass = window.AudioContext || window.webkitAudioContext;
    if (!AudioContextClass) return;
    try {
      audio = new AudioContextClass();
    } catch (error) {
      return;
    }
    oscillator = audio.createOscillator();
    oscillator.type = 'square';
    gain = audio.createGain();
    gain.gain.value = 0;
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start();
    applyTone();
  }
  function applyTone() {
    if (!audio) return;
    clearTimeout(suspendTimer);
    const now = audio.currentTime;
    if (toneHz > 0) {
      oscillator.frequency.setValueAtTime(toneHz, now);
      gain.gain.setValueAtTime(0.08, now);
      audio.resume().catch(() => {});
    } else {
      gain.gain.setValueAtTime(0, now);
      suspendTimer = setTimeout(() => {
        if (toneHz === 0) audio.suspend().catch(() => {});
      }, 1000);
    }
  }
  function tone(hz) {
    toneHz = classroom.sound && hz > 20 && hz < 20000 ? hz : 0;
    applyTone();
  }
  function silence() {
    toneHz = 0;
    applyTone();
  }

  // --- the module's files ----------------------------------------------------
  // The site's store (store.js); null where there is none to be had (blocked
  // storage), and then nothing is kept. Only the tab holding it writes it.
  let store = null;
  let holding = false;
  let saveFailureTold = false;
  // Writes the module's files to the store; resolves to whether they were kept.
  function persist() {
    if (!store || !holding) return Promise.resolve(false);
    return store.save(moduleFiles());
  }
  function saveFailed(error) {
    console.warn('morvanel: the module\'s files could not be stored:', error);
    if (saveFailureTold) return;
    saveFailureTold = true;
    notice.show('page save failed', { lang: lessonLanguage() });
  }

  function moduleFiles() {
    const files = {};
    for (const name of Module.FS.readdir(kModuleDir)) {
      if (!kModuleFileName.test(name)) continue;
      const path = kModuleDir + '/' + name;
      if (Module.FS.isFile(Module.FS.stat(path).mode)) files[name] = Module.FS.readFile(path);
    }
    return files;
  }

  // What a host sent, for an error message: no more than a line of it.
  function quoted(text) {
    text = String(text);
    return text.length > 64 ? text.slice(0, 64) + '… (' + text.length + ' characters)' : text;
  }

  function byteLength(content) {
    return typeof content === 'string' ? new TextEncoder().encode(content).length : content.byteLength;
  }

  // Throws at the first thing wrong with the files a host hands in.
  function checkFiles(files) {
    if (typeof files !== 'object' || files === null || Array.isArray(files))
      throw new Error('files is not an object of file names');
    for (const [name, content] of Object.entries(files)) {
      if (!kModuleFileName.test(name) || kDeviceName.test(name)) throw new Error('not a module file name: ' + quoted(name));
      if (!(content === null || typeof content === 'string' || content instanceof Uint8Array ||
            content instanceof ArrayBuffer))
        throw new Error('the content of ' + name + ' is neither bytes nor text');
      const largest = /\.nv$/i.test(name) ? kLargestNameFile : kLargestFile;
      if (content !== null && byteLength(content) > largest)
        throw new Error(name + ' is larger than ' + largest + ' bytes');
    }
  }

  // Puts the host's files in place; a name in another letter case is the
  // same file on DOS, so that one goes. null removes a file.
  function putFiles(files) {
    for (const [name, content] of Object.entries(files)) {
      for (const existing of Module.FS.readdir(kModuleDir))
        if (existing.toLowerCase() === name.toLowerCase()) Module.FS.unlink(kModuleDir + '/' + existing);
      if (content === null) continue;
      const bytes = content instanceof ArrayBuffer ? new Uint8Array(content) : content;
      Module.FS.writeFile(kModuleDir + '/' + name, bytes);
    }
  }

  // --- the lesson host -------------------------------------------------------
  const allowedOrigins = new Set();
  let host = null;
  let lastStep = 0;
  // A start asked for (by the address or the host), and the module started.
  let startAsked = false;
  let started = false;
  let exitStatus = null;

  // A missing settings.json means the defaults; one that does not read as an
  // object of settings, the defaults with a warning.
  function readSettings() {
    return fetch('settings.json', { cache: 'no-cache' })
      .then((r) => (r.ok ? r.json() : {}), () => ({}))
      .catch(() => null)
      .then((settings) => {
        if (typeof settings !== 'object' || settings === null || Array.isArray(settings)) {
          console.warn('morvanel: settings.json is not an object of settings; the defaults are used');
          settings = {};
        }
        takeClassroom(settings);
        const listed = Array.isArray(settings.allowedOrigins) ? settings.allowedOrigins : [];
        for (const origin of listed) {
          let exact = null;
          try {
            exact = new URL(origin).origin;
          } catch (error) {}
          if (typeof origin !== 'string' || exact !== origin || exact === 'null') {
            console.warn('morvanel: settings.json: not an origin, left out: ' + origin);
            continue;
          }
          allowedOrigins.add(origin);
        }
        if (allowedOrigins.size === 0 && location.origin !== 'null') allowedOrigins.add(location.origin);
      });
  }

  function tellHost(message) {
    message.type = kMessagePrefix + message.type;
    if (host) {
      // A host window that has gone away is told nothing.
      if (host.source) host.source.postMessage(message, host.origin);
    } else if (window.parent !== window) {
      // Until the host has spoken, only its window can be told, and only when
      // it is at an allowed origin (the browser drops the message otherwise).
      for (const origin of allowedOrigins) window.parent.postMessage(message, origin);
    }
  }

  function onMessage(e) {
    if (!allowedOrigins.has(e.origin)) {
      console.warn('morvanel: ignored a message from ' + e.origin);
      return;
    }
    const data = e.data;
    if (!data || typeof data.type !== 'string' || !data.type.startsWith(kMessagePrefix)) return;
    // The host is the window that spoke first; no other takes its place.
    if (host && (e.source !== host.source || e.origin !== host.origin)) {
      console.warn('morvanel: ignored a message from ' + e.origin + ': another window is the lesson\'s host');
      return;
    }
    host = { source: e.source, origin: e.origin };
    const type = data.type.slice(kMessagePrefix.length);
    try {
      if (type === 'start') {
        // All of it is checked before any of it is used.
        if (startAsked) throw new Error('the lesson has started already');
        if (data.tail !== undefined && typeof data.tail !== 'string') throw new Error('tail is not text');
        if (data.tail !== undefined && data.tail.length > kLongestTail)
          throw new Error('tail is longer than ' + kLongestTail + ' characters');
        if (data.files !== undefined && data.files !== null) checkFiles(data.files);
        start(data.tail !== undefined ? data.tail : params.get('tail') || '', data.files);
      } else if (type === 'get-files') {
        tellHost({ type: 'files', files: moduleFiles() });
      } else {
        throw new Error('unknown message ' + quoted(data.type));
      }
    } catch (error) {
      tellHost({ type: 'error', message: String(error.message || error) });
    }
  }

  // --- hosts inside the page (scorm.js) --------------------------------------
  // Each may have beforeStart({ language }) (a promise the start waits for),
  // step(code), verdict(values), filesStored() and ended(status). A host's
  // fault is its own: the lesson goes on.
  const pageHosts = [];
  function tellPageHosts(what, ...args) {
    const results = [];
    for (const h of pageHosts) {
      if (typeof h[what] !== 'function') continue;
      try {
        results.push(Promise.resolve(h[what](...args)).catch((error) => console.warn('morvanel: ' + what + ':', error)));
      } catch (error) {
        console.warn('morvanel: ' + what + ':', error);
      }
    }
    return Promise.all(results);
  }

  // The learning platform's adapter (scorm.js) is fetched only where a
  // platform's runtime is there to talk to, found as the adapter finds it:
  // this window and its parents, then the opener's. A page on its own, as
  // most are, then moves none of its bytes before the first frame. The
  // single file carries the adapter inline, already run.
  function platformRuntimeNear() {
    for (let win of [window, window.opener]) {
      for (let hops = 0; win && hops < 500; ++hops) {
        try {
          if (win.API || win.API_1484_11) return true;
          if (win.parent === win) break;
          win = win.parent;
        } catch (error) {
          break;
        }
      }
    }
    return false;
  }
  function loadPlatformAdapter() {
    const placeholder = document.getElementById('morvanel-scorm-adapter');
    if (!placeholder || placeholder.type !== 'text/plain') return Promise.resolve();
    if (!platformRuntimeNear()) {
      console.log('morvanel: no learning platform\'s SCORM runtime found; the lesson runs on its own');
      return Promise.resolve();
    }
    return new Promise((resolve) => {
      const script = document.createElement('script');
      script.src = placeholder.getAttribute('src');
      script.onload = resolve;
      script.onerror = () => {
        console.warn('morvanel: the learning platform\'s adapter could not be loaded; nothing is reported');
        resolve();
      };
      document.body.appendChild(script);
    });
  }

  // --- start and end ---------------------------------------------------------
  // The picture sets the site was built with (offline.js knows them); only
  // the one shown is fetched.
  const site = window.morvanelSite;
  function hasPictures(lang) {
    return /^[a-z]{2,3}$/.test(lang) && site.languages.includes(lang);
  }

  // A school's choices in settings.json; the address wins over them
  // (fullscreen=, keyboard-pointer=, sound=: on or off; lang=).
  const classroom = { language: null, fullScreen: false, keyboardPointer: true, sound: true };
  function takeClassroom(settings) {
    if (settings.language !== undefined) {
      if (typeof settings.language === 'string' && hasPictures(settings.language)) classroom.language = settings.language;
      else console.warn('morvanel: settings.json: "language" names no picture set of this site, left out: ' + settings.language);
    }
    const flags = { fullScreen: 'fullscreen', keyboardPointer: 'keyboard-pointer', sound: 'sound' };
    for (const [key, param] of Object.entries(flags)) {
      if (settings[key] !== undefined) {
        if (typeof settings[key] === 'boolean') classroom[key] = settings[key];
        else console.warn('morvanel: settings.json: "' + key + '" takes true or false, left out');
      }
      const asked = params.get(param);
      if (asked === 'on' || asked === 'off') classroom[key] = asked === 'on';
    }
  }
  const settingsRead = readSettings();

  function pictureLanguage() {
    const asked = params.get('lang');
    if (asked && hasPictures(asked)) return asked;
    if (classroom.language) return classroom.language;
    // The browser's own language first, then the learner's other choices.
    const languages = [navigator.language || ''].concat(navigator.languages || []);
    for (const l of languages) {
      const primary = String(l).toLowerCase().split('-')[0];
      if (hasPictures(primary)) return primary;
    }
    return site.defaultLanguage;
  }
  // With lang= the set is fetched at once, else once settings.json is read.
  let shownLanguage = null;
  const asked = params.get('lang');
  const pictures = (asked && hasPictures(asked) ? Promise.resolve() : settingsRead).then(() => {
    shownLanguage = pictureLanguage();
    return site.pictureSet(shownLanguage);
  });
  // Told at once: the program may never get as far as asking for them.
  pictures.catch((error) => loadFailed(error));
  // Settles once the site opens without the network (see offline.js).
  let offline = { state: 'pending' };

  // The language of the lesson's words: its pictures' once they are there,
  // else the one they will be in.
  function lessonLanguage() {
    if (runtimeUp) return pictureLanguage();
    const known = notice.languages();
    const asked = params.get('lang');
    if (asked && known.includes(asked)) return asked;
    for (const l of [navigator.language || ''].concat(navigator.languages || [])) {
      const primary = String(l).toLowerCase().split('-')[0];
      if (known.includes(primary)) return primary;
    }
    return 'en';
  }

  function running() {
    return started && exitStatus === null;
  }

  // Starts the module once this tab holds the store, with the store's files
  // as they are then and the host's over them.
  function start(tail, files) {
    startAsked = true;
    const lang = shownLanguage || pictureLanguage();
    document.documentElement.lang = lang;
    const args = ['--chdir', '/pictures/' + lang, '--module-dir', kModuleDir];
    if (!classroom.keyboardPointer) args.push('--no-keyboard-pointer');
    args.push('--');
    if (tail) args.push(tail);
    takeStore()
      .then(() => {
        if (files) putFiles(files);
        return loadPlatformAdapter().then(() => tellPageHosts('beforeStart', { language: lang }));
      })
      .then(persist)
      .then(() => {
        if (leaving) return;
        started = true;
        tellHost({ type: 'started' });
        Module.callMain(args);
        site.keepOffline(lang).then(
          (version) => (offline = { state: 'ready', version }),
          (error) => (offline = { state: 'none', reason: String(error.message || error) }));
      });
  }

  // What the program's status says to the learner, beyond the picture.
  const kStatusSentences = {
    2: 'page bad start',
    70: 'page internal error',
  };

  function ended(status) {
    exitStatus = status;
    if (described) described.ended(status);
    silence();
    canvas.classList.add('ended');
    if (kStatusSentences[status]) notice.show(kStatusSentences[status], { lang: lessonLanguage(), detail: lastErrorLine });
    persist().then((stored) => {
      endStored = stored;
      tellHost({ type: 'exit', exitCode: status, stepCode: lastStep, files: moduleFiles(), stored });
      tellPageHosts('ended', status);
      // Another tab may have the store now.
      holding = false;
      releaseStore();
      if (afterEnd) afterEnd();
    });
  }

  // --- the store, the tab that holds it ----------------------------------------
  let releaseStore = () => {};
  let leaving = false;
  let afterEnd = null;
  // Whether the files were kept at the end; null before.
  let endStored = null;

  // Another tab asks for the lesson: a running one stops as a closed window
  // would, and once the files are stored the other tab has them.
  function giveUp() {
    leaving = true;
    const stopped = started
      ? new Promise((resolve) => {
        afterEnd = resolve;
        push(Kind.stop, 0, 0, 0);
      })
      : persist();
    return stopped.then(() => {
      holding = false;
      notice.show('page moved', { lang: lessonLanguage() });
    });
  }

  // Reads the store as it is now into the module's directory.
  async function readStore() {
    const files = await store.load();
    for (const name of Module.FS.readdir(kModuleDir))
      if (kModuleFileName.test(name)) Module.FS.unlink(kModuleDir + '/' + name);
    for (const [name, bytes] of Object.entries(files))
      if (kModuleFileName.test(name)) Module.FS.writeFile(kModuleDir + '/' + name, bytes);
  }

  // The page shows the stored files from its start; it writes them only
  // once it holds the store.
  async function openStore() {
    try {
      store = await morvanelStore.open((name) => kModuleFileName.test(name));
      store.onFailure = saveFailed;
      await readStore();
    } catch (error) {
      store = null;
      if (error && error.name === 'QuotaExceededError') return saveFailed(error);
      console.warn('morvanel: the browser keeps no files for this page:', error);
      notice.show('page saves off', { lang: lessonLanguage() });
    }
  }

  // Waits until this tab holds the store (another tab may have it: the
  // learner is asked), then reads it afresh.
  async function takeStore() {
    try {
      releaseStore = await morvanelStore.hold({
        waiting: (ask) => {
          let asked = false;
          notice.show('page tab elsewhere', {
            lang: lessonLanguage(),
            action: { label: 'page continue here', run: () => { if (!asked) { asked = true; notice.hide(); ask(); } } },
          });
        },
        onAsked: giveUp,
      });
    } catch (error) {
      console.warn('morvanel: no tab can hold the store here:', error);
    }
    holding = true;
    if (store) await readStore().catch((error) => console.warn('morvanel: the stored files could not be read:', error));
  }

  // Runs of the same code count once, as in a trace; the first codes are
  // also kept in order, for the page's tests.
  const stepCounts = {};
  const stepLog = [];
  const kLoggedSteps = 20000;
  let anyStep = false;
  function step(code) {
    if (code === lastStep && anyStep) return;
    lastStep = code;
    anyStep = true;
    if (described) described.step(code);
    stepCounts[code] = (stepCounts[code] || 0) + 1;
    if (stepLog.length < kLoggedSteps) stepLog.push(code);
    tellHost({ type: 'step', code });
    tellPageHosts('step', code);
  }

  // The described screen (described.js), once it has attached itself. Its
  // buttons work the lesson as a pointer would: a move, then a click.
  let described = null;
  function movePointer(x, y) {
    push(Kind.move, x, y, 0);
  }
  // Each button event also places the pointer, so the release goes where the press went.
  let pressedAt = [0, 0];
  function pressButton(button, x, y) {
    firstGesture();
    pressedAt = [x, y];
    movePointer(x, y);
    push(Kind.down, x, y, button);
  }
  function releaseButton(button) {
    push(Kind.up, pressedAt[0], pressedAt[1], button);
  }

  const page = {
    attachDescribed: (d) => {
      described = d;
    },
    // For the page's tests: what the described screen shows and has said.
    get described() {
      return described ? described.seen : null;
    },
    describe: (json) => {
      if (described) described.update(JSON.parse(json));
    },
    movePointer,
    pressButton,
    releaseButton,
    click: (button, x, y) => {
      pressButton(button, x, y);
      releaseButton(button);
    },
    notePlace: (place) => push(Kind.place, 0, 0, place),
    takeEvent,
    wait,
    draw,
    tone,
    silence,
    step,
    focused: () => document.hasFocus(),
    filesClosed: () => persist().then(() => tellPageHosts('filesStored')),
    // The lesson's registered values when it shows a verdict (web_frontend.cpp).
    verdict: (values) => tellPageHosts('verdict', values),
    addHost: (h) => pageHosts.push(h),
    putFiles: (files) => putFiles(files),
    toggleFullscreen,
    ended,
    // For the page's tests and benchmarks: read only.
    stats,
    stepCounts,
    stepLog,
    get lastStep() {
      return lastStep;
    },
    get exitStatus() {
      return exitStatus;
    },
    get started() {
      return started;
    },
    get offline() {
      return offline;
    },
    get stored() {
      return endStored;
    },
    persist,
    moduleFiles: () => moduleFiles(),
    // The speaker's last frequency once sound is allowed, else null.
    speakerHz: () => (audio ? oscillator.frequency.value : null),
  };
  window.morvanelPage = page;

  // --- loading ------------------------------------------------------------------
  // A lesson that cannot load says why, instead of leaving a black page.
  let runtimeUp = false;
  let loadFailureTold = false;
  function loadFailed(reason) {
    if (runtimeUp || loadFailureTold) return;
    loadFailureTold = true;
    let message = 'page not loaded';
    if (location.protocol === 'file:') message = 'page file';
    else if (window.origin === 'null') message = 'page sandboxed';
    // The picture sets are the packages of data files.
    else if (/\.data\b/.test(String(reason))) message = 'page no pictures';
    notice.show(message, { lang: lessonLanguage(), detail: String(reason) });
  }
  // Errors while loading, also of the page's own files (seen while they capture).
  window.addEventListener('error', (e) => {
    if (e.target && e.target !== window && (e.target.src || e.target.href)) loadFailed('cannot load ' + (e.target.src || e.target.href));
    else loadFailed(e.message || e.error);
  }, true);
  window.addEventListener('unhandledrejection', (e) => loadFailed(e.reason));

  let lastErrorLine = '';
  let runtimeReady = null;
  const runtime = new Promise((resolve) => (runtimeReady = resolve));
  window.Module = {
    noInitialRun: true,
    locateFile: site.locateFile,
    wasmBinary: site.wasmBinary(),
    print: (text) => console.log(text),
    printErr: (text) => {
      lastErrorLine = text;
      console.warn(text);
    },
    preRun: [
      () => {
        const FS = Module.FS;
        FS.mkdir(kModuleDir);
        Module.addRunDependency('morvanel-pictures');
        pictures.then((files) => {
          const dir = '/pictures/' + shownLanguage;
          FS.mkdirTree(dir);
          for (const [name, bytes] of files) FS.writeFile(dir + '/' + name, bytes);
          Module.removeRunDependency('morvanel-pictures');
        }, () => {});
      },
    ],
    onRuntimeInitialized: () => runtimeReady(),
    onAbort: (what) => loadFailed(what),
  };

  // Messages that come before the page is ready wait, and are answered after
  // its ready, in the order they came.
  let early = [];
  const onEarlyMessage = (e) => early.push(e);
  window.addEventListener('message', onEarlyMessage);
  Promise.all([settingsRead, runtime]).then(() => {
    runtimeUp = true;
    // What failed on the way did not keep the lesson from loading.
    if (loadFailureTold) notice.hide();
    return openStore();
  }).then(() => {
    window.removeEventListener('message', onEarlyMessage);
    window.addEventListener('message', onMessage);
    const waitForHost = params.get('host') === 'wait';
    tellHost({ type: 'ready', waiting: waitForHost });
    early.forEach(onMessage);
    early = null;
    if (!waitForHost && !startAsked) start(params.get('tail') || '');
  });
})();
