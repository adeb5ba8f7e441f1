// The page in headless Chromium: the first frame after navigation, the CPU
// the whole browser takes while the lesson waits at the title and while an
// item is dragged, and what one frame costs in the page (the program's
// rendering into RGBA plus putImageData on the canvas).
//
// NODE_PATH=/usr/share/nodejs node bench/web_page.js SITE_DIR
'use strict';

const fs = require('fs');
const path = require('path');
const { Browser, serve, navigate, sleep } = require('../tests/web/browser');
const { LessonPage } = require('../tests/web/lesson_page');

const siteDir = path.resolve(process.argv[2] || 'build-web/site');
const kTicksPerSecond = 100; // USER_HZ on Linux

// user + system ticks of a process and everything it started.
function treeTicks(rootPid) {
  const parent = new Map();
  const ticks = new Map();
  for (const name of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = fs.readFileSync('/proc/' + name + '/stat', 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(+name, +fields[1]);
      ticks.set(+name, +fields[11] + +fields[12]);
    } catch (e) {}
  }
  let sum = 0;
  for (const [pid, t] of ticks) {
    for (let p = pid; p > 1; p = parent.get(p) || 0) {
      if (p === rootPid) {
        sum += t;
        break;
      }
    }
  }
  return sum;
}

async function cpuShare(browser, seconds, during = async () => sleep(seconds * 1000)) {
  const before = treeTicks(browser.child.pid);
  const started = Date.now();
  await during();
  const elapsed = (Date.now() - started) / 1000;
  return (100 * (treeTicks(browser.child.pid) - before)) / kTicksPerSecond / elapsed;
}

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  return v[Math.floor(v.length / 2)];
}

function figure(name, value, unit, goal, pass) {
  console.log(`FIGURE ${name} ${value.toFixed(2)} ${unit} ${goal} ${pass === null ? 'info' : pass ? 'pass' : 'MISS'}`);
}

// A new tab of the browser on the lesson's page, once the title waits for input.
async function openTitle(browser, site) {
  const session = await browser.newPage();
  const page = new LessonPage(session);
  await navigate(session, site.origin + '/index.html?lang=en');
  await page.waitStep(0x0c09);
  return { session, page };
}

(async () => {
  const site = await serve(siteDir);
  try {
    // A fresh browser each time, so nothing is cached.
    const firstFrames = [];
    for (let run = 0; run < 7; ++run) {
      const browser = await Browser.launch({ width: 1280, height: 720 });
      try {
        const { page } = await openTitle(browser, site);
        firstFrames.push(await page.evaluate('morvanelPage.stats.firstFrameMs'));
      } finally {
        await browser.close();
      }
    }
    console.log('# first frames (ms after navigation): ' + firstFrames.map((v) => v.toFixed(0)).join(' '));
    figure('web_first_frame', median(firstFrames), 'ms', '<_200_ms', median(firstFrames) < 200);

    const browser = await Browser.launch({ width: 1280, height: 720 });
    try {
      const { session, page } = await openTitle(browser, site);
      await sleep(2000);
      const idle = [];
      for (let i = 0; i < 5; ++i) idle.push(await cpuShare(browser, 10));
      console.log('# idle at the title, % of a core over 10 s: ' + idle.map((v) => v.toFixed(2)).join(' '));
      figure('web_idle_cpu', median(idle), '%_of_a_core', '<_3_%', median(idle) < 3);

      // The same browser with the tab emptied, for what it costs by itself.
      await navigate(session, 'about:blank');
      await sleep(2000);
      const baseline = [];
      for (let i = 0; i < 5; ++i) baseline.push(await cpuShare(browser, 10));
      console.log('# the browser with empty pages, % of a core over 10 s: ' + baseline.map((v) => v.toFixed(2)).join(' '));
      figure('web_idle_cpu_empty_browser', median(baseline), '%_of_a_core', 'info', null);
      await navigate(session, site.origin + '/index.html?lang=en');
      await page.waitStep(0x0c09);
      await page.expectStep(0x0e13, () => page.key('enter'));
      await page.expectStep(0x151f, () => page.click(167, 83));
      await page.expectStep(0x1524, () => page.click(90, 312));
      const framesBefore = await page.evaluate('JSON.stringify(morvanelPage.stats)').then(JSON.parse);
      await page.evaluate('morvanelPage.stats.frameMsMax = 0');
      let moves = 0;
      const drag = await cpuShare(browser, 10, async () => {
        const until = Date.now() + 10000;
        while (Date.now() < until) {
          const a = (moves++ * Math.PI) / 90;
          await page.move(Math.round(320 + 200 * Math.cos(a)), Math.round(175 + 100 * Math.sin(a)));
          await sleep(16);
        }
      });
      const after = JSON.parse(await page.evaluate('JSON.stringify(morvanelPage.stats)'));
      const frames = after.frames - framesBefore.frames;
      const perFrame = (after.frameMsTotal - framesBefore.frameMsTotal) / frames;
      console.log(`# dragging: ${moves} pointer moves in 10 s, ${frames} frames`);
      figure('web_drag_cpu', drag, '%_of_a_core', 'info', null);
      figure('web_frame_cost_mean', perFrame, 'ms', '<_2_ms', perFrame < 2);
      figure('web_frame_cost_max', after.frameMsMax, 'ms', 'info', null);
    } finally {
      await browser.close();
    }
  } finally {
    site.close();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
