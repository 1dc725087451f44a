#!/usr/bin/env bash
# Runs a benchmark's driver with the end-to-end fixture (local mirror and an
# installed runtime), starting the fixture only when it is missing:
#   bench/with_fixture.sh BUILD_DIR DRIVER.py [ARGS...]
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
driver=$2
shift 2
started_fixture=
if [ ! -f "$build/e2e-runtime/version" ]; then
  base=$(sed -n 's/^TREVANI_NODE_DIST_BASE:[A-Z]*=//p' "$build/CMakeCache.txt")
  export BUILD_DIR=$build SOURCE_DIR=$src NODE_DIST_BASE=$base
  bash "$src/tests/e2e/fixture.sh" start
  started_fixture=1
fi
stop_fixture() {
  if [ -n "$started_fixture" ]; then
    BUILD_DIR=$build SOURCE_DIR=$src NODE_DIST_BASE=$NODE_DIST_BASE bash "$src/tests/e2e/fixture.sh" stop
  fi
}
trap stop_fixture EXIT
BUILD_DIR=$build SOURCE_DIR=$src /usr/bin/python3 "$driver" "$@"
