// The SCORM packages under a real SCORM runtime (scorm-again) playing the
// learning platform: the packages' manifests against their zips and the
// site; then attempts played through the page with pointer events, in SCORM
// 1.2 (a dying pond, then the living one, then leaving) and in 2004 (the
// living pond, the poisoned one, a declined prompt, then the tab closed in
// the middle of an attempt), with every call the page made checked; then a
// second launch on another computer resumes and gets the module's files back;
// without a platform the page says so once, and a platform that fails every
// call does not stop the lesson.
//
// node scorm_test.js SITE_DIR HOST_TOOL NODE_MODULES PICTURES_DIR
// (the zips lie beside SITE_DIR; MORVANEL_SCORM_LOG=1 prints the calls)
'use strict';

const assert = require('assert');
const crypto = require('crypto');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { Browser, serve, navigate, until } = require('./browser');
const { LessonPage } = require('./lesson_page');

const [siteDir, hostTool, nodeModules, picturesRoot] = process.argv.slice(2).map((a) => path.resolve(a));
const buildDir = path.dirname(siteDir);
const kPackager = path.join(__dirname, '..', '..', 'packaging', 'scorm', 'make_packages.py');

// Board rectangles of items 1 to 10: x, y, width, height.
const kItems = [[32, 48, 271, 71], [328, 48, 159, 63], [504, 48, 107, 55], [32, 152, 127, 55],
  [176, 144, 79, 71], [272, 160, 112, 79], [544, 128, 64, 124], [40, 224, 136, 63],
  [408, 152, 84, 58], [400, 216, 119, 71]];
const kTake = [90, 312];
const kStart = [93, 312];
const kDrop = [10, 10];
const kLiving = [1, 3, 5, 6, 7, 8, 9];
const kDying = [1, 2, 3, 4, 5, 6, 7];
const kPoisoned = [1, 2, 3, 4, 5, 6, 10];
const kIds = ['pike', 'perch', 'crucian-carp', 'roach', 'daphnia', 'crayfish', 'reeds', 'water-lily',
  'green-algae', 'chemicals'];

function run(command, args) {
  const r = spawnSync(command, args, { encoding: 'latin1', maxBuffer: 64 << 20 });
  assert.strictEqual(r.status, 0, command + ' ' + args.join(' ') + ': ' + r.stderr);
  return r.stdout;
}

function unzip(zip, into) {
  run('python3', ['-m', 'zipfile', '-e', zip, into]);
  return JSON.parse(run('python3', ['-c', 'import json, sys, zipfile; print(json.dumps(zipfile.ZipFile(sys.argv[1]).namelist()))', zip]));
}

function listDir(dir, prefix = '') {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) =>
    e.isDirectory() ? listDir(path.join(dir, e.name), prefix + e.name + '/') : [prefix + e.name]);
}

// The manifest is well-formed, lists exactly the zip's files (itself and any
// schema aside) and those are the site's; returns its launch address and title.
function checkPackage(zip, into, site) {
  const names = unzip(zip, into);
  const manifest = path.join(into, 'imsmanifest.xml');
  run('xmllint', ['--noout', manifest]);
  const xml = fs.readFileSync(manifest, 'utf8');
  const listed = [...xml.matchAll(/<file href="([^"]+)"/g)].map((m) => m[1]);
  const inZip = names.filter((n) => n !== 'imsmanifest.xml' && !n.endsWith('.xsd'));
  assert.deepStrictEqual([...listed].sort(), [...inZip].sort(), path.basename(zip) + ': the files listed');
  // All but the site's service worker, which would stand between the platform and its pages.
  assert.ok(fs.existsSync(path.join(site, 'sw.js')), 'the site has its service worker');
  assert.deepStrictEqual([...inZip].sort(), listDir(site).filter((n) => n !== 'sw.js').sort(),
    path.basename(zip) + ': the site\'s files');
  for (const name of inZip)
    assert.ok(fs.readFileSync(path.join(into, name)).equals(fs.readFileSync(path.join(site, name))), name + ' as in the site');
  const launch = /<resource [^>]*href="([^"]+)"/.exec(xml)[1].replace(/&amp;/g, '&');
  assert.strictEqual((xml.match(/<organization /g) || []).length, 1, 'one organization');
  assert.strictEqual((xml.match(/<item /g) || []).length, 1, 'one item');
  assert.strictEqual((xml.match(/<resource /g) || []).length, 1, 'one resource');
  return { launch, title: /<title>([^<]*)<\/title>/.exec(xml)[1], xml };
}

