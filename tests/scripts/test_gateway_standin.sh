#!/usr/bin/env bash
# The stand-in gateway under the private runtime from the local mirror: start-up
# lines, token checks, answers steered by scenarios, control-file lines, the record.
set -uo pipefail

SOURCE_DIR=${SOURCE_DIR:-$(cd "$(dirname "$0")/../.." && pwd)}
MIRROR_DIR=${TREVANI_NODE_MIRROR_DIR:-${HOME:-/tmp}/.cache/trevani-node-mirror}
cli=$SOURCE_DIR/gateway/main/cli.js
tmp=$(mktemp -d /tmp/gateway-standin.XXXXXX)
pids=()
passed=0
failed=0

cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$tmp"
}
trap cleanup EXIT

check() { # description, then a command that must succeed
  local what=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL: %s\n' "$what"
  fi
}

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

wait_for() { # seconds, then a command; polls every 50 ms
  local tries=$(($1 * 20))
  shift
  for _ in $(seq 1 "$tries"); do
    "$@" && return 0
    sleep 0.05
  done
  return 1
}

has_line() { grep -qaE "$2" "$1" 2>/dev/null; }
exited() { ! kill -0 "$1" 2>/dev/null; }

# start NAME [VAR=value ...]: runs the stand-in with a fresh record and control file;
# sets pid.
start() {
  local name=$1
  shift
  : >"$tmp/$name.record"
  env TREVANI_STANDIN_RECORD="$tmp/$name.record" TREVANI_STANDIN_CONTROL="$tmp/$name.control" \
    TREVANI_STANDIN_STDERR_CONTROL="$tmp/$name.errcontrol" "$@" "$node" --preserve-symlinks-main "$cli" >"$tmp/$name.out" 2>"$tmp/$name.err" </dev/null &
  pid=$!
  pids+=("$pid")
}

base_of() { sed -n 's/^trevani-ready //p' "$tmp/$1.out" | head -n1 | tr -d '\r'; }

# req NAME METHOD PATH [curl args...]: prints "<status> <body>"; the body also lands
# in $tmp/last.body.
req() {
  local name=$1 method=$2 path=$3 base
  shift 3
  base=$(base_of "$name")
  local code
  code=$(curl -s --max-time 10 -o "$tmp/last.body" -w '%{http_code}' -X "$method" "$@" "$base$path")
  printf '%s %s' "$code" "$(cat "$tmp/last.body")"
}

body_has() { grep -qF -- "$1" "$tmp/last.body"; }

py_check() { # python expression over `records` (the record file's lines as objects)
  python3 - "$1" "$2" <<'EOF'
import json, sys
records = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
requests = [r for r in records if r.get("event") == "request"]
sys.exit(0 if eval(sys.argv[2]) else 1)
EOF
}

# --- the runtime from the mirror ---------------------------------------------------
digest=$("$SOURCE_DIR/scripts/node-mirror.sh" "$MIRROR_DIR" 2>"$tmp/mirror.log" | tail -n1)
archive=$MIRROR_DIR/dist/v24.15.0/node-v24.15.0-linux-x64.tar.xz
if ! [[ $digest =~ ^[0-9a-f]{64}$ ]]; then
  cat "$tmp/mirror.log"
  echo "FAIL: the mirror printed no digest"
  echo "0 passed, 1 failed"
  exit 1
fi
check "mirror digest is the archive's" test "$(sha256sum <"$archive" | cut -d' ' -f1)" = "$digest"
check "a second mirror run prints the same digest" \
  test "$("$SOURCE_DIR/scripts/node-mirror.sh" "$MIRROR_DIR" 2>/dev/null | tail -n1)" = "$digest"

mport=$(free_port)
"$SOURCE_DIR/scripts/node-mirror.sh" --serve "$mport" "$MIRROR_DIR" >/dev/null 2>&1 &
pids+=($!)
served=$tmp/served.tar.xz
wait_for 10 curl -sf --max-time 60 -D "$tmp/served.headers" -o "$served" \
  "http://127.0.0.1:$mport/dist/v24.15.0/node-v24.15.0-linux-x64.tar.xz"
