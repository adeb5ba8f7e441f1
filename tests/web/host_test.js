// A lesson host embeds the page in an iframe from another origin, allowed by
// the site's settings.json: it hands in a variables file and an exchange file,
// starts the module with DIFF, and gets back the exit code, the last step code
// and the module's files, byte for byte what the native program leaves with
// the same files and moves; a file name that would reach outside the module's
// directory is refused. A host at an origin the settings do not list is told
// nothing, and what it sends is ignored.
//
// node host_test.js SITE_DIR NATIVE_PROGRAM PICTURES_DIR HOST_TOOL
'use strict';

const assert = require('assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { Browser, serve, navigate, until } = require('./browser');
const { LessonPage } = require('./lesson_page');
const { nativeRun } = require('./shots');

const [siteDir, nativeProgram, picturesRoot, hostTool] = process.argv.slice(2).map((a) => path.resolve(a));
const kBoardExit = [540, 320];

function hostPage(siteOrigin, handIn) {
  return `<!doctype html><html><body style="margin:0">
<iframe id="lesson" src="${siteOrigin}/index.html?host=wait&lang=en"
        style="border:0;position:absolute;left:0;top:0;width:640px;height:480px"></iframe>
<script>
  const site = ${JSON.stringify(siteOrigin)};
  const frame = document.getElementById('lesson');
  window.received = [];
  async function files() {
    const out = {};
    for (const name of ${JSON.stringify(handIn)})
      out[name] = new Uint8Array(await (await fetch(name)).arrayBuffer());
    return out;
  }
  window.addEventListener('message', async (e) => {
    if (e.source !== frame.contentWindow) return;
    received.push({ origin: e.origin, data: e.data });
    // First a file whose name would reach outside the module's directory:
    // refused, nothing is started; then the host's real files.
    if (e.data.type === 'morvanel:ready')
      frame.contentWindow.postMessage({ type: 'morvanel:start', tail: 'DIFF',
        files: { ...(await files()), '../MORVANEL.dtf': new Uint8Array([65]) } }, site);
    if (e.data.type === 'morvanel:error')
      frame.contentWindow.postMessage({ type: 'morvanel:start', tail: 'DIFF', files: await files() }, site);
  });
  // Focused long before the learner's first click, which is then not taken
  // for the click that focuses the frame.
  frame.addEventListener('load', () => frame.focus());
  // A host the site does not know speaks without waiting to be told.
  if (location.hash === '#foreign')
    frame.addEventListener('load', async () =>
      frame.contentWindow.postMessage({ type: 'morvanel:start', tail: 'DIFF', files: await files() }, '*'));
</script></body></html>`;
}

function writeHostFiles(dir) {
  const run = (args) => {
    const r = spawnSync(hostTool, args, { encoding: 'utf8' });
    assert.strictEqual(r.status, 0, 'morvanel-host ' + args.join(' ') + ': ' + r.stderr);
  };
  run(['vars', 'write', path.join(dir, 'MORVANEL.v'), 'SBR', 'CH']);
  run(['dtf', 'write', path.join(dir, 'MORVANEL.dtf'), 'CH', '13']);
  return ['MORVANEL.v', 'MORVANEL.dtf'];
}

(async () => {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'morvanel-host-test-'));
  const servers = [];
  const browser = await Browser.launch({ width: 800, height: 600 });
  try {
    const hostDir = path.join(work, 'host');
    const foreignDir = path.join(work, 'foreign');
    const site = path.join(work, 'site');
    for (const d of [hostDir, foreignDir, site]) fs.mkdirSync(d);
    const handIn = writeHostFiles(hostDir);
    for (const name of handIn) fs.copyFileSync(path.join(hostDir, name), path.join(foreignDir, name));

    // The native program with the same files and moves.
    const native = nativeRun(nativeProgram, picturesRoot + '/en',
      `wait-step 0E13\nclick left ${kBoardExit[0]} ${kBoardExit[1]}\n`, ['DIFF'], hostDir);
    assert.strictEqual(native.status, 0, native.stderr);

    const host = await serve(hostDir);
    const foreign = await serve(foreignDir);
    servers.push(host, foreign);
    for (const name of fs.readdirSync(siteDir))
      if (name !== 'settings.json') fs.symlinkSync(path.join(siteDir, name), path.join(site, name));
    fs.writeFileSync(path.join(site, 'settings.json'), JSON.stringify({ allowedOrigins: [host.origin] }));
    const lesson = await serve(site);
    servers.push(lesson);
    fs.writeFileSync(path.join(hostDir, 'host.html'), hostPage(lesson.origin, handIn));
    fs.writeFileSync(path.join(foreignDir, 'host.html'), hostPage(lesson.origin, handIn));

    // The foreign host first: its message is ignored, and it hears nothing.
    const foreignTab = await browser.newPage();
    await navigate(foreignTab, foreign.origin + '/host.html#foreign');
    await until(() => foreignTab.console.some((line) => line.includes('ignored a message from ' + foreign.origin)),
      'the page to ignore the foreign host');
    const foreignFrame = new LessonPage(foreignTab, lesson.origin);
    assert.strictEqual(await foreignFrame.evaluate('morvanelPage.started'), false, 'started by a foreign host');
    assert.deepStrictEqual(await foreignFrame.evaluate('Object.keys(morvanelPage.moduleFiles())'), [], 'files from a foreign host');
    assert.deepStrictEqual(await foreignTab.evaluate('received'), [], 'told a foreign host');
    console.log('foreign host: ignored, told nothing');

    // The allowed host.
    const tab = await browser.newPage();
    await navigate(tab, host.origin + '/host.html');
    const frame = new LessonPage(tab, lesson.origin);
    await frame.waitStep(0x0e13);
    frame.offset = await tab.evaluate('(() => { const r = document.getElementById("lesson").getBoundingClientRect(); return [r.left, r.top]; })()');
    // Should the frame have been focused just before (within the page's
    // focusing-click time), the click is dropped as that one: then once more.
    const exitMessage = async () => (await tab.evaluate('received')).find((m) => m.data.type === 'morvanel:exit');
    let exit = null;
    for (let attempt = 0; attempt < 3 && !exit; ++attempt) {
      await frame.click(...kBoardExit);
      exit = await until(exitMessage, 'the exit message', 5000).catch(() => null);
    }
    assert.ok(exit, 'the exit message; the frame is at step ' + (await frame.evaluate('morvanelPage.lastStep')).toString(16));
    assert.strictEqual(exit.origin, lesson.origin);
    assert.strictEqual(exit.data.exitCode, native.status, 'exit code');
    const nativeSteps = native.trace.trim().split('\n').filter((l) => /^[0-9A-F]{4}/.test(l));
    assert.strictEqual(exit.data.stepCode, parseInt(nativeSteps[nativeSteps.length - 1], 16), 'last step code');
    const got = {};
    for (const [name, bytes] of Object.entries(exit.data.files)) got[name] = Buffer.from(Object.values(bytes));
    assert.deepStrictEqual(Object.keys(got).sort(), Object.keys(native.files).sort(), 'the files handed back');
    for (const name of Object.keys(native.files))
      assert.ok(got[name].equals(native.files[name]), name + ': ' + JSON.stringify(got[name].toString('latin1')) +
        ' and natively ' + JSON.stringify(native.files[name].toString('latin1')));
    assert.ok(got['MORVANEL.dtf'].toString('latin1').startsWith('SBR\r\n'), 'the exported variables');
    const received = (await tab.evaluate('received')).map((m) => m.data);
    const refused = received.findIndex((m) => m.type === 'morvanel:error');
    assert.ok(refused >= 0 && received[refused].message.includes('../MORVANEL.dtf'), 'the bad name refused');
    assert.ok(received.findIndex((m) => m.type === 'morvanel:started') > refused, 'started only after the refusal');
    assert.deepStrictEqual(await frame.evaluate('Module.FS.readdir("/")').then((names) => names.filter((n) => /dtf/i.test(n))), [],
      'nothing written outside the module\'s directory');
    const steps = (await tab.evaluate('received')).filter((m) => m.data.type === 'morvanel:step').map((m) => m.data.code);
    assert.ok(steps.includes(0x0e13) && !steps.includes(0x0c09), 'the imported Enter passed the title: ' + steps.map((c) => c.toString(16)));
    console.log('allowed host: files in, exit code, step code and files out as native');
  } finally {
    await browser.close();
    for (const s of servers) s.close();
    fs.rmSync(work, { recursive: true, force: true });
  }
  console.log('1 passed, 0 failed');
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