// From the title, or the board, to the verdict's final wait (or, declined,
// to the next attempt).
async function attempt(frame, items, { decline = false, unfinished = false } = {}) {
  if ((await frame.evaluate('morvanelPage.lastStep')) === 0x0c09) await frame.expectStep(0x0e13, () => frame.click(...kStart));
  for (let k = 0; k < items.length; ++k) {
    const [x, y, w, h] = kItems[items[k] - 1];
    await frame.expectStep(0x151f, () => frame.click(x + (w >> 1), y + (h >> 1)));
    await frame.expectStep(0x1524, () => frame.click(...kTake));
    await frame.move(...kDrop);
    await frame.expectStep(k < 6 ? 0x1918 : 0x191c, () => frame.down('left'));
    await frame.up('left');
  }
  if (unfinished) return;
  if (decline) {
    const titles = await frame.stepCount(0x0c09);
    await frame.expectStep(0x1a1e, () => frame.down('right'));
    await frame.up('right');
    await frame.waitStep(0x0c09, titles);
    return;
  }
  const scenes = await frame.stepCount(0x0a3c);
  await frame.expectStep(0x191f, () => frame.down('left'));
  await frame.up('left');
  await frame.waitStep(0x0a3c, scenes);
  await frame.expectStep(0x0c49, () => frame.key('esc'));
}

// A new attempt from the final wait: the click also passes the next title.
async function again(frame) {
  await frame.move(320, 200);
  await frame.expectStep(0x0e13, () => frame.down('left'));
  await frame.up('left');
}

async function openPlatform(browser, origin, edition, pkg, { data = null, acceptLanguage = null, broken = false } = {}) {
  const tab = await browser.newPage();
  if (acceptLanguage) {
    const { userAgent } = await browser.send('Browser.getVersion');
    await tab.send('Emulation.setUserAgentOverride', { userAgent, acceptLanguage });
  }
  const logKey = 'calls-' + edition + '-' + Date.now();
  await navigate(tab, origin + '/host.html');
  const launch = pkg.launch;
  await tab.evaluate(`launch(${JSON.stringify(edition)}, ${JSON.stringify(pkg.dir + '/' + launch)}, ${JSON.stringify(data)}, ${JSON.stringify(logKey)}, ${broken})`);
  // The frame's own context only once its page runs.
  await until(() => tab.evaluate('(() => { const w = document.getElementById("lesson").contentWindow; return !!(w.morvanelPage && w.morvanelPage.started); })()'),
    'the lesson to start in its frame');
  const frame = new LessonPage(tab, origin + '/' + pkg.dir + '/');
  await frame.waitStep(0x0c09);
  frame.offset = await tab.evaluate('(() => { const r = document.getElementById("lesson").getBoundingClientRect(); return [r.left, r.top]; })()');
  return { tab, frame, logKey };
}

const sets = (calls, element) => calls.filter((c) => /SetValue$/.test(c.name) && c.args[0] === element).map((c) => c.args[1]);

// What every session's calls must show.
function checkCalls(calls, edition, limit) {
  const [init, finish] = edition === '1.2' ? ['LMSInitialize', 'LMSFinish'] : ['Initialize', 'Terminate'];
  assert.strictEqual(calls[0].name, init, 'initialized first');
  assert.strictEqual(calls.filter((c) => c.name === init).length, 1, 'initialized once');
  assert.strictEqual(calls.filter((c) => c.name === finish).length, 1, 'terminated once');
  const last = calls.filter((c) => !/GetLastError$/.test(c.name)).pop();
  assert.strictEqual(last.name, finish, 'no call after the end');
  for (const c of calls) {
    assert.strictEqual(c.error, '0', 'no error: ' + JSON.stringify(c));
    if (!/GetValue$|GetLastError$/.test(c.name)) assert.strictEqual(c.result, 'true', 'accepted: ' + JSON.stringify(c));
  }
  for (const data of sets(calls, 'cmi.suspend_data')) assert.ok(data.length <= limit, 'suspend data of ' + data.length);
  assert.ok(sets(calls, 'cmi.suspend_data').length > 0, 'suspend data written');
  assert.deepStrictEqual(sets(calls, edition === '1.2' ? 'cmi.core.exit' : 'cmi.exit'), ['suspend'], 'exit: suspend');
  const sessionTimes = sets(calls, edition === '1.2' ? 'cmi.core.session_time' : 'cmi.session_time');
  assert.strictEqual(sessionTimes.length, 1, 'the session time once');
  assert.match(sessionTimes[0], edition === '1.2' ? /^\d{4}:\d\d:\d\d\.\d\d$/ : /^PT\d+H\d+M\d+\.\d\dS$/);
}

