#!/usr/bin/env bash
# Start-up time and memory of the built app against a bare Qt WebEngine
# window that starts the same gateway and shows the same page (see drive.py):
#   bench/startup/run.sh [BUILD_DIR] [RUNS]
#   BENCH_BARE_BACKEND=software bench/startup/run.sh [BUILD_DIR] [RUNS]
# BUILD_DIR (default build-test, as scripts/test.sh builds it) must hold the app
# and bench_bare_window. The second form draws the bare window with Qt Quick's
# software backend too.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build-test}
if [ ! -x "$build/bench_bare_window" ]; then
  echo "no $build/bench_bare_window: build it with scripts/test.sh" >&2
  exit 2
fi
exec "$here/../with_fixture.sh" "$build" "$here/drive.py" "${2:-10}"
