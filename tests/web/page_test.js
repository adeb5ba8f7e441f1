// The page in headless Chromium against the native program: a whole attempt
// played with real pointer, touch and key events (the help page left with a
// quick click on Return, the prompt answered by a click as soon as it
// shows), the title, the board, a dragged item, the prompt and the verdict
// read back from the canvas and compared pixel
// for pixel with the native headless shots of the same moves; then its exit
// code and the module's files, the picture's place at two window sizes, and
// that a reload keeps the files and takes the pictures in the browser's
// language; last, keyboard play leaves the title, and Ctrl+Break stops it
// with the speaker's beep.
//
// node page_test.js SITE_DIR NATIVE_PROGRAM PICTURES_DIR
'use strict';

const assert = require('assert');
const { Browser, serve, navigate, until } = require('./browser');
const { LessonPage, kItems, kTake, kDrop } = require('./lesson_page');
const { nativeRun, compareWithShot } = require('./shots');

const path = require('path');
const [siteDir, nativeProgram, picturesRoot] = process.argv.slice(2).map((a) => path.resolve(a));

// Items 1 to 7 of the board (kItems), Take and the drop point come from lesson_page.js.
const kPike = [kItems[0][0] + (kItems[0][2] >> 1), kItems[0][1] + (kItems[0][3] >> 1)];
const kHelp = [200, 312];
// Above the rows Return shares with the board's Exit.
const kReturn = [550, 306];
// 56 pixels left of it lies outside the button (504 to 594).
const kTitleExit = [550, 312];

// The same moves for the native program, with a shot where the page is compared.
function nativeScript() {
  let s = 'wait-step 0C09\nshot title\nkey enter\nwait-step 0E13\nshot board\n';
  // The pike's help page, and back with Return.
  s += `click left ${kPike[0]} ${kPike[1]}\nwait-step 151F\nclick left ${kHelp[0]} ${kHelp[1]}\nwait-step 0E13\n`;
  s += `click left ${kReturn[0]} ${kReturn[1]}\nwait-step 0F1B\nwait-step 0E13\n`;
  kItems.forEach(([x, y, w, h], k) => {
    s += `click left ${x + (w >> 1)} ${y + (h >> 1)}\nwait-step 151F\nclick left ${kTake[0]} ${kTake[1]}\nwait-step 1524\n`;
    s += `move ${kDrop[0]} ${kDrop[1]}\nwait 20\n` + (k === 0 ? 'shot drag\n' : '');
    s += 'down left\n' + (k < 6 ? 'wait-step 1918\n' : 'wait-step 191C\n') + 'up left\n';
  });
  // The prompt takes a button held down whenever it looks, where a key typed
  // before it looks may be taken for an early one.
  // The prompt's picture, shown a second before its wait begins.
  s += 'wait 300\nshot prompt\nclick left\nwait-step 191F\nwait-step 0A3C\nkey esc\nwait-step 0C49\nshot verdict\nkey esc\n';
  return s.replace(/^shot (\w+)$/gm, 'shot $1.png');
}

async function wholeAttempt(page, shots) {
  await page.waitStep(0x0c09);
  await page.waitForPicture(shots.title, compareWithShot, 'the title');
  await page.expectStep(0x0e13, () => page.key('enter'));
  await page.waitForPicture(shots.board, compareWithShot, 'the board');
  // The click on Return is a press and a release in one go, quicker than the
  // lesson's polls: it must count all the same.
  await page.expectStep(0x151f, () => page.click(...kPike));
  await page.expectStep(0x1323, () => page.click(...kHelp));
  await page.expectStep(0x0f1b, () => page.quickClick(...kReturn));
  for (let k = 0; k < kItems.length; ++k) {
    const [x, y, w, h] = kItems[k];
    await page.expectStep(0x151f, () => page.click(x + (w >> 1), y + (h >> 1)));
    // Take is tapped on a touch screen for the second item.
    await page.expectStep(0x1524, () => (k === 1 ? page.tap(...kTake) : page.click(...kTake)));
    await page.move(...kDrop);
    if (k === 0) await page.waitForPicture(shots.drag, compareWithShot, 'the first item dragged');
    await page.expectStep(k < 6 ? 0x1918 : 0x191c, () => page.down('left'));
    await page.up('left');
  }
  // A click as soon as the prompt shows, before its wait has begun, counts.
  await page.waitForPicture(shots.prompt, compareWithShot, 'the prompt');
  await page.expectStep(0x191f, () => page.quickClick(...kDrop));
  await page.waitStep(0x0a3c);
  await page.expectStep(0x0c49, () => page.key('esc'));
  await page.waitForPicture(shots.verdict, compareWithShot, 'the verdict');
  await page.key('esc');
  return page.exitStatus();
}

