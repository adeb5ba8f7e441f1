// The page under what a learner's browser, a school's server or a lesson host
// may do to it: two tabs of one store, a full store, a second host, failures
// that must be told on the page, hostile host messages and settings, two
// copies of the site on one origin, and a strict Content-Security-Policy.
//
// node reliability_test.js SITE_DIR NATIVE_PROGRAM PICTURES_DIR HOST_TOOL CASE
// CASE: two-tabs, storage-full, host-link, failures, host-messages,
//       store-per-copy, strict-csp
'use strict';

const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { Browser, serveWithHeaders, navigate, until } = require('./browser');
const { LessonPage } = require('./lesson_page');
const { translation } = require('./catalogue');

const [siteDir, , , hostTool] = process.argv.slice(2, 6).map((a) => path.resolve(a));
const testCase = process.argv[6];
const kRepo = path.resolve(__dirname, '../..');
const kTitleExit = [550, 312];
const kPolicy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";

// A directory the test may change: the built site's files linked in, so
// that settings.json or a missing file can be its own.
function siteCopy(work, name, { settings = null, without = null } = {}) {
  const dir = path.join(work, name);
  fs.mkdirSync(dir, { recursive: true });
  for (const file of fs.readdirSync(siteDir))
    if (!(without && without.test(file)) && !(settings !== null && file === 'settings.json'))
      fs.symlinkSync(path.join(siteDir, file), path.join(dir, file));
  if (settings !== null) fs.writeFileSync(path.join(dir, 'settings.json'), settings);
  return dir;
}

// What the page tells the learner: its text, language and whether it is shown.
async function notice(page) {
  return page.evaluate(`(() => {
    const n = document.getElementById('morvanel-notice');
    if (!n || n.hidden) return null;
    const style = getComputedStyle(n);
    return { text: n.querySelector('.notice-text').textContent, detail: n.querySelector('.notice-detail').textContent,
             lang: n.lang, shown: style.display !== 'none' && style.visibility !== 'hidden' && n.offsetHeight > 0,
             position: style.position };
  })()`);
}

async function waitNotice(page, id, lang, limitMs = 20000) {
  const expected = translation(lang, id);
  let last = null;
  await until(async () => {
    last = await notice(page);
    return last && last.text === expected;
  }, () => 'the notice ' + JSON.stringify(expected) + ', not ' + JSON.stringify(last), limitMs);
  assert.strictEqual(last.lang, lang, 'the notice\'s language');
  assert.ok(last.shown, 'the notice is shown');
  return last;
}

// A real click (pointer events from the browser's input) on an element of the page.
async function clickElement(session, selector) {
  const [x, y] = await session.evaluate(`(() => { const r = document.querySelector(${JSON.stringify(selector)}).getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2]; })()`);
  for (const type of ['mouseMoved', 'mousePressed', 'mouseReleased'])
    await session.send('Input.dispatchMouseEvent', { type, x, y, button: type === 'mouseMoved' ? 'none' : 'left', buttons: type === 'mousePressed' ? 1 : 0, clickCount: 1 });
}

// The keyboard carries the pointer onto the title's Exit, Space presses it.
async function exitAtTitle(page) {
  await page.waitStep(0x0c09);
  await page.move(kTitleExit[0] - 56, kTitleExit[1]);
  for (let i = 0; i < 7; ++i) await page.key('right');
  await page.key('space');
  return page.exitStatus();
}

async function fileSizes(page) {
  return page.evaluate('(() => { const f = morvanelPage.moduleFiles(); const o = {}; for (const n in f) o[n] = f[n].length; return o; })()');
}

function hostFiles(work, entries) {
  const file = path.join(work, 'vars-' + entries.length + '.v');
  const r = spawnSync(hostTool, ['vars', 'write', file, ...entries], { encoding: 'utf8' });
  assert.strictEqual(r.status, 0, r.stderr);
  return fs.readFileSync(file);
}

