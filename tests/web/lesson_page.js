// The lesson's page as a learner works it: pointer and keys through the
// DevTools protocol's input events (real browser events, not calls into the
// lesson), and what the page shows or has told, read back.
'use strict';

const { until } = require('./browser');

const kKeys = {
  enter: { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' },
  esc: { key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 },
  space: { key: ' ', code: 'Space', windowsVirtualKeyCode: 32, text: ' ' },
  right: { key: 'ArrowRight', code: 'ArrowRight', windowsVirtualKeyCode: 39 },
  'ctrl-break': { key: 'Cancel', code: 'Pause', windowsVirtualKeyCode: 3, modifiers: 2 },
};

// Items 1 to 7 of the board: x, y, width, height; Take; where items are dropped.
const kItems = [[32, 48, 271, 71], [328, 48, 159, 63], [504, 48, 107, 55], [32, 152, 127, 55],
  [176, 144, 79, 71], [272, 160, 112, 79], [544, 128, 64, 124]];
const kTake = [90, 312];
const kDrop = [10, 10];

class LessonPage {
  constructor(session, frameSelector = null) {
    this.session = session;
    // The page inside an iframe of the session's page, or the page itself.
    this.frameSelector = frameSelector;
    this.held = 0;
  }

  // An expression in the lesson page's own window.
  async evaluate(expression) {
    if (!this.frameSelector) return this.session.evaluate(expression);
    if (!this.contextId) this.contextId = await this.frameContext();
    const r = await this.session.send('Runtime.evaluate', {
      expression, contextId: this.contextId, awaitPromise: true, returnByValue: true,
    });
    if (r.exceptionDetails) throw new Error('in the page: ' + r.exceptionDetails.text);
    return r.result.value;
  }

  // The default context of the frame whose address starts with frameSelector.
  async frameContext() {
    const contexts = [];
    this.session.on('Runtime.executionContextCreated', (p) => contexts.push(p.context));
    await this.session.send('Runtime.disable');
    await this.session.send('Runtime.enable');
    const { frameTree } = await this.session.send('Page.getFrameTree');
    const frame = (frameTree.childFrames || []).find((f) => f.frame.url.startsWith(this.frameSelector));
    if (!frame) throw new Error('no frame at ' + this.frameSelector);
    const context = await until(() => contexts.find((c) => c.auxData && c.auxData.frameId === frame.frame.id && c.auxData.isDefault),
      'the frame\'s script context');
    return context.id;
  }

  async stepCount(code) {
    return this.evaluate('morvanelPage.stepCounts[' + code + '] || 0');
  }

  // Waits until the program writes code, counting from `since` writes of it.
  async waitStep(code, since = 0, limitMs = 30000) {
    await until(async () => (await this.stepCount(code)) > since,
      async () => 'step ' + code.toString(16) + ' (last ' + (await this.evaluate('morvanelPage.lastStep')).toString(16) + ')', limitMs);
  }

  // Does something and waits for the step code it leads to.
  async expectStep(code, action) {
    const before = await this.stepCount(code);
    await action();
    await this.waitStep(code, before);
  }

  async clientPoint(x, y) {
    const r = await this.evaluate('(() => { const r = document.getElementById("screen").getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()');
    const offset = this.offset || [0, 0];
    return [offset[0] + r[0] + ((x + 0.5) * r[2]) / 640, offset[1] + r[1] + ((y + 0.5) * r[3]) / 350];
  }

  async mouse(type, x, y, button = 'none') {
    const [cx, cy] = await this.clientPoint(x, y);
    const bit = { left: 1, right: 2, middle: 4, none: 0 }[button];
    if (type === 'mousePressed') this.held |= bit;
    if (type === 'mouseReleased') this.held &= ~bit;
    await this.session.send('Input.dispatchMouseEvent', {
      type, x: cx, y: cy, button, buttons: this.held, clickCount: type === 'mouseMoved' ? 0 : 1,
    });
  }
  async move(x, y) {
    this.at = [x, y];
    await this.mouse('mouseMoved', x, y);
  }
  async down(button = 'left') {
    await this.mouse('mousePressed', ...this.at, button);
  }
  async up(button = 'left') {
    await this.mouse('mouseReleased', ...this.at, button);
  }
  async click(x, y, button = 'left') {
    await this.move(x, y);
    await this.down(button);
    await this.up(button);
  }
  // Press and release sent together, as a touchpad's tap comes: both reach
  // the page before the lesson looks at the button again.
  async quickClick(x, y, button = 'left') {
    await this.move(x, y);
    await Promise.all([this.down(button), this.up(button)]);
  }

  async keyDown(name) {
    await this.session.send('Input.dispatchKeyEvent', { type: 'keyDown', ...kKeys[name] });
  }
  async keyUp(name) {
    await this.session.send('Input.dispatchKeyEvent', { type: 'keyUp', ...kKeys[name], text: undefined });
  }
  // A finger's tap: a touch that starts and ends at one place.
  async tap(x, y) {
    const [cx, cy] = await this.clientPoint(x, y);
    this.at = [x, y];
    await this.session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: cx, y: cy }] });
    await this.session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  }

  async key(name) {
    await this.keyDown(name);
    await this.keyUp(name);
  }

  // The canvas as 640 x 350 RGB bytes.
  async canvasRgb() {
    const b64 = await this.evaluate(`(() => {
      const d = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 350).data;
      let s = '';
      for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
      return btoa(s);
    })()`);
    return Buffer.from(b64, 'base64');
  }

  // Waits until the canvas shows the shot (the arrow aside); fails with the last difference.
  async waitForPicture(shot, compare, what, limitMs = 30000) {
    let last = 'nothing read';
    await until(async () => {
      last = compare(await this.canvasRgb(), shot);
      return last === null;
    }, () => what + ' on the canvas: ' + last, limitMs);
  }

  async exitStatus(limitMs = 30000) {
    await until(async () => (await this.evaluate('morvanelPage.exitStatus')) !== null, 'the end of the program', limitMs);
    return this.evaluate('morvanelPage.exitStatus');
  }
}

// One attempt from the title to the verdict and out, by the step codes:
// items 1 to 7 into the pond, the outcome skipped to its verdict, Esc.
async function playAttempt(page) {
  await page.waitStep(0x0c09);
  await page.expectStep(0x0e13, () => page.key('enter'));
  for (let k = 0; k < kItems.length; ++k) {
    const [x, y, w, h] = kItems[k];
    await page.expectStep(0x151f, () => page.click(x + (w >> 1), y + (h >> 1)));
    await page.expectStep(0x1524, () => page.click(...kTake));
    await page.move(...kDrop);
    await page.expectStep(k < 6 ? 0x1918 : 0x191c, () => page.down('left'));
    await page.up('left');
  }
  await page.expectStep(0x191f, () => page.down('left'));
  await page.up('left');
  await page.waitStep(0x0a3c);
  await page.expectStep(0x0c49, () => page.key('esc'));
  await page.key('esc');
  return page.exitStatus();
}

module.exports = { LessonPage, playAttempt, kItems, kTake, kDrop };