check "the served archive has the digest" test "$(sha256sum <"$served" | cut -d' ' -f1)" = "$digest"
check "the mirror sends Content-Length" \
  grep -qi "^content-length: $(stat -c %s "$archive")" "$tmp/served.headers"

mkdir "$tmp/node"
tar -xJf "$served" -C "$tmp/node"
node=$tmp/node/node-v24.15.0-linux-x64/bin/node
check "archive top folder holds bin/node v24.15.0" test "$("$node" --version)" = v24.15.0
check "archive carries the licence" test -s "$tmp/node/node-v24.15.0-linux-x64/LICENSE"

token=$(od -An -N32 -tx1 /dev/urandom | tr -d ' \n')
hdr=(-H "X-Trevani-Token: $token")
jar=(-b "trevani_token=$token")

# --- a plain start ------------------------------------------------------------------
start main TREVANI_GATEWAY_PORT=0 TREVANI_GATEWAY_TOKEN="$token" TREVANI_PACKAGED=0
check "ready line" wait_for 10 has_line "$tmp/main.out" '^trevani-ready http://127\.0\.0\.1:[0-9]+$'
check "stderr starts with packaged=0" test "$(head -n1 "$tmp/main.err")" = packaged=0

check "settings without a token: 401" test "$(req main GET /local/settings)" = \
  '401 {"code":401,"remark":"unauthorized"}'
check "settings with a wrong token: 401" test "$(req main GET /local/settings -H 'X-Trevani-Token: x')" = \
  '401 {"code":401,"remark":"unauthorized"}'
check "settings with the cookie only: 401" test "$(req main GET /local/settings "${jar[@]}" | head -c3)" = 401
check "settings answer" test "$(req main GET /local/settings "${hdr[@]}")" = \
  '200 {"code":200,"data":{"DefaultOrigin":"","Origins":[]}}'
check "mode with the cookie only: 401" \
  test "$(req main POST /local/mode "${jar[@]}" -d '{"app":"chat"}' | head -c3)" = 401
check "default mode answer navigates to the chat of the app" \
  test "$(req main POST /local/mode "${hdr[@]}" -H 'Content-Type: application/json' -d '{"app":"a&b"}')" = \
  '200 {"code":200,"data":{"navigate":"https://chat.example.test/chat?app=a%26b"}}'
check "mode answer for a body that is not JSON" \
  test "$(req main POST /local/mode "${hdr[@]}" -d 'garbage')" = \
  '200 {"code":200,"data":{"navigate":"https://chat.example.test/chat?app="}}'
check "picked answer" test "$(req main POST /local/workspace/picked "${hdr[@]}" \
  -d '{"id":"q\"1\\\n","path":"/tmp/a b"}')" = '200 {"code":200}'
check "picked without the header: 401" \
  test "$(req main POST /local/workspace/picked "${jar[@]}" -d '{}' | head -c3)" = 401

check "mode page without the cookie: 401" test "$(req main GET /local/mode "${hdr[@]}" | head -c3)" = 401
check "mode page with the cookie" test "$(req main GET /local/mode "${jar[@]}" | head -c3)" = 200
for want in '<title>Trevani Mode</title>' \
  'id="choice-chat" href="https://select.trevani.invalid/start?app=chat"' \
  'id="choice-work" href="https://select.trevani.invalid/start?app=work"' \
  'window.renderEnterpriseOrigins = function' 'window.trevaniEnterFailed = function' \
  '<div id="err"></div>' '<div id="origins"></div>' 'id="proxy"' 'window.__TREVANI_PROXY__'; do
  check "mode page has $want" body_has "$want"
done
for page in framework:Framework skills:Skills models:Models links:Links; do
  req main GET "/local/${page%%:*}" "${jar[@]}" >/dev/null
  check "/local/${page%%:*} page" body_has "<title>Trevani ${page##*:}</title>"
