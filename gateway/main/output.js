'use strict';
// Byte-exact, synchronous writes to the standard streams. process.stdout is never
// touched: it would switch the pipe to non-blocking mode and buffer behind our back,
// and the shell reads these lines one by one as they come.
const fs = require('fs');

const closed = { 1: false, 2: false };

function pause(ms) {
  Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, ms);
}

function write_all(fd, buf) {
  if (closed[fd]) return false;
  let off = 0;
  while (off < buf.length) {
    try {
      off += fs.writeSync(fd, buf, off, buf.length - off);
    } catch (e) {
      if (e.code === 'EAGAIN') { pause(2); continue; }
      closed[fd] = true; // EPIPE and the like: the reader is gone, drop the rest
      return false;
    }
  }
  return true;
}

function as_buffer(item) {
  if (Buffer.isBuffer(item)) return item;
  if (item && typeof item === 'object' && typeof item.base64 === 'string') {
    return Buffer.from(item.base64, 'base64');
  }
  return Buffer.from(String(item) + '\n', 'utf8');
}

/** A text line gets "\n"; {"base64": ...} is written exactly as decoded. */
function out(item) { return write_all(1, as_buffer(item)); }
function err(item) { return write_all(2, as_buffer(item)); }

module.exports = { out, err, write_all, pause };
