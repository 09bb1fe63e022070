#!/usr/bin/env bash
# Builds the Debian package, checks its control data and contents, installs it with apt
# the way a user would, starts the installed program and waits for its banner in the log,
# then removes the package again. Changes the system: only enabled where that is wanted
# (CI's throw-away machine). Needs root and a display.
# Usage: check-package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
fail() { echo "FAIL: $*"; exit 1; }

(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/oktu-firmware-update_*.deb)

info=$(dpkg-deb --info "$deb")
for library in libwxgtk3.2 libsqlite3 libcurl4 libc6; do
  grep -q "^ Depends:.*$library" <<<"$info" || fail "the package does not depend on $library"
done
contents=$(dpkg-deb --contents "$deb")
modules=./usr/$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")/oktu-firmware-update
for file in ./usr/bin/oktu-firmware-update "$modules/oktu-firmware-update-main.so" \
            "$modules/oktu-firmware-update-window.so" ./usr/lib/udev/rules.d/70-oktu-kip-robot-brain.rules \
            ./usr/share/applications/example.oktukip.FirmwareUpdate.desktop \
            ./usr/share/metainfo/example.oktukip.FirmwareUpdate.metainfo.xml; do
  grep -q " $file\$" <<<"$contents" || fail "$file is not in the package"
done

home=$(mktemp -d)
cleanup() {
  [ -n "${program:-}" ] && kill "$program" 2>/dev/null || true
  DEBIAN_FRONTEND=noninteractive apt-get remove -y oktu-firmware-update >/dev/null 2>&1 || true
  rm -rf "$home"
}
trap cleanup EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y "$deb" >/dev/null || fail "apt-get could not install the package"

# The check after start-up reads an empty local manifest: nothing leaves the machine.
: >"$home/manifest"
HOME=$home XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config OKTU_MANIFEST_URL=file://$home/manifest \
  /usr/bin/oktu-firmware-update &
program=$!
log="$home/data/Oktu Kip Firmware Update/Log.txt"
for _ in $(seq 1 100); do
  grep -q "Oktu Kip Firmware Update version 1.20" "$log" 2>/dev/null && { echo "package OK"; exit 0; }
  sleep 0.1
done
fail "the installed program wrote no banner to its log"
