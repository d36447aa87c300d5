// How soon the menu's first frame comes after navigation, in a fresh headless Chromium each run
// (a browser that has drawn before starts faster): every run's time and the median.
//
//   node first_frame.js BUILD_WEB_DIR [RUNS]     (puppeteer-core found through NODE_PATH)
'use strict';
const path = require('path');
const puppeteer = require('puppeteer-core');
const { serve, chromiumArgs } = require('./serve');

const webDir = path.resolve(process.argv[2] || 'build-web');
const runs = Math.max(1, Number(process.argv[3] || 5));
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

(async () => {
  const server = await serve(webDir);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const times = [];
  try {
    for (let run = 0; run < runs; ++run) {
      const browser = await puppeteer.launch({ executablePath: chromium, headless: 'new', args: chromiumArgs });
      try {
        const page = await browser.newPage();
        await page.setViewport({ width: 1280, height: 720 });
        await page.evaluateOnNewDocument(() => { window.flatshotScenes = []; });
        await page.goto(url, { waitUntil: 'domcontentloaded' });
        await page.waitForFunction(() => window.flatshotScenes.length > 0, { timeout: 60000, polling: 20 });
        times.push(await page.evaluate(() => window.flatshotScenes[0].at / 1000));
      } finally {
        await browser.close();
      }
    }
  } finally {
    server.close();
  }
  const sorted = times.slice().sort((a, b) => a - b);
  console.log(`page: first frame of the menu, median ${sorted[Math.floor(sorted.length / 2)].toFixed(2)} s after ` +
              `navigation over ${runs} fresh browsers (${times.map((t) => t.toFixed(2)).join(', ')} s)`);
})().catch((e) => {
  console.error('page: FAIL: ' + (e.stack || String(e)));
  process.exitCode = 1;
});