(async () => {
  const native = nativeRun(nativeProgram, picturesRoot + '/en', nativeScript(), ['save']);
  assert.strictEqual(native.status, 0, 'the native run: ' + native.stderr);
  for (const name of ['title', 'board', 'drag', 'prompt', 'verdict']) assert.ok(native.shots[name], 'native shot ' + name);
  const nativeRussianTitle = nativeRun(nativeProgram, picturesRoot + '/ru', 'wait-step 0C09\nshot title.png\n');
  assert.ok(nativeRussianTitle.shots.title, 'the native Russian title: ' + nativeRussianTitle.stderr);
  const nativeUkrainianTitle = nativeRun(nativeProgram, picturesRoot + '/uk', 'wait-step 0C09\nshot title.png\n');
  assert.ok(nativeUkrainianTitle.shots.title, 'the native Ukrainian title: ' + nativeUkrainianTitle.stderr);

  const site = await serve(siteDir);
  const browser = await Browser.launch({ width: 1280, height: 720 });
  try {
    const session = await browser.newPage();
    const page = new LessonPage(session);
    await navigate(session, site.origin + '/index.html?lang=en&tail=save');
    const status = await wholeAttempt(page, native.shots);
    assert.strictEqual(status, native.status, 'exit status');
    assert.strictEqual(await page.evaluate('morvanelPage.lastStep'), 0x0c49, 'last step code');

    const files = await page.evaluate('(() => { const f = morvanelPage.moduleFiles(); const o = {}; for (const n in f) o[n] = Array.from(f[n]); return o; })()');
    assert.deepStrictEqual(Object.keys(files).sort(), Object.keys(native.files).sort(), 'the module files');
    for (const name of Object.keys(native.files))
      assert.ok(Buffer.from(files[name]).equals(native.files[name]), name + ' as the native run wrote it');
    assert.strictEqual(files['MORVANEL.ds'].length, 8846, 'the saved snapshot');
    console.log('whole attempt: pictures, exit code ' + status + ' and module files as native');

    // The picture fills the largest 4:3 face the window has, centred, and
    // follows the window's size.
    for (const [width, height, rect] of [[1280, 720, [160, 0, 960, 720]], [800, 1000, [0, 200, 800, 600]]]) {
      await session.send('Emulation.setDeviceMetricsOverride', { width, height, deviceScaleFactor: 1, mobile: false });
      const where = 'JSON.stringify((({ left, top, width, height }) => [left, top, width, height])(document.getElementById("screen").getBoundingClientRect()))';
      await until(async () => (await page.evaluate(where)) === JSON.stringify(rect),
        async () => `the picture at ${rect} in ${width} x ${height}, not at ${await page.evaluate(where)}`);
    }

    // A reload starts afresh, with the files the first run left: the
    // snapshot it saved is still whole (a start without save keeps it).
    // Without lang= the browser's language chooses the pictures.
    const { userAgent } = await browser.send('Browser.getVersion');
    await session.send('Emulation.setUserAgentOverride', { userAgent, acceptLanguage: 'ru-RU,ru' });
    await navigate(session, site.origin + '/index.html');
    await page.waitStep(0x0c09);
    await page.waitForPicture(nativeRussianTitle.shots.title, compareWithShot, 'the Russian title (' + await page.evaluate('navigator.language + " " + navigator.languages + " " + document.documentElement.lang') + ')');
    const kept = await page.evaluate('(() => { const f = morvanelPage.moduleFiles(); return f["MORVANEL.ds"] ? f["MORVANEL.ds"].length : -1; })()');
    assert.strictEqual(kept, 8846, 'the snapshot after a reload');
    assert.deepStrictEqual(await page.evaluate('(() => { const f = morvanelPage.moduleFiles(); return Array.from(f["MORVANEL.ds"]); })()'),
      Array.from(native.files['MORVANEL.ds']), 'the snapshot\'s bytes after a reload');
    // lang= names any set the site was built with, whatever the browser's language.
    await navigate(session, site.origin + '/index.html?lang=uk');
    await page.waitStep(0x0c09);
    await page.waitForPicture(nativeUkrainianTitle.shots.title, compareWithShot, 'the Ukrainian title');
    // Keyboard play: the arrows carry the pointer onto Exit (8 pixels a
    // step), Space is the left button.
    await page.move(kTitleExit[0] - 56, kTitleExit[1]);
    for (let i = 0; i < 7; ++i) await page.key('right');
    await page.keyDown('space');
    await page.keyUp('space');
    assert.strictEqual(await page.exitStatus(), 0);
    assert.strictEqual(await page.evaluate('morvanelPage.lastStep'), 0x0c09, 'left at the title');

    // Ctrl+Break stops the lesson as on the PC.
    const nativeBreak = nativeRun(nativeProgram, picturesRoot + '/en', 'wait-step 0C09\nkey ctrl-break\n');
    await navigate(session, site.origin + '/index.html?lang=en');
    await page.waitStep(0x0c09);
    await page.key('ctrl-break');
    assert.strictEqual(await page.exitStatus(), nativeBreak.status, 'the exit status after Ctrl+Break');
    // The beep that follows, through Web Audio: the key was the gesture that allows sound.
    const beep = nativeBreak.trace.split('\n').find((l) => l.startsWith('sound '));
    assert.ok(beep, 'the native run beeps');
    assert.strictEqual(await page.evaluate('morvanelPage.speakerHz()'), +beep.split(' ')[1], 'the speaker\'s tone');
    console.log('window sizes: the picture refitted; reload: the module files kept, the pictures in the browser\'s language');
  } finally {
    await browser.close();
    site.close();
  }
  console.log('1 passed, 0 failed');
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