done
req main GET /local/links "${jar[@]}" >/dev/null
for want in 'href="https://example.test/blank" target="_blank"' 'href="file:///etc/hostname"' \
  'href="mailto:someone@example.test"' 'href="https://chat.example.test/chat?from=links"'; do
  check "links page has $want" body_has "$want"
done
req main GET '/chat?x=1' "${jar[@]}" >/dev/null
check "chat page" body_has '<title>Trevani Chat</title>'
check "chat page counts chat:refresh" body_has "addEventListener('chat:refresh'"
check "chat page reports refreshes" body_has "'/local/events/' + name"
check "chat page has refresh-count" body_has 'id="refresh-count"'
check "any path is a page: status" test "$(req main GET '/some/where?q=a%20b&t=<x>' "${jar[@]}" | head -c3)" = 200
check "any path is a page: path" body_has '<span id="path">/some/where</span>'
check "any path is a page: query, escaped" body_has '<span id="query">q=a%20b&#38;t=&#60;x&#62;</span>'
req main GET '/chat?title=%20Hello%20' "${jar[@]}" >/dev/null
check "?title= sets the title" body_has '<title> Hello </title>'
check "page report without the cookie: 401" \
  test "$(req main POST /local/events/refresh -d '{}' | head -c3)" = 401
check "page report" test "$(req main POST /local/events/refresh "${jar[@]}" -d '{"count":1}')" = '200 {"code":200}'
check "HEAD of a page" test "$(curl -s -I -o /dev/null -w '%{http_code}' "${jar[@]}" "$(base_of main)/chat")" = 200
check "a body over 1 MiB: 413" test "$(head -c 2000000 /dev/zero | tr '\0' a |
  req main POST /local/mode "${hdr[@]}" --data-binary @- | head -c3)" = 413

# Garbage on the socket does not stop the server.
port=$(base_of main | sed 's/.*://')
printf 'NOT HTTP\r\n\r\n\x00\xff' >"/dev/tcp/127.0.0.1/$port" 2>/dev/null
check "still answers after garbage" test "$(req main GET /local/settings "${hdr[@]}" | head -c3)" = 200

rec=$tmp/main.record
check "record: start event" py_check "$rec" \
  'records[0]["event"] == "start" and records[0]["packaged"] == "0" and records[0]["exec_argv"] == ["--preserve-symlinks-main"]'
check "record: settings request with lower-case headers" py_check "$rec" \
  "any(r['path'] == '/local/settings' and r['headers'].get('x-trevani-token') == '$token' and r['authorized'] for r in requests)"
check "record: cookies parsed" py_check "$rec" \
  "any(r['path'] == '/chat?x=1' and r['cookies'] == {'trevani_token': '$token'} for r in requests)"
check "record: picked body" py_check "$rec" \
  "any(r['path'] == '/local/workspace/picked' and r['authorized'] and json.loads(r['body']) == {'id': 'q\"1\\\\\\n', 'path': '/tmp/a b'} for r in requests)"
check "record: unauthorized requests too" py_check "$rec" \
  "any(r['path'] == '/local/settings' and not r['authorized'] for r in requests)"
check "record: page report" py_check "$rec" \
  "any(r['method'] == 'POST' and r['path'] == '/local/events/refresh' and r['body'] == '{\"count\":1}' for r in requests)"
check "record: a big body is not kept" py_check "$rec" \
  'any(r.get("body_too_large") and r["body"] is None for r in requests)'

# Control lines: appended bytes reach stdout exactly, whole lines only.
printf 'trevani-refresh\ntrevani-navigate  x \r\n\xff\xfe bin\ntrevani-pick-' >>"$tmp/main.control"
{ printf 'trevani-ready %s\n' "$(base_of main)"; printf 'trevani-refresh\ntrevani-navigate  x \r\n\xff\xfe bin\n'; } \
  >"$tmp/main.expect"
