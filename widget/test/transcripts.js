'use strict';
// Reads the widget calls out of the simulator's expected transcripts: records
// {"widget": name, "args": [...]} whose arguments are Scaleform values written
// out in full ({"kind": "Object", "members": [...]} and so on).
const fs = require('fs');
const path = require('path');

function expand(v) {
  if (v === null || typeof v !== 'object') return v;
  switch (v.kind) {
    case 'Object': {
      const o = {};
      for (const m of v.members || []) o[m.name] = expand(m);
      return o;
    }
    case 'Array': return (v.elements || []).map(expand);
    case 'Undefined': case 'Null': case 'DisplayObject': return null;
    default: return v.value;
  }
}

// One entry per HUD movie that the widget was called in, in file order: a new
// game start or a new HUD movie begins a fresh widget. A transcript written for
// one target only is read when there is no common one.
function readTranscripts(dir) {
  const names = fs.readdirSync(dir).filter((f) => f.endsWith('.expected.jsonl')).sort();
  const common = new Set(names.filter((f) => f.split('.').length === 3).map((f) => f.split('.')[0]));
  const out = [];
  let defaults = null;
  const answers = new Map();
  for (const file of names) {
    const parts = file.split('.');
    if (parts.length !== 3 && (common.has(parts[0]) || parts[1] !== 'linux')) continue;
    let calls = [];
    let part = 1;
    const close = () => {
      if (!calls.length) return;
      out.push({ name: part === 1 ? parts[0] : `${parts[0]}#${part}`, file, calls });
      part++;
      calls = [];
    };
    fs.readFileSync(path.join(dir, file), 'utf8').split('\n').forEach((line, i) => {
      if (!line.trim()) return;
      const r = JSON.parse(line);
      if (r.start !== undefined || r['offer-movie'] === 'HUDMenu') close();
      if (typeof r.widget === 'string') {
        calls.push({ name: r.widget, args: (r.args || []).map(expand), line: i + 1 });
      } else if (r['native-call'] === 'getModSettings' && r.result && r.result.kind === 'Object') {
        const key = JSON.stringify(r.result);
        answers.set(key, (answers.get(key) || 0) + 1);
      }
    });
    close();
  }
  // The plugin's built-in settings are the answer most scenarios get (a few
  // edit the settings file first).
  let best = null;
  for (const [key, count] of answers) if (!best || count > best[1]) best = [key, count];
  if (best) defaults = expand(JSON.parse(best[0]));
  return { transcripts: out, defaults };
}

module.exports = { readTranscripts, expand };
