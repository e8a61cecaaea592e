'use strict';
// What the widget must show after each call, worked out from the calls alone,
// and the comparison with the state read back from the running movie.

const STAGE_W = 1280;
const STAGE_H = 720;
const KEEP = 24; // px of every part that stay on the stage
const QUICK_CONTAINER_Y = 240;
const GAP = 32; // between a part's point and the part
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

class Model {
  constructor(settings) {
    this.settings = { bShowCrosshair: true, bSpecialItemIconVisible: true, bCrosshairItemCardVisible: true,
      bQuickContainerItemCardVisible: true, bBriefItemInfoWidgetVisible: true,
      iCrosshairItemCardCoordX: 640, iCrosshairItemCardCoordY: 320, iQuickContainerItemCardCoordX: 640,
      iBriefItemInfoWidgetCoordX: 640, iBriefItemInfoWidgetCoordY: 320, fCrosshairItemCardAlpha: 1,
      fCrosshairItemCardScale: 0.7, fQuickContainerItemCardAlpha: 1, fQuickContainerItemCardScale: 0.7,
      fBriefItemInfoWidgetScale: 1 };
    this.readSettings(settings);
    this.crosshair = null;
    this.quick = null;
  }

  // A member of the wrong kind, or missing, leaves the value as it was.
  readSettings(o) {
    if (!o || typeof o !== 'object') return;
    const s = this.settings;
    for (const k of BOOLS) if (typeof o[k] === 'boolean') s[k] = o[k];
    for (const k of COORDS) if (typeof o[k] === 'number' && Number.isFinite(o[k])) s[k] = int32(o[k]);
    for (const k of SCALES) if (typeof o[k] === 'number' && !Number.isNaN(o[k])) s[k] = clamp(o[k], 0.25, 3);
    for (const k of ALPHAS) if (typeof o[k] === 'number' && !Number.isNaN(o[k])) s[k] = clamp(o[k], 0.1, 1);
  }

  apply(name, args) {
    const card = (rows, obj) => {
      const c = { rows: Array.isArray(rows) ? rows.filter((r) => r && typeof r === 'object') : [], card: obj || {} };
      const empty = !c.rows.length && !HEADINGS[c.card.type] && !c.card.isQuestItem && !c.card.isRead && !c.card.isSkillBook;
      return empty ? null : c;
    };
    switch (name) {
      case 'onCrosshairRefEnter':
        this.crosshair = card(args[0], args[1]);
        this.brief = args[1] && args[1].briefItemInfo ? args[1].briefItemInfo : null;
        break;
      case 'onCrosshairRefLeave': this.crosshair = null; this.brief = null; break;
      case 'onQuickContainerEnter': this.quick = card(args[0], args[1]); break;
      case 'onQuickContainerLeave': this.quick = null; break;
      case 'onModSettingChange': this.readSettings(args[0]); break;
      default: break;
    }
  }
}

function child(node, name) {
  return node && node.children ? node.children.find((c) => c.name === name) : undefined;
}

function specialKey(c) {
  if (c.isQuestItem) return '$LW_QUEST_ITEM';
  if (c.isSkillBook) return c.isRead ? '$LW_SKILL_BOOK_READ' : '$LW_SKILL_BOOK_NEW';
  if (c.isRead) return '$LW_BOOK_READ';
  return null;
}

function str(v) {
  return v === undefined || v === null ? '' : String(v);
}

// What each row must read: [field name, raw text] pairs and marks.
function expectRow(r) {
  if (r.isDescription) return { fields: [['label', str(r.key)]] };
  if (r.damageType !== undefined) {
    const t = r.damageType;
    const name = Number.isInteger(t) && t >= 0 && t < DAMAGE.length ? DAMAGE[t] : 'OTHER';
    return { fields: [['label', (r.isArmor ? '$LW_RES_' : '$LW_DMG_') + name], ['value', str(r.value)]] };
  }
  if (r.isComponent) return { fields: [['label', str(r.key)], ['value', str(r.value)]], marks: { tagMark: !!r.isTagged } };
  if (r.isAmmo) return { fields: [['label', str(r.key)], ['value', str(r.value)]], marks: { ammoMark: true } };
  if (r.magnitude !== undefined) {
    const fields = [['label', str(r.key)], ['value', str(r.magnitude)]];
    const d = int32(r.duration);
    if (d > 0) fields.push(['duration', String(d)], ['unit', '$LW_SECONDS']);
    return { fields, absent: d > 0 ? [] : ['duration', 'unit'] };
  }
  return { fields: [['label', str(r.key)], ['value', str(r.value)]] };
}

function near(a, b) {
  return Math.abs(a - b) < 0.01;
}

// Every text shown: in the game's font, every glyph in it, "$" keys known to
// the translation file and shown translated.
function checkTexts(node, tr, where, out) {
  if (!node || !node.visible) return;
  if (node.text !== undefined) {
    const raw = node.raw === null || node.raw === undefined ? node.text : node.raw;
    if (node.text.length && node.font !== '$MAIN_Font') out.push(`${where}.${node.name}: font ${node.font}`);
    if (raw.length > 1 && raw[0] === '$') {
      if (!(raw in tr)) out.push(`${where}.${node.name}: ${raw} is not in the translation file`);
      else if (node.text !== tr[raw]) out.push(`${where}.${node.name}: shows ${JSON.stringify(node.text)} for ${raw}`);
    }
    if (node.text.length && !node.glyphs) out.push(`${where}.${node.name}: the font lacks a glyph of ${JSON.stringify(node.text)}`);
    return;
  }
  for (const c of node.children || []) checkTexts(c, tr, `${where}.${node.name}`, out);
}

