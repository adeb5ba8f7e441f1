// The described screen in headless Chromium: a whole attempt played with Tab
// and Enter alone, through the document's buttons and no pointer event, in
// English and German; on every kind of screen the accessibility checker finds
// no WCAG 2.2 A or AA fault; what a screen reader reads is taken from
// Chromium's accessibility tree. The attempt's module files, its step codes
// and its announcements equal those of the same presses made with the mouse
// by the native program; on an upright phone-sized screen the buttons are a
// visible bar of finger-sized buttons.
//
// node described_test.js SITE_DIR NATIVE_PROGRAM PICTURES_DIR AXE_JS
'use strict';

const assert = require('assert');
const fs = require('fs');
const path = require('path');
const { Browser, serve, navigate, until } = require('./browser');
const { nativeRun } = require('./shots');

const [siteDir, nativeProgram, picturesRoot, axeFile] = process.argv.slice(2).map((a) => path.resolve(a));
// The checker comes from npm (scripts/test.sh installs it): without it the
// test skips, where the browser edition is not required.
if (!fs.existsSync(axeFile)) {
  const required = process.env.CI === 'true' || process.env.MORVANEL_REQUIRE_WEB === '1';
  console.log((required ? 'cannot run: missing ' : 'skipped: missing ') + axeFile + ' (npm ci --prefix tests/web)');
  process.exit(required ? 1 : 77);
}
const axeSource = fs.readFileSync(axeFile, 'utf8');
const kAxeTags = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa'];

// Seven items and the place each is dropped at (1 top left to 9 bottom right).
const kChoices = [[4, 1], [1, 5], [2, 9], [3, 3], [5, 7], [6, 2], [7, 8]];