// A frame of another origin (a sandboxed one has an opaque origin) runs
// apart from its page: its own session.
async function frameSession(browser, tab, urlPrefix) {
  const target = await until(async () => (await browser.send('Target.getTargets')).targetInfos
    .find((t) => t.type === 'iframe' && t.url.startsWith(urlPrefix)), 'the frame at ' + urlPrefix);
  const { sessionId } = await browser.send('Target.attachToTarget', { targetId: target.targetId, flatten: true });
  const session = new tab.constructor(browser, sessionId);
  await session.send('Runtime.enable');
  return session;
}

// --- 13: two tabs of one store ------------------------------------------------
async function twoTabs(browser, work) {
  const site = await serveWithHeaders(siteCopy(work, 'site'));
  try {
    const a = new LessonPage(await browser.newPage());
    const b = new LessonPage(await browser.newPage());
    await navigate(a.session, site.origin + '/index.html?lang=ru&tail=save');
    await a.waitStep(0x0c09);
    // B finds the store taken: it says so and waits for the learner.
    await navigate(b.session, site.origin + '/index.html?lang=ru');
    await waitNotice(b, 'page tab elsewhere', 'ru');
    assert.strictEqual(await b.evaluate('morvanelPage.started'), false, 'the second tab started');
    // A saves its snapshot at its Exit; B, taken on afterwards, finds it and keeps it.
    assert.strictEqual(await exitAtTitle(a), 0);
    await clickElement(b.session, '#morvanel-notice button');
    await b.waitStep(0x0c09);
    assert.strictEqual((await fileSizes(b))['MORVANEL.ds'], 8846, 'A\'s snapshot, seen by B');
    assert.strictEqual(await exitAtTitle(b), 0);
    // B runs again; A, opened once more, takes the lesson over: B stops and stores.
    await navigate(b.session, site.origin + '/index.html?lang=ru');
    await b.waitStep(0x0c09);
    await navigate(a.session, site.origin + '/index.html?lang=ru');
    await waitNotice(a, 'page tab elsewhere', 'ru');
    assert.strictEqual(await a.evaluate('document.querySelector("#morvanel-notice button").textContent'), translation('ru', 'page continue here'));
    await clickElement(a.session, '#morvanel-notice button');
    assert.strictEqual(await b.exitStatus(), 255, 'the first tab stopped as a closed window');
    await waitNotice(b, 'page moved', 'ru');
    await a.waitStep(0x0c09);
    assert.strictEqual((await fileSizes(a))['MORVANEL.ds'], 8846, 'the snapshot after both tabs\' ends');
    assert.strictEqual(await notice(a), null, 'the notice gone once the lesson runs');
    console.log('two tabs: the second waits, takes over on request, the snapshot kept');
  } finally {
    site.close();
  }
}

// --- 14: a store with no room ------------------------------------------------
async function storageFull(browser, work) {
  const site = await serveWithHeaders(siteCopy(work, 'site'));
  try {
    const page = new LessonPage(await browser.newPage());
    await page.session.send('Storage.overrideQuotaForOrigin', { origin: site.origin, quotaSize: 2000 });
    await navigate(page.session, site.origin + '/index.html?lang=de&tail=save');
    // The lesson goes on as its snapshot's failures are never its concern,
    // ends, and the page says that saving failed.
    assert.strictEqual(await exitAtTitle(page), 0);
    await waitNotice(page, 'page save failed', 'de');
    await until(async () => (await page.evaluate('morvanelPage.stored')) !== null, 'the end\'s save');
    assert.strictEqual(await page.evaluate('morvanelPage.stored'), false, 'a store without room reports its failure');
    assert.strictEqual((await fileSizes(page))['MORVANEL.ds'], 8846, 'the files still in the page');
    console.log('storage full: the lesson ends, the failure told');
  } finally {
    site.close();
  }
}

