'use strict';
// Copies each line appended to a control file to a standard stream, byte for byte:
// a test writes the gateway's later lines itself, "\r\n" endings and bytes that are
// not UTF-8 included. A line goes out once its "\n" has been written; a file that
// shrinks or is replaced is read again from its start. Changes are seen at once
// through the folder's change events, with a 20 ms poll behind them in case an
// event is missed. Each write is recorded as {"event":"control", fd, bytes, lines}
// with the time just before it, so a test can time what the shell does with it.
const fs = require('fs');
const nodepath = require('path');
const { write_all } = require('./output.js');
const { record } = require('./record.js');

const POLL_MS = 20;
const READ_CHUNK = 1 << 20;

function count_lines(buf) {
  let n = 0;
  for (let at = buf.indexOf(0x0a); at >= 0; at = buf.indexOf(0x0a, at + 1)) n += 1;
  return n;
}

function watch(file, out_fd) {
  let offset = 0;
  let pending = [];
  let fd = null;
  const chunk = Buffer.alloc(READ_CHUNK);

  function reopen_if_replaced() {
    if (fd !== null && fs.statSync(file).ino !== fs.fstatSync(fd).ino) {
      fs.closeSync(fd);
      fd = null;
      offset = 0;
      pending = [];
    }
    if (fd === null) fd = fs.openSync(file, 'r');
  }

  function drain() {
    let size;
    try {
      reopen_if_replaced();
      size = fs.fstatSync(fd).size;
    } catch (_) {
      return; // not there (yet)
    }
    if (size < offset) { offset = 0; pending = []; }
    while (offset < size) {
      const n = fs.readSync(fd, chunk, 0, Math.min(READ_CHUNK, size - offset), offset);
      if (n <= 0) break;
      offset += n;
      const got = chunk.subarray(0, n);
      const end = got.lastIndexOf(0x0a);
      if (end < 0) {
        pending.push(Buffer.from(got)); // a long line: keep its parts, join once
        continue;
      }
      pending.push(got.subarray(0, end + 1));
      const lines = Buffer.concat(pending);
      record({ event: 'control', fd: out_fd, bytes: lines.length, lines: count_lines(lines) });
      write_all(out_fd, lines);
      pending = [Buffer.from(got.subarray(end + 1))];
    }
  }

  const safe_drain = () => {
    try { drain(); } catch (_) { /* tried again at the next event or tick */ }
  };
  try {
    const name = nodepath.basename(file);
    fs.watch(nodepath.dirname(file), (_type, changed) => {
      if (!changed || changed === name) safe_drain();
    }).on('error', () => {});
  } catch (_) {
    // no change events for this folder: the poll alone does it
  }
  setInterval(safe_drain, POLL_MS);
  safe_drain();
}

module.exports = { watch };
