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
  out.push({
    name: 'fixture brief item info',
    calls: [{ name: ENTER, args: fullest(byName(transcripts, 'card_misc_ammo')).args, note: 'card_misc_ammo card',
      shot: { name: 'brief-info.png', parts: ['briefItemInfo'] } }],
  });
  return out;
}

module.exports = { build, firstEnter, screenshotPlan };
