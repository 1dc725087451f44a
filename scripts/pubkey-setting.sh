#!/usr/bin/env bash
# Turns a minisign public key file (minisign -G) into the update public key
# setting: base64 of "untrusted comment: minisign public key: <KEY ID>\n<key line>\n".
set -euo pipefail
pub=${1:?usage: pubkey-setting.sh KEY.pub}
key_line=$(sed -n 2p "$pub")
key_id=$(printf '%s' "$key_line" | base64 -d | dd bs=1 skip=2 count=8 status=none \
  | od -An -tx1 | tr -d ' \n' | sed 's/../& /g' | awk '{for(i=NF;i>0;i--) printf "%s",$i}' \
  | tr a-f A-F)
printf 'untrusted comment: minisign public key: %s\n%s\n' "$key_id" "$key_line" \
  | base64 -w0 | tr -d '='
