'use strict';
// Writes one answer of the local API as a scenario describes it. An answer plan is a
// JSON object; every member is optional:
//   status        HTTP status (200)
//   json          any JSON value, sent as the body
//   raw           text sent as the body exactly (e.g. '{"code":200.0}' or an HTML page)
//   parts         [{"text": "...", "repeat": N}, ...] streamed in order: huge or deeply
//                 nested bodies without holding them in the scenario
//   content_type  ("application/json; charset=utf-8")
//   delay_ms      wait before answering
//   hang          true: never answer; the connection stays open until the client leaves
//   socket        text written to the bare connection in place of an HTTP answer, then
//                 the connection is closed ("" closes it at once)
// A plan without json, raw or parts sends the built-in body of its route (with the
// route's own shortcuts, see server.js).
const MAX_PART_BYTES = 1 << 16;

function sleep(ms) { return new Promise((done) => setTimeout(done, ms)); }

function part_size(part) {
  return Buffer.byteLength(String(part.text ?? ''), 'utf8') * repeat_of(part);
}

function repeat_of(part) {
  const n = Number(part.repeat ?? 1);
  return Number.isSafeInteger(n) && n > 0 ? n : 0;
}

async function write_parts(res, parts) {
  for (const part of parts) {
    const unit = Buffer.from(String(part.text ?? ''), 'utf8');
    if (unit.length === 0) continue;
    const per_chunk = Math.max(1, Math.floor(MAX_PART_BYTES / unit.length));
    let left = repeat_of(part);
    while (left > 0 && !res.destroyed) {
      const n = Math.min(left, per_chunk);
      left -= n;
      if (!res.write(Buffer.alloc(unit.length * n, unit))) {
        await new Promise((done) => { res.once('drain', done); res.once('close', done); });
      }
    }
  }
  res.end();
}

async function send(req, res, plan, default_body) {
  plan = plan && typeof plan === 'object' && !Array.isArray(plan) ? plan : {};
  if (Number(plan.delay_ms) > 0) await sleep(Number(plan.delay_ms));
  if (plan.hang === true) return;
  if (typeof plan.socket === 'string') {
    req.socket.end(plan.socket);
    return;
  }
  let status = Number(plan.status ?? 200);
  if (!Number.isInteger(status) || status < 100 || status > 999) status = 200;
  const type = typeof plan.content_type === 'string' ? plan.content_type
    : 'application/json; charset=utf-8';
  const headers = { 'Content-Type': type, 'Cache-Control': 'no-store' };
  if (Array.isArray(plan.parts)) {
    const parts = plan.parts.filter((p) => p && typeof p === 'object');
    headers['Content-Length'] = parts.reduce((sum, p) => sum + part_size(p), 0);
    res.writeHead(status, headers);
    await write_parts(res, parts);
    return;
  }
  let body;
  if (typeof plan.raw === 'string') body = plan.raw;
  else if ('json' in plan) body = JSON.stringify(plan.json) ?? 'null';
  else body = JSON.stringify(default_body);
  headers['Content-Length'] = Buffer.byteLength(body, 'utf8');
  res.writeHead(status, headers);
  res.end(body);
}

module.exports = { send, sleep };
