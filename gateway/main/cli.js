'use strict';
// Stand-in gateway: speaks to the desktop shell what the real gateway speaks, with
// knobs that let tests steer it. Plain Node.js (24), no packages.
//
// What the shell relies on
//   TREVANI_GATEWAY_PORT   port on 127.0.0.1 (8787; "0" picks a free one)
//   TREVANI_GATEWAY_TOKEN  the run's token: X-Trevani-Token on GET /local/settings,
//                          POST /local/mode and POST /local/workspace/picked; the
//                          trevani_token cookie on everything else; otherwise 401
//   stdout                 "trevani-ready http://127.0.0.1:<port>" once listening, or
//                          "trevani-error <text>" and a non-zero exit
//   stderr                 "packaged=<TREVANI_PACKAGED or unset>" first
// The token is never written to stdout or stderr.
//
// Routes
//   GET  /local/settings         {"code":200,"data":{"DefaultOrigin":"","Origins":[]}}
//   POST /local/mode             {"code":200,"data":{"navigate":
//                                  "https://chat.example.test/chat?app=<body's app>"}}
//   POST /local/workspace/picked {"code":200}
//   GET  /local/mode             choices as links https://select.trevani.invalid/start?app=<name>
//                                (ids choice-<name>), window.renderEnterpriseOrigins into
//                                #origins, window.trevaniEnterFailed into #err
//   GET  /local/links            target=_blank https/mailto/about links, file:, mailto:,
//                                an upstream link (https://chat.example.test/...), about:blank
//   GET  /local/framework, /local/skills, /local/models, /chat, any other path: a page
//                                showing its path and query
//   POST /local/events/<name>    reports from the pages (see pages.js); answered {"code":200}
// Every page counts chat:refresh in #refresh-count, shows window.__TREVANI_PROXY__ in
// #proxy and reports both; ?title=<text> sets any page's title. Page reports, as
// POST /local/events/<name> with a JSON body (so they land in the record):
//   loaded {href, title, proxy_type, proxy}   refresh {count, page_ms, href}
//   origins {value, type}   enter-failed {message, type}   err-text {text}  (mode page)
// Links on the mode and links pages are 56-px-high full-width blocks from the top of
// the page (the n-th, from 0, centred at y = 56n + 28); the first has the focus.
//
// Test knobs (only this stand-in reads them)
//   TREVANI_STANDIN_RECORD    file that gets one JSON line per event:
//       {"event":"start", pid, ppid, cwd, argv, exec_argv, exec_path, node_version,
//        packaged (null when unset), token, port_env}
//       {"event":"listening", port}
//       {"event":"request", method, path (with query), headers (lower-case names),
//        cookies (parsed), body (text; null when over 1 MiB), body_bytes,
//        body_utf8:false + body_base64 for bytes that are not UTF-8, authorized}
//       {"event":"control", fd (1 or 2), bytes, lines}: control-file lines written out
//       each with time_ms. A request is recorded before it is answered, a control
//       write just before it is made.
//   TREVANI_STANDIN_CONTROL   file watched from the ready line on (from
//       listening on when there is no ready line): each line appended to it goes to
//       stdout byte for byte, so tests write the later control lines themselves. Lines
//       already in it then go out at once. Append to it (or replace it by rename).
//       Appended lines go out within a few milliseconds (change events; 20 ms poll).
//   TREVANI_STANDIN_STDERR_CONTROL  the same, to stderr.
//   TREVANI_STANDIN_SCENARIO  JSON object file; every member optional:
//     start-up (read once):
//       stderr_lines       lines written to stderr first (after "packaged=")
//       packaged_line      false: leave out the "packaged=" line
//       before_ready       stdout lines written before listening
//       line_interval_ms   pause after each before_ready / stdout_after_ready line
//       exit_before_ready  exit code: exit after the lines above, without listening
//       ready_delay_ms     pause between listening and the ready line
//       ready_line         replaces the ready line; "{url}" and "{port}" are filled in;
//                          null: no ready line at all (a silent gateway)
//       stdout_after_ready stdout lines right after the ready line
//       exit_after_ready   {"delay_ms": N, "code": C}: exit N ms after the ready line
//     A line is a text (written with "\n") or {"base64": "..."} (exactly those bytes).
//     answers (read again on every request; a list is used in turn, its last one repeats):
//       settings       answer of GET /local/settings; shortcuts DefaultOrigin, Origins
//       mode_answer    answer of POST /local/mode; shortcuts navigate ("{app}" is
//                      filled in) and origins
//       picked_answer  answer of POST /local/workspace/picked
//       An answer plan may instead (or also) give:
//         status (200), content_type, json (any value as the body), raw (body text
//         exactly), parts ([{"text","repeat"}] streamed: huge or deeply nested bodies),
//         delay_ms, hang (true: never answer), socket (text written to the bare
//         connection instead of an HTTP answer, then closed; "" just closes)
//       e.g. {"status":500,"json":{"code":500,"remark":"x"}}, {"raw":"{\"code\":200.0}"},
//       {"status":500,"raw":"<html>","content_type":"text/html"}, {"delay_ms":61000}.
//     pages (read on every request):
//       choices          names of the mode page's choices (["chat", "work"])
//       mode_links       extra links [{"id","href","target"?,"label"?}] on the mode page
//       mode_page_hooks  false: the mode page defines neither hook
//       links            extra links on /local/links
const { out, err } = require('./output.js');
const { record } = require('./record.js');
const scenario = require('./scenario.js');
const server = require('./server.js');
const control = require('./control.js');
const { sleep } = require('./answer.js');

