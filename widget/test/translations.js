'use strict';
// The shipped translation file: UCS-2 LE with a byte order mark, "key<TAB>text"
// lines ending in CR LF. The harness plays the game's translator with it.
const fs = require('fs');

function readTranslations(file) {
  const data = fs.readFileSync(file);
  if (data[0] !== 0xff || data[1] !== 0xfe) throw new Error(`${file}: no UTF-16 LE byte order mark`);
  const text = data.subarray(2).toString('utf16le');
  const map = {};
  const lines = text.split('\r\n');
  if (lines.pop() !== '') throw new Error(`${file}: the last line does not end in CR LF`);
  for (const line of lines) {
    const tab = line.indexOf('\t');
    if (tab < 1 || line.includes('\n') || line.includes('\r')) throw new Error(`${file}: bad line ${JSON.stringify(line)}`);
    map[line.slice(0, tab)] = line.slice(tab + 1);
  }
  return map;
}

module.exports = { readTranslations };
