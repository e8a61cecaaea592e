'use strict';
// What the widget must show after each call, worked out from the calls alone,
// and the comparison with the state read back from the running movie.

const STAGE_W = 1280;
const STAGE_H = 720;
const QUICK_CONTAINER_Y = 240;
const GAP = 32; // between a part's point and the part
const MAX_WIDTH = 480; // a card's or the brief line's width at most, in its own pixels
const MAX_ROWS = 200; // rows past these are only counted
const MAX_VALUE_WIDTH = 180;
const GLYPH = 24; // the widest glyph and the ellipsis
const ELLIPSIS = '\u2026';
// Rows a card too tall for the stage never drops.
const KEPT = ['$val', '$wt', '$CARRYWEIGHT'];
const DAMAGE = ['PHYSICAL', 'ENERGY', 'RADIATION', 'POISON', 'FIRE', 'CRYO'];
const HEADINGS = { 29: '$LW_ARMOR', 30: '$LW_BOOK', 35: '$LW_MISC', 43: '$LW_WEAPON', 44: '$LW_AMMO',
  47: '$LW_KEY', 48: '$LW_AID', 50: '$LW_NOTE' };
const BOOLS = ['bShowCrosshair', 'bSpecialItemIconVisible', 'bCrosshairItemCardVisible',
  'bQuickContainerItemCardVisible', 'bBriefItemInfoWidgetVisible'];
const COORDS = ['iCrosshairItemCardCoordX', 'iCrosshairItemCardCoordY', 'iQuickContainerItemCardCoordX',
  'iBriefItemInfoWidgetCoordX', 'iBriefItemInfoWidgetCoordY'];
const SCALES = ['fCrosshairItemCardScale', 'fQuickContainerItemCardScale', 'fBriefItemInfoWidgetScale'];
const ALPHAS = ['fCrosshairItemCardAlpha', 'fQuickContainerItemCardAlpha'];

const clamp = (v, lo, hi) => Math.max(lo, Math.min(hi, v));
const int32 = (n) => (typeof n === 'number' && Number.isFinite(n) ? n | 0 : 0);
const isObject = (v) => v !== null && typeof v === 'object' && !Array.isArray(v);
// A position: the UInt's 32 bits as signed, a Number beyond them at the nearest end.
const coord = (n) => {
  const t = Math.trunc(n);
  if (t >= 2 ** 31 && t < 2 ** 32) return t - 2 ** 32;
  return clamp(t, -(2 ** 31), 2 ** 31 - 1);
};
// The widget's text when it had to cut `full`: a prefix and the ellipsis.
const isCutOf = (text, full) => typeof text === 'string' && typeof full === 'string' && text.endsWith(ELLIPSIS)
  && text.length <= full.length && full.startsWith(text.slice(0, -1));
const sameOrCut = (text, full) => text === full || isCutOf(text, full);
const kindOf = (v) => (v === null ? 'null' : Array.isArray(v) ? 'array' : typeof v);
const blank = (t) => !/[^\s\u00A0\u3000]/.test(t);

class Model {
  constructor(settings) {
    this.settings = { bShowCrosshair: true, bSpecialItemIconVisible: true, bCrosshairItemCardVisible: true,
      bQuickContainerItemCardVisible: true, bBriefItemInfoWidgetVisible: true,
      iCrosshairItemCardCoordX: 640, iCrosshairItemCardCoordY: 320, iQuickContainerItemCardCoordX: 640,
      iBriefItemInfoWidgetCoordX: 640, iBriefItemInfoWidgetCoordY: 320, fCrosshairItemCardAlpha: 1,
      fCrosshairItemCardScale: 0.7, fQuickContainerItemCardAlpha: 1, fQuickContainerItemCardScale: 0.7,
      fBriefItemInfoWidgetScale: 1 };
    this.traces = 0;
    this.logged = {};
    if (settings !== null) this.readSettings(settings);
    this.crosshair = null;
    this.quick = null;
    this.brief = null;
  }

  // One trace line for a call with a fault, unless the entry point's last
  // line told the same; a sound call makes the next fault count again.
  fault(entry, what) {
    if (what === null) { delete this.logged[entry]; return; }
    if (this.logged[entry] !== what) this.traces++;
    this.logged[entry] = what;
  }

