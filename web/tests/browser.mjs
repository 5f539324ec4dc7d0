// The game in a phone's browser, as a player and as the headless runner see it: headless Chromium
// with touch loads the page from a local server, taps through the Menu into the game, turns the
// phone, plays a scenario whose trace must equal the native runner's, shows a picture that is not
// blank, and finds the saved money after a reload.
//
//   node web/tests/browser.mjs --web build/web --native build/test/apps/citygame --source . --work DIR
//
// Prints "web tests skipped: why" and exits 0 where Chromium, Node's driver or the web build is
// missing; exits 1 on a failure.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { serve } from '../serve.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const { values: opt } = parseArgs({
  options: {
    web: { type: 'string', default: 'build/web' },
    native: { type: 'string', default: 'build/test/apps/citygame' },
    source: { type: 'string', default: resolve(here, '../..') },
    work: { type: 'string', default: 'build/web-test-work' },
    chromium: { type: 'string', default: process.env.CITYGAME_CHROMIUM || '/usr/bin/chromium' },
  },
});

function skip(why) {
  console.log(`web tests skipped: ${why}`);
  process.exit(0);
}
if (!existsSync(opt.chromium)) skip(`no Chromium at ${opt.chromium} (scripts/web installs the chromium package)`);
if (!existsSync(join(opt.web, 'citygame.wasm'))) skip(`no web build in ${opt.web} (scripts/web builds it)`);
let chromium;
try {
  ({ chromium } = await import('playwright-core'));
} catch {
  skip('playwright-core is not installed in web/node_modules (scripts/web runs npm ci there)');
}

const scenarioFile = join(opt.source, 'tests/web/phone_coins.json');
const scenario = JSON.parse(readFileSync(scenarioFile, 'utf8'));
rmSync(opt.work, { recursive: true, force: true });
mkdirSync(opt.work, { recursive: true });

let failures = 0, passes = 0;
function check(what, ok, detail = '') {
  if (ok) {
    passes++;
    console.log(`ok: ${what}`);
  } else {
    failures++;
    console.log(`FAILED: ${what}${detail ? `\n  ${detail}` : ''}`);
  }
}
async function until(page, what, test, seconds, arg) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await page.evaluate(test, arg).catch((e) => ({ error: e.message }));
    if (value === true) {
      check(what, true);
      return true;
    }
    if (Date.now() > end) {
      check(what, false, `still ${JSON.stringify(value)} after ${seconds} s`);
      return false;
    }
    await page.waitForTimeout(100);
  }
}

// The native runner's trace of the same scenario, from a fresh save.
execFileSync(opt.native, ['play', '--data', join(opt.source, 'data'), '--save-dir', join(opt.work, 'native-save'),
  '--scenario', scenarioFile, '--trace', join(opt.work, 'native-trace.jsonl')], { stdio: 'inherit' });
const nativeTrace = readFileSync(join(opt.work, 'native-trace.jsonl'), 'utf8');

