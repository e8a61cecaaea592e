'use strict';
// What the shipped movie's file must be: a Flash Player 10 movie with no font
// of its own (the game supplies "$MAIN_Font" in every language).
const fs = require('fs');
const zlib = require('zlib');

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