  // A member of the wrong kind, or missing, leaves the value as it was and
  // costs one trace line for the call; a settings value that is no object, too.
  readSettings(o) {
    const entry = 'onModSettingChange';
    if (!isObject(o)) { this.fault(entry, `kind ${kindOf(o)}`); return; }
    const s = this.settings;
    const bad = [];
    const take = (k, ok, value) => { if (ok) s[k] = value(o[k]); else bad.push(k); };
    for (const k of BOOLS) take(k, typeof o[k] === 'boolean', (v) => v);
    for (const k of COORDS) take(k, typeof o[k] === 'number' && Number.isFinite(o[k]), coord);
    for (const k of SCALES) take(k, typeof o[k] === 'number' && !Number.isNaN(o[k]), (v) => clamp(v, 0.25, 3));
    for (const k of ALPHAS) take(k, typeof o[k] === 'number' && !Number.isNaN(o[k]), (v) => clamp(v, 0.1, 1));
    this.fault(entry, bad.length ? bad.join() : null);
  }

  // What an enter call shows: null when nothing. Arguments of the wrong kind
  // clear the card with one trace line; so do rows that are no objects.
  card(entry, rows, obj) {
    if (!Array.isArray(rows)) { this.fault(entry, `rows ${kindOf(rows)}`); return null; }
    if (!isObject(obj)) { this.fault(entry, `card ${kindOf(obj)}`); return null; }
    const read = rows.slice(0, MAX_ROWS);
    const dropped = read.filter((r) => !isObject(r)).length;
    const faults = (typeof obj.type === 'number' ? '' : 'untyped ') + (dropped ? `dropped ${dropped}` : '');
    this.fault(entry, faults || null);
    const kept = read.filter(isObject).filter((r) => !(r.isDescription === true && blank(str(r.key))));
    const type = typeof obj.type === 'number' ? int32(obj.type) : 0;
    const c = { rows: kept, card: obj, type, unread: Math.max(0, rows.length - MAX_ROWS) };
    const empty = !kept.length && !HEADINGS[type] && obj.isQuestItem !== true && obj.isRead !== true && obj.isSkillBook !== true;
    return empty ? null : c;
  }

  apply(name, args) {
    switch (name) {
      case 'onCrosshairRefEnter': {
        const ok = Array.isArray(args[0]) && isObject(args[1]);
        this.crosshair = this.card(name, args[0], args[1]);
        const b = ok ? args[1].briefItemInfo : null;
        this.brief = b === undefined || b === null ? null : b;
        break;
      }
      case 'onCrosshairRefLeave': this.crosshair = null; this.brief = null; break;
      case 'onQuickContainerEnter': this.quick = this.card(name, args[0], args[1]); break;
      case 'onQuickContainerLeave': this.quick = null; break;
      case 'onModSettingChange': this.readSettings(args[0]); break;
      default: break;
    }
  }

  // While the quick-container card shows, the crosshair's card and brief line
  // are hidden, so the two cards never overlap.
  quickShown() {
    return this.settings.bQuickContainerItemCardVisible && this.quick !== null;
  }
}

function child(node, name) {
  return node && node.children ? node.children.find((c) => c.name === name) : undefined;
}

function specialKey(c) {
  if (c.isQuestItem === true) return '$LW_QUEST_ITEM';
  if (c.isSkillBook === true) return c.isRead === true ? '$LW_SKILL_BOOK_READ' : '$LW_SKILL_BOOK_NEW';
  if (c.isRead === true) return '$LW_BOOK_READ';
  return null;
}

function str(v) {
  return v === undefined || v === null ? '' : String(v);
}

// What each row must read: [field name, raw text] pairs and marks.
function expectRow(r) {
  if (r.isDescription === true) return { fields: [['label', str(r.key)]] };
  if (r.damageType !== undefined && r.damageType !== null) {
    const t = r.damageType;
    const name = Number.isInteger(t) && t >= 0 && t < DAMAGE.length ? DAMAGE[t] : 'OTHER';
    return { fields: [['label', (r.isArmor ? '$LW_RES_' : '$LW_DMG_') + name], ['value', str(r.value)]] };
  }
  if (r.isComponent === true) return { fields: [['label', str(r.key)], ['value', str(r.value)]], marks: { tagMark: r.isTagged === true } };
  if (r.isAmmo === true) return { fields: [['label', str(r.key)], ['value', str(r.value)]], marks: { ammoMark: true } };
  if (r.magnitude !== undefined && r.magnitude !== null) {
    const fields = [['label', str(r.key)], ['value', str(r.magnitude)]];
    // A UInt: 2^31 and more stay positive.
    const d = int32(r.duration) >>> 0;
    if (d > 0) fields.push(['duration', String(d)], ['unit', '$LW_SECONDS']);
    return { fields, absent: d > 0 ? [] : ['duration', 'unit'] };
  }
  return { fields: [['label', str(r.key)], ['value', str(r.value)]] };
}

