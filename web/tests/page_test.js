// The page in headless Chromium (software WebGL2 through SwiftShader), driven like a phone: a tap
// starts the game, a tap on "Play" opens scene 1, the touch stick walks the player, and the
// screenshot shows the level. Also measures the first frame of the menu after navigation.
//
//   node page_test.js BUILD_WEB_DIR OUT_DIR     (puppeteer-core found through NODE_PATH)
// Exit 0 when every check holds; prints "page: ..." figures.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');
const puppeteer = require('puppeteer-core');

const webDir = path.resolve(process.argv[2] || 'build-web');
const outDir = path.resolve(process.argv[3] || '.');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream' };

function serve() {
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(webDir, name === '/' ? 'index.html' : name);
    if (!file.startsWith(webDir + path.sep) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(res);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function fail(text) {
  console.error('page: FAIL: ' + text);
  process.exitCode = 1;
}

async function touchAt(client, x, y, type) {
  await client.send('Input.dispatchTouchEvent', {
    type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1 }],
  });
}

async function tap(client, x, y) {
  await touchAt(client, x, y, 'touchStart');
  await new Promise((r) => setTimeout(r, 80));
  await touchAt(client, x, y, 'touchEnd');
}

async function waitFor(page, test, what, ms) {
  try {
    await page.waitForFunction(test, { timeout: ms, polling: 50 });
    return true;
  } catch (e) {
    fail('timed out waiting for ' + what);
    return false;
  }
}

(async () => {
  const server = await serve();
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: 'new',
    args: ['--no-sandbox', '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--use-gl=angle',
           '--autoplay-policy=no-user-gesture-required', '--window-size=1280,720'],
  });
  const figures = {};
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 720, hasTouch: true });
    const log = [];
    global.pageLog = log;
    page.on('console', (m) => log.push(m.text()));
    page.on('pageerror', (e) => log.push('page error: ' + e.message));
    await page.evaluateOnNewDocument(() => {
      window.flatshotScenes = [];
    });

    await page.goto(url, { waitUntil: 'domcontentloaded' });
    const client = await page.target().createCDPSession();
    if (!(await waitFor(page, () => window.flatshotScenes.length > 0, 'the menu', 60000))) return;
    const menu = await page.evaluate(() => window.flatshotScenes[0]);
    console.log(`page: first frame of "${menu.name}" ${(menu.at / 1000).toFixed(2)} s after navigation`);
    figures.firstFrameSeconds = menu.at / 1000;

    // The start tap, "New game" (the menu's first button), then "Normal" skill: scene 1.
    await waitFor(page, () => !document.getElementById('start').hidden, 'the start cover', 10000);
    await tap(client, 640, 360);
    await new Promise((r) => setTimeout(r, 500));
    await tap(client, 640, 340);
    await new Promise((r) => setTimeout(r, 700));
    await tap(client, 640, 360);
    if (!(await waitFor(page, () => window.flatshotScenes.length > 1, 'the level after tapping New game', 60000))) return;
    const level = await page.evaluate(() => window.flatshotScenes[window.flatshotScenes.length - 1]);
    console.log(`page: "${level.name}" reached`);
    await new Promise((r) => setTimeout(r, 1500));
    const before = await page.screenshot({ path: path.join(outDir, 'page-level-start.png') });

    // The touch stick sits near the bottom-left corner: push it up to walk forward.
    const stick = { x: 170, y: 720 - 170 };
    await touchAt(client, stick.x, stick.y, 'touchStart');
    for (let i = 1; i <= 10; ++i) {
      await touchAt(client, stick.x, stick.y - 8 * i, 'touchMove');
      await new Promise((r) => setTimeout(r, 30));
    }
    await new Promise((r) => setTimeout(r, 2000));
    await touchAt(client, stick.x, stick.y - 80, 'touchEnd');
    const after = await page.screenshot({ path: path.join(outDir, 'page-level-walked.png') });
    const times = await page.evaluate(() => (window.flatshotFrameMs || []).slice().sort((x, y) => x - y));
    if (times.length > 0) {
      const at = (q) => times[Math.floor(q * (times.length - 1))];
      console.log(`page: scene 1 frame work over ${times.length} frames: median ${at(0.5).toFixed(2)} ms, ` +
                  `90% ${at(0.9).toFixed(2)} ms, worst ${times[times.length - 1].toFixed(2)} ms`);
      figures.levelFrameMs = { median: at(0.5), p90: at(0.9), worst: times[times.length - 1], frames: times.length };
    }
    if (Buffer.compare(before, after) === 0) fail('walking with the touch stick changed nothing on screen');
    const problem = await page.evaluate(() => document.getElementById('problem').hidden ? '' : document.getElementById('problem').textContent);
    if (problem) fail('the page shows a problem: ' + problem);
  } finally {
    fs.writeFileSync(path.join(outDir, 'page-figures.json'), JSON.stringify(figures, null, 1));
    await browser.close();
    server.close();
  }
})().catch((e) => {
  fail(e.stack || String(e));
}).finally(() => {
  if (process.exitCode) console.error('page: log:\n' + (global.pageLog || []).join('\n'));
});
