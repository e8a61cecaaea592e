'use strict';
// Calls the transcripts do not make yet, built from records they do make:
// the settings a hand-edited file can bring, repeated and mixed calls, and the
// quick container while no transcript shows one.

const ENTER = 'onCrosshairRefEnter';
const QUICK_ENTER = 'onQuickContainerEnter';

function enters(t) {
  return t.calls.filter((c) => c.name === ENTER && Array.isArray(c.args[0]) && c.args[0].length);
}

function firstEnter(transcripts) {
  for (const t of transcripts) {
    const e = enters(t);
    if (e.length) return e[0];
  }
  throw new Error('no transcript has an item card');
}

// The fullest card of a transcript: the one with the most rows.
function fullest(t) {
  return enters(t).reduce((a, b) => (b.args[0].length > a.args[0].length ? b : a), enters(t)[0]);
}

function byName(transcripts, name) {
  const t = transcripts.find((x) => x.name === name);
  if (!t || !enters(t).length) throw new Error(`transcript ${name} has no item card`);
  return t;
}

// One picture per kind group, from the card transcripts.
const GROUPS = [
  ['card_weapon', 'card-weapon.png'], ['card_armor', 'card-armor.png'], ['card_consumable', 'card-aid.png'],
  ['card_misc_ammo', 'card-misc-ammo.png'], ['card_common', 'card-book-key-note.png'],
];

// For the pictures, the card that shows the most: kinds of row beyond the
// labelled ones and special-item flags count before the number of rows.
function showiest(t) {
  const kinds = (rows) => new Set(rows.map((r) => ['damageType', 'isComponent', 'isAmmo', 'magnitude']
    .find((k) => r[k] !== undefined)).filter((k) => k)).size;
  const flags = (card) => ['isQuestItem', 'isRead', 'isSkillBook'].filter((f) => card && card[f]).length;
  const score = (c) => (kinds(c.args[0]) + flags(c.args[1])) * 100 + c.args[0].length;
  return enters(t).reduce((a, b) => (score(b) > score(a) ? b : a), enters(t)[0]);
}

function screenshotPlan(transcripts) {
  const plan = new Map();
  for (const [t, file] of GROUPS) plan.set(showiest(byName(transcripts, t)), { name: file, parts: ['crosshairCard', 'briefItemInfo'] });
  // The quick container's picture from the fullest card a transcript sent it.
  let quick = null;
  for (const t of transcripts)
    for (const c of t.calls)
      if (c.name === QUICK_ENTER && Array.isArray(c.args[0]) && (!quick || c.args[0].length > quick.args[0].length)) quick = c;
  if (quick) plan.set(quick, { name: 'quick-container.png', parts: ['quickContainerCard', 'QuickContainer'] });
  // Long names and a card far taller than the stage.
  const hostile = enters(byName(transcripts, 'card_hostile'));
  plan.set(hostile[0], { name: 'long-names.png', parts: ['crosshairCard', 'briefItemInfo'] });
  plan.set(fullest(byName(transcripts, 'card_hostile')), { name: 'many-rows.png', parts: ['crosshairCard', 'briefItemInfo'] });
  return plan;
}

