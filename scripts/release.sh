#!/usr/bin/env bash
# Makes a release of an installed app folder (what `cmake --install` puts in
# PREFIX/lib/trevani: a stripped executable, the gateway and the install list
# installed-files.txt) for the updater:
#   OUT_DIR/trevani-VERSION-linux-x86_64.tar.gz   the folder's contents, packed
#   OUT_DIR/trevani-VERSION-linux-x86_64.tar.gz.minisig
#   OUT_DIR/latest.json                            the release manifest
# The package is signed with minisign and the trusted comment "version:VERSION";
# the manifest's notes come from RELEASE_NOTES when it is set.
#
# usage: release.sh APP_DIR VERSION SECRET_KEY URL_BASE OUT_DIR
#   SECRET_KEY: a minisign secret key (minisign -G -W makes one without a password)
#   URL_BASE:   the https address the package will be served under
set -euo pipefail

if [ $# -ne 5 ]; then
  echo "usage: $0 APP_DIR VERSION SECRET_KEY URL_BASE OUT_DIR" >&2
  exit 2
fi
app_dir=$1 version=$2 secret_key=$3 url_base=$4 out_dir=$5

fail() { echo "release.sh: $*" >&2; exit 1; }
[ -d "$app_dir" ] || fail "no app folder at $app_dir"
[ -x "$app_dir/trevani" ] || fail "$app_dir has no executable trevani at its top"
[ -f "$secret_key" ] || fail "no secret key at $secret_key"
[ -n "$version" ] || fail "the version is empty"
case $url_base in https://*) ;; *) fail "URL_BASE must be an https address" ;; esac

# The updater replaces only folders that carry their install list and hold
# nothing it does not name; a package without one would end its updates.
list=installed-files.txt
[ -f "$app_dir/$list" ] && [ ! -L "$app_dir/$list" ] ||
  fail "$app_dir has no $list: make the app folder with cmake --install"
unlisted=$(LC_ALL=C comm -23 <(find "$app_dir" -mindepth 1 -maxdepth 1 -printf '%f\n' | LC_ALL=C sort) \
  <( (echo "$list"; grep -v -e '^#' -e '^$' "$app_dir/$list") | LC_ALL=C sort -u) | paste -sd' ')
[ -z "$unlisted" ] || fail "$app_dir holds what its $list does not name: $unlisted"
# Debug information would make the package too large to arrive within the
# updater's deadline.
if readelf -S -W "$app_dir/trevani" 2>/dev/null | grep -qE '[[:space:]]\.z?debug_'; then
  fail "$app_dir/trevani carries debug information: install it with cmake --install, which strips it"
fi

mkdir -p "$out_dir"
name="trevani-$version-linux-x86_64.tar.gz"
package="$out_dir/$name"

# Plain files, folders and links only: the updater refuses hard links. Modes
# as an install makes them, whatever the folder's are here.
tar -C "$app_dir" --sort=name --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX \
  --hard-dereference -czf "$package" .
minisign -S -s "$secret_key" -m "$package" -x "$package.minisig" -t "version:$version" >/dev/null

url="${url_base%/}/$name"
signature=$(base64 -w0 < "$package.minisig")
pub_date=$(date -u +%Y-%m-%dT%H:%M:%SZ)

VERSION="$version" URL="$url" SIGNATURE="$signature" PUB_DATE="$pub_date" \
  python3 - "$out_dir/latest.json" <<'PY'
import json, os, sys
manifest = {
    "version": os.environ["VERSION"],
    "pub_date": os.environ["PUB_DATE"],
    "platforms": {"linux-x86_64": {"url": os.environ["URL"], "signature": os.environ["SIGNATURE"]}},
}
if "RELEASE_NOTES" in os.environ:
    manifest["notes"] = os.environ["RELEASE_NOTES"]
with open(sys.argv[1], "w", encoding="utf-8") as out:
    json.dump(manifest, out, ensure_ascii=False, indent=2)
    out.write("\n")
PY
echo "$package"
echo "$out_dir/latest.json"
