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
const { decodePng, luminance, contrast } = require('./png');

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

  async png(clip) {
    return decodePng(Buffer.from(await this.page.screenshot(clip ? { clip } : {})));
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

// Every text's contrast against the widget's own backing, from the rendered
// pixels, with the backing over pure white and over the game's bright green:
// at least 4.5:1, and the dim green still apart from the main one.
const DIM_FIELDS = ['heading', 'duration', 'unit', 'weightLabel', 'valueLabel'];
async function contrastTest(browser, url, tr, defaults, transcripts) {
  const big = Object.assign({}, defaults, { fCrosshairItemCardScale: 1.5, fBriefItemInfoWidgetScale: 1.5 });
  const s = await Session.open(browser, url, tr, big);
  const cards = fixtures.contrastCards(transcripts);
  for (const [scene, color] of [['pure white', 0xffffff], ['the game\'s bright green', 0x12ff15]]) {
    await s.backdrop(color);
    const problems = [];
    let least = Infinity;
    const main = [];
    const dim = [];
    for (const card of cards) {
      // The card and the brief line one at a time, so neither lies on the other.
      for (const part of ['crosshairCard', 'briefItemInfo']) {
        const only = { bCrosshairItemCardVisible: part === 'crosshairCard', bBriefItemInfoWidgetVisible: part === 'briefItemInfo' };
        let err = await s.call('onModSettingChange', [Object.assign({}, big, only)]);
        err = err || await s.call(card.name, card.args);
        if (err) problems.push(err);
      const state = await s.state();
      const img = await s.png();
      const k = img.width / 1280;
      const texts = [];
      const walk = (n, where, dimmed) => {
        if (!n || !n.visible) return;
        const d = dimmed || DIM_FIELDS.includes(n.name) || n.name === 'more';
        if (n.text !== undefined) { if (n.text.trim()) texts.push({ n, where: `${where}.${n.name}`, dim: d }); return; }
        for (const c of n.children || []) walk(c, `${where}.${n.name}`, d);
      };
      walk(child(state.widget, part), card.note, false);
      // The description row is the last one of its card, and dim.
      const rows = child(child(state.widget, 'crosshairCard'), 'rows');
      const lastRow = rows && rows.children.length ? rows.children[rows.children.length - 1] : null;
      if (card.description && lastRow) texts.filter((t) => t.where.includes(`.${lastRow.name}.`)).forEach((t) => { t.dim = true; });
      for (const t of texts) {
        const [x, y, w, h] = t.n.bounds;
        const counts = new Map();
        const px = [];
        for (let j = Math.ceil((y + 2) * k); j < Math.floor((y + h - 2) * k); j++)
          for (let i = Math.ceil((x + 2) * k); i < Math.floor((x + w - 2) * k); i++) {
            const p = img.pixel(i, j);
            px.push(p);
            counts.set(p, (counts.get(p) || 0) + 1);
          }
        if (!px.length) continue;
        const back = [...counts].reduce((a, b) => (b[1] > a[1] ? b : a))[0];
        const ink = px.reduce((a, b) => (contrast(b, back) > contrast(a, back) ? b : a));
        const ratio = contrast(ink, back);
        least = Math.min(least, ratio);
        if (ratio < 4.5) problems.push(`${t.where} ${JSON.stringify(t.n.text.slice(0, 20))}: ${ratio.toFixed(2)}:1 (#${ink.toString(16)} on #${back.toString(16)})`);
        (t.dim ? dim : main).push(luminance(ink));
        if (process.env.DUMP) console.log(t.where, t.dim, ink.toString(16), back.toString(16), ratio.toFixed(2));
      }
      if (shots && color === 0xffffff && card.shot && part === 'crosshairCard') await s.shot(path.join(shots, card.shot), [child(state.widget, part)]);
      }
    }
    if (!main.length || !dim.length) problems.push('no text measured');
    else {
      // The dimmest main text against the brightest dim text.
      const apart = (Math.min(...main) + 0.05) / (Math.max(...dim) + 0.05);
      if (apart < 1.5) problems.push(`the dim green is ${apart.toFixed(2)}:1 from the main one`);
      console.log(`contrast over ${scene}: at least ${least.toFixed(2)}:1; main to dim ${apart.toFixed(2)}:1`);
    }
    problems.push(...s.takeErrors().map((e) => `console: ${e}`));
    result(`contrast over ${scene}: every text at least 4.5:1 against the backing`, problems);
  }
  await s.page.close();
}

async function main() {
  if (!fs.existsSync(swf)) throw new Error(`${swf} is missing (scripts/build-widget.sh builds it)`);
  const trDir = path.join(repo, 'dist/Interface/Translations');
  const tr = readTranslations(path.join(trDir, 'Lanternwick_en.txt'));
  // Every shipped language, English first.
  const languages = fs.readdirSync(trDir).map((f) => /^Lanternwick_(\w+)\.txt$/.exec(f)).filter((m) => m)
    .map((m) => m[1]).sort((a, b) => (a === 'en' ? -1 : b === 'en' ? 1 : a.localeCompare(b)))
    .map((code) => ({ code, tr: readTranslations(path.join(trDir, `Lanternwick_${code}.txt`)) }));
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
    for (const { code, tr: table } of languages) {
      const { page, errors } = await openHud(browser, url);
      const missing = Object.entries(table).filter(([, text]) => !text.length).map(([k]) => `${k}: empty text`);
      for (const [key, text] of Object.entries(table)) {
        if (!(await page.evaluate((t) => document.getElementById('player').lwHasGlyphs(t), text))) missing.push(`${key}: the font lacks a glyph of ${JSON.stringify(text)}`);
      }
      result(`every shipped ${code} text has its glyphs in the stand-in font`, [...missing, ...errors]);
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
    // One card of every kind group per language, through that language's
    // translations: every key shown translated, nothing past the width bound.
    for (const { code, tr: table } of languages) {
      const name = `language ${code}`;
      if (!name.includes(only)) continue;
      const calls = fixtures.languageCalls(transcripts);
      await play(browser, url, table, defaults, name, calls, async (s, c, state) => {
        if (shots && c.shot && ['de', 'ja'].includes(code))
          await s.shot(path.join(shots, `card-${code}.png`), ['crosshairCard', 'briefItemInfo'].map((p) => child(state.widget, p)));
      });
    }
    if ('contrast'.includes(only) || only === '') await contrastTest(browser, url, tr, defaults, transcripts);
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
