// The lesson under a school's learning platform (SCORM 1.2 or 2004): the
// platform's runtime object is found in a parent window or the opener, and
// each attempt that reaches its verdict is reported to it: the status, the
// score, one interaction, the time spent and where the learner stopped. The
// module's files travel in the suspend data, so that they follow the learner
// to another computer. Without a platform the page runs on its own.
'use strict';

(function () {
  const page = window.morvanelPage;
  if (!page || typeof page.addHost !== 'function') return;

  // Items 1 to 10 as a platform's reports name them, whatever the language.
  const kItemIds = ['pike', 'perch', 'crucian-carp', 'roach', 'daphnia', 'crayfish', 'reeds',
    'water-lily', 'green-algae', 'chemicals'];
  // The rules' living pond; any other sum, or the barrel (KILKA), is not.
  const kLivingPond = 272;
  const kModuleFileName = /^[A-Za-z0-9_-]{1,8}\.(v|nv|dtf|ds)$/i;
  // Suspend data written by this page: a tag, then the packed files,
  // deflated when the browser can, as base64.
  const kPackedTag = 'MV1:';
  const kPlainTag = 'MV0:';

  const kVersions = {
    '1.2': {
      object: 'API',
      initialize: 'LMSInitialize', terminate: 'LMSFinish', get: 'LMSGetValue', set: 'LMSSetValue',
      commit: 'LMSCommit', lastError: 'LMSGetLastError', errorString: 'LMSGetErrorString',
      suspendLimit: 4096,
      entry: 'cmi.core.entry', exit: 'cmi.core.exit', location: 'cmi.core.lesson_location',
      sessionTime: 'cmi.core.session_time', suspendData: 'cmi.suspend_data',
      score: 'cmi.core.score',
    },
    '2004': {
      object: 'API_1484_11',
      initialize: 'Initialize', terminate: 'Terminate', get: 'GetValue', set: 'SetValue',
      commit: 'Commit', lastError: 'GetLastError', errorString: 'GetErrorString',
      suspendLimit: 64000,
      entry: 'cmi.entry', exit: 'cmi.exit', location: 'cmi.location',
      sessionTime: 'cmi.session_time', suspendData: 'cmi.suspend_data',
      score: 'cmi.score',
    },
  };

  // The standard search: this window and its parents up to the top, then the
  // opener and its parents. A window of another origin cannot be looked into.
  function findIn(win, name) {
    for (let hops = 0; win && hops < 500; ++hops) {
      try {
        if (win[name]) return win[name];
        if (win.parent === win) return null;
        win = win.parent;
      } catch (error) {
        return null;
      }
    }
    return null;
  }
  function findPlatform() {
    // The package says which it is (scorm= in its launch address); a page
    // opened otherwise takes the newer edition first.
    const asked = new URLSearchParams(location.search).get('scorm');
    const editions = asked === '1.2' || asked === '2004' ? [asked] : ['2004', '1.2'];
    for (const where of [window, window.opener]) {
      if (!where) continue;
      for (const edition of editions) {
        const api = findIn(where, kVersions[edition].object);
        if (api) return { api, v: kVersions[edition], edition };
      }
    }
    return null;
  }

  let platform = null;
  let terminated = false;
  const startedMs = performance.now();
  let passedInSession = false;
  let bestScore = null;
  let status = '';
  let lastStep = null;
  let language = 'en';
  let itemNames = kItemIds;
  let suspendWritten = null;
  let exitSet = false;
  let leftOutShown = '';
  // Suspend data is encoded asynchronously; the writes follow one another.
  let writes = Promise.resolve();

  // One call into the platform; the error code is read after every one. A
  // failure is written to the console and the lesson goes on.
  function call(method, ...args) {
    if (!platform || terminated) return { ok: false, value: '' };
    const { api, v } = platform;
    let value = '';
    let threw = null;
    try {
      value = api[method](...args);
    } catch (error) {
      threw = error;
    }
    let code = 'exception';
    try {
      code = String(api[v.lastError]());
    } catch (error) {}
    const ok = !threw && code === '0' && String(value) !== 'false';
    if (!ok) {
      let text = '';
      try {
        text = threw ? String(threw.message || threw) : String(api[v.errorString](code));
      } catch (error) {}
      console.warn('morvanel: the platform refused ' + method + '(' + args.map((a) => JSON.stringify(String(a)).slice(0, 80)).join(', ') +
        '): error ' + code + (text ? ' (' + text + ')' : ''));
    }
    return { ok, value: value === undefined || value === null ? '' : String(value) };
  }
  const get = (element) => call(platform.v.get, element);
  const set = (element, value) => call(platform.v.set, element, String(value)).ok;
  const commit = () => call(platform.v.commit, '');

  // --- the module's files as text --------------------------------------------
  function base64(bytes) {
    let s = '';
    for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }
  function unbase64(text) {
    const s = atob(text);
    const bytes = new Uint8Array(s.length);
    for (let i = 0; i < s.length; ++i) bytes[i] = s.charCodeAt(i);
    return bytes;
  }
  async function through(bytes, stream) {
    const out = new Response(new Blob([bytes]).stream().pipeThrough(stream));
    return new Uint8Array(await out.arrayBuffer());
  }
  const canDeflate = typeof CompressionStream === 'function' && typeof DecompressionStream === 'function';

  // Each file: its name's length, the name, its length (4 bytes, low first), its bytes.
  function pack(files) {
    const names = Object.keys(files).sort();
    let size = 0;
    for (const n of names) size += 1 + n.length + 4 + files[n].length;
    const out = new Uint8Array(size);
    let at = 0;
    for (const n of names) {
      out[at++] = n.length;
      for (let i = 0; i < n.length; ++i) out[at++] = n.charCodeAt(i);
      const length = files[n].length;
      for (let i = 0; i < 4; ++i) out[at++] = (length >>> (8 * i)) & 0xff;
      out.set(files[n], at);
      at += length;
    }
    return out;
  }
  function unpack(bytes) {
    const files = {};
    let at = 0;
    while (at < bytes.length) {
      const nameLength = bytes[at++];
      if (at + nameLength + 4 > bytes.length) throw new Error('cut short');
      const name = String.fromCharCode.apply(null, bytes.subarray(at, at + nameLength));
      at += nameLength;
      const length = (bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (bytes[at + 3] << 24)) >>> 0;
      at += 4;
      if (!kModuleFileName.test(name) || at + length > bytes.length) throw new Error('not the module\'s files');
      files[name] = bytes.slice(at, at + length);
      at += length;
    }
    return files;
  }
  async function encode(files) {
    const packed = pack(files);
    if (!canDeflate) return kPlainTag + base64(packed);
    return kPackedTag + base64(await through(packed, new CompressionStream('deflate-raw')));
  }
  async function decode(text) {
    if (text.startsWith(kPlainTag)) return unpack(unbase64(text.slice(kPlainTag.length)));
    if (text.startsWith(kPackedTag) && canDeflate)
      return unpack(await through(unbase64(text.slice(kPackedTag.length)), new DecompressionStream('deflate-raw')));
    throw new Error('not suspend data of this lesson');
  }

  // The files as the page keeps them, as many as fit the platform's limit:
  // the largest are left out first, and the console says which.
  async function fittingSuspendData() {
    const files = page.moduleFiles();
    const leftOut = [];
    for (;;) {
      const text = await encode(files);
      if (text.length <= platform.v.suspendLimit) {
        const said = leftOut.join(', ');
        if (said && said !== leftOutShown)
          console.warn('morvanel: ' + said + ' did not fit the platform\'s ' + platform.v.suspendLimit +
            ' characters of suspend data; they stay in this browser only');
        leftOutShown = said;
        return text;
      }
      const names = Object.keys(files);
      if (names.length === 0) return null;
      const largest = names.reduce((a, b) => (files[b].length > files[a].length ? b : a));
      leftOut.push(largest + ' (' + files[largest].length + ' bytes)');
      delete files[largest];
    }
  }

  function writeSuspendData() {
    writes = writes.then(async () => {
      if (!platform || terminated) return;
      const text = await fittingSuspendData();
      if (text === null || text === suspendWritten || terminated) return;
      if (!set(platform.v.suspendData, text)) return;
      suspendWritten = text;
      // So that the platform offers to resume at the next launch.
      if (!exitSet) exitSet = set(platform.v.exit, 'suspend');
      setLocation();
      commit();
    }).catch((error) => console.warn('morvanel: the suspend data could not be written:', error));
    return writes;
  }

  // --- what is reported -------------------------------------------------------
  const pad = (n, width = 2) => String(n).padStart(width, '0');
  function sessionTime() {
    const centis = Math.max(0, Math.round((performance.now() - startedMs) / 10));
    const h = Math.floor(centis / 360000);
    const m = Math.floor(centis / 6000) % 60;
    const s = (centis % 6000) / 100;
    if (platform.edition === '1.2') return pad(h, 4) + ':' + pad(m) + ':' + s.toFixed(2).padStart(5, '0');
    return 'PT' + h + 'H' + m + 'M' + s.toFixed(2) + 'S';
  }
  function setLocation() {
    if (lastStep !== null) set(platform.v.location, lastStep.toString(16).toUpperCase().padStart(4, '0'));
  }

  function setStatus(next) {
    if (next === status) return;
    let ok;
    if (platform.edition === '1.2') {
      ok = set('cmi.core.lesson_status', next);
    } else if (next === 'incomplete') {
      ok = set('cmi.completion_status', 'incomplete');
    } else {
      const completed = set('cmi.completion_status', 'completed');
      ok = set('cmi.success_status', next) && completed;
    }
    if (ok) status = next;
  }

  function setScore(raw) {
    if (bestScore !== null && raw <= bestScore) return;
    const s = platform.v.score;
    set(s + '.min', 0);
    set(s + '.max', 100);
    set(s + '.raw', raw);
    if (platform.edition === '2004') set(s + '.scaled', raw / 100);
    bestScore = raw;
  }

  function interaction(passed, chosen) {
    const count = parseInt(get('cmi.interactions._count').value, 10);
    const n = Number.isInteger(count) && count >= 0 ? count : 0;
    const at = 'cmi.interactions.' + n + '.';
    set(at + 'id', 'attempt-' + (n + 1));
    set(at + 'type', 'choice');
    const now = new Date();
    if (platform.edition === '1.2') {
      set(at + 'student_response', chosen.map((k) => String.fromCharCode(96 + k)).join(','));
      set(at + 'result', passed ? 'correct' : 'wrong');
      set(at + 'time', pad(now.getHours()) + ':' + pad(now.getMinutes()) + ':' + pad(now.getSeconds()));
    } else {
      set(at + 'learner_response', chosen.map((k) => kItemIds[k - 1]).join('[,]'));
      set(at + 'result', passed ? 'correct' : 'incorrect');
      set(at + 'timestamp', now.toISOString().slice(0, 22) + 'Z');
      set(at + 'description', '{lang=' + language + '}' + chosen.map((k) => itemNames[k - 1]).join(', ').slice(0, 240));
    }
  }

  // The registered values at the verdict (web_frontend.cpp): SBR, KILKA and
  // the items lying in the pond, one bit each.
  function verdict(values) {
    if (!platform || terminated) return;
    const chosen = [];
    for (let k = 1; k <= kItemIds.length; ++k) if (values.chosen & (1 << (k - 1))) chosen.push(k);
    const passed = values.sbr === kLivingPond && values.kilka === 0;
    passedInSession = passedInSession || passed;
    interaction(passed, chosen);
    setStatus(passedInSession ? 'passed' : 'failed');
    setScore(passed ? 100 : 0);
    setLocation();
    commit();
    writeSuspendData();
  }

  function terminate() {
    if (!platform || terminated) return;
    setLocation();
    set(platform.v.sessionTime, sessionTime());
    call(platform.v.terminate, '');
    terminated = true;
  }

  function readItemNames() {
    try {
      const lines = new TextDecoder().decode(Module.FS.readFile('/pictures/' + language + '/items.txt')).split('\n');
      if (lines.length >= kItemIds.length && lines.slice(0, kItemIds.length).every((l) => l.trim() !== ''))
        itemNames = lines.slice(0, kItemIds.length).map((l) => l.trim());
    } catch (error) {}
  }

  async function beforeStart({ language: lang }) {
    language = lang;
    platform = findPlatform();
    if (!platform) {
      console.log('morvanel: no learning platform\'s SCORM runtime found; the lesson runs on its own');
      return;
    }
    if (!call(platform.v.initialize, '').ok) {
      console.warn('morvanel: the learning platform did not start the session; nothing is reported');
      platform = null;
      return;
    }
    console.log('morvanel: reporting to the learning platform (SCORM ' + platform.edition + ')');
    readItemNames();
    // A learner who comes back keeps the status and score reached before,
    // and gets the files the platform kept for them, over whatever this
    // browser holds. A first launch has none of these to read.
    const resuming = get(platform.v.entry).value === 'resume';
    if (resuming) {
      if (platform.edition === '1.2') {
        const was = get('cmi.core.lesson_status').value;
        if (was === 'passed' || was === 'failed') status = was;
      } else if (get('cmi.completion_status').value === 'completed') {
        const was = get('cmi.success_status').value;
        if (was === 'passed' || was === 'failed') status = was;
      }
      // Every verdict wrote a score; before the first there is none to read.
      if (status) {
        const earlier = parseFloat(get(platform.v.score + '.raw').value);
        if (Number.isFinite(earlier)) bestScore = earlier;
      }
    }
    passedInSession = status === 'passed';
    if (!status) setStatus('incomplete');
    if (resuming) {
      const kept = get(platform.v.suspendData).value;
      if (kept) {
        try {
          page.putFiles(await decode(kept));
          suspendWritten = kept;
          // The kept data still stands, written or not in this session.
          exitSet = set(platform.v.exit, 'suspend');
        } catch (error) {
          console.warn('morvanel: the platform\'s suspend data is not this lesson\'s files (' + error.message + '); the files of this browser are used');
        }
      }
    }
    commit();
    writeSuspendData();
  }

  page.addHost({
    beforeStart,
    step: (code) => {
      lastStep = code;
    },
    verdict,
    filesStored: () => writeSuspendData(),
    ended: () => writeSuspendData().then(terminate),
  });
  // The tab is closed or the page left: what was set stays with the platform.
  window.addEventListener('pagehide', terminate);
})();