function build(transcripts, defaults, hasQuick) {
  const card = fullest(byName(transcripts, 'card_weapon'));
  const other = fullest(byName(transcripts, 'card_armor'));
  const settings = (change) => ({ name: 'onModSettingChange', args: [Object.assign({}, defaults, change)] });
  const variants = [
    ['crosshair hidden', { bShowCrosshair: false }],
    ['crosshair card hidden', { bCrosshairItemCardVisible: false }],
    ['quick-container card hidden', { bQuickContainerItemCardVisible: false }],
    ['brief item info hidden', { bBriefItemInfoWidgetVisible: false }],
    ['special-item icon hidden', { bSpecialItemIconVisible: false }],
    ['x -10 as 4294967286, y -100', { iCrosshairItemCardCoordX: 4294967286, iCrosshairItemCardCoordY: 4294967196 }],
    ['positions far off the stage', { iCrosshairItemCardCoordX: 100000, iCrosshairItemCardCoordY: 2147483648,
      iQuickContainerItemCardCoordX: 0, iBriefItemInfoWidgetCoordX: 4294000000, iBriefItemInfoWidgetCoordY: 0 }],
    ['scales 0', { fCrosshairItemCardScale: 0, fQuickContainerItemCardScale: 0, fBriefItemInfoWidgetScale: 0 }],
    ['scales -5', { fCrosshairItemCardScale: -5, fQuickContainerItemCardScale: -5, fBriefItemInfoWidgetScale: -5 }],
    ['scales 3.4e38', { fCrosshairItemCardScale: 3.4e38, fQuickContainerItemCardScale: 3.4e38, fBriefItemInfoWidgetScale: 3.4e38 }],
    ['scales 1.5, alpha 0.5', { fCrosshairItemCardScale: 1.5, fQuickContainerItemCardAlpha: 0.5, fCrosshairItemCardAlpha: 0.5 }],
    ['alpha 0 and 5', { fCrosshairItemCardAlpha: 0, fQuickContainerItemCardAlpha: 5 }],
    ['members of the wrong kind', { bShowCrosshair: 'no', iCrosshairItemCardCoordX: 'left', fCrosshairItemCardScale: null }],
  ];
  const quickCards = GROUPS.map(([t]) => fullest(byName(transcripts, t)));
  const out = [];
  out.push({
    name: 'fixture settings',
    calls: [
      { name: ENTER, args: card.args, note: 'card_weapon card' },
      { name: QUICK_ENTER, args: other.args, note: 'card_armor card in the quick container' },
      ...variants.flatMap(([note, change]) => [{ ...settings(change), note }, { ...settings({}), note: 'defaults again' }]),
    ],
  });
  out.push({
    name: 'fixture repeated calls',
    calls: [
      { name: ENTER, args: card.args, note: 'card_weapon card' },
      { name: ENTER, args: card.args, note: 'the same card again' },
      { name: ENTER, args: card.args, note: 'and again' },
      { name: ENTER, args: other.args, note: 'another card replaces it' },
      { name: 'onCrosshairRefLeave', args: [], note: 'leave hides it' },
      { name: 'onCrosshairRefLeave', args: [], note: 'a second leave' },
      { name: ENTER, args: other.args, note: 'the card comes back' },
      { name: 'onModSettingChange', args: [defaults], note: 'same settings again' },
    ],
  });
  if (!hasQuick) {
    // No transcript has a quick-container call yet: the crosshair card records
    // stand in for the quick container's, which carry the same card.
    out.push({
      name: 'fixture quick container',
      calls: [
        ...quickCards.map((c, i) => ({ name: QUICK_ENTER, args: c.args, note: GROUPS[i][0],
          shot: i === 0 ? { name: 'quick-container.png', parts: ['quickContainerCard', 'QuickContainer'] } : undefined })),
        { name: QUICK_ENTER, args: quickCards[4].args, note: 'repeated' },
        { name: ENTER, args: card.args, note: 'a crosshair card as well' },
        { name: 'onQuickContainerLeave', args: [], note: 'leave hides it, the crosshair card stays' },
        { name: 'onQuickContainerLeave', args: [], note: 'a second leave' },
        { name: 'onCrosshairRefLeave', args: [] },
      ],
    });
  }
  // The settings the widget asks for when it loads count as much as those pushed
  // later: the first edited settings object a transcript pushes, answered at load.
  const edited = transcripts.flatMap((t) => t.calls).find((c) => c.name === 'onModSettingChange' && c.args[0]
    && Object.keys(defaults).every((k) => typeof c.args[0][k] === typeof defaults[k])
    && Object.keys(defaults).some((k) => c.args[0][k] !== defaults[k]));
  if (!edited) throw new Error('no transcript pushes edited settings');
  out.push({
    name: 'fixture edited settings at load',
    initial: edited.args[0],
    calls: [
      { name: ENTER, args: card.args, note: 'card_weapon card' },
      { name: QUICK_ENTER, args: other.args, note: 'card_armor card in the quick container' },
    ],
  });
  out.push(...hostile(transcripts, defaults, card, other));
  out.push({
    name: 'fixture brief item info',
    calls: [{ name: ENTER, args: fullest(byName(transcripts, 'card_misc_ammo')).args, note: 'card_misc_ammo card',
      shot: { name: 'brief-info.png', parts: ['briefItemInfo'] } }],
  });
  return out;
}

