'use strict';
// The stand-in's HTTP side: the three local API calls (token in X-Trevani-Token),
// the pages and the page reports (token in the trevani_token cookie).
const crypto = require('crypto');
const http = require('http');
const { record, parse_cookies } = require('./record.js');
const scenario = require('./scenario.js');
const answer = require('./answer.js');
const pages = require('./pages.js');
const { err } = require('./output.js');

const MAX_BODY = 1 << 20;
const API = new Set(['GET /local/settings', 'POST /local/mode', 'POST /local/workspace/picked']);

function same_token(given, token) {
  if (typeof given !== 'string' || !token) return false;
  const a = Buffer.from(given, 'utf8');
  const b = Buffer.from(token, 'utf8');
  return a.length === b.length && crypto.timingSafeEqual(a, b);
}

function read_body(req) {
  return new Promise((done) => {
    const chunks = [];
    let size = 0;
    let too_large = false;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > MAX_BODY) too_large = true;
      else chunks.push(chunk);
    });
    req.on('end', () => done({ body: Buffer.concat(chunks), size, too_large }));
    req.on('error', () => done({ body: Buffer.concat(chunks), size, too_large: true }));
  });
}

function body_fields(got) {
  if (got.too_large) return { body: null, body_bytes: got.size, body_too_large: true };
  const fields = { body: got.body.toString('utf8'), body_bytes: got.size };
  try {
    new TextDecoder('utf-8', { fatal: true }).decode(got.body);
  } catch (_) {
    fields.body_utf8 = false;
    fields.body_base64 = got.body.toString('base64');
  }
  return fields;
}

function parse_json(text) {
  try { return JSON.parse(text); } catch (_) { return undefined; }
}

function plain(res, status, json, extra = {}) {
  const body = JSON.stringify(json);
  res.writeHead(status, {
    'Content-Type': 'application/json; charset=utf-8',
    'Content-Length': Buffer.byteLength(body),
    'Cache-Control': 'no-store',
    ...extra,
  });
  res.end(body);
}

// Built-in answers and their shortcuts (members of an answer plan beside those of
// answer.js).
function settings_body(plan) {
  const s = plan && typeof plan === 'object' ? plan : {};
  return { code: 200, data: { DefaultOrigin: s.DefaultOrigin ?? '', Origins: s.Origins ?? [] } };
}

function mode_body(plan, request) {
  const s = plan && typeof plan === 'object' ? plan : {};
  const app = request && typeof request.app === 'string' ? request.app : '';
  if ('origins' in s && !('navigate' in s)) return { code: 200, data: { origins: s.origins } };
  const target = typeof s.navigate === 'string' ? s.navigate : 'https://chat.example.test/chat?app={app}';
  return { code: 200, data: { navigate: target.split('{app}').join(encodeURIComponent(app)) } };
}

async function api(req, res, route, text) {
  if (route === 'GET /local/settings') {
    const plan = scenario.next_answer('settings');
    return answer.send(req, res, plan, settings_body(plan));
  }
  if (route === 'POST /local/mode') {
    const plan = scenario.next_answer('mode_answer');
    return answer.send(req, res, plan, mode_body(plan, parse_json(text)));
  }
  const plan = scenario.next_answer('picked_answer');
  return answer.send(req, res, plan, { code: 200 });
}

function serve_page(req, res, path, query) {
  const html = pages.render(path, query, scenario.current());
  res.writeHead(200, {
    'Content-Type': 'text/html; charset=utf-8',
    'Content-Length': Buffer.byteLength(html),
    'Cache-Control': 'no-store',
  });
  res.end(html);
}

async function handle(req, res, token) {
  const target = req.url || '/';
  const q = target.indexOf('?');
  const path = q < 0 ? target : target.slice(0, q);
  const query = q < 0 ? '' : target.slice(q + 1);
  const route = `${req.method} ${path}`;
  const got = await read_body(req);
  const cookies = parse_cookies(req.headers.cookie);
  const is_api = API.has(route);
  const authorized = is_api
    ? same_token(req.headers['x-trevani-token'], token)
    : same_token(cookies.trevani_token, token);
  record({
    event: 'request', method: req.method, path: target, headers: req.headers, cookies,
    ...body_fields(got), authorized,
  });
  if (got.too_large) return plain(res, 413, { code: 413, remark: 'body too large' }, { Connection: 'close' });
  if (!authorized) return plain(res, 401, { code: 401, remark: 'unauthorized' });
  if (is_api) return api(req, res, route, got.body.toString('utf8'));
  if (path.startsWith('/local/events/')) return plain(res, 200, { code: 200 });
  if (req.method === 'GET' || req.method === 'HEAD') return serve_page(req, res, path, query);
  return plain(res, 405, { code: 405, remark: 'method not allowed' });
}

function create(token) {
  const server = http.createServer((req, res) => {
    handle(req, res, token).catch((e) => {
      err(`stand-in: request failed: ${e.message}`);
      if (!res.headersSent && !res.destroyed) plain(res, 500, { code: 500, remark: 'stand-in error' });
      else res.destroy();
    });
  });
  server.on('clientError', (_e, socket) => {
    if (socket.writable) socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
    else socket.destroy();
  });
  return server;
}

module.exports = { create };
