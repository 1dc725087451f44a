'use strict';
// Copies each line appended to the control file (TREVANI_STANDIN_CONTROL) to the
// standard output, byte for byte: a test writes the gateway's later lines itself,
// "\r\n" endings and bytes that are not UTF-8 included. A line goes out once its
// "\n" has been written; a file that shrinks or is replaced is read again from its
// start.
const fs = require('fs');
const { write_all } = require('./output.js');

const POLL_MS = 20;
const READ_CHUNK = 1 << 20;

function watch(file) {
  let offset = 0;
  let pending = Buffer.alloc(0);
  let fd = null;

  function drain() {
    let size;
    try {
      if (fd !== null && fs.statSync(file).ino !== fs.fstatSync(fd).ino) {
        fs.closeSync(fd); // replaced by a new file: start over on that one
        fd = null;
        offset = 0;
        pending = Buffer.alloc(0);
      }
      if (fd === null) fd = fs.openSync(file, 'r');
      size = fs.fstatSync(fd).size;
    } catch (_) {
      return; // not there (yet)
    }
    if (size < offset) { offset = 0; pending = Buffer.alloc(0); }
    const chunk = Buffer.alloc(READ_CHUNK);
    while (offset < size) {
      const n = fs.readSync(fd, chunk, 0, Math.min(READ_CHUNK, size - offset), offset);
      if (n <= 0) break;
      offset += n;
      pending = pending.length ? Buffer.concat([pending, chunk.subarray(0, n)]) : Buffer.from(chunk.subarray(0, n));
      const end = pending.lastIndexOf(0x0a);
      if (end >= 0) {
        write_all(1, pending.subarray(0, end + 1));
        pending = Buffer.from(pending.subarray(end + 1));
      }
    }
  }

  const timer = setInterval(() => {
    try { drain(); } catch (_) { /* a read that fails is tried again at the next tick */ }
  }, POLL_MS);
  drain();
  return timer;
}

module.exports = { watch };
