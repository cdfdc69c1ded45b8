#!/bin/sh
# Makes test certificates for the demo recorder in DIR (default: ./certs):
#   ca.pem / ca.key                  a test certificate authority
#   server.pem / server.key          for 127.0.0.1 (and ::1, localhost), signed by the CA
#   wrongname.pem / wrongname.key    signed by the CA, but for 127.0.0.2 and wrong.invalid
#   selfsigned.pem / selfsigned.key  for 127.0.0.1, signed by itself
# Existing files are kept, so the script may run again over the same folder.
set -eu
dir=${1:-certs}
days=3650
mkdir -p "$dir"
cd "$dir"
umask 077

newkey() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null; }

self_signed() {  # name common-name extension...
  name=$1 cn=$2
  shift 2
  [ -f "$name.pem" ] && return 0
  newkey "$name.key"
  # extensions hold no blanks, so word splitting is safe here
  set -- $(for ext in "$@"; do printf -- '-addext %s ' "$ext"; done)
  openssl req -x509 -new -key "$name.key" -sha256 -days "$days" -subj "/CN=$cn" "$@" -out "$name.pem"
}

signed() {  # name common-name subject-alt-names
  [ -f "$1.pem" ] && return 0
  newkey "$1.key"
  openssl req -new -key "$1.key" -subj "/CN=$2" -out "$1.csr"
  printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature" \
    "extendedKeyUsage=serverAuth" "subjectKeyIdentifier=hash" \
    "authorityKeyIdentifier=keyid" "subjectAltName=$3" > "$1.ext"
  openssl x509 -req -in "$1.csr" -CA ca.pem -CAkey ca.key -CAcreateserial -sha256 \
    -days "$days" -extfile "$1.ext" -out "$1.pem" 2>/dev/null
  rm -f "$1.csr" "$1.ext"
}

self_signed ca recsim-test-CA "basicConstraints=critical,CA:TRUE" \
  "keyUsage=critical,keyCertSign,cRLSign" "subjectKeyIdentifier=hash"
signed server 127.0.0.1 "IP:127.0.0.1,IP:::1,DNS:localhost"
signed wrongname wrong.invalid "IP:127.0.0.2,DNS:wrong.invalid"
self_signed selfsigned 127.0.0.1 "basicConstraints=critical,CA:FALSE" \
  "extendedKeyUsage=serverAuth" "subjectAltName=IP:127.0.0.1,DNS:localhost"
chmod 644 ./*.pem
echo "$(pwd)"
