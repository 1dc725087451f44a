#!/usr/bin/env bash
# Start-up time and memory of the built app against a bare Qt WebEngine
# window that starts the same gateway and shows the same page (see drive.py):
#   bench/startup/run.sh [BUILD_DIR] [RUNS]
# BUILD_DIR (default build) must hold the app and bench_bare_window. The
# end-to-end fixture's installed runtime is made first when it is missing.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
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
BUILD_DIR=$build SOURCE_DIR=$src /usr/bin/python3 "$src/bench/startup/drive.py" "${2:-10}"