// --- 15: the host link stays with its first host -----------------------------
async function hostLink(browser, work) {
  const hostDir = path.join(work, 'host');
  const otherDir = path.join(work, 'other');
  fs.mkdirSync(hostDir);
  fs.mkdirSync(otherDir);
  const host = await serveWithHeaders(hostDir);
  const other = await serveWithHeaders(otherDir);
  const lesson = await serveWithHeaders(siteCopy(work, 'site', { settings: JSON.stringify({ allowedOrigins: [host.origin, other.origin] }) }));
  try {
    // Both frames' hosts are allowed; the second speaks only after the first.
    const listener = `window.received = [];
      window.addEventListener('message', (e) => received.push({ origin: e.origin, data: e.data }));`;
    fs.writeFileSync(path.join(otherDir, 'other.html'), `<!doctype html><script>${listener}</script>`);
    fs.writeFileSync(path.join(hostDir, 'host.html'), `<!doctype html>
<iframe id="lesson" src="${lesson.origin}/index.html?host=wait&lang=en" width="640" height="400"></iframe>
<iframe id="other" src="${other.origin}/other.html"></iframe>
<script>${listener}
  // Focused long before the key the test presses, which is then not taken for a focusing one.
  document.getElementById('lesson').addEventListener('load', (e) => e.target.focus());
  window.addEventListener('message', (e) => {
    if (e.data.type === 'morvanel:ready') e.source.postMessage({ type: 'morvanel:start' }, e.origin);
  });
</script>`);
    const tab = await browser.newPage();
    await navigate(tab, host.origin + '/host.html');
    const frame = new LessonPage(tab, lesson.origin);
    await frame.waitStep(0x0c09);
    const otherFrame = new LessonPage(tab, other.origin);
    await otherFrame.evaluate(`parent.frames[0].postMessage({ type: 'morvanel:get-files' }, ${JSON.stringify(lesson.origin)})`);
    await until(async () => tab.console.some((l) => l.includes('ignored a message from ' + other.origin)) ||
      (await otherFrame.evaluate('received.length')) > 0, 'the lesson to answer or ignore the second host');
    assert.deepStrictEqual(await otherFrame.evaluate('received'), [], 'told the second host');
    // The lesson's next step and a question of the first host go to the first host.
    await frame.expectStep(0x0e13, () => frame.key('enter'));
    await tab.evaluate(`document.getElementById('lesson').contentWindow.postMessage({ type: 'morvanel:get-files' }, ${JSON.stringify(lesson.origin)})`);
    await until(async () => (await tab.evaluate('received.some((m) => m.data.type === "morvanel:files")')), 'the files for the first host');
    assert.ok(await tab.evaluate('received.some((m) => m.data.type === "morvanel:step" && m.data.code === 0x0e13)'), 'the step told the first host');
    assert.deepStrictEqual(await otherFrame.evaluate('received'), [], 'told the second host');
    console.log('host link: held by the first host');
  } finally {
    for (const s of [host, other, lesson]) s.close();
  }
}

// --- 16: failures shown on the page ------------------------------------------
async function failures(browser, work) {
  const plain = await serveWithHeaders(siteCopy(work, 'site'));
  const open = await serveWithHeaders(siteCopy(work, 'open'), { headers: { 'Access-Control-Allow-Origin': '*' } });
  const noPictures = await serveWithHeaders(siteCopy(work, 'no-pictures', { without: /\.data$/ }));
  const frames = path.join(work, 'frames');
  fs.mkdirSync(frames);
  const framer = await serveWithHeaders(frames);
  try {
    for (const [name, url, id, lang] of [
      // A sandboxed frame without its origin: the lesson's files are not its to load.
      ['sandboxed frame', 'frame:' + plain.origin, 'page sandboxed', 'de'],
      // A sandboxed frame of a server that lets anyone load: it runs, but has no storage.
      ['blocked storage', 'frame:' + open.origin, 'page saves off', 'ru'],
      ['pictures missing', noPictures.origin + '/index.html?lang=uk', 'page no pictures', 'uk'],
      ['opened as a file', 'file://' + siteDir + '/index.html?lang=de', 'page file', 'de'],
      ['bad tail', plain.origin + '/index.html?lang=ru&tail=' + 'x'.repeat(200), 'page bad start', 'ru'],
    ]) {
      const started = Date.now();
      const tab = await browser.newPage();
      let page = new LessonPage(tab);
      if (url.startsWith('frame:')) {
        const origin = url.slice(6);
        fs.writeFileSync(path.join(frames, name.replace(/ /g, '-') + '.html'), `<!doctype html>
<iframe sandbox="allow-scripts" src="${origin}/index.html?lang=${lang}" width="640" height="400"></iframe>`);
        await navigate(tab, framer.origin + '/' + name.replace(/ /g, '-') + '.html');
        page = new LessonPage(await frameSession(browser, tab, origin));
      } else {
        await navigate(tab, url);
      }
      const shown = await waitNotice(page, id, lang);
      if (name === 'blocked storage') await page.waitStep(0x0c09);
      if (name === 'bad tail') assert.ok(/126/.test(shown.detail), 'the program\'s own line as the detail: ' + shown.detail);
      await browser.send('Target.closeTarget', { targetId: tab.targetId });
      console.log(name + ': told on the page (' + (Date.now() - started) + ' ms)');
    }
  } finally {
    for (const s of [plain, open, noPictures, framer]) s.close();
  }
}