const server = await serve({ '/': opt.web, '/scenarios/': join(opt.source, 'tests/web'), '/all-scenarios/': join(opt.source, 'tests/scenarios') });
const origin = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({
  executablePath: opt.chromium,
  // Software WebGL2 on a machine without a GPU; no sandbox where the tests run as root.
  args: ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--no-sandbox', '--autoplay-policy=user-gesture-required'],
});
try {
  // A phone held upright; one context keeps its IndexedDB across the page loads below.
  const context = await browser.newContext({ viewport: { width: 360, height: 740 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  const console_ = [];
  page.on('console', (m) => console_.push(m.text()));
  page.on('pageerror', (e) => console_.push(`page error: ${e.message}`));
  const started = () => window.citygame && window.citygame.started;

  // 1. A player: the Menu, a tap on Play, into the game.
  await page.goto(`${origin}/index.html?scene=Menu`);
  if (await until(page, 'the page starts the game in the Menu', started, 120)) {
    const canvas = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      return { w: c.width, h: c.height, css: c.getBoundingClientRect().toJSON() };
    });
    check('the canvas fills the upright phone at its pixel density',
      canvas.w === 720 && canvas.h === 1480 && canvas.css.width === 360 && canvas.css.height === 740, JSON.stringify(canvas));
    await until(page, 'the Menu shows Play', () => window.citygame.controlRect('Play') !== null, 30);
    const play = await page.evaluate(() => window.citygame.controlRect('Play'));
    if (play) {
      await page.touchscreen.tap(play.x + play.width / 2, play.y + play.height / 2);
      await until(page, 'the first tap turns on full screen and sound', () => {
        const audio = Module.SDL2 && Module.SDL2.audioContext;
        return !!document.fullscreenElement && !!audio && audio.state === 'running' || `${!!document.fullscreenElement} ${audio && audio.state}`;
      }, 10);
      await until(page, 'a tap on Play hides the Menu',
        () => window.citygame.check({ expect: { active: 'Menu Canvas', is: false } }) === '', 30);
      await until(page, 'the intro ends in the game',
        () => window.citygame.check({ expect: { active: 'Game Canvas', is: true } }) === '', 60);
    }
    // 2. The phone turned on its side: the canvas follows.
    await page.setViewportSize({ width: 740, height: 360 });
    await until(page, 'the canvas follows the phone turned on its side', () => {
      const c = document.getElementById('canvas');
      return c.width === 1480 && c.height === 720 || `${c.width}x${c.height}`;
    }, 20);
  }

  // 3. In the city: a tap on Skip ends the opening, then a finger dragged down tilts the camera.
  await page.goto(`${origin}/index.html?fullscreen=0&scene=City`);
  if (await until(page, 'the page starts the game in the city', started, 120)) {
    const pitch = (p) => ({ expect: { field: 'Main Camera', component: 'OrbitCameraRig', name: 'pitch', ...p } });
    await until(page, 'the opening shows Skip', () => window.citygame.controlRect('Skip') !== null, 30);
    const skip = await page.evaluate(() => window.citygame.controlRect('Skip'));
    if (skip) {
      await page.touchscreen.tap(skip.x + skip.width / 2, skip.y + skip.height / 2);
      await until(page, 'a tap on Skip hands the camera to the player',
        () => window.citygame.check({ expect: { field: 'Main Camera', component: 'OrbitCameraRig', name: 'enabled', is: true } }) === '', 30);
      check('the camera starts level behind the player', await page.evaluate((s) => window.citygame.check(s), pitch({ is: 15 })) === '');
      // Real touch events, as a phone sends them: down on the right half, down the screen, lifted. The
      // hand-over's fade takes a finger for itself while it lasts, so the drag is tried again after it.
      const cdp = await context.newCDPSession(page);
      const x = 560, from = 100;
      for (let attempt = 0; attempt < 8; attempt++) {
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y: from }] });
        for (let y = from + 10; y <= from + 150; y += 10) {
          await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x, y }] });
          await page.waitForTimeout(40);
        }
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
        if (await page.evaluate((s) => window.citygame.check(s), pitch({ at_least: 20 })) === '') break;
        await page.waitForTimeout(1000);
      }
      await until(page, 'a finger dragged down the screen tilts the camera down on the player',
        (s) => window.citygame.check(s) === '' || window.citygame.check(s), 10, pitch({ at_least: 20 }));
    }
  }

  // 4. The scenario, one step a frame, from a fresh save: the trace is the native runner's.
  await page.goto(`${origin}/index.html?fullscreen=0&scenario=/scenarios/phone_coins.json`);
  if (await until(page, 'the page starts the scenario', started, 120)) {
    await until(page, 'the scenario plays to its end', () => window.citygame.status().scenario !== 'running', 300);
    const status = await page.evaluate(() => window.citygame.status());
    check('the scenario passes in the browser', status.scenario === 'passed', status.scenario);
    const webTrace = await page.evaluate(() => window.citygame.trace());
    writeFileSync(join(opt.work, 'web-trace.jsonl'), webTrace);
    const a = nativeTrace.split('\n'), b = webTrace.split('\n');
    const at = a.findIndex((line, i) => line !== b[i]);
    check(`the trace equals the native runner's (${a.length - 1} events)`, at < 0 && a.length === b.length,
      at < 0 ? `lengths ${a.length} and ${b.length}` : `first difference at event ${at + 1}:\n  native: ${a[at]}\n  web:    ${b[at]}`);
    const shot = await page.screenshot({ path: join(opt.work, 'scenario.png') });
    // The browser decodes its own picture: a blank one has a single colour.
    const colours = await page.evaluate(async (data) => {
      const image = new Image();
      image.src = `data:image/png;base64,${data}`;
      await image.decode();
      const c = document.createElement('canvas');
      c.width = image.width;
      c.height = image.height;
      const g = c.getContext('2d');
      g.drawImage(image, 0, 0);
      const px = g.getImageData(0, 0, c.width, c.height).data;
      const seen = new Set();
      for (let i = 0; i < px.length && seen.size < 64; i += 4 * 97) seen.add((px[i] << 16) | (px[i + 1] << 8) | px[i + 2]);
      return seen.size;
    }, shot.toString('base64'));
    check('the screenshot shows a picture, not a blank canvas', colours >= 16, `${colours} colours`);
    await page.evaluate(() => window.citygame.saved());
  }

  // 5. A reload: the game continues with the money the scenario saved.
  const money = scenario.steps.map((s) => s.expect).filter((e) => e && e.store === 'player_money').pop().is;
  await page.goto(`${origin}/index.html?fullscreen=0`);
  if (await until(page, 'the reloaded page starts the game', started, 120)) {
    const found = await page.evaluate((m) => window.citygame.check({ expect: { store: 'player_money', is: m } }), money);
    check(`a reload finds the saved money (${money})`, found === '', found);
  }
  // 6. A scenario made for another data folder: the page says why it cannot play it.
  await page.goto(`${origin}/index.html?scenario=/all-scenarios/wallet_and_store.json`);
  await until(page, 'a scenario for other data is refused with its reason on the page',
    () => document.getElementById('loading-text').textContent.includes("only the game's own data") ||
          document.getElementById('loading-text').textContent, 60);
  if (failures) console.log(`the page's console:\n  ${console_.slice(-40).join('\n  ')}`);
} finally {
  await browser.close();
  server.close();
}
console.log(`${passes} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