function near(a, b) {
  return Math.abs(a - b) < 0.01;
}

// Every text shown: in the game's font, every glyph in it, "$" keys known to
// the translation file and shown translated (or cut with the ellipsis), and
// inside its part: nothing is cut but by the ellipsis.
function checkTexts(node, tr, where, out, box) {
  if (!node || !node.visible) return;
  if (node.text !== undefined) {
    const raw = node.raw === null || node.raw === undefined ? node.text : node.raw;
    if (node.text.length && node.font !== '$MAIN_Font') out.push(`${where}.${node.name}: font ${node.font}`);
    if (raw.length > 1 && raw[0] === '$') {
      if (!(raw in tr)) out.push(`${where}.${node.name}: ${raw} is not in the translation file`);
      else if (!sameOrCut(node.text, tr[raw])) out.push(`${where}.${node.name}: shows ${JSON.stringify(node.text)} for ${raw}`);
    }
    if (node.text.length && !node.glyphs) out.push(`${where}.${node.name}: the font lacks a glyph of ${JSON.stringify(node.text)}`);
    if (node.text.length && box) {
      const [x, y, w, h] = node.bounds;
      if (x < box[0] - 0.5 || y < box[1] - 0.5 || x + w > box[0] + box[2] + 0.5 || y + h > box[1] + box[3] + 0.5)
        out.push(`${where}.${node.name}: ${JSON.stringify(node.text.slice(0, 40))} reaches out of its part`);
    }
    return;
  }
  for (const c of node.children || []) checkTexts(c, tr, `${where}.${node.name}`, out, box);
}

// A part of its own size w x h is shown at the setting's scale unless it
// would not fit the stage even so; its corner (fx, fy) is at the point, moved
// just enough to lie wholly on the stage.
function checkPlacement(part, ax, ay, fx, fy, scale, label, out) {
  const [bx, by, bw, bh] = part.bounds;
  const w = bw / part.scale;
  const h = bh / part.scale;
  const es = Math.min(scale, w > 0 ? STAGE_W / w : Infinity, h > 0 ? STAGE_H / h : Infinity);
  if (Math.abs(part.scale - es) > 0.002) out.push(`${label}: scale ${part.scale}, expected ${es}`);
  const ex = clamp(ax - fx * w * es, 0, STAGE_W - w * es);
  const ey = clamp(ay - fy * h * es, 0, STAGE_H - h * es);
  if (Math.abs(part.x - ex) > 0.06 || Math.abs(part.y - ey) > 0.06) out.push(`${label}: at (${part.x}, ${part.y}), expected (${ex}, ${ey})`);
  if (bx < -0.5 || by < -0.5 || bx + bw > STAGE_W + 0.5 || by + bh > STAGE_H + 0.5)
    out.push(`${label}: not wholly on the stage: ${JSON.stringify(part.bounds)}`);
  if (w > MAX_WIDTH + 0.5) out.push(`${label}: ${w} px wide, more than ${MAX_WIDTH}`);
}

function overlaps(a, b) {
  const [ax, ay, aw, ah] = a.bounds;
  const [bx, by, bw, bh] = b.bounds;
  return ax < bx + bw - 0.5 && bx < ax + aw - 0.5 && ay < by + bh - 0.5 && by < ay + ah - 0.5;
}