// --- 17: settings and the host's messages ------------------------------------
async function hostMessages(browser, work) {
  // settings.json of null: a warning, then the defaults.
  const nullSettings = await serveWithHeaders(siteCopy(work, 'null-settings', { settings: 'null' }));
  const hostDir = path.join(work, 'host');
  fs.mkdirSync(hostDir);
  const host = await serveWithHeaders(hostDir);
  // The settings are held back until the host has spoken, so that what it
  // says comes before the page is ready.
  const lesson = await serveWithHeaders(siteCopy(work, 'site', { settings: JSON.stringify({ allowedOrigins: [host.origin] }) }),
    { hold: '/settings.json' });
  try {
    const plainTab = new LessonPage(await browser.newPage());
    await navigate(plainTab.session, nullSettings.origin + '/index.html?lang=en');
    await plainTab.waitStep(0x0c09);
    assert.ok(plainTab.session.console.some((l) => l.includes('settings.json')), 'a warning about the settings');

    fs.writeFileSync(path.join(hostDir, 'host.html'), `<!doctype html>
<iframe id="lesson" src="${lesson.origin}/index.html?host=wait&lang=en" width="640" height="400"></iframe>
<script>
  window.received = [];
  window.addEventListener('message', (e) => received.push(e.data));
  window.tell = (m) => document.getElementById('lesson').contentWindow.postMessage(m, ${JSON.stringify(lesson.origin)});
</script>`);
    const tab = await browser.newPage();
    await navigate(tab, host.origin + '/host.html');
    const frame = new LessonPage(tab, lesson.origin);
    await until(() => frame.evaluate('typeof morvanelPage === "object"').catch(() => false), 'the page\'s script');
    const vars = hostFiles(work, ['SBR', 'CH']);
    const bytes = (b) => 'new Uint8Array(' + JSON.stringify(Array.from(b)) + ')';
    await tab.evaluate(`tell({ type: 'morvanel:start', files: { 'MORVANEL.v': ${bytes(vars)}, 'CON.v': new Uint8Array(3) } })`);
    await tab.evaluate(`tell({ type: 'morvanel:get-files' })`);
    lesson.release();
    await until(() => tab.evaluate('received.length >= 3'), 'the answers to the early messages');
    assert.deepStrictEqual(await tab.evaluate('received.map((m) => m.type)'), ['morvanel:ready', 'morvanel:error', 'morvanel:files'],
      'ready before any answer, the answers in order');

    // Refused whole: nothing of a refused start is applied.
    const big = 'new Uint8Array(65537)';
    const cases = [
      ['a DOS device name', `{ files: { 'MORVANEL.v': ${bytes(vars)}, 'NUL.dtf': new Uint8Array(1) } }`, 'NUL.dtf'],
      ['another', `{ files: { 'com1.DS': new Uint8Array(1) } }`, 'com1.DS'],
      ['and another', `{ files: { 'Lpt9.nv': new Uint8Array(1), 'aux.v': null } }`, 'Lpt9.nv'],
      ['a tail that is not text', `{ files: { 'MORVANEL.v': ${bytes(vars)} }, tail: 5 }`, 'tail'],
      ['a tail too long', `{ files: { 'MORVANEL.v': ${bytes(vars)} }, tail: 'x'.repeat(127) }`, '126'],
      ['files that are not an object', `{ files: 'MORVANEL.v' }`, 'files'],
      ['a file over its size', `{ files: { 'MORVANEL.v': ${bytes(vars)}, 'MORVANEL.ds': ${big} } }`, '65536'],
      ['a name file over its size', `{ files: { 'MORVANEL.nv': new Uint8Array(16385) } }`, '16384'],
    ];
    for (const [what, message, named] of cases) {
      const before = await tab.evaluate('received.length');
      await tab.evaluate(`tell({ type: 'morvanel:start', ...${message} })`);
      await until(() => tab.evaluate(`received.length > ${before}`), 'the answer to ' + what);
      const answer = await tab.evaluate(`received[${before}]`);
      assert.strictEqual(answer.type, 'morvanel:error', what);
      assert.ok(answer.message.includes(named), what + ': ' + answer.message);
    }
    // A 16 MiB name is refused without being echoed whole.
    const before = await tab.evaluate('received.length');
    await tab.evaluate(`tell({ type: 'morvanel:start', files: { ['A'.repeat(1 << 24) + '.v']: new Uint8Array(1) } })`);
    await until(() => tab.evaluate(`received.length > ${before}`), 'the answer to a long name');
    const answer = await tab.evaluate(`received[${before}]`);
    assert.ok(answer.type === 'morvanel:error' && answer.message.length < 200, 'the answer to a long name: ' + answer.message.length + ' characters');
    assert.deepStrictEqual(await frame.evaluate('Object.keys(morvanelPage.moduleFiles())'), [], 'files of refused starts');
    assert.strictEqual(await frame.evaluate('morvanelPage.started'), false);

    // Files at their limits: the module reads them all and reaches its title.
    const largest = hostFiles(work, Array.from({ length: 397 }, (_, i) => 'V' + String(i).padStart(6, '0')));
    assert.ok(largest.length <= 65536);
    await tab.evaluate(`tell({ type: 'morvanel:start', files: { 'MORVANEL.v': ${bytes(largest)},
      'MORVANEL.nv': new Uint8Array(16384).map((_, i) => (i % 2 ? 10 : 13)) } })`);
    await frame.waitStep(0x0c09);
    console.log('host messages: answered after ready, refused whole, sizes bounded');
  } finally {
    for (const s of [nullSettings, host, lesson]) s.close();
  }
}

