#!/usr/bin/env bash
# Control-line latency of the built app under Xvfb (see drive.py):
#   bench/control_lines/run.sh [BUILD_DIR] [LINES] [PAUSE_MS]
# BUILD_DIR (default build) must hold the built app.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec "$here/../with_fixture.sh" "${1:-$here/../../build}" "$here/drive.py" "${2:-1000}" "${3:-10}"