check "control lines reach stdout byte for byte" wait_for 5 cmp -s "$tmp/main.out" "$tmp/main.expect"
sleep 0.1
check "a partial control line waits for its end" cmp -s "$tmp/main.out" "$tmp/main.expect"
printf 'dir 7\n' >>"$tmp/main.control"
printf 'trevani-pick-dir 7\n' >>"$tmp/main.expect"
check "the completed line follows" wait_for 5 cmp -s "$tmp/main.out" "$tmp/main.expect"
head -c 3000000 /dev/zero | tr '\0' x >>"$tmp/main.control"
printf '\n' >>"$tmp/main.control"
{ head -c 3000000 /dev/zero | tr '\0' x; printf '\n'; } >>"$tmp/main.expect"
check "a 3 MB control line" wait_for 5 cmp -s "$tmp/main.out" "$tmp/main.expect"
printf 'late error\r\n\xff\n' >>"$tmp/main.errcontrol"
check "stderr control lines" wait_for 5 bash -c "tail -c 14 '$tmp/main.err' | cmp -s - <(printf 'late error\\r\\n\\xff\\n')"
check "the token is never printed" bash -c "! grep -qaF '$token' '$tmp/main.out' '$tmp/main.err'"

# A second stand-in on the same port cannot listen.
start busy TREVANI_GATEWAY_PORT="$port" TREVANI_GATEWAY_TOKEN="$token"
check "port in use: exits" wait_for 10 exited "$pid"
wait "$pid"
check "port in use: non-zero exit" test $? -ne 0
check "port in use: trevani-error line" has_line "$tmp/busy.out" '^trevani-error .*EADDRINUSE'

# --- start-up knobs -----------------------------------------------------------------
scen() { printf '%s' "$2" >"$tmp/$1.json"; }

scen lines '{"stderr_lines":["e1","e2","e3"],"packaged_line":false,"before_ready":["one","trevani-ready"],
  "stdout_after_ready":["after"],"exit_after_ready":{"delay_ms":50,"code":4}}'
start lines TREVANI_GATEWAY_PORT=0 TREVANI_GATEWAY_TOKEN="$token" TREVANI_STANDIN_SCENARIO="$tmp/lines.json"
check "exit_after_ready: exits" wait_for 10 exited "$pid"
wait "$pid"
check "exit_after_ready: its code" test $? -eq 4
check "lines before and after ready" python3 - "$tmp/lines.out" <<'EOF'
import re, sys
lines = open(sys.argv[1], encoding="utf-8").read().split("\n")
sys.exit(not (lines[:2] == ["one", "trevani-ready"] and re.fullmatch(r"trevani-ready http://127\.0\.0\.1:\d+", lines[2])
              and lines[3:] == ["after", ""]))
EOF
check "stderr lines, no packaged line" test "$(cat "$tmp/lines.err")" = $'e1\ne2\ne3'

scen early '{"stderr_lines":["x1","x2","x3"],"exit_before_ready":3}'
start early TREVANI_GATEWAY_TOKEN="$token" TREVANI_STANDIN_SCENARIO="$tmp/early.json"
check "exit_before_ready: exits" wait_for 10 exited "$pid"
wait "$pid"
check "exit_before_ready: its code" test $? -eq 3
check "exit_before_ready: no stdout" test ! -s "$tmp/early.out"
check "exit_before_ready: packaged unset, then the lines" test "$(cat "$tmp/early.err")" = $'packaged=unset\nx1\nx2\nx3'
check "exit_before_ready: never listened" py_check "$tmp/early.record" \
  'not any(r["event"] == "listening" for r in records)'

scen silent '{"ready_line":null}'
start silent TREVANI_GATEWAY_PORT=0 TREVANI_GATEWAY_TOKEN="$token" TREVANI_STANDIN_SCENARIO="$tmp/silent.json" TREVANI_PACKAGED=
check "silent: listening" wait_for 10 has_line "$tmp/silent.record" '"event":"listening"'
sleep 0.3
check "silent: no ready line" test ! -s "$tmp/silent.out"
check "silent: empty TREVANI_PACKAGED" test "$(head -n1 "$tmp/silent.err")" = packaged=
printf '\xc3\x28 not utf-8\r\ntrevani-ready http://127.0.0.1:1\n' >>"$tmp/silent.control"
printf '\xc3\x28 not utf-8\r\ntrevani-ready http://127.0.0.1:1\n' >"$tmp/silent.expect"
check "silent: control lines go out from listening on" wait_for 5 cmp -s "$tmp/silent.out" "$tmp/silent.expect"

