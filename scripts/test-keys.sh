#!/usr/bin/env bash
# Keys that only the test build uses, made once into OUT_DIR:
#   ca.pem / ca.key            a throw-away certificate authority
#   server.pem / server.key    a certificate for 127.0.0.1 signed by it
#   minisign.pub / minisign.key  a release key pair (no password)
#   pubkey.b64                 the public key in the update setting's form
set -euo pipefail
out=${1:?usage: test-keys.sh OUT_DIR}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
cd "$out"
if [ ! -f ca.pem ]; then
  openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=Trevani Test CA" \
    -keyout ca.key -out ca.pem 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=127.0.0.1" -keyout server.key -out server.csr 2>/dev/null
  printf 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' >server.ext
  openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 3650 \
    -extfile server.ext -out server.pem 2>/dev/null
  rm -f server.csr server.ext
fi
if [ ! -f minisign.key ]; then
  minisign -G -W -f -p minisign.pub -s minisign.key >/dev/null
fi
"$here/pubkey-setting.sh" minisign.pub >pubkey.b64