// For each language: the fullest card of every kind group and the long names.
function languageCalls(transcripts) {
  const calls = GROUPS.map(([t]) => ({ name: ENTER, args: fullest(byName(transcripts, t)).args, note: t }));
  calls[0].shot = true;
  const hostile = enters(byName(transcripts, 'card_hostile'));
  calls.push({ name: ENTER, args: hostile[1].args, note: 'card_hostile long names' });
  calls.push({ name: QUICK_ENTER, args: fullest(byName(transcripts, 'card_armor')).args, note: 'quick container' });
  return calls;
}

// Cards with every colour of text: headings, durations, the description, the
// special-item label, values; the brief line's labels.
function contrastCards(transcripts) {
  const pick = (t, test) => enters(byName(transcripts, t)).find((c) => test(c.args[0], c.args[1]));
  const aid = pick('card_consumable', (rows) => rows.some((r) => r.duration > 0) && rows.some((r) => r.isDescription));
  const book = pick('card_common', (rows, card) => card.isSkillBook);
  const junk = showiest(byName(transcripts, 'card_misc_ammo'));
  return [
    { name: ENTER, args: aid.args, note: 'aid item', description: true, shot: 'bright-scene.png' },
    { name: ENTER, args: book.args, note: 'skill book' },
    { name: ENTER, args: junk.args, note: 'junk' },
  ];
}

// A number as the plugin sends a position: the setting's 32 bits as a UInt.
const u32 = (v) => v >>> 0;

