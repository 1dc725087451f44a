'use strict';
// One JSON line per event, appended to TREVANI_STANDIN_RECORD, so tests can see
// what reached the gateway. The file is the only place the token may appear.
const fs = require('fs');
const { err } = require('./output.js');

const file = process.env.TREVANI_STANDIN_RECORD || '';

function record(entry) {
  if (!file) return;
  const line = JSON.stringify({ time_ms: Date.now(), ...entry }) + '\n';
  try {
    fs.appendFileSync(file, line);
  } catch (e) {
    err(`stand-in: cannot append to the record file: ${e.code || e.message}`);
  }
}

function parse_cookies(header) {
  const cookies = {};
  if (typeof header !== 'string') return cookies;
  for (const pair of header.split(';')) {
    const eq = pair.indexOf('=');
    if (eq < 0) continue;
    const name = pair.slice(0, eq).trim();
    if (name && !(name in cookies)) cookies[name] = pair.slice(eq + 1).trim();
  }
  return cookies;
}

module.exports = { record, parse_cookies };