function checkCard(part, c, s, label, vis, tr, out) {
  if (!part) { out.push(`${label}: missing`); return; }
  const shown = vis && c !== null;
  if (part.visible !== shown) out.push(`${label}: visible ${part.visible}, expected ${shown}`);
  if (!c) return;
  const heading = child(part, 'heading');
  const hk = HEADINGS[c.type];
  if (!heading || heading.visible !== !!hk || (hk && heading.raw !== hk)) out.push(`${label}: heading ${heading && heading.raw}, expected ${hk}`);
  const special = child(part, 'special');
  const sk = specialKey(c.card);
  const sv = s.bSpecialItemIconVisible && sk !== null;
  if (!special || special.visible !== sv) out.push(`${label}: special-item icon visible ${special && special.visible}, expected ${sv}`);
  else if (sv && child(special, 'label').raw !== sk) out.push(`${label}: special-item label ${child(special, 'label').raw}, expected ${sk}`);
  const rows = child(part, 'rows');
  const got = rows ? rows.children : [];
  // A card too tall for the stage shows the kept rows, the others from the
  // first while they fit, and last a line with the count of the rest.
  const more = got.length && got[got.length - 1].name === 'more' ? got[got.length - 1] : null;
  const lines = more ? got.slice(0, -1) : got;
  const idx = lines.map((r) => (/^row\d+$/.test(r.name) ? Number(r.name.slice(3)) : -1));
  if (idx.some((i, k) => i < 0 || i >= c.rows.length || (k && i <= idx[k - 1]))) out.push(`${label}: rows ${lines.map((r) => r.name).join(' ')}`);
  const kept = (r) => (r.damageType === undefined || r.damageType === null) && r.isComponent !== true && r.isAmmo !== true
    && (r.magnitude === undefined || r.magnitude === null) && r.isDescription !== true && KEPT.includes(r.key);
  const others = c.rows.map((r, i) => i).filter((i) => !kept(c.rows[i]));
  const shownOthers = idx.filter((i) => !kept(c.rows[i]));
  c.rows.forEach((r, i) => { if (kept(r) && !idx.includes(i)) out.push(`${label}: the ${r.key} row was dropped`); });
  if (shownOthers.some((i, k) => i !== others[k])) out.push(`${label}: the rows shown are not the first ones (${shownOthers.join(' ')})`);
  const hidden = c.rows.length - idx.length + c.unread;
  if (hidden > 0) {
    const ml = more && child(more, 'label');
    const mv = more && child(more, 'value');
    if (!more) out.push(`${label}: ${hidden} rows hidden without a line saying so`);
    else if (ml.raw !== '$LW_MORE_ROWS' || mv.raw !== String(hidden)) out.push(`${label}: more-rows line ${ml.raw} ${mv.raw}, expected ${hidden}`);
    // Rows are dropped only when they would not fit.
    if (c.unread === 0 && part.bounds[3] < STAGE_H - 64 * Math.max(part.scale, 0.25) - 1) out.push(`${label}: rows hidden in a card ${part.bounds[3]} px high`);
  } else if (more) out.push(`${label}: a more-rows line with nothing hidden`);
  let lastBottom = -Infinity;
  const [cx, , cw] = part.bounds;
  lines.forEach((row, k) => {
    const i = idx[k];
    const r = c.rows[i];
    if (!r) return;
    const where = `${label}.row${i}`;
    const e = expectRow(r);
    for (const [name, raw] of e.fields) {
      const f = child(row, name);
      if (!f) out.push(`${where}: no ${name} field`);
      else if (!sameOrCut(f.raw, raw)) out.push(`${where}.${name}: ${JSON.stringify(f.raw)}, expected ${JSON.stringify(raw)}`);
      else if (!f.visible) out.push(`${where}.${name}: hidden`);
      // A text is cut only when it has no more width to take: a label when
      // the card is at its widest, a value at its own bound (within a glyph).
      else if (!r.isDescription && f.text.endsWith(ELLIPSIS) && f.text !== raw) {
        const wide = name === 'value' ? f.bounds[2] / part.scale >= MAX_VALUE_WIDTH - GLYPH : part.bounds[2] / part.scale >= MAX_WIDTH - GLYPH;
        if (name !== 'duration' && !wide) out.push(`${where}.${name}: cut to ${JSON.stringify(f.text)} with width to spare`);
      }
    }
    for (const name of e.absent || []) if (child(row, name)) out.push(`${where}: unexpected ${name} field`);
    for (const [name, v] of Object.entries(e.marks || {})) {
      const m = child(row, name);
      if (!m || m.visible !== v) out.push(`${where}: ${name} visible ${m && m.visible}, expected ${v}`);
    }
    if (r.isDescription && i !== c.rows.length - 1) out.push(`${where}: the description row is not the last`);
    // Rows stack downwards inside the card, and a label never runs into its value.
    const [rx, ry, rw, rh] = row.bounds;
    if (ry < lastBottom - 0.5) out.push(`${where}: overlaps the row above`);
    lastBottom = ry + rh;
    if (rx < cx - 0.5 || rx + rw > cx + cw + 0.5) out.push(`${where}: outside the card`);
    const lab = child(row, 'label');
    const val = child(row, 'value');
    if (lab && val && val.raw && lab.bounds[0] + lab.bounds[2] > val.bounds[0] + 0.5) out.push(`${where}: label runs into the value`);
  });
  if (shown) checkTexts(part, tr, label, out, part.bounds);
}