// Settings, cards and calls a player's game (or a broken caller) can bring,
// each replayed on a fresh HUD; the oracle checks every part is wholly on the
// stage, nothing overlaps, texts are cut only by the ellipsis.
function hostile(transcripts, defaults, card, other) {
  const settings = (change, note) => ({ name: 'onModSettingChange', args: [Object.assign({}, defaults, change)], note });
  const feast = enters(byName(transcripts, 'card_hostile')).reduce((a, b) => (b.args[0].length > a.args[0].length ? b : a));
  const out = [];
  // Both ends of every MCM slider, beyond them, and the ends of 32 bits.
  const xs = [['slider start', -320], ['slider end', 1600], ['beyond', -5000], ['beyond', 10000],
    ['2^31-1', 2147483647], ['-2^31', -2147483648], ['0', 0], ['1280', 1280]];
  const ys = [['slider start', -180], ['slider end', 900], ['beyond', -5000], ['beyond', 10000],
    ['2^31-1', 2147483647], ['-2^31', -2147483648], ['0', 0], ['720', 720]];
  const positions = [];
  for (const [n, x] of xs) {
    positions.push(settings({ iCrosshairItemCardCoordX: u32(x), iBriefItemInfoWidgetCoordX: u32(x) }, `crosshair card and brief line x ${n} ${x}`));
    for (const [m, y] of ys.filter((_, i) => i % 2 === xs.findIndex((e) => e[1] === x) % 2))
      positions.push(settings({ iCrosshairItemCardCoordX: u32(x), iCrosshairItemCardCoordY: u32(y),
        iBriefItemInfoWidgetCoordX: u32(x), iBriefItemInfoWidgetCoordY: u32(y) }, `x ${n} ${x}, y ${m} ${y}`));
  }
  for (const [m, y] of ys) positions.push(settings({ iCrosshairItemCardCoordY: u32(y), iBriefItemInfoWidgetCoordY: u32(y) }, `y ${m} ${y}`));
  // Only a broken caller sends Numbers past 32 bits: they count as the nearest end.
  positions.push(settings({ iCrosshairItemCardCoordX: 2 ** 40, iCrosshairItemCardCoordY: -(2 ** 40) }, 'x 2^40, y -2^40'));
  out.push({ name: 'fixture hostile positions', calls: [
    { name: ENTER, args: card.args, note: 'card_weapon card' },
    ...positions,
    settings({}, 'defaults again'),
    { name: QUICK_ENTER, args: other.args, note: 'card_armor card in the quick container' },
    ...xs.map(([n, x]) => settings({ iQuickContainerItemCardCoordX: u32(x) }, `quick-container card x ${n} ${x}`)),
  ] });
  // The 40-effect card at the scales of the slider's ends and the default.
  const scaled = [];
  for (const sc of [0.25, 0.7, 3]) {
    scaled.push(settings({ fCrosshairItemCardScale: sc, fQuickContainerItemCardScale: sc, fBriefItemInfoWidgetScale: sc }, `scale ${sc}`));
    scaled.push(settings({ fCrosshairItemCardScale: sc, iCrosshairItemCardCoordX: 1600, iCrosshairItemCardCoordY: 900 }, `scale ${sc} at the far corner`));
  }
  out.push({ name: 'fixture 40 effects at every scale', calls: [
    { name: ENTER, args: feast.args, note: 'card_hostile feast' }, ...scaled,
    settings({}, 'defaults again'),
    { name: QUICK_ENTER, args: feast.args, note: 'the feast in the quick container' }, ...scaled,
  ] });
  out.push({ name: 'fixture both cards', calls: [
    { name: ENTER, args: card.args, note: 'crosshair card' },
    { name: QUICK_ENTER, args: other.args, note: 'the quick container hides the crosshair card and brief line' },
    settings({ iCrosshairItemCardCoordY: 240, fCrosshairItemCardScale: 3 }, 'even when they would lie on each other'),
    settings({ bQuickContainerItemCardVisible: false }, 'quick-container card switched off: the crosshair card shows'),
    settings({}, 'defaults again'),
    { name: 'onQuickContainerLeave', args: [], note: 'the crosshair card comes back' },
  ] });
  // Values of the wrong kind for every entry point; each clears what it would
  // have shown and logs one line, and the next sound call draws.
  const wrong = [['a String', 'card'], ['a Number', 5], ['a Bool', true], ['null', null]];
  const bad = [];
  for (const entry of [ENTER, QUICK_ENTER]) {
    const good = entry === ENTER ? card : other;
    for (const [n, v] of wrong) {
      bad.push({ name: entry, args: good.args, note: 'a sound card' });
      bad.push({ name: entry, args: [v, good.args[1]], note: `rows ${n}` });
      bad.push({ name: entry, args: [v, good.args[1]], note: `rows ${n} again: logged once` });
      bad.push({ name: entry, args: good.args, note: 'a sound card' });
      bad.push({ name: entry, args: [good.args[0], v], note: `card ${n}` });
      bad.push({ name: entry, args: [[v, ...good.args[0], v], good.args[1]], note: `rows that are ${n}` });
    }
    bad.push({ name: entry, args: [[], {}], note: 'an empty card object' });
    bad.push({ name: entry, args: [good.args[0], {}], note: 'a card object without its members' });
    bad.push({ name: entry, args: [[{}, { key: '$val' }, { isDescription: true }], { type: 43 }], note: 'rows without their members' });
    bad.push({ name: entry, args: [], note: 'no arguments' });
    bad.push({ name: entry, args: good.args, note: 'a sound card' });
  }
  for (const [n, v] of [...wrong, ['an array', []]]) {
    bad.push({ name: 'onModSettingChange', args: [v], note: `settings ${n}` });
    bad.push(settings({}, 'sound settings'));
  }
  bad.push({ name: 'onModSettingChange', args: [{}], note: 'settings without their members' });
  bad.push({ name: 'onModSettingChange', args: [{ bShowCrosshair: false }], note: 'settings with one member' });
  bad.push({ name: 'onModSettingChange', args: [], note: 'no arguments' });
  for (const leave of ['onCrosshairRefLeave', 'onQuickContainerLeave'])
    for (const [n, v] of wrong) bad.push({ name: leave, args: [v], note: `with ${n}` });
  out.push({ name: 'fixture wrong kinds', calls: bad });
  // The game calls every frame; these come with no frame between them.
  const fifty = [];
  for (let i = 0; i < 50; i++) fifty.push({ name: ENTER, args: (i % 2 ? other : card).args });
  const pairs = [];
  for (let i = 0; i < 50; i++) pairs.push({ name: ENTER, args: (i % 2 ? other : card).args }, { name: 'onCrosshairRefLeave', args: [] });
  out.push({ name: 'fixture calls without frames', calls: [
    { batch: fifty, note: '50 enters without a leave' },
    { batch: pairs, note: '50 enter and leave pairs' },
    { batch: [...pairs, { name: ENTER, args: other.args }], note: '50 pairs and an enter' },
    { batch: [...fifty.map((c) => ({ name: QUICK_ENTER, args: c.args })), { name: 'onQuickContainerLeave', args: [] }], note: 'the same in the quick container' },
  ] });
  return out;
}

module.exports = { build, firstEnter, screenshotPlan, languageCalls, contrastCards };
