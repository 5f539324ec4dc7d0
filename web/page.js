// The page around the game: downloads the game and its data with a loading bar, keeps the save
// folder in IndexedDB, takes the first tap for full screen and sound, and offers window.citygame to
// tests and curious players (status, checks, where a control is, the scenario's trace).
'use strict';

(() => {
  const params = new URLSearchParams(location.search);
  const loading = document.getElementById('loading');
  const barFill = document.getElementById('bar-fill');
  const loadingText = document.getElementById('loading-text');

  function fail(text) {
    loading.classList.add('failed');
    loading.classList.remove('done');
    loadingText.textContent = text;
    console.error(text);
  }

  // Both downloads feed one bar; a server that sends no length counts what arrived so far.
  const sizes = {};
  function showProgress() {
    let got = 0, total = 0;
    for (const s of Object.values(sizes)) { got += s.got; total += s.total || s.got; }
    const share = total > 0 ? got / total : 0;
    barFill.style.width = `${Math.round(share * 100)}%`;
    loadingText.textContent = `Loading… ${(got / 1048576).toFixed(1)} of ${(total / 1048576).toFixed(1)} MB`;
  }
  async function download(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(`${url}: ${response.status} ${response.statusText}`);
    // A gzip-encoding host reports the packed length; the bar then only moves as chunks come.
    const length = response.headers.get('Content-Encoding') ? 0 : Number(response.headers.get('Content-Length') || 0);
    sizes[url] = { got: 0, total: length };
    if (!response.body) {
      const buffer = await response.arrayBuffer();
      sizes[url] = { got: buffer.byteLength, total: buffer.byteLength };
      showProgress();
      return buffer;
    }
    const reader = response.body.getReader();
    const chunks = [];
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      sizes[url].got += value.length;
      showProgress();
    }
    const buffer = new Uint8Array(sizes[url].got);
    let at = 0;
    for (const c of chunks) { buffer.set(c, at); at += c.length; }
    sizes[url].total = at;
    showProgress();
    return buffer.buffer;
  }

  // The save folder's copy in IndexedDB follows every write; writes during a copy start one more.
  let syncing = false, again = false;
  const waiting = [];
  function syncSave() {
    const FS = Module.FS;
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, (err) => {
      syncing = false;
      if (err) console.warn('the save could not be copied to the browser\'s storage:', err);
      if (again) { again = false; syncSave(); return; }
      while (waiting.length) waiting.shift()();
    });
  }

  // The first tap is the gesture browsers want before full screen and sound.
  function firstGesture() {
    for (const type of ['pointerup', 'touchend', 'keydown']) window.removeEventListener(type, firstGesture, true);
    const page = document.documentElement;
    if (params.get('fullscreen') !== '0' && page.requestFullscreen && !document.fullscreenElement)
      page.requestFullscreen({ navigationUI: 'hide' }).catch(() => {});
    const audio = Module.SDL2 && Module.SDL2.audioContext;
    if (audio && audio.state !== 'running') audio.resume().catch(() => {});
    window.citygame.gestured = true;
  }
  for (const type of ['pointerup', 'touchend', 'keydown']) window.addEventListener(type, firstGesture, true);

  let lastError = '';
  const canvas = document.getElementById('canvas');
  // Pinch and double-tap zoom would scale the page instead of reaching the game.
  document.addEventListener('gesturestart', (e) => e.preventDefault());
  document.addEventListener('dblclick', (e) => e.preventDefault());
  canvas.addEventListener('contextmenu', (e) => e.preventDefault());
  // A lost WebGL context (a phone reclaiming memory) cannot be drawn on again: say so.
  canvas.addEventListener('webglcontextlost', (e) => { e.preventDefault(); fail('The graphics were lost: reload the page.'); });

  const Module = {
    canvas,
    arguments: [],
    print: (text) => console.log(text),
    printErr: (text) => { lastError = text; console.warn(text); },
    preRun: [],
    citygameSyncSave: syncSave,
    citygameStarted: () => {
      loading.classList.add('done');
      window.citygame.started = true;
    },
    citygameFailed: () => fail(`The game could not start: ${lastError || 'the console says why'}.`),
    onAbort: (what) => fail(`The game stopped: ${what}`),
  };
  window.Module = Module;

  const call = (name, arg) => Module.ccall(name, 'string', arg === undefined ? [] : ['string'], arg === undefined ? [] : [arg]);
  window.citygame = {
    started: false,
    gestured: false,
    status: () => JSON.parse(call('citygame_status')),
    // One scenario "expect" step against the running game: '' or what failed.
    check: (step) => call('citygame_check', JSON.stringify(step)),
    // Where the control with this label was drawn, in CSS pixels: {x, y, width, height}, or null.
    controlRect: (label) => {
      const r = JSON.parse(call('citygame_control_rect', label));
      if (!r) return null;
      const box = canvas.getBoundingClientRect();
      return { x: box.left + r[0] * box.width, y: box.top + r[1] * box.height, width: r[2] * box.width, height: r[3] * box.height };
    },
    trace: () => Module.FS.readFile('/trace.jsonl', { encoding: 'utf8' }),
    // Resolves once every write so far is in IndexedDB.
    saved: () => new Promise((resolve) => { if (syncing) waiting.push(resolve); else resolve(); }),
  };

  async function start() {
    const scene = params.get('scene');
    if (scene) Module.arguments.push('--scene', scene);
    let scenarioText = null;
    const scenario = params.get('scenario');
    if (scenario) {
      // Only from this page's own server: a link must not make the page fetch elsewhere.
      const url = new URL(scenario, location.href);
      if (url.origin !== location.origin) throw new Error(`the scenario must come from ${location.origin}`);
      const response = await fetch(url);
      if (!response.ok) throw new Error(`${scenario}: ${response.status} ${response.statusText}`);
      scenarioText = await response.text();
      Module.arguments.push('--scenario', '/scenario.json');
    }
    const [wasm, data] = await Promise.all([download('citygame.wasm'), download('citygame.data')]);
    Module.wasmBinary = wasm;
    Module.getPreloadedPackage = () => data;
    Module.preRun.push(() => {
      const FS = Module.FS;
      FS.mkdir('/save');
      FS.mount(FS.filesystems.IDBFS, {}, '/save');
      if (scenarioText !== null) FS.writeFile('/scenario.json', scenarioText);
      Module.addRunDependency('citygame-save');
      FS.syncfs(true, (err) => {
        if (err) console.warn('the saved game could not be read from the browser\'s storage:', err);
        Module.removeRunDependency('citygame-save');
      });
    });
    loadingText.textContent = 'Starting…';
    const script = document.createElement('script');
    script.src = 'citygame.js';
    script.onerror = () => fail('citygame.js could not be loaded.');
    document.body.appendChild(script);
  }
  // Leaving the page copies the save once more, in case a write is still on its way.
  document.addEventListener('visibilitychange', () => { if (document.hidden && Module.FS) syncSave(); });

  start().catch((e) => fail(`The game could not be loaded: ${e.message}`));
})();