// --- 18: a store per copy of the site ------------------------------------------
async function storePerCopy(browser, work) {
  const root = path.join(work, 'root');
  fs.mkdirSync(path.join(root, 'lessons'), { recursive: true });
  const site = siteCopy(work, 'site');
  fs.symlinkSync(site, path.join(root, 'lessons', 'pond'));
  fs.symlinkSync(site, path.join(root, 'lessons', 'pond2'));
  fs.writeFileSync(path.join(root, 'seed.html'), '<!doctype html>');
  const server = await serveWithHeaders(root);
  try {
    // The store every copy of the site on this origin shared before.
    const seed = await browser.newPage();
    await navigate(seed, server.origin + '/seed.html');
    await seed.evaluate(`new Promise((resolve, reject) => {
      const r = indexedDB.open('/data', 21);
      r.onupgradeneeded = () => r.result.createObjectStore('FILE_DATA').createIndex('timestamp', 'timestamp', { unique: false });
      r.onsuccess = () => {
        const t = r.result.transaction(['FILE_DATA'], 'readwrite');
        t.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 0o40777 }, '/data');
        t.objectStore('FILE_DATA').put({ timestamp: new Date(), mode: 0o100666, contents: new Uint8Array([76, 69, 71, 65, 67, 89]) }, '/data/MORVANEL.dtf');
        t.oncomplete = () => { r.result.close(); resolve(); };
        t.onerror = () => reject(t.error);
      };
      r.onerror = () => reject(r.error);
    })`);
    await browser.send('Target.closeTarget', { targetId: seed.targetId });

    const pond = new LessonPage(await browser.newPage());
    const pond2 = new LessonPage(await browser.newPage());
    await navigate(pond.session, server.origin + '/lessons/pond/?lang=en');
    await pond.waitStep(0x0c09);
    assert.strictEqual((await fileSizes(pond))['MORVANEL.dtf'], 6, 'the old store taken over by the first copy');
    // The second copy runs beside it, on a store of its own.
    await navigate(pond2.session, server.origin + '/lessons/pond2/index.html?lang=en&tail=save');
    await pond2.waitStep(0x0c09);
    assert.strictEqual((await fileSizes(pond2))['MORVANEL.dtf'], undefined, 'the old store taken over twice');
    assert.strictEqual(await exitAtTitle(pond2), 0);
    assert.strictEqual(await exitAtTitle(pond), 0);
    await navigate(pond.session, server.origin + '/lessons/pond/index.html?lang=en');
    await pond.waitStep(0x0c09);
    const first = await fileSizes(pond);
    assert.deepStrictEqual([first['MORVANEL.dtf'], first['MORVANEL.ds']], [6, 0], 'the first copy\'s files after the second\'s save');
    await navigate(pond2.session, server.origin + '/lessons/pond2/?lang=en');
    await pond2.waitStep(0x0c09);
    assert.strictEqual((await fileSizes(pond2))['MORVANEL.ds'], 8846, 'the second copy\'s own snapshot');
    assert.ok(!(await pond2.evaluate('indexedDB.databases()')).some((d) => d.name === '/data'), 'the old store left behind');
    console.log('store per copy: two copies apart, the old store taken over once');
  } finally {
    server.close();
  }
}