// The interactions the calls wrote, by index.
function interactions(calls) {
  const out = [];
  for (const c of calls) {
    const m = /SetValue$/.test(c.name) && /^cmi\.interactions\.(\d+)\.(.+)$/.exec(c.args[0]);
    if (m) (out[+m[1]] = out[+m[1]] || {})[m[2]] = c.args[1];
  }
  return out;
}

function printCalls(title, calls) {
  if (process.env.MORVANEL_SCORM_LOG !== '1') return;
  console.log(title);
  for (const c of calls) console.log('  ' + c.name + '(' + c.args.map((a) => JSON.stringify(a)).join(', ') + ') = ' + JSON.stringify(c.result) + (c.name.includes('GetLastError') ? '' : ' [' + c.error + ']'));
}

async function moduleFiles(frame) {
  const files = await frame.evaluate('(() => { const f = morvanelPage.moduleFiles(); const o = {}; for (const n in f) o[n] = btoa(Array.from(f[n], (b) => String.fromCharCode(b)).join("")); return o; })()');
  const out = {};
  for (const [n, b64] of Object.entries(files)) out[n] = Buffer.from(b64, 'base64');
  return out;
}

(async () => {
  const t0 = Date.now();
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'morvanel-scorm-test-'));
  const servers = [];
  let browser = await Browser.launch({ width: 800, height: 600 });
  try {
    // --- the packages ---
    const root = path.join(work, 'platform');
    fs.mkdirSync(root);
    const packages = {};
    for (const [edition, zip, dir] of [['1.2', 'morvanel-scorm12.zip', 'p12'], ['2004', 'morvanel-scorm2004.zip', 'p2004']]) {
      const pkg = checkPackage(path.join(buildDir, zip), path.join(root, dir), siteDir);
      assert.strictEqual(pkg.launch, 'index.html?scorm=' + edition, edition + ': the launch address');
      assert.strictEqual(pkg.title, 'The Living Pond');
      assert.ok(pkg.xml.includes(edition === '1.2' ? '<schemaversion>1.2</schemaversion>' : '<schemaversion>2004 4th Edition</schemaversion>'));
      packages[edition] = { ...pkg, dir };
    }
    // --lang fixes the language in the launch address, and the title is that language's.
    const russian = path.join(work, 'ru');
    fs.mkdirSync(russian);
    run('python3', [kPackager, '--site', siteDir, '--pictures', picturesRoot, '--out', russian, '--lang', 'ru']);
    for (const [edition, zip] of [['1.2', 'morvanel-scorm12.zip'], ['2004', 'morvanel-scorm2004.zip']]) {
      const pkg = checkPackage(path.join(russian, zip), path.join(russian, edition), siteDir);
      assert.strictEqual(pkg.launch, 'index.html?scorm=' + edition + '&lang=ru');
      assert.strictEqual(pkg.title, fs.readFileSync(path.join(picturesRoot, 'ru', 'title.txt'), 'utf8').trim());
    }
    console.log('packages: manifests well-formed, listing exactly the zips\' files, the site\'s (' + (Date.now() - t0) + ' ms)');

    fs.copyFileSync(path.join(__dirname, 'scorm_host.html'), path.join(root, 'host.html'));
    fs.copyFileSync(path.join(nodeModules, 'scorm-again', 'dist', 'scorm-again.js'), path.join(root, 'scorm-again.js'));
    const platform = await serve(root);
    servers.push(platform);

    // Files this browser holds from before: a variables file and a snapshot
    // too large for SCORM 1.2's suspend data (random bytes do not shrink).
    const hostFiles = path.join(work, 'host-files');
    fs.mkdirSync(hostFiles);
    run(hostTool, ['vars', 'write', path.join(hostFiles, 'MORVANEL.v'), 'SBR', 'CH']);
    const before = { 'MORVANEL.v': fs.readFileSync(path.join(hostFiles, 'MORVANEL.v')), 'MORVANEL.ds': crypto.randomBytes(8846) };
    // Each package is a copy of the site with a store of its own.
    for (const dir of ['p12', 'p2004']) {
      const tab = await browser.newPage();
      await navigate(tab, platform.origin + '/' + dir + '/index.html?host=wait');
      await until(() => tab.evaluate('!!(window.Module && Module.FS && morvanelPage && Module.calledRun)'), 'the page\'s runtime');
      // Straight into the site's store: a page that has not started the lesson writes nothing.
      const files = Object.entries(before).map(([name, bytes]) =>
        `${JSON.stringify(name)}: Uint8Array.from(atob('${bytes.toString('base64')}'), (c) => c.charCodeAt(0))`).join(', ');
      assert.strictEqual(await tab.evaluate(`morvanelStore.open(() => true).then((store) => store.save({ ${files} }))`), true, 'the files stored');
      await browser.send('Target.closeTarget', { targetId: tab.targetId });
    }

    // Without a platform the page runs on its own and says so once.
    {
      const tab = await browser.newPage();
      const page = new LessonPage(tab);
      await navigate(tab, platform.origin + '/p12/index.html?scorm=1.2&lang=en');
      await page.waitStep(0x0c09);
      assert.deepStrictEqual(tab.console.filter((l) => /platform|SCORM/.test(l)),
        ['morvanel: no learning platform\'s SCORM runtime found; the lesson runs on its own']);
      await browser.send('Target.closeTarget', { targetId: tab.targetId });
    }

    // --- SCORM 1.2: a dying pond, then the living one, then leaving ---
    const t12 = Date.now();
    {
      const { tab, frame, logKey } = await openPlatform(browser, platform.origin, '1.2', packages['1.2']);
      await attempt(frame, kDying);
      await again(frame);
      await attempt(frame, kLiving);
      await frame.key('esc');
      assert.strictEqual(await frame.exitStatus(), 0);
      const calls = await until(async () => {
        const c = await tab.evaluate('calls');
        return c.some((x) => x.name === 'LMSFinish') && c;
      }, 'LMSFinish');
      printCalls('SCORM 1.2 calls:', calls);
      checkCalls(calls, '1.2', 4096);
      assert.deepStrictEqual(sets(calls, 'cmi.core.lesson_status'), ['incomplete', 'failed', 'passed'], 'the statuses');
      assert.deepStrictEqual(sets(calls, 'cmi.core.score.raw'), ['0', '100'], 'the best score');
      assert.deepStrictEqual(sets(calls, 'cmi.core.score.max'), ['100', '100']);
      const inter = interactions(calls);
      assert.strictEqual(inter.length, 2, 'one interaction per attempt');
      assert.deepStrictEqual(inter.map((i) => [i.id, i.type, i.student_response, i.result]), [
        ['attempt-1', 'choice', 'a,b,c,d,e,f,g', 'wrong'], ['attempt-2', 'choice', 'a,c,e,f,g,h,i', 'correct']]);
      for (const i of inter) assert.match(i.time, /^\d\d:\d\d:\d\d$/);
      assert.deepStrictEqual(sets(calls, 'cmi.core.lesson_location').slice(-1), ['0C49'], 'the last step code');
      // The snapshot does not fit 4,096 characters: left out, and said so.
      const consoleLines = tab.console.join('\n');
      assert.match(consoleLines, /MORVANEL\.ds \(8846 bytes\) did not fit/);
      packages['1.2'].cmi = await tab.evaluate('JSON.parse(JSON.stringify(runtime.cmi))');
      packages['1.2'].files = await moduleFiles(frame);
      await browser.send('Target.closeTarget', { targetId: tab.targetId });
      // Hidden for good after its end: nothing more is called.
      const reader = await browser.newPage();
      await navigate(reader, platform.origin + '/host.html');
      assert.strictEqual(JSON.parse(await reader.evaluate(`localStorage.getItem(${JSON.stringify(logKey)})`)).length, calls.length, 'calls after the tab closed');
      await browser.send('Target.closeTarget', { targetId: reader.targetId });
    }
    console.log('SCORM 1.2: failed, then passed, then left: ' + (Date.now() - t12) + ' ms');

    // --- SCORM 2004, a learner whose browser speaks Russian: the living pond,
    // the poisoned one, a declined prompt, then the tab closed mid-attempt ---
    const t2004 = Date.now();
    {
      const { tab, frame, logKey } = await openPlatform(browser, platform.origin, '2004', packages['2004'], { acceptLanguage: 'ru-RU,ru' });
      await attempt(frame, kLiving);
      await again(frame);
      await attempt(frame, kPoisoned);
      await again(frame);
      await attempt(frame, kLiving, { decline: true });
      await attempt(frame, [2], { unfinished: true });
      const lastStep = await frame.evaluate('morvanelPage.lastStep');
      packages['2004'].files = await moduleFiles(frame);
      packages['2004'].cmi = await tab.evaluate('JSON.parse(JSON.stringify(runtime.cmi))');
      await tab.send('Page.close');
      const reader = await browser.newPage();
      await navigate(reader, platform.origin + '/host.html');
      const calls = await until(async () => {
        const c = JSON.parse(await reader.evaluate(`localStorage.getItem(${JSON.stringify(logKey)})`) || '[]');
        return c.some((x) => x.name === 'Terminate') && c;
      }, 'Terminate once the tab is closed');
      await browser.send('Target.closeTarget', { targetId: reader.targetId });
      printCalls('SCORM 2004 calls:', calls);
      checkCalls(calls, '2004', 64000);
      assert.deepStrictEqual(sets(calls, 'cmi.completion_status'), ['incomplete', 'completed'], 'completion');
      assert.deepStrictEqual(sets(calls, 'cmi.success_status'), ['passed'], 'success, kept after the poisoned pond');
      assert.deepStrictEqual(sets(calls, 'cmi.score.raw'), ['100'], 'the best score');
      assert.deepStrictEqual(sets(calls, 'cmi.score.scaled'), ['1']);
      const inter = interactions(calls);
      assert.deepStrictEqual(inter.map((i) => [i.id, i.type, i.learner_response, i.result]), [
        ['attempt-1', 'choice', kLiving.map((k) => kIds[k - 1]).join('[,]'), 'correct'],
        ['attempt-2', 'choice', kPoisoned.map((k) => kIds[k - 1]).join('[,]'), 'incorrect']], 'one interaction per verdict');
      assert.strictEqual(inter[0].description, '{lang=ru}Щука, Карась, Дафнии, Речной рак, Тростник, Кувшинка, Зелёные водоросли');
      for (const i of inter) assert.match(i.timestamp, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d\dZ$/);
      assert.deepStrictEqual(sets(calls, 'cmi.location').slice(-1), [lastStep.toString(16).toUpperCase().padStart(4, '0')], 'the last step code');
      assert.ok(!tab.console.some((l) => /did not fit/.test(l)), 'everything fits 64,000 characters');
    }
    console.log('SCORM 2004: passed, stays passed after a poisoned pond, a declined prompt adds nothing, a closed tab terminates: ' + (Date.now() - t2004) + ' ms');

    // --- another computer: the platform's data resumes, the files come back ---
    const tResume = Date.now();
    await browser.close();
    browser = await Browser.launch({ width: 800, height: 600 });
    for (const edition of ['1.2', '2004']) {
      const pkg = packages[edition];
      const data = JSON.parse(JSON.stringify(pkg.cmi));
      if (edition === '1.2') data.core.entry = 'resume';
      else data.entry = 'resume';
      const { tab, frame } = await openPlatform(browser, platform.origin, edition, pkg, { data });
      const files = await moduleFiles(frame);
      const expected = { ...pkg.files };
      // SCORM 1.2 could not carry the snapshot: this computer's empty one is there.
      if (edition === '1.2') expected['MORVANEL.ds'] = Buffer.alloc(0);
      assert.deepStrictEqual(Object.keys(files).sort(), Object.keys(expected).sort(), edition + ': the files resumed');
      for (const name of Object.keys(expected)) assert.ok(files[name].equals(expected[name]), edition + ': ' + name + ' byte for byte');
      if (edition === '2004') assert.ok(files['MORVANEL.ds'].equals(before['MORVANEL.ds']), 'the snapshot from the first computer');
      const calls = await tab.evaluate('calls');
      assert.ok(calls.some((c) => /GetValue$/.test(c.name) && /entry$/.test(c.args[0]) && c.result === 'resume'), 'entry resume read');
      // Offered again at the next launch, though nothing changed.
      assert.deepStrictEqual(sets(calls, edition === '1.2' ? 'cmi.core.exit' : 'cmi.exit'), ['suspend'], edition + ': exit on resume');
      for (const c of calls) assert.strictEqual(c.error, '0', JSON.stringify(c));
      await browser.send('Target.closeTarget', { targetId: tab.targetId });
    }
    console.log('resume on another computer: the module files back byte for byte: ' + (Date.now() - tResume) + ' ms');

    // A platform whose every call fails does not stop the lesson.
    {
      const { tab, frame } = await openPlatform(browser, platform.origin, '2004', packages['2004'], { broken: true });
      await attempt(frame, kLiving);
      assert.ok((await tab.evaluate('calls')).some((c) => c.name === 'SetValue' && c.result === 'threw'), 'the calls were made');
      assert.ok(tab.console.some((l) => /the platform refused SetValue/.test(l)), 'the refusals in the console');
      await browser.send('Target.closeTarget', { targetId: tab.targetId });
    }
    console.log('a platform that fails every call: the attempt played to its verdict');
  } finally {
    await browser.close();
    for (const s of servers) s.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  console.log('1 passed, 0 failed (' + (Date.now() - t0) + ' ms)');
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
