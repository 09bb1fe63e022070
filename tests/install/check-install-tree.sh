#!/usr/bin/env bash
# Installs the build into a staging folder and checks what lands there: the files and
# their modes, the desktop entry and the AppStream metainfo, and that the udev rule gives the
# brain's devices (and only them) to the user at the seat and to the group plugdev, and keeps
# ModemManager away.
# Usage: check-install-tree.sh BUILD_DIR
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null

# The program's modules go into its private library folder (GNU layout: lib, or
# lib/<triplet> for a build configured for /usr).
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
main_module="usr/$libdir/oktu-firmware-update/oktu-firmware-update-main.so"
window_module="usr/$libdir/oktu-firmware-update/oktu-firmware-update-window.so"
expected=(
  "usr/bin/oktu-firmware-update 755"
  "$main_module 644"
  "$window_module 644"
  "usr/lib/udev/rules.d/70-oktu-kip-robot-brain.rules 644"
  "usr/share/applications/example.oktukip.FirmwareUpdate.desktop 644"
  "usr/share/metainfo/example.oktukip.FirmwareUpdate.metainfo.xml 644"
  "usr/share/icons/hicolor/32x32/apps/oktu-firmware-update.png 644"
  "usr/share/icons/hicolor/64x64/apps/oktu-firmware-update.png 644"
  "usr/share/icons/hicolor/128x128/apps/oktu-firmware-update.png 644"
  "usr/share/icons/hicolor/scalable/apps/oktu-firmware-update.svg 644"
  "usr/share/man/man1/oktu-firmware-update.1.gz 644"
  "usr/share/doc/oktu-firmware-update/changelog.gz 644"
  "usr/share/doc/oktu-firmware-update/copyright 644"
)
# A catalogue for every language the program is translated into.
while read -r lang; do
  [ -n "$lang" ] && expected+=("usr/share/locale/$lang/LC_MESSAGES/oktu-firmware-update.mo 644")
done < "$here/../../po/LINGUAS"
# The brain restore image comes only from the real file a build is given.
if grep -q '^OKTU_RESTORE_IMAGE:FILEPATH=.' "$build/CMakeCache.txt"; then
  expected+=("usr/share/Oktu Kip Firmware Update/Brain_RestoreV1_00.bin 644")
fi
for entry in "${expected[@]}"; do
  file=${entry% *}
  [ -f "$stage/$file" ] || fail "$file is not installed"
  mode=$(stat -c %a "$stage/$file")
  [ "$mode" = "${entry##* }" ] || fail "$file has mode $mode, expected ${entry##* }"
done
extra=$(cd "$stage" && find . -type f | sed 's|^\./||' | sort | grep -v -x -F -f <(printf '%s\n' "${expected[@]% *}") || true)
[ -z "$extra" ] || fail "unexpected files installed: $extra"

# The installed program finds its modules there (the loader names what it loads; with no
# display the window itself then cannot start, which is not looked at here).
loaded=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$stage" LD_DEBUG=files "$stage/usr/bin/oktu-firmware-update" 2>&1 || true)
for module in "$main_module" "$window_module"; do
  grep -q "calling init: $stage/$module\$" <<<"$loaded" || fail "the installed program did not load $module"
done

# The manual page formats without a warning.
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$stage/usr/share/man/man1/oktu-firmware-update.1.gz" 2>&1 >/dev/null || true)
[ -z "$warnings" ] || fail "manual page: $warnings"
desktop-file-validate "$stage/usr/share/applications/example.oktukip.FirmwareUpdate.desktop" || fail "desktop entry is not valid"
# What software centres read: valid without the network, and in step with the desktop entry.
appstreamcli validate --no-net "$stage/usr/share/metainfo/example.oktukip.FirmwareUpdate.metainfo.xml" >/dev/null ||
  fail "metainfo: $(appstreamcli validate --no-net "$stage/usr/share/metainfo/example.oktukip.FirmwareUpdate.metainfo.xml")"
/usr/bin/python3 "$here/check-metainfo.py" "$stage" "$here/../.." || exit 1

# udevadm of Debian 12 has no 'verify': run the real rule processing on simulated devices,
# with the staged rule as the only local rule (a private mount namespace, needs root).
if ! unshare -m true 2>/dev/null; then
  echo "udev rule not checked: private mount namespaces need root"
  exit 0
fi
rules="$stage/usr/lib/udev/rules.d"
udev_properties() {
  unshare -m sh -c 'mount --bind "$1" /etc/udev/rules.d && umockdev-run -d "$2" -- udevadm test --action=add "$3"' \
    sh "$rules" "$here/devices.umockdev" "$1" 2>&1
}
usb=/sys/devices/pci0000:00/0000:00:14.0/usb1
for device in "$usb/1-2/1-2:1.0/tty/ttyACM0" "$usb/1-2" "$usb/1-3"; do
  out=$(udev_properties "$device")
  grep -q '^ID_MM_DEVICE_IGNORE=1$' <<<"$out" || fail "$device: ModemManager is not kept away"
  grep -q '^TAGS=.*:uaccess:' <<<"$out" || fail "$device: not tagged for the user at the seat"
  # udevadm test names the group by its number: plugdev's on this machine.
  grep -q "70-oktu-kip-robot-brain.rules:[0-9]* GROUP $(getent group plugdev | cut -d: -f3)\$" <<<"$out" ||
    fail "$device: not given to the group plugdev"
  grep -q '70-oktu-kip-robot-brain.rules:[0-9]* MODE 0660$' <<<"$out" || fail "$device: not mode 0660"
done
out=$(udev_properties "$usb/1-4/1-4:1.0/tty/ttyACM1")
! grep -q '^ID_MM_DEVICE_IGNORE=1$' <<<"$out" || fail "another vendor's serial port was taken from ModemManager"
echo "install tree OK"
