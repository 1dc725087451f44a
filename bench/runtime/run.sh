#!/usr/bin/env bash
# Runs the runtime benchmark against the local Node.js mirror:
#   bench/runtime/run.sh [BUILD_DIR]
# BUILD_DIR (default build) must hold bench_runtime. The mirror is built (or
# reused) by scripts/node-mirror.sh and served on 127.0.0.1 for the run.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
build=$(cd "${1:-$src/build}" && pwd)
mirror_dir=${TREVANI_MIRROR_DIR:-$HOME/.cache/trevani-node-mirror}
digest=$("$src/scripts/node-mirror.sh" "$mirror_dir" | tail -n 1)
release=node-v24.15.0-linux-x64
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
work=$(mktemp -d)
"$src/scripts/node-mirror.sh" --serve "$port" "$mirror_dir" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
url="http://127.0.0.1:$port/dist/v24.15.0/$release.tar.xz"
for _ in $(seq 100); do curl -fsI "$url" >/dev/null 2>&1 && break; sleep 0.1; done

export USERPROFILE=$work  # the boot log of the runs lands here
echo "mirror $url"
echo "digest $digest"
"$build/bench_runtime" install "$url" "$digest" "${INSTALL_RUNS:-5}" "$work/install" 2>>"$work/stderr.log"

mkdir -p "$work/runtime"
tar -xJf "$mirror_dir/dist/v24.15.0/$release.tar.xz" -C "$work/runtime" --strip-components=1
node=$work/runtime/bin/node
echo "node $("$node" --version)"
"$build/bench_runtime" gateway "$node" "$src/gateway/main/cli.js" "${GATEWAY_RUNS:-15}" 2>>"$work/stderr.log"
for bytes in 15 40 100; do
  "$build/bench_runtime" flood "$node" 1000000 "$bytes" 2>>"$work/stderr.log"
done
