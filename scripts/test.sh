#!/usr/bin/env bash
# Installs what is needed, builds the test configuration and runs every test
# (unit and end-to-end) through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh

build=${TREVANI_TEST_BUILD:-build-test}
# Fixed ports below the range Linux hands out for outgoing connections;
# other ones let several checkouts run their tests at once.
mirror_port=${TREVANI_TEST_MIRROR_PORT:-28731}
update_port=${TREVANI_TEST_UPDATE_PORT:-28732}
digest=$(./scripts/node-mirror.sh "$PWD/$build/node-mirror" | tail -n 1)
./scripts/test-keys.sh "$PWD/$build/test-keys"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
  -DTREVANI_NODE_DIST_BASE="http://127.0.0.1:$mirror_port" \
  -DTREVANI_NODE_SHA256="$digest" \
  -DTREVANI_UPDATE_ENDPOINT="https://127.0.0.1:$update_port/download/{{target}}/{{arch}}/latest.json?v={{current_version}}" \
  -DTREVANI_UPDATE_PUBKEY="$(cat "$build/test-keys/pubkey.b64")" \
  -DTREVANI_UPDATE_CA_FILE="$PWD/$build/test-keys/ca.pem" \
  -DTREVANI_TEST_UPDATE_PORT="$update_port"
cmake --build "$build" -j"$(nproc)"
cd "$build"
ctest --output-on-failure -j"${TREVANI_TEST_JOBS:-4}" "$@"
