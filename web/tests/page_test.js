// The page in headless Chromium (software WebGL2 through SwiftShader), driven like a phone: a tap
// starts the game, a tap on "Play" opens scene 1, the touch stick walks the player without
// turning the view, a drag on the look half turns it, and the screenshot shows the level. Also
// measures the first frame of the menu after navigation.
//
//   node page_test.js BUILD_WEB_DIR OUT_DIR     (puppeteer-core found through NODE_PATH)
// Exit 0 when every check holds; prints "page: ..." figures.
'use strict';
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { serve, chromiumArgs } = require('./serve');

const webDir = path.resolve(process.argv[2] || 'build-web');
const outDir = path.resolve(process.argv[3] || '.');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

function fail(text) {
  console.error('page: FAIL: ' + text);
  process.exitCode = 1;
}

async function touchAt(client, x, y, type, id = 1) {
  await client.send('Input.dispatchTouchEvent', {
    type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id }],
  });
}

async function tap(client, x, y) {
  await touchAt(client, x, y, 'touchStart');
  await new Promise((r) => setTimeout(r, 80));
  await touchAt(client, x, y, 'touchEnd');
}

// Where the player stands and looks, as the game reports it (read-only).
async function view(page) {
  return page.evaluate(() => JSON.parse(Module.ccall('flatshot_view_state', 'string', [], [])));
}

// Finger `id` put down at `from`, dragged to `to` in `steps` moves, held there `holdMs`, lifted.
// Returns the seconds from putting it down to lifting it (a loaded machine stretches the moves).
async function drag(client, id, from, to, steps, holdMs) {
  const down = performance.now();
  await touchAt(client, from.x, from.y, 'touchStart', id);
  for (let i = 1; i <= steps; ++i) {
    await touchAt(client, from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps, 'touchMove', id);
    await new Promise((r) => setTimeout(r, 30));
  }
  await new Promise((r) => setTimeout(r, holdMs));
  await touchAt(client, to.x, to.y, 'touchEnd', id);
  const held = (performance.now() - down) / 1000;
  await new Promise((r) => setTimeout(r, 300));
  return held;
}

function angleDiff(a, b) {
  return ((a - b + 540) % 360) - 180;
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
  const server = await serve(webDir);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: 'new',
    args: chromiumArgs,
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

    // The touch stick sits near the bottom-left corner: push it up for 2 s to walk forward. The
    // browser also turns the touches into mouse events; they must not turn the view.
    const stick = { x: 160, y: 720 - 215 };
    const start = await view(page);
    if (!start.player) fail('the page reports no player in the level');
    const held = await drag(client, 1, stick, { x: stick.x, y: stick.y - 80 }, 10, 2000);
    const walked = await view(page);
    const moved = Math.hypot(walked.x - start.x, walked.z - start.z);
    const ahead = ((walked.x - start.x) * Math.sin(start.yaw * Math.PI / 180) +
                   (walked.z - start.z) * Math.cos(start.yaw * Math.PI / 180));
    console.log(`page: ${held.toFixed(2)} s on the stick walked ${moved.toFixed(2)} m (${ahead.toFixed(2)} m ahead); view turned ` +
                `${angleDiff(walked.yaw, start.yaw).toFixed(4)} deg, tilted ${(walked.pitch - start.pitch).toFixed(4)} deg`);
    // Walking is 5 m/s (running 15): no more than that for as long as the finger was down, and
    // at least a few steps.
    const walkLimit = 5 * 1.1 * held + 0.5;
    if (!(moved > 2 && moved < walkLimit))
      fail(`${held.toFixed(2)} s on the stick walked ${moved.toFixed(2)} m (walking, at most ${walkLimit.toFixed(1)} m)`);
    if (!(ahead > 0.95 * moved)) fail(`the stick pushed up walked ${ahead.toFixed(2)} of ${moved.toFixed(2)} m forward`);
    if (Math.abs(angleDiff(walked.yaw, start.yaw)) > 0.01 || Math.abs(walked.pitch - start.pitch) > 0.01)
      fail(`working the stick turned the view: yaw ${start.yaw} -> ${walked.yaw}, pitch ${start.pitch} -> ${walked.pitch}`);
    const after = await page.screenshot({ path: path.join(outDir, 'page-level-walked.png') });
    const times = await page.evaluate(() => (window.flatshotFrameMs || []).slice().sort((x, y) => x - y));
    if (times.length > 0) {
      const at = (q) => times[Math.floor(q * (times.length - 1))];
      console.log(`page: scene 1 frame work over ${times.length} frames: median ${at(0.5).toFixed(2)} ms, ` +
                  `90% ${at(0.9).toFixed(2)} ms, worst ${times[times.length - 1].toFixed(2)} ms`);
      figures.levelFrameMs = { median: at(0.5), p90: at(0.9), worst: times[times.length - 1], frames: times.length };
    }
    if (Buffer.compare(before, after) === 0) fail('walking with the touch stick changed nothing on screen');

    // A drag to the right and up on the look half, clear of the buttons, turns the view right
    // and up (so the check above can tell a view that stays from one that cannot move).
    await drag(client, 2, { x: 760, y: 220 }, { x: 860, y: 160 }, 10, 100);
    const looked = await view(page);
    const turned = angleDiff(looked.yaw, walked.yaw), tilted = looked.pitch - walked.pitch;
    console.log(`page: a look drag turned the view ${turned.toFixed(2)} deg and tilted it ${tilted.toFixed(2)} deg`);
    if (!(turned > 5)) fail(`a drag to the right on the look half turned the view ${turned.toFixed(2)} deg`);
    if (!(tilted > 3)) fail(`a drag up on the look half tilted the view ${tilted.toFixed(2)} deg`);
    await page.screenshot({ path: path.join(outDir, 'page-level-looked.png') });
    const missing = log.filter((line) => /Failed to load resource/.test(line));
    if (missing.length > 0) fail(`the page asked for files the build does not have: ${missing[0]}`);
    const glErrors = log.filter((line) => /OpenGL error|WebGL: INVALID/.test(line));
    if (glErrors.length > 0) fail(`the page drew with ${glErrors.length} WebGL errors, the first: ${glErrors[0]}`);
    const problem = await page.evaluate(() => document.getElementById('problem').hidden ? '' : document.getElementById('problem').textContent);
    if (problem) fail('the page shows a problem: ' + problem);
  } finally {
    fs.writeFileSync(path.join(outDir, 'page-figures.json'), JSON.stringify(figures, null, 1));
    await browser.close();
  }

  // A browser without WebGL 2 gets the page's plain message, not a black page.
  const bare = await puppeteer.launch({ executablePath: chromium, headless: 'new',
                                        args: chromiumArgs.concat(['--disable-webgl2']) });
  try {
    const page = await bare.newPage();
    await page.goto(url, { waitUntil: 'domcontentloaded' });
    const shown = await page.waitForFunction(() => !document.getElementById('problem').hidden,
                                             { timeout: 30000, polling: 100 }).then(() => true, () => false);
    const text = await page.evaluate(() => document.getElementById('problem').textContent);
    if (!shown || !/WebGL 2/.test(text)) fail(`without WebGL 2 the page shows "${shown ? text : ''}"`);
  } finally {
    await bare.close();
    server.close();
  }
})().catch((e) => {
  fail(e.stack || String(e));
}).finally(() => {
  if (process.exitCode) console.error('page: log:\n' + (global.pageLog || []).join('\n'));
});
