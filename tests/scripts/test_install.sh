#!/usr/bin/env bash
# `cmake --install` lays out the app folder, the command link, the desktop
# entry and the icons under the prefix.
set -euo pipefail
: "${BUILD_DIR:?}"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$BUILD_DIR" --prefix "$prefix" >/dev/null
fail() { echo "install: $*"; exit 1; }
[ -x "$prefix/lib/trevani/trevani" ] || fail "no executable in lib/trevani"
[ -f "$prefix/lib/trevani/gateway/main/cli.js" ] || fail "no gateway beside the executable"
[ "$(readlink "$prefix/bin/trevani")" = "../lib/trevani/trevani" ] || fail "bin/trevani is not the link"
[ "$(readlink -f "$prefix/bin/trevani")" = "$(readlink -f "$prefix/lib/trevani/trevani")" ] || fail "link target"
desktop="$prefix/share/applications/com.calderwyn.agent.desktop"
grep -qx "Exec=$prefix/bin/trevani" "$desktop" || fail "desktop entry Exec: $(grep Exec "$desktop")"
grep -qx "Name=澄屿" "$desktop" || fail "desktop entry Name"
for size in 32x32 128x128 256x256; do
  [ -f "$prefix/share/icons/hicolor/$size/apps/com.calderwyn.agent.png" ] || fail "icon $size"
done
echo "install layout ok"
