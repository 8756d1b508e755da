#!/bin/sh
# Makes the test authorities and certificates in folder $1 with openssl (P-256 keys: an RSA key
# takes a second or more to make, and every test program that speaks TLS makes five):
#   ca.pem, ca.key        the test authority
#   other-ca.pem          an authority that signed nothing the server shows
#   server.pem, server.key  signed by ca.pem for localhost and 127.0.0.1
#   self.pem, self.key    self-signed for localhost and 127.0.0.1
set -e
cd "$1"
subj() { echo "/CN=$1"; }
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem -days 2 -subj "$(subj 'Genvora Test CA')" 2>/dev/null
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout other-ca.key -out other-ca.pem -days 2 -subj "$(subj 'Other Test CA')" 2>/dev/null
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nbasicConstraints=CA:FALSE\n' > san.ext
openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key -out server.csr -subj "$(subj localhost)" 2>/dev/null
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 -extfile san.ext 2>/dev/null
openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout self.key -out self.pem -days 2 -subj "$(subj localhost)" -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" 2>/dev/null
