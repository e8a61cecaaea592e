'use strict';
// Plays the widget calls of the simulator's transcripts into Lanternwick.swf,
// loaded by a stand-in HUD movie in Ruffle under headless Chromium, and checks
// after each call what the widget shows. Ends with "N passed, N failed".
//
//   node run.js [--swf FILE] [--screenshots DIR] [--only TEXT]
//
// --only plays the transcripts and fixtures whose names contain TEXT.
const fs = require('fs');
const path = require('path');
const { serve } = require('./server');
const { launch, openHud } = require('./browser');
const { readTranscripts } = require('./transcripts');
const { readTranslations } = require('./translations');
const { Model, check, child } = require('./oracle');
const fixtures = require('./fixtures');
const { checkSwf } = require('./swfcheck');

const repo = path.resolve(__dirname, '../..');
const argv = process.argv.slice(2);
const option = (name, dflt) => {
  const i = argv.indexOf(name);
  return i >= 0 ? argv[i + 1] : dflt;
};
const swf = path.resolve(option('--swf', path.join(repo, 'build/widget/Lanternwick.swf')));
const shots = option('--screenshots', null);
const only = option('--only', '');

let passed = 0;
let failed = 0;
function result(name, problems) {
  if (problems.length) {
    failed++;
    console.log(`FAIL ${name}`);
    for (const p of problems.slice(0, 12)) console.log(`     ${p}`);
  } else {
    passed++;
    if (process.env.VERBOSE) console.log(`ok   ${name}`);
  }
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

class Session {
  constructor(page, errors, traces, tr) {
    this.page = page;
    this.errors = errors;
    this.traces = traces;
    this.tr = tr;
  }

  static async open(browser, url, tr, settings, withPlugin = true) {
    const { page, errors, traces } = await openHud(browser, url);
    const s = new Session(page, errors, traces, tr);
    await page.evaluate((t, st, p) => document.getElementById('player').lwInit(t, st, p), tr, settings, withPlugin);
    await page.waitForFunction(() => window.hud.loaded !== null, { timeout: 30000 });
    const err = await page.evaluate(() => window.hud.loaded.err);
    if (err) throw new Error(`Lanternwick.swf did not load: ${err}`);
    await s.frames(2);
    return s;
  }

  // The widget settles its layout on the next frame after a change.
  async frames(n) {
    const start = await this.page.evaluate(() => document.getElementById('player').lwFrames());
    await this.page.waitForFunction((s, k) => document.getElementById('player').lwFrames() >= s + k,
      { polling: 10, timeout: 10000 }, start, n);
  }

  async call(name, args, settings) {
    const err = await this.page.evaluate((n, a, s) => document.getElementById('player').lwCall(n, a, s), name, args, settings || null);
    await this.frames(2);
    return err;
  }

  // Calls with no frame between them.
  async calls(list) {
    const err = await this.page.evaluate((l) => document.getElementById('player').lwCalls(l), list);
    await this.frames(2);
    return err;
  }

  async backdrop(color) {
    await this.page.evaluate((c) => document.getElementById('player').lwBackdrop(c), color);
    await this.frames(2);
  }

  takeTraces() {
    return this.traces.splice(0);
  }

  async state() {
    return JSON.parse(await this.page.evaluate(() => document.getElementById('player').lwState()));
  }

  takeErrors() {
    return this.errors.splice(0);
  }

  async shot(file, nodes) {
    const boxes = nodes.filter((n) => n && n.visible).map((n) => n.bounds);
    if (!boxes.length) throw new Error(`nothing to photograph for ${file}`);
    const pad = 16;
    const x0 = Math.max(0, Math.min(...boxes.map((b) => b[0])) - pad);
    const y0 = Math.max(0, Math.min(...boxes.map((b) => b[1])) - pad);
    const x1 = Math.min(1280, Math.max(...boxes.map((b) => b[0] + b[2])) + pad);
    const y1 = Math.min(720, Math.max(...boxes.map((b) => b[1] + b[3])) + pad);
    await this.page.screenshot({ path: file, clip: { x: x0, y: y0, width: x1 - x0, height: y1 - y0 } });
  }
}

function sameTree(a, b) {
  return JSON.stringify(a) === JSON.stringify(b);
}

// Plays a list of calls on a fresh HUD; every call is one test.
// Each call of the widget's that meets arguments it cannot use leaves exactly
// one line in the trace output; no other call leaves any.
function traceProblems(s, want) {
  const got = s.takeTraces();
  if (got.length === want) return [];
  return [`${got.length} trace lines, expected ${want}${got.length ? `: ${got.slice(0, 3).join(' | ')}` : ''}`];
}

// A call is {name, args} or {batch: [{name, args}...]}, played with no frame between.
async function play(browser, url, tr, defaults, label, calls, onState) {
  const s = await Session.open(browser, url, tr, defaults);
  const model = new Model(defaults);
  let state = await s.state();
  const last = {};
  result(`${label}: loads, asks getModSettings once`, [
    ...(state.natives.getModSettings === 1 ? [] : [`getModSettings asked ${state.natives.getModSettings} times`]),
    ...check(state, model, tr),
    ...traceProblems(s, model.traces),
    ...s.takeErrors().map((e) => `console: ${e}`),
  ]);
  for (const c of calls) {
    const problems = [];
    const before = state;
    const repeat = !c.batch && last[c.name] !== undefined && last[c.name] === JSON.stringify(c.args);
    last[c.name] = JSON.stringify(c.args);
    if (/Leave$/.test(c.name)) delete last[c.name.replace(/Leave$/, 'Enter')];
    model.traces = 0;
    let err;
    if (c.batch) {
      for (const b of c.batch) model.apply(b.name, b.args);
      err = await s.calls(c.batch);
    } else {
      model.apply(c.name, c.args);
      err = await s.call(c.name, c.args, c.settings);
    }
    if (err) problems.push(err);
    state = await s.state();
    problems.push(...check(state, model, tr));
    problems.push(...traceProblems(s, model.traces));
    // The game repeats the enter call every frame for one item: nothing may change.
    if (repeat && /Enter$/.test(c.name)) {
      for (const part of ['crosshairCard', 'quickContainerCard', 'briefItemInfo'])
        if (!sameTree(child(before.widget, part), child(state.widget, part))) problems.push(`${part} was redrawn for a repeated ${c.name}`);
    }
    if (state.natives.getModSettings !== 1) problems.push(`getModSettings asked ${state.natives.getModSettings} times`);
    problems.push(...s.takeErrors().map((e) => `console: ${e}`));
    const name = c.batch ? `${c.batch.length} calls` : c.name;
    if (process.env.DUMP && problems.length) console.log(JSON.stringify(state.widget, null, 1));
    result(`${label}:${c.line || ''} ${name}${c.note ? ` (${c.note})` : ''}`, problems);
    if (onState) await onState(s, c, state);
  }
  await s.page.close();
}

async function main() {
  if (!fs.existsSync(swf)) throw new Error(`${swf} is missing (scripts/build-widget.sh builds it)`);
  const tr = readTranslations(path.join(repo, 'dist/Interface/Translations/Lanternwick_en.txt'));
  const { transcripts, defaults } = readTranscripts(path.join(repo, 'tests/scenarios'));
  if (!defaults) throw new Error('no transcript records a getModSettings answer');
  const server = await serve({
    '/': path.join(__dirname, 'index.html'),
    '/ruffle/': path.join(__dirname, 'node_modules/@ruffle-rs/ruffle'),
    '/hud.swf': path.join(repo, 'build/widget/test/hud.swf'),
    '/Lanternwick.swf': swf,
  });
  const url = `http://127.0.0.1:${server.address().port}/`;
  // Pictures at twice the pixels, for reading them on a large screen.
  const browser = await launch(shots ? 2 : 1);
  result('Lanternwick.swf: Flash Player 10 only, no embedded font, no Haxe helpers on built-in classes', checkSwf(swf));
  try {
    {
      const { page, errors } = await openHud(browser, url);
      const missing = Object.entries(tr).filter(([, text]) => !text.length || !text.split('').every(() => true))
        .map(([k]) => `${k}: empty text`);
      for (const [key, text] of Object.entries(tr)) {
        if (!(await page.evaluate((t) => document.getElementById('player').lwHasGlyphs(t), text))) missing.push(`${key}: the font lacks a glyph of ${JSON.stringify(text)}`);
      }
      result('every shipped English text has its glyphs in the stand-in font', [...missing, ...errors]);
      await page.close();
    }
    const wanted = shots ? fixtures.screenshotPlan(transcripts) : new Map();
    for (const t of transcripts) {
      if (!t.name.includes(only)) continue;
      await play(browser, url, tr, defaults, t.name, t.calls, async (s, c, state) => {
        const file = wanted.get(c);
        if (file) await s.shot(path.join(shots, file.name), file.parts.map((p) => child(state.widget, p) || state.hud[p]));
      });
    }
    const hasQuick = transcripts.some((t) => t.calls.some((c) => c.name === 'onQuickContainerEnter'));
    for (const f of fixtures.build(transcripts, defaults, hasQuick)) {
      if (!f.name.includes(only)) continue;
      await play(browser, url, tr, f.initial || defaults, f.name, f.calls, async (s, c, state) => {
        if (shots && c.shot) await s.shot(path.join(shots, c.shot.name), c.shot.parts.map((p) => child(state.widget, p) || state.hud[p]));
      });
    }
    // Outside the game there is no F4SE object: the widget still loads and draws.
    {
      const s = await Session.open(browser, url, tr, defaults, false);
      const model = new Model(null);
      const card = fixtures.firstEnter(transcripts);
      model.apply(card.name, card.args);
      const err = await s.call(card.name, card.args);
      const state = await s.state();
      result('without the plugin object: loads, draws with the defaults', [
        ...(err ? [err] : []), ...check(state, model, tr),
        ...(state.natives.getModSettings !== 0 ? ['getModSettings was called'] : []),
        ...s.takeErrors().map((e) => `console: ${e}`)]);
      await s.page.close();
    }
  } finally {
    await browser.close();
    server.close();
  }
}

main().then(() => {
  console.log(`${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
}, (e) => {
  console.log(`FAIL harness: ${e && e.stack ? e.stack : e}`);
  console.log(`${passed} passed, ${failed + 1} failed`);
  process.exit(1);
});
