#!/usr/bin/env bash
# The end-to-end tests' shared fixture: the local Node.js mirror served on
# the port this build was configured with, and an installed runtime that
# sessions link in when they do not test the installation itself.
#   fixture.sh start | stop
set -euo pipefail
: "${BUILD_DIR:?}" "${SOURCE_DIR:?}" "${NODE_DIST_BASE:?}"
mirror="$BUILD_DIR/node-mirror"
pidfile="$BUILD_DIR/e2e-mirror.pid"
runtime="$BUILD_DIR/e2e-runtime"
port="${NODE_DIST_BASE##*:}"

stop() {
  if [ -f "$pidfile" ]; then
    kill "$(cat "$pidfile")" 2>/dev/null || true
    rm -f "$pidfile"
  fi
}

start() {
  stop
  "$SOURCE_DIR/scripts/node-mirror.sh" "$mirror" >/dev/null
  # About 1.5 s for the archive: long enough to watch the progress texts.
  /usr/bin/python3 "$SOURCE_DIR/tests/e2e/mirror_server.py" "$port" "$mirror" 20000000 >/dev/null 2>&1 &
  echo $! >"$pidfile"
  for _ in $(seq 1 100); do
    curl -sf -o /dev/null "$NODE_DIST_BASE/dist/v24.15.0/node-v24.15.0-linux-x64.tar.xz" -r 0-0 && break
    sleep 0.1
  done
  if [ ! -f "$runtime/version" ]; then
    rm -rf "$runtime" && mkdir -p "$runtime"
    tar -xJf "$mirror/dist/v24.15.0/node-v24.15.0-linux-x64.tar.xz" -C "$runtime" --strip-components=1
    printf '24.15.0' >"$runtime/version"
  fi
}

"$1"