// --- 19: a strict Content-Security-Policy --------------------------------------
async function strictCsp(browser, work) {
  const docs = fs.readFileSync(path.join(kRepo, 'docs/web.md'), 'utf8');
  assert.ok(docs.includes('Content-Security-Policy: ' + kPolicy), 'docs/web.md\'s header sample');
  const site = await serveWithHeaders(siteCopy(work, 'site'), { headers: { 'Content-Security-Policy': kPolicy } });
  try {
    const tab = await browser.newPage();
    await tab.send('Page.addScriptToEvaluateOnNewDocument', { source: `window.violations = [];
      document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective + ' ' + e.blockedURI + ' ' + e.sourceFile + ':' + e.lineNumber));` });
    const page = new LessonPage(tab);
    await navigate(tab, site.origin + '/index.html?lang=en');
    await page.waitStep(0x0c09);
    // The stylesheet took: the picture fills its 4:3 face of the 1280 x 720 window.
    await until(async () => JSON.stringify(await page.evaluate('(({ width, height }) => [width, height])(document.getElementById("screen").getBoundingClientRect())')) === '[960,720]',
      'the picture\'s place from the stylesheet');
    const icons = await page.evaluate('Array.from(document.querySelectorAll("link[rel~=icon]"), (l) => l.href)');
    assert.ok(icons.length > 0 && icons.every((h) => h.startsWith(site.origin + '/')), 'the icon from the site: ' + icons);
    await navigate(tab, site.origin + '/index.html?lang=en&tail=' + 'x'.repeat(200));
    const shown = await waitNotice(page, 'page bad start', 'en');
    assert.strictEqual(shown.position, 'fixed', 'the notice styled');
    assert.deepStrictEqual(await page.evaluate('violations'), [], 'what the policy blocked');
    console.log('strict CSP: the lesson and its notices run under it, nothing blocked');
  } finally {
    site.close();
  }
}

const kCases = {
  'two-tabs': twoTabs, 'storage-full': storageFull, 'host-link': hostLink, failures,
  'host-messages': hostMessages, 'store-per-copy': storePerCopy, 'strict-csp': strictCsp,
};

(async () => {
  const run = kCases[testCase];
  if (!run) throw new Error('no case ' + testCase + '; the cases: ' + Object.keys(kCases).join(', '));
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'morvanel-web-reliability-'));
  const browser = await Browser.launch({ width: 1280, height: 720 });
  const started = Date.now();
  try {
    await run(browser, work);
  } finally {
    await browser.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  console.log(testCase + ': passed in ' + ((Date.now() - started) / 1000).toFixed(1) + ' s');
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