// state: what the harness read back; model: what the calls asked for.
function check(state, model, tr) {
  const out = [];
  const s = model.settings;
  const w = state.widget;
  // Nothing runs while nothing changes.
  if (state.frameListeners.length) out.push(`frame listeners left on ${state.frameListeners.join(', ')}`);
  if (state.crosshair !== s.bShowCrosshair) out.push(`crosshair visible ${state.crosshair}, expected ${s.bShowCrosshair}`);
  const quick = model.quickShown();
  const cc = child(w, 'crosshairCard');
  checkCard(cc, model.crosshair, s, 'crosshairCard', s.bCrosshairItemCardVisible && !quick, tr, out);
  // Cards hang left of their point, a gap away, top level with it.
  if (cc && model.crosshair && cc.visible) {
    if (!near(cc.alpha, s.fCrosshairItemCardAlpha)) out.push(`crosshairCard: alpha ${cc.alpha}, expected ${s.fCrosshairItemCardAlpha}`);
    checkPlacement(cc, s.iCrosshairItemCardCoordX - GAP, s.iCrosshairItemCardCoordY, 1, 0, s.fCrosshairItemCardScale, 'crosshairCard', out);
  }
  const qc = child(w, 'quickContainerCard');
  checkCard(qc, model.quick, s, 'quickContainerCard', s.bQuickContainerItemCardVisible, tr, out);
  if (qc && model.quick && qc.visible) {
    if (!near(qc.alpha, s.fQuickContainerItemCardAlpha)) out.push(`quickContainerCard: alpha ${qc.alpha}, expected ${s.fQuickContainerItemCardAlpha}`);
    checkPlacement(qc, s.iQuickContainerItemCardCoordX - GAP, QUICK_CONTAINER_Y, 1, 0, s.fQuickContainerItemCardScale, 'quickContainerCard', out);
  }
  const bi = child(w, 'briefItemInfo');
  const b = model.brief;
  const bv = s.bBriefItemInfoWidgetVisible && !!b && !quick;
  if (!bi) out.push('briefItemInfo: missing');
  else {
    if (bi.visible !== bv) out.push(`briefItemInfo: visible ${bi.visible}, expected ${bv}`);
    if (b) {
      const wt = child(bi, 'weight');
      const val = child(bi, 'value');
      if (!wt || !sameOrCut(wt.raw, str(b.itemWeight))) out.push(`briefItemInfo.weight: ${wt && wt.raw}, expected ${b.itemWeight}`);
      const ev = b.itemValue === undefined || b.itemValue === null ? '' : String(int32(b.itemValue));
      if (!val || !sameOrCut(val.raw, ev)) out.push(`briefItemInfo.value: ${val && val.raw}, expected ${ev}`);
      // It rests on its point, a gap to the right.
      if (bv) {
        checkPlacement(bi, s.iBriefItemInfoWidgetCoordX + GAP, s.iBriefItemInfoWidgetCoordY, 0, 1, s.fBriefItemInfoWidgetScale, 'briefItemInfo', out);
        checkTexts(bi, tr, 'briefItemInfo', out, bi.bounds);
      }
    }
  }
  // Both cards never show one over the other, nor the brief line over the
  // quick-container card.
  const visible = (p) => p && p.visible;
  if (visible(cc) && visible(qc) && overlaps(cc, qc)) out.push('the crosshair card overlaps the quick-container card');
  if (visible(bi) && visible(qc) && overlaps(bi, qc)) out.push('the brief line overlaps the quick-container card');
  return out;
}

module.exports = { Model, check, child, isCutOf, MAX_WIDTH };
