#!/usr/bin/env bash
# Builds the Debian package as CI builds it and has lintian judge it: any error or warning
# fails, with lintian's explanation of each. Information tags are left to the reader.
# Usage: check-lintian.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb=$(ls "$out"/oktu-firmware-update_*.deb)
# lintian tells root that it should not run as root; that line is no finding.
findings=$(lintian --info --no-tag-display-limit "$deb" 2>&1 | grep -v '^running with root privileges' || true)
if grep -q '^[EW]: ' <<<"$findings"; then
  echo "FAIL: lintian finds errors or warnings in the package:"
  echo "$findings"
  exit 1
fi
echo "lintian OK"
