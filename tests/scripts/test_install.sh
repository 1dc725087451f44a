#!/usr/bin/env bash
# `cmake --install` lays out the app folder, the command link, the desktop
# entry and the icons under the prefix; the app folder holds a stripped
# executable, the gateway and the list of what the install put there, none of
# it writable by others, and its release package is small enough to arrive
# within the updater's 15 s.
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
app="$prefix/lib/trevani"
listed=$(grep -v -e '^#' -e '^$' "$app/installed-files.txt" | sort | paste -sd' ')
[ "$listed" = "gateway trevani" ] || fail "installed-files.txt lists: $listed"
present=$(find "$app" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | paste -sd' ')
[ "$present" = "gateway installed-files.txt trevani" ] || fail "the app folder holds: $present"
sections=$(readelf -S -W "$app/trevani")
if grep -qE '[[:space:]]\.(z?debug_|symtab)' <<<"$sections"; then
  fail "the installed executable is not stripped"
fi
writable=$(find "$app" ! -type l -perm /022)
[ -z "$writable" ] || fail "writable by others: $writable"

minisign -G -W -f -p "$prefix/release.pub" -s "$prefix/release.key" >/dev/null
bash "$SOURCE_DIR/scripts/release.sh" "$app" 2.1.0 "$prefix/release.key" https://updates.test/ \
  "$prefix/out" >/dev/null
package="$prefix/out/trevani-2.1.0-linux-x86_64.tar.gz"
size=$(stat -c %s "$package")
echo "release package of the install: $size bytes (executable $(stat -c %s "$app/trevani") bytes)"
[ "$size" -lt 6000000 ] || fail "the release package is $size bytes, not under 6 MB"
echo "install layout ok"