function checkPosition(part, ax, ay, label, out) {
  const [, , w, h] = part.bounds;
  const ex = clamp(ax, KEEP - w, STAGE_W - KEEP);
  const ey = clamp(ay, KEEP - h, STAGE_H - KEEP);
  if (!near(part.x, ex) || !near(part.y, ey)) out.push(`${label}: at (${part.x}, ${part.y}), expected (${ex}, ${ey})`);
}

function checkCard(part, c, s, label, vis, tr, out) {
  if (!part) { out.push(`${label}: missing`); return; }
  const shown = vis && c !== null;
  if (part.visible !== shown) out.push(`${label}: visible ${part.visible}, expected ${shown}`);
  if (!c) return;
  const heading = child(part, 'heading');
  const hk = HEADINGS[c.card.type];
  if (!heading || heading.visible !== !!hk || (hk && heading.raw !== hk)) out.push(`${label}: heading ${heading && heading.raw}, expected ${hk}`);
  const special = child(part, 'special');
  const sk = specialKey(c.card);
  const sv = s.bSpecialItemIconVisible && sk !== null;
  if (!special || special.visible !== sv) out.push(`${label}: special-item icon visible ${special && special.visible}, expected ${sv}`);
  else if (sv && child(special, 'label').raw !== sk) out.push(`${label}: special-item label ${child(special, 'label').raw}, expected ${sk}`);
  const rows = child(part, 'rows');
  const got = rows ? rows.children : [];
  if (got.length !== c.rows.length) out.push(`${label}: ${got.length} rows, expected ${c.rows.length}`);
  let lastBottom = -Infinity;
  const [cx, , cw] = part.bounds;
  c.rows.forEach((r, i) => {
    const row = got[i];
    const where = `${label}.row${i}`;
    if (!row) { out.push(`${where}: missing`); return; }
    if (row.name !== `row${i}`) out.push(`${where}: named ${row.name}`);
    const e = expectRow(r);
    for (const [name, raw] of e.fields) {
      const f = child(row, name);
      if (!f) out.push(`${where}: no ${name} field`);
      else if (f.raw !== raw) out.push(`${where}.${name}: ${JSON.stringify(f.raw)}, expected ${JSON.stringify(raw)}`);
      else if (!f.visible) out.push(`${where}.${name}: hidden`);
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
  if (shown) checkTexts(part, tr, label, out);
}

// state: what the harness read back; model: what the calls asked for.
function check(state, model, tr) {
  const out = [];
  const s = model.settings;
  const w = state.widget;
  // Nothing runs while nothing changes.
  if (state.frameListeners.length) out.push(`frame listeners left on ${state.frameListeners.join(', ')}`);
  if (state.crosshair !== s.bShowCrosshair) out.push(`crosshair visible ${state.crosshair}, expected ${s.bShowCrosshair}`);
  const cc = child(w, 'crosshairCard');
  checkCard(cc, model.crosshair, s, 'crosshairCard', s.bCrosshairItemCardVisible, tr, out);
  if (cc && model.crosshair) {
    if (!near(cc.scale, s.fCrosshairItemCardScale)) out.push(`crosshairCard: scale ${cc.scale}, expected ${s.fCrosshairItemCardScale}`);
    if (!near(cc.alpha, s.fCrosshairItemCardAlpha)) out.push(`crosshairCard: alpha ${cc.alpha}, expected ${s.fCrosshairItemCardAlpha}`);
    // Cards hang left of their point, a gap away.
    checkPosition(cc, s.iCrosshairItemCardCoordX - GAP - cc.bounds[2], s.iCrosshairItemCardCoordY, 'crosshairCard', out);
  }
  const qc = child(w, 'quickContainerCard');
  checkCard(qc, model.quick, s, 'quickContainerCard', s.bQuickContainerItemCardVisible, tr, out);
  if (qc && model.quick) {
    if (!near(qc.scale, s.fQuickContainerItemCardScale)) out.push(`quickContainerCard: scale ${qc.scale}, expected ${s.fQuickContainerItemCardScale}`);
    if (!near(qc.alpha, s.fQuickContainerItemCardAlpha)) out.push(`quickContainerCard: alpha ${qc.alpha}, expected ${s.fQuickContainerItemCardAlpha}`);
    checkPosition(qc, s.iQuickContainerItemCardCoordX - GAP - qc.bounds[2], QUICK_CONTAINER_Y, 'quickContainerCard', out);
  }
  const bi = child(w, 'briefItemInfo');
  const b = model.brief;
  const bv = s.bBriefItemInfoWidgetVisible && !!b;
  if (!bi) out.push('briefItemInfo: missing');
  else {
    if (bi.visible !== bv) out.push(`briefItemInfo: visible ${bi.visible}, expected ${bv}`);
    if (b) {
      const wt = child(bi, 'weight');
      const val = child(bi, 'value');
      if (!wt || wt.raw !== str(b.itemWeight)) out.push(`briefItemInfo.weight: ${wt && wt.raw}, expected ${b.itemWeight}`);
      const ev = b.itemValue === undefined ? '' : String(int32(b.itemValue));
      if (!val || val.raw !== ev) out.push(`briefItemInfo.value: ${val && val.raw}, expected ${ev}`);
      if (!near(bi.scale, s.fBriefItemInfoWidgetScale)) out.push(`briefItemInfo: scale ${bi.scale}, expected ${s.fBriefItemInfoWidgetScale}`);
      // It rests on its point, a gap to the right.
      checkPosition(bi, s.iBriefItemInfoWidgetCoordX + GAP, s.iBriefItemInfoWidgetCoordY - bi.bounds[3], 'briefItemInfo', out);
      if (bv) checkTexts(bi, tr, 'briefItemInfo', out);
    }
  }
  return out;
}

module.exports = { Model, check, child };