scen crlf '{"ready_line":"trevani-ready {url}\r","ready_delay_ms":100,"before_ready":[{"base64":"/v8K"}]}'
start crlf TREVANI_GATEWAY_PORT=0 TREVANI_GATEWAY_TOKEN="$token" TREVANI_STANDIN_SCENARIO="$tmp/crlf.json"
check "ready line override" wait_for 10 has_line "$tmp/crlf.out" $'^trevani-ready http://127\\.0\\.0\\.1:[0-9]+\r$'
check "base64 line is written as is" test "$(head -c3 "$tmp/crlf.out" | od -An -tx1 | tr -d ' ')" = feff0a

scen empty '{"ready_line":"trevani-ready "}'
start empty TREVANI_GATEWAY_PORT=0 TREVANI_GATEWAY_TOKEN="$token" TREVANI_STANDIN_SCENARIO="$tmp/empty.json"
check "ready line with nothing after the word" wait_for 10 has_line "$tmp/empty.out" '^trevani-ready $'

scen slow '{"before_ready":["a","b","c"],"line_interval_ms":150,"ready_line":null}'
t0=$(date +%s%N)
start slow TREVANI_GATEWAY_PORT=0 TREVANI_GATEWAY_TOKEN="$token" TREVANI_STANDIN_SCENARIO="$tmp/slow.json"
check "line_interval_ms: lines" wait_for 10 has_line "$tmp/slow.record" '"event":"listening"'
check "line_interval_ms: spaced" test $((($(date +%s%N) - t0) / 1000000)) -ge 400

printf '{"before_ready": [' >"$tmp/bad.json"
start bad TREVANI_GATEWAY_TOKEN="$token" TREVANI_STANDIN_SCENARIO="$tmp/bad.json"
check "bad scenario: exits" wait_for 10 exited "$pid"
wait "$pid"
check "bad scenario: exit code 2" test $? -eq 2
check "bad scenario: trevani-error line" has_line "$tmp/bad.out" '^trevani-error stand-in scenario '

start badport TREVANI_GATEWAY_PORT=port TREVANI_GATEWAY_TOKEN="$token"
check "bad port: exits" wait_for 10 exited "$pid"
wait "$pid"
check "bad port: exit code 1" test $? -eq 1
check "bad port: trevani-error line" has_line "$tmp/badport.out" '^trevani-error bad TREVANI_GATEWAY_PORT'

# --- answers steered by a scenario ----------------------------------------------------
cat >"$tmp/answers.json" <<'EOF'
{"settings": {"DefaultOrigin": "https://chat.example.test/c?x=1", "Origins": [{"origin": "https://e.test"}]},
 "choices": ["alpha"], "mode_page_hooks": false,
 "mode_links": [{"id": "twice", "href": "https://select.trevani.invalid/start?app=a&app=b"}],
 "mode_answer": [
   {"origins": [{"origin": "https://a.test"}]},
   {"navigate": "https://up.test/x?app={app}"},
   {"status": 500, "json": {"code": 500, "remark": "bad \"thing\""}},
   {"status": 500, "json": {"code": 500}},
   {"raw": "{\"code\":200.0,\"data\":{\"navigate\":\"https://x.test\"}}"},
   {"json": {"code": "200"}},
   {"status": 500, "raw": "<html>oops</html>", "content_type": "text/html"},
   {"json": {"code": 200, "data": {"origins": null}}}
 ]}
EOF
start answers TREVANI_GATEWAY_PORT=0 TREVANI_GATEWAY_TOKEN="$token" TREVANI_STANDIN_SCENARIO="$tmp/answers.json"
wait_for 10 has_line "$tmp/answers.out" '^trevani-ready '
check "settings from the scenario" test "$(req answers GET /local/settings "${hdr[@]}")" = \
  '200 {"code":200,"data":{"DefaultOrigin":"https://chat.example.test/c?x=1","Origins":[{"origin":"https://e.test"}]}}'
