#!/usr/bin/env bash
# Start-up time and memory of the built app against a bare Qt WebEngine
# window that starts the same gateway and shows the same page (see drive.py):
#   bench/startup/run.sh [BUILD_DIR] [RUNS]
#   BENCH_BARE_BACKEND=software bench/startup/run.sh [BUILD_DIR] [RUNS]
# BUILD_DIR (default build) must hold the app and bench_bare_window. The second
# form draws the bare window with Qt Quick's software backend too.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../with_fixture.sh" "${1:-$here/../../build}" "$here/drive.py" "${2:-10}"
