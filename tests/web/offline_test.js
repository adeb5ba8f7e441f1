// The site without the network, in headless Chromium: a first visit fetches
// the one picture set it shows and leaves the service worker holding the
// build; offline (the DevTools network emulation), a reload plays and a
// switch to a set visited before plays too; a new build served is what the
// next load runs, with the old build's cache and worker gone; a language
// switch fetches only that set; settings.json's language and keyboard
// pointer hold where the address says nothing; the manifest makes the site
// installable; the single file opened from file:// with the network blocked
// plays an attempt.
//
// node offline_test.js SITE_DIR SINGLE_FILE WEB_SOURCES PICTURES_DIR
'use strict';

const assert = require('assert');
const { execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { Browser, serveSite, navigate, sleep, until } = require('./browser');
const { LessonPage, playAttempt } = require('./lesson_page');

// 56 pixels left of Exit, which 7 steps of 8 pixels reach.
const kTitleExit = [550, 312];

const [siteDir, singleFile, webSources, picturesRoot] = process.argv.slice(2).map((a) => path.resolve(a));
const programDir = path.join(path.dirname(siteDir), 'program');

const sets = (asked) => asked.filter((p) => /\/pictures-/.test(p)).map((p) => /pictures-(\w+)\./.exec(p)[1]);

// The network as the page and its service worker see it.
async function network(browser, session, offline) {
  const conditions = { offline, latency: 0, downloadThroughput: -1, uploadThroughput: -1 };
  await session.send('Network.emulateNetworkConditions', conditions);
  // A worker that has ended may answer no more.
  const answered = (worker) => Promise.race([worker.send('Network.emulateNetworkConditions', conditions).catch(() => {}), sleep(2000)]);
  await Promise.all(browser.workers.map(answered));
}

// Builds the site again into dir, with page.js changed by a comment: a new build.
function newBuild(dir) {
  const web = fs.mkdtempSync(path.join(os.tmpdir(), 'morvanel-web-'));
  for (const name of fs.readdirSync(webSources)) fs.copyFileSync(path.join(webSources, name), path.join(web, name));
  fs.appendFileSync(path.join(web, 'page.js'), '// a later build\n');
  // The files the build made for the site, as the build passes them.
  const generated = path.join(path.dirname(siteDir), 'generated');
  const extra = fs.readdirSync(generated).flatMap((name) => ['--extra', path.join(generated, name)]);
  execFileSync('python3', [path.join(web, 'make_site.py'), '--web', web, '--program', programDir, '--pictures', picturesRoot,
    '--icon', path.join(webSources, '..', 'packaging', 'morvanel.svg'), '--site', dir, ...extra]);
  fs.rmSync(web, { recursive: true, force: true });
}

const version = (page) => page.evaluate('morvanelSite.build.version');

async function titleThenBoard(page) {
  await page.waitStep(0x0c09);
  await page.expectStep(0x0e13, () => page.key('enter'));
}

(async () => {
  const copy = fs.mkdtempSync(path.join(os.tmpdir(), 'morvanel-site-'));
  fs.cpSync(siteDir, copy, { recursive: true });
  const site = await serveSite(copy);
  const browser = await Browser.launch({ width: 800, height: 600 });
  try {
    await browser.watchWorkers();
    const session = await browser.newPage();
    const page = new LessonPage(session);

    // First visit: one set, then the worker keeps the build and that set.
    await navigate(session, site.origin + '/index.html?lang=en');
    await page.waitStep(0x0c09);
    assert.deepStrictEqual(sets(site.asked), ['en'], 'the sets the first visit fetched');
    const first = await until(async () => {
      const o = await page.evaluate('morvanelPage.offline');
      return o.state !== 'pending' && o;
    }, 'the service worker');
    assert.deepStrictEqual(first, { state: 'ready', version: await version(page) }, 'the worker keeps this build');

    // A language switch (a reload with another lang=) fetches that set alone.
    site.asked.length = 0;
    await navigate(session, site.origin + '/index.html?lang=ru');
    await page.waitStep(0x0c09);
    assert.deepStrictEqual(sets(site.asked), ['ru'], 'the sets the switch to ru fetched');
    await until(async () => (await page.evaluate('morvanelPage.offline')).state === 'ready', 'ru kept');

    // Offline: a reload plays, and so does a set visited before.
    await network(browser, session, true);
    site.asked.length = 0;
    for (const lang of ['ru', 'en']) {
      await navigate(session, site.origin + '/index.html?lang=' + lang);
      await titleThenBoard(page);
      assert.strictEqual(await page.evaluate('document.documentElement.lang'), lang);
    }
    assert.deepStrictEqual(site.asked, [], 'offline, the server was asked nothing');
    console.log('offline: a reload and a switch between visited sets play');

    // A new build on the server: the next load runs it, nothing of the old stays.
    await network(browser, session, false);
    const old = await version(page);
    newBuild(copy);
    await navigate(session, site.origin + '/index.html?lang=en');
    await page.waitStep(0x0c09);
    const fresh = await version(page);
    assert.notStrictEqual(fresh, old, 'the build the page runs');
    const loaded = await page.evaluate('performance.getEntriesByType("resource").map((e) => new URL(e.name).pathname.slice(1))');
    const now = fs.readdirSync(copy);
    for (const file of loaded) if (file.includes('.')) assert.ok(now.includes(file), file + ' is of the new build');
    await until(async () => { const o = await page.evaluate('morvanelPage.offline'); return o.version === fresh; }, 'the new build kept');
    const caches = await page.evaluate('caches.keys()');
    assert.strictEqual(caches.length, 1, 'one cache: ' + caches);
    assert.ok(caches[0].endsWith(' ' + fresh), 'the cache is the new build\'s: ' + caches);
    assert.strictEqual(await page.evaluate('fetch("sw.js").then((r) => r.text()).then((t) => t.includes(' + JSON.stringify('"' + fresh + '"') + '))'), true);
    // ... and it plays offline.
    await network(browser, session, true);
    await navigate(session, site.origin + '/index.html?lang=en');
    await titleThenBoard(page);
    assert.strictEqual(await version(page), fresh, 'offline, the new build runs');
    await network(browser, session, false);
    console.log('a new build: the next load runs it, one cache of it left');

    // The school's settings.json: its language where the address names none,
    // its keyboard pointer off unless the address turns it on.
    fs.writeFileSync(path.join(copy, 'settings.json'), JSON.stringify({ allowedOrigins: [], language: 'uk', keyboardPointer: false }));
    const exitByKeys = async () => {
      await page.waitStep(0x0c09);
      await page.move(kTitleExit[0] - 56, kTitleExit[1]);
      for (let i = 0; i < 7; ++i) await page.key('right');
      await page.key('space');
    };
    site.asked.length = 0;
    await navigate(session, site.origin + '/index.html');
    await exitByKeys();
    // The keys were the module's, so the title still waits: Start leads on.
    await page.expectStep(0x0e13, () => page.click(90, 312));
    assert.strictEqual(await page.evaluate('document.documentElement.lang'), 'uk');
    assert.deepStrictEqual(sets(site.asked), ['uk'], 'the set settings.json names, alone');
    await navigate(session, site.origin + '/index.html?lang=de&keyboard-pointer=on');
    await exitByKeys();
    assert.strictEqual(await page.exitStatus(), 0, 'the keys clicked Exit');
    assert.strictEqual(await page.evaluate('document.documentElement.lang'), 'de');
    console.log('settings.json: the school\'s language and keyboard pointer, the address over them');

    // The site can be installed as an app.
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    assert.deepStrictEqual(installabilityErrors, [], 'installable');
    const manifest = await page.evaluate('fetch("manifest.webmanifest").then((r) => r.json())');
    assert.strictEqual(manifest.name, fs.readFileSync(path.join(picturesRoot, 'en', 'title.txt'), 'utf8').trim());

    // The single file, from file://, with the network blocked: an attempt.
    const single = await browser.newPage();
    const requests = [];
    await single.send('Network.enable');
    single.on('Network.requestWillBeSent', (p) => requests.push(p.request.url));
    await single.send('Network.emulateNetworkConditions', { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    await navigate(single, 'file://' + singleFile + '?lang=de');
    const lesson = new LessonPage(single);
    assert.strictEqual(await playAttempt(lesson), 0, 'the attempt ends with exit code 0');
    assert.strictEqual(await lesson.evaluate('document.documentElement.lang'), 'de');
    assert.deepStrictEqual(requests.filter((u) => !u.startsWith('file:') && !u.startsWith('data:')), [], 'nothing asked of the network');
    console.log('the single file: an attempt played from file:// offline');
  } finally {
    await browser.close();
    await site.close();
    fs.rmSync(copy, { recursive: true, force: true });
  }
  console.log('1 passed, 0 failed');
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