const env = process.env;

function fail(text, code) {
  out(`trevani-error ${text}`);
  process.exit(code);
}

function port_from_env() {
  const text = env.TREVANI_GATEWAY_PORT;
  if (text === undefined || text === '') return 8787;
  const port = Number(text);
  if (!/^\d+$/.test(text) || port > 65535) fail(`bad TREVANI_GATEWAY_PORT: ${JSON.stringify(text)}`, 1);
  return port;
}

function lines_of(value) {
  return Array.isArray(value) ? value : [];
}

async function write_lines(lines, interval) {
  for (const line of lines) {
    out(line);
    if (interval > 0) await sleep(interval);
  }
}

function ready_line(s, port) {
  const url = `http://127.0.0.1:${port}`;
  if (!('ready_line' in s)) return `trevani-ready ${url}`;
  if (s.ready_line === null) return null;
  if (typeof s.ready_line === 'string') {
    return s.ready_line.split('{url}').join(url).split('{port}').join(String(port));
  }
  return s.ready_line;
}

async function after_listening(s, port) {
  record({ event: 'listening', port });
  const interval = Number(s.line_interval_ms) || 0;
  if (Number(s.ready_delay_ms) > 0) await sleep(Number(s.ready_delay_ms));
  const line = ready_line(s, port);
  if (line !== null) out(line);
  if (env.TREVANI_STANDIN_CONTROL) control.watch(env.TREVANI_STANDIN_CONTROL, 1);
  if (env.TREVANI_STANDIN_STDERR_CONTROL) control.watch(env.TREVANI_STANDIN_STDERR_CONTROL, 2);
  await write_lines(lines_of(s.stdout_after_ready), interval);
  const exit = s.exit_after_ready;
  if (exit && typeof exit === 'object') {
    await sleep(Number(exit.delay_ms) || 0);
    process.exit(Number.isInteger(exit.code) ? exit.code : 0);
  }
}

async function main() {
  const packaged = env.TREVANI_PACKAGED;
  let s;
  try {
    s = scenario.load();
  } catch (e) {
    fail(`stand-in ${e.message}`, 2);
  }
  if (s.packaged_line !== false) err(`packaged=${packaged === undefined ? 'unset' : packaged}`);
  record({
    event: 'start', pid: process.pid, ppid: process.ppid, cwd: process.cwd(),
    argv: process.argv, exec_argv: process.execArgv, exec_path: process.execPath,
    node_version: process.version, packaged: packaged ?? null,
    token: env.TREVANI_GATEWAY_TOKEN ?? null, port_env: env.TREVANI_GATEWAY_PORT ?? null,
  });
  for (const line of lines_of(s.stderr_lines)) err(line);
  await write_lines(lines_of(s.before_ready), Number(s.line_interval_ms) || 0);
  if (Number.isInteger(s.exit_before_ready)) process.exit(s.exit_before_ready);

  const port = port_from_env();
  const http = server.create(env.TREVANI_GATEWAY_TOKEN || '');
  http.once('error', (e) => fail(e.message, 1));
  http.listen({ port, host: '127.0.0.1', exclusive: true }, () => {
    http.removeAllListeners('error');
    http.on('error', (e) => err(`stand-in: server error: ${e.message}`));
    after_listening(s, http.address().port).catch((e) => err(`stand-in: ${e.message}`));
  });
}

process.on('uncaughtException', (e) => err(`stand-in: ${e && e.stack ? e.stack : e}`));
process.on('unhandledRejection', (e) => err(`stand-in: ${e && e.stack ? e.stack : e}`));
main();