m() { req answers POST /local/mode "${hdr[@]}" -d '{"app":"z"}'; }
check "mode answers in turn: origins" test "$(m)" = '200 {"code":200,"data":{"origins":[{"origin":"https://a.test"}]}}'
check "mode answers in turn: navigate with the app" test "$(m)" = '200 {"code":200,"data":{"navigate":"https://up.test/x?app=z"}}'
check "mode answers in turn: failure with remark" test "$(m)" = '500 {"code":500,"remark":"bad \"thing\""}'
check "mode answers in turn: failure without remark" test "$(m)" = '500 {"code":500}'
check "mode answers in turn: code 200.0" test "$(m)" = '200 {"code":200.0,"data":{"navigate":"https://x.test"}}'
check "mode answers in turn: code \"200\"" test "$(m)" = '200 {"code":"200"}'
check "mode answers in turn: HTML" test "$(m)" = '500 <html>oops</html>'
check "mode answers in turn: origins null" test "$(m)" = '200 {"code":200,"data":{"origins":null}}'
check "the last answer repeats" test "$(m)" = '200 {"code":200,"data":{"origins":null}}'
req answers GET /local/mode "${jar[@]}" >/dev/null
check "choices from the scenario" body_has 'id="choice-alpha" href="https://select.trevani.invalid/start?app=alpha"'
check "default choices replaced" bash -c "! grep -qF choice-chat '$tmp/last.body'"
check "extra mode link" body_has 'id="twice" href="https://select.trevani.invalid/start?app=a&#38;app=b"'
check "mode page without hooks" bash -c "! grep -qF 'window.trevaniEnterFailed = function' '$tmp/last.body'"
check "mode page still has err" body_has '<div id="err"></div>'

# The scenario is read again per request: a hang, a delay, a huge body, a closed socket.
swap() { printf '%s' "$1" >"$tmp/answers.next" && mv -f "$tmp/answers.next" "$tmp/answers.json"; }
swap '{"settings": {"hang": true}}'
curl -s --max-time 1 -o /dev/null "${hdr[@]}" "$(base_of answers)/local/settings"
check "hang: no answer within the client's limit" test $? -eq 28
swap '{"settings": {"delay_ms": 300, "json": {"code": 200}}}'
t0=$(date +%s%N)
check "delay: answer" test "$(req answers GET /local/settings "${hdr[@]}")" = '200 {"code":200}'
check "delay: waited" test $((($(date +%s%N) - t0) / 1000000)) -ge 280
swap '{"settings": {"parts": [{"text": "[", "repeat": 3000000}, {"text": "]", "repeat": 3000000}]}}'
size=$(curl -s --max-time 20 "${hdr[@]}" -o "$tmp/huge" -w '%{size_download}' "$(base_of answers)/local/settings")
check "parts: huge nested body" test "$size" -eq 6000000
check "parts: content" test "$(head -c 2 "$tmp/huge")$(tail -c 2 "$tmp/huge")" = '[[]]'
swap '{"settings": {"socket": ""}}'
curl -s --max-time 5 -o /dev/null "${hdr[@]}" "$(base_of answers)/local/settings"
check "socket \"\": closed without an answer" test $? -eq 52
swap '{"settings": {"socket": "garbage\r\n\r\n"}}'
curl -s --max-time 5 -o /dev/null "${hdr[@]}" "$(base_of answers)/local/settings"
check "socket text: a malformed answer" test $? -ne 0
swap '{"settings": {"status": 404, "raw": "not found", "content_type": "text/plain"}}'
check "status and raw" test "$(req answers GET /local/settings "${hdr[@]}")" = '404 not found'
printf '{broken' >"$tmp/answers.json"
check "a broken rewrite keeps the last good scenario" \
  test "$(req answers GET /local/settings "${hdr[@]}")" = '404 not found'
check "still running after all that" kill -0 "$pid"

printf '%d passed, %d failed\n' "$passed" "$failed"
[ "$failed" -eq 0 ]
