#!/usr/bin/env bash
# Installs what is needed, builds the app and starts it. The Node.js runtime
# comes from a local mirror served on 127.0.0.1 while the app runs, so the
# first-run installation works on a machine without internet.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh

mirror_port=${TREVANI_MIRROR_PORT:-28721}
digest=$(./scripts/node-mirror.sh "$PWD/build/node-mirror" | tail -n 1)
# Only the app and its resource folder: the tests, tools and benchmarks are
# scripts/test.sh's to build.
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DTREVANI_NODE_DIST_BASE="http://127.0.0.1:$mirror_port" -DTREVANI_NODE_SHA256="$digest"
cmake --build build -j"$(nproc)" --target trevani

./scripts/node-mirror.sh --serve "$mirror_port" "$PWD/build/node-mirror" >/dev/null 2>&1 &
mirror=$!
trap 'kill $mirror 2>/dev/null || true' EXIT
if [ "$(id -u)" -eq 0 ]; then
  # The web engine's sandbox cannot run as root; users are never root.
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
./build/trevani
