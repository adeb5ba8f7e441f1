// The page over a slow school network and without one, in headless Chromium:
// the bytes a first visit moves before its first frame (one language, from a
// gzipping server), that first frame at 4 Mbit/s with 100 ms of delay
// (DevTools throttling), the first frame of a second visit offline (served by
// the service worker), and the first frame of the single file from file://.
//
// NODE_PATH=/usr/share/nodejs node bench/web_offline.js SITE_DIR SINGLE_FILE
'use strict';

const path = require('path');
const { Browser, serveSite, navigate, until } = require('../tests/web/browser');
const { LessonPage } = require('../tests/web/lesson_page');

const siteDir = path.resolve(process.argv[2] || 'build-web/site');
const singleFile = path.resolve(process.argv[3] || path.join(siteDir, '..', 'morvanel-offline.html'));
const kRuns = 3;
const kSlow = { offline: false, latency: 100, downloadThroughput: 4e6 / 8, uploadThroughput: 4e6 / 8 };
const kOffline = { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 };

function median(values) {
  const v = [...values].sort((a, b) => a - b);
  return v[Math.floor(v.length / 2)];
}

function figure(name, value, unit, goal, pass) {
  console.log(`FIGURE ${name} ${value.toFixed(1)} ${unit} ${goal} ${pass ? 'pass' : 'MISS'}`);
}

async function conditions(browser, session, c) {
  await session.send('Network.emulateNetworkConditions', c);
  await Promise.all(browser.workers.map((w) => Promise.race([
    w.send('Network.emulateNetworkConditions', c).catch(() => {}), new Promise((r) => setTimeout(r, 2000))])));
}

(async () => {
  const site = await serveSite(siteDir, { gzip: true });
  const online = [], offline = [], bytes = [], single = [];
  try {
    for (let run = 0; run < kRuns; ++run) {
      // A fresh browser: nothing cached, no worker.
      const browser = await Browser.launch({ width: 1280, height: 720 });
      try {
        await browser.watchWorkers();
        const session = await browser.newPage();
        const page = new LessonPage(session);
        const received = new Map();
        let counting = true;
        await session.send('Network.enable');
        session.on('Network.loadingFinished', (p) => {
          if (counting) received.set(p.requestId, p.encodedDataLength);
        });
        await conditions(browser, session, kSlow);
        await navigate(session, site.origin + '/index.html?lang=en');
        await page.waitStep(0x0c09, 0, 60000);
        online.push(await page.evaluate('morvanelPage.stats.firstFrameMs'));
        // What the page had by then, as DevTools counts it on the wire (with
        // the icon and the manifest, which come just after); the worker's own
        // fetches come later still and are not counted.
        bytes.push([...received.values()].reduce((a, b) => a + b, 0));
        counting = false;
        await until(async () => (await page.evaluate('morvanelPage.offline')).state === 'ready', 'the worker', 120000);
        await conditions(browser, session, kOffline);
        await navigate(session, site.origin + '/index.html?lang=en');
        await page.waitStep(0x0c09, 0, 60000);
        offline.push(await page.evaluate('morvanelPage.stats.firstFrameMs'));
      } finally {
        await browser.close();
      }
      const fileBrowser = await Browser.launch({ width: 1280, height: 720 });
      try {
        const session = await fileBrowser.newPage();
        const page = new LessonPage(session);
        await session.send('Network.enable');
        await session.send('Network.emulateNetworkConditions', kOffline);
        await navigate(session, 'file://' + singleFile + '?lang=en');
        await page.waitStep(0x0c09, 0, 60000);
        single.push(await page.evaluate('morvanelPage.stats.firstFrameMs'));
      } finally {
        await fileBrowser.close();
      }
    }
  } finally {
    await site.close();
  }
  console.log('# first frames online ' + online.map((v) => v.toFixed(0)).join(' ') + ' ms, offline ' +
              offline.map((v) => v.toFixed(0)).join(' ') + ' ms, single file ' + single.map((v) => v.toFixed(0)).join(' ') + ' ms');
  const kib = median(bytes) / 1024;
  figure('web_first_visit_bytes_gzipped', kib, 'KiB', '<_520_KiB', kib < 520);
  const slow = median(online);
  figure('web_first_frame_4mbit_100ms', slow, 'ms', '<_1500_ms', slow < 1500);
  const cached = median(offline);
  figure('web_first_frame_offline_second_visit', cached, 'ms', '<=_1.5x_online_(' + (1.5 * slow).toFixed(0) + '_ms)', cached <= 1.5 * slow);
  const file = median(single);
  figure('web_single_file_first_frame', file, 'ms', '<_300_ms', file < 300);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
