'use strict';
// What the shipped movie's file must be: a Flash Player 10 movie with no font
// of its own (the game supplies "$MAIN_Font" in every language), and without
// the Haxe start-up code that adds helpers to the built-in Array, String and
// Date, which the game's HUD shares with the widget.
const fs = require('fs');
const zlib = require('zlib');

const HAXE_HELPERS = ['charCodeAtHX', 'toStringHX', 'keyValueIterator', 'fromTime'];
// Namespaces of Flash Player features past 10 that the game's Scaleform lacks.
const LATER_APIS = ['flash.display3D', 'flash.text.engine', 'flash.globalization', 'JSON'];
const FONT_TAGS = { 10: 'DefineFont', 48: 'DefineFont2', 75: 'DefineFont3', 91: 'DefineFont4' };

function checkSwf(file) {
  const out = [];
  const data = fs.readFileSync(file);
  const sig = data.toString('latin1', 0, 3);
  const version = data[3];
  if (version !== 10) out.push(`SWF version ${version}, expected 10`);
  let body;
  if (sig === 'FWS') body = data.subarray(8);
  else if (sig === 'CWS') body = zlib.inflateSync(data.subarray(8));
  else return [`not a SWF movie the game reads (${sig})`];
  for (const name of LATER_APIS) if (body.includes(name)) out.push(`the movie uses ${name}`);
  for (const name of HAXE_HELPERS) if (body.includes(name)) out.push(`the movie adds ${name} to a built-in class`);
  // Skip the frame rectangle (5-bit field count), frame rate and count.
  const nbits = body[0] >> 3;
  let pos = Math.ceil((5 + nbits * 4) / 8) + 4;
  while (pos + 2 <= body.length) {
    const head = body.readUInt16LE(pos);
    const code = head >> 6;
    let len = head & 0x3f;
    pos += 2;
    if (len === 0x3f) { len = body.readUInt32LE(pos); pos += 4; }
    if (FONT_TAGS[code]) out.push(`the movie embeds a font (${FONT_TAGS[code]})`);
    if (code === 0) break;
    pos += len;
  }
  return out;
}

module.exports = { checkSwf };
