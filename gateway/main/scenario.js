'use strict';
// The scenario file (TREVANI_STANDIN_SCENARIO): start-up knobs are read once, answer
// knobs on every request, so a test may rewrite the file (atomically, by rename)
// between two requests. A file that cannot be read then keeps the last good one.
const fs = require('fs');

const path = process.env.TREVANI_STANDIN_SCENARIO || '';
let last_good = {};

function read_file() {
  const value = JSON.parse(fs.readFileSync(path, 'utf8'));
  if (!value || typeof value !== 'object' || Array.isArray(value)) {
    throw new Error('the scenario must be a JSON object');
  }
  return value;
}

/** The start-up scenario; throws with a readable message when the file is bad. */
function load() {
  if (!path) return {};
  try {
    last_good = read_file();
  } catch (e) {
    throw new Error(`scenario ${path}: ${e.message}`);
  }
  return last_good;
}

function current() {
  if (!path) return {};
  try {
    last_good = read_file();
  } catch (_) {
    // keep the last good one
  }
  return last_good;
}

const counters = {};

/** A member may be one answer or a list used in turn (the last one repeats). */
function next_answer(kind) {
  const value = current()[kind];
  const n = counters[kind] || 0;
  counters[kind] = n + 1;
  if (!Array.isArray(value)) return value;
  if (value.length === 0) return undefined;
  return value[Math.min(n, value.length - 1)];
}

module.exports = { load, current, next_answer };