const tab = { key: 'Tab', code: 'Tab', windowsVirtualKeyCode: 9 };
const enter = { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' };

class DescribedPage {
  constructor(session) {
    this.session = session;
    this.presses = [];
  }
  evaluate(expression) {
    return this.session.evaluate(expression);
  }
  async key(k) {
    await this.session.send('Input.dispatchKeyEvent', { type: 'keyDown', ...k });
    await this.session.send('Input.dispatchKeyEvent', { type: 'keyUp', ...k, text: undefined });
  }
  screen() {
    return this.evaluate('morvanelPage.described ? morvanelPage.described.screen : ""');
  }
  async waitScreen(name) {
    await until(async () => (await this.screen()) === name, async () => 'the ' + name + ' screen (on ' + (await this.screen()) + ')');
  }
  // Tab until the control has the focus, then Enter: what a keyboard user does.
  async press(id) {
    await until(() => this.evaluate(`!!document.querySelector('[data-control="${id}"]')`), 'the control ' + id);
    for (let i = 0; ; ++i) {
      if (await this.evaluate(`document.activeElement && document.activeElement.dataset.control === "${id}"`)) break;
      assert.ok(i < 20, 'Tab never reached ' + id);
      await this.key(tab);
    }
    const control = await this.evaluate(`(() => { const c = morvanelPage.described.controls.find((c) => c.id === "${id}"); return c; })()`);
    if (this.checkRing) await this.ringAround(control);
    this.presses.push({ id, control, step: await this.evaluate('morvanelPage.lastStep'),
      logAt: await this.evaluate('morvanelPage.stepLog.length') });
    await this.key(enter);
  }
  // The focused control is outlined on the picture, 4 CSS pixels outside its rectangle.
  async ringAround(control) {
    const [ring, picture] = await this.evaluate(`(() => {
      const box = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; };
      const ring = document.querySelector('.focus-ring');
      return [ring.hidden ? null : box(ring), box(document.getElementById('screen'))];
    })()`);
    assert.ok(ring, 'no outline around ' + control.id);
    const [x1, y1, x2, y2] = control.rect.map((v, i) => Math.max(0, Math.min(i % 2 ? 350 : 640, v)));
    const sx = picture[2] / 640, sy = picture[3] / 350;
    const want = [picture[0] + x1 * sx - 4, picture[1] + y1 * sy - 4, (x2 + 1 - x1) * sx + 8, (y2 + 1 - y1) * sy + 8];
    for (let i = 0; i < 4; ++i) assert.ok(Math.abs(ring[i] - want[i]) < 1, `the outline of ${control.id}: ${ring} for ${want}`);
  }
  async axe(what) {
    if (!(await this.evaluate('typeof axe !== "undefined"'))) await this.evaluate(axeSource + ';0');
    const violations = await this.evaluate(`axe.run(document, { runOnly: { type: 'tag', values: ${JSON.stringify(kAxeTags)} } })
      .then((r) => r.violations.map((v) => v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', ')))`);
    assert.deepStrictEqual(violations, [], 'accessibility faults on the ' + what + ' screen');
  }
  // The described screen as the accessibility tree has it, one line a node.
  async readAloud() {
    const { nodes } = await this.session.send('Accessibility.getFullAXTree');
    const byId = new Map(nodes.map((n) => [n.nodeId, n]));
    const lines = [];
    const walk = (node, inside) => {
      if (!node) return;
      const role = node.role ? node.role.value : '';
      const name = node.name ? node.name.value : '';
      if (!node.ignored) {
        if (role === 'heading' || role === 'button') {
          lines.push(role + ': ' + name);
          return;
        }
        if (role === 'StaticText' && inside) lines.push(name);
        if (role === 'status') lines.push('(live region)');
      }
      const within = inside || (node.backendDOMNodeId && role === 'region');
      for (const child of node.childIds || []) walk(byId.get(child), within || inside);
    };
    walk(nodes[0], false);
    return lines;
  }
}

// Plays the attempt with Tab and Enter; checks the screens on the way.
async function tabAttempt(page, checks) {
  await page.waitScreen('title');
  if (checks) await page.axe('title');
  const title = await page.readAloud();
  await page.press('start');
  await page.waitScreen('board');
  if (checks) await page.axe('board');
  for (let k = 0; k < kChoices.length; ++k) {
    const [item, place] = kChoices[k];
    await page.press('item' + item);
    await page.waitScreen('item');
    if (k === 0) {
      if (checks) await page.axe('item');
      await page.press('help');
      await page.waitScreen('help');
      if (checks) await page.axe('help');
      await page.press('return');
      await page.waitScreen('board');
      await page.press('item' + item);
      await page.waitScreen('item');
    }
    await page.press('take');
    await page.waitScreen('drag');
    if (checks && k === 0) await page.axe('drag');
    await page.press('place' + place);
    await page.waitScreen('pond');
    if (checks && k === 0) await page.axe('pond');
    await page.press('keep');
    await page.waitScreen(k < 6 ? 'board' : 'prompt');
  }
  if (checks) await page.axe('prompt');
  const prompt = await page.readAloud();
  await page.press('go-on');
  await page.waitScreen('scene');
  if (checks) await page.axe('scene');
  const scene = await page.readAloud();
  await page.press('next');
  await until(async () => (await page.evaluate('morvanelPage.stepCounts[0x0b3f] || 0')) > 0, 'the first scene closed');
  await page.waitScreen('scene');
  await page.press('skip');
  await page.waitScreen('verdict');
  if (checks) await page.axe('verdict');
  await page.waitScreen('final');
  if (checks) await page.axe('final wait');
  const final = await page.readAloud();
  await page.press('leave');
  await until(async () => (await page.evaluate('morvanelPage.exitStatus')) !== null, 'the end of the program');
  return { title, prompt, scene, final };
}

// The same presses for the native program, made with the mouse: each button
// held from a press until the lesson has acted on it, as the page holds it.
// A press waits for its screen by the code the screen's loop writes on
// every pass; a code written once may have gone by before the release.
function nativeScript(presses, log) {
  const hex = (c) => c.toString(16).padStart(4, '0').toUpperCase();
  let s = '';
  for (const { step, logAt, control } of presses) {
    const [button, x, y] = control.press;
    const b = button ? 'right' : 'left';
    if (kPollCodes.has(step)) s += `wait-step ${hex(step)}\n`;
    s += `move ${x} ${y}\nwait 10\ndown ${b}\n`;
    const acted = log.slice(logAt).find((c) => !kPollCodes.has(c));
    // The last press ends the program while it is held.
    if (acted !== undefined) s += `wait-step ${hex(acted)}\nup ${b}\n`;
  }
  return s;
}

// A set's texts.txt: "PICTURE\tKEY" to its text.
function setTexts(dir) {
  const texts = new Map();
  for (const line of fs.readFileSync(path.join(dir, 'texts.txt'), 'utf8').split('\n')) {
    const parts = line.split('\t');
    if (parts.length === 3) texts.set(parts[0] + '\t' + parts[1], parts[2]);
  }
  return texts;
}
function fill(template, values) {
  return template.replace(/\{(\w+)\}/g, (whole, name) => (name in values ? values[name] : whole));
}

// Runs of one code once, and the codes of the lesson's polling loops left out:
// how often a loop polls depends on the clock, not on the learner.
const kPollCodes = new Set([0x0e13, 0x121a, 0x151f, 0x0e17, 0x0a3c, 0x0c49, 0x0c09]);
function steps(codes) {
  const out = [];
  for (const c of codes) if (!kPollCodes.has(c) && out[out.length - 1] !== c) out.push(c);
  return out;
}
function traceCodes(trace) {
  return trace.split('\n').filter((l) => /^[0-9A-F]{4}/.test(l)).map((l) => parseInt(l.slice(0, 4), 16));
}

(async () => {
  const site = await serve(siteDir);
  const browser = await Browser.launch({ width: 1280, height: 720 });
  const report = [];
  try {
    for (const lang of ['en', 'de']) {
      const started = Date.now();
      const session = await browser.newPage();
      await session.send('Accessibility.enable');
      const page = new DescribedPage(session);
      page.checkRing = lang === 'en';
      await navigate(session, site.origin + `/index.html?lang=${lang}&tail=save`);
      const read = await tabAttempt(page, lang === 'en');
      assert.strictEqual(await page.evaluate('morvanelPage.exitStatus'), 0);
      assert.strictEqual(await page.evaluate('document.documentElement.lang'), lang, 'the page\'s language');

      const log = await page.evaluate('morvanelPage.stepLog');
      const script = nativeScript(page.presses, log);
      const native = nativeRun(nativeProgram, path.join(picturesRoot, lang), script,
        ['save']);
      assert.strictEqual(native.status, 0, 'the native run: ' + native.stderr + '\n' + script);
      const files = await page.evaluate('(() => { const f = morvanelPage.moduleFiles(); const o = {}; for (const n in f) o[n] = Array.from(f[n]); return o; })()');
      assert.deepStrictEqual(Object.keys(files).sort(), Object.keys(native.files).sort(), 'the module files');
      for (const name of Object.keys(native.files))
        assert.ok(Buffer.from(files[name]).equals(native.files[name]), name + ' as the mouse left it');
      assert.deepStrictEqual(steps(log), steps(traceCodes(native.trace)), 'the step codes');
      // The page knows where each item was dropped, and says when the lesson has ended.
      const texts = setTexts(path.join(picturesRoot, lang));
      const expected = native.said.map((line) => {
        const k = kChoices.findIndex(([item]) => line === fill(texts.get('*\tsay-dropped'), { item: texts.get(`h${item}.pcx\tname`) }));
        if (k < 0) return line;
        const [item, place] = kChoices[k];
        return fill(texts.get('*\tsay-dropped-at'), { item: texts.get(`h${item}.pcx\tname`), place: texts.get(`*\tplace${place}`) });
      }).concat([texts.get('*\tended')]);
      assert.deepStrictEqual(await page.evaluate('morvanelPage.described.said'), expected, 'the announcements');
      report.push({ lang, seconds: (Date.now() - started) / 1000, read, said: native.said });
    }

    // A phone held upright: the buttons are a bar below the picture, each
    // at least 44 x 44 CSS pixels.
    const session = await browser.newPage();
    await session.send('Emulation.setDeviceMetricsOverride', { width: 390, height: 844, deviceScaleFactor: 1, mobile: true });
    const phone = new DescribedPage(session);
    await navigate(session, site.origin + '/index.html?lang=uk');
    await phone.waitScreen('title');
    const bar = await phone.evaluate(`(() => {
      const picture = document.getElementById('screen').getBoundingClientRect();
      return [...document.querySelectorAll('[data-control]')].map((b) => {
        const r = b.getBoundingClientRect();
        return { label: b.textContent, width: r.width, height: r.height, below: r.top >= picture.bottom };
      });
    })()`);
    assert.strictEqual(bar.length, 2, 'Start and Exit');
    for (const b of bar) assert.ok(b.width >= 44 && b.height >= 44 && b.below, 'a finger-sized button below the picture: ' + JSON.stringify(b));
    await phone.axe('title, upright');
  } finally {
    await browser.close();
    site.close();
  }
  if (process.env.MORVANEL_DESCRIBED_REPORT) fs.writeFileSync(process.env.MORVANEL_DESCRIBED_REPORT, JSON.stringify(report, null, 1));
  for (const r of report) console.log(r.lang + ': a whole attempt with Tab and Enter in ' + r.seconds.toFixed(1) + ' s');
  console.log('1 passed, 0 failed');
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
