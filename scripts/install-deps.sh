#!/usr/bin/env bash
# Installs every Debian 12 package the program, its build and its tests need. Run as root.
set -euo pipefail
packages=(
  # build
  cmake g++ make pkg-config xxd dpkg-dev file
  # translations: xgettext, msgmerge, msgfmt; wxWidgets' own catalogue for its standard buttons
  gettext wx3.2-i18n
  # the German locale the translation tests build with localedef
  locales
  # GTK's accessible objects, named for screen readers where wxWidgets has no interface
  libgtk-3-dev
  libwxgtk3.2-dev libsqlite3-dev libcurl4-openssl-dev libusb-1.0-0-dev libudev-dev
  nlohmann-json3-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # the tests' https server, with a certificate it signs itself
  libssl-dev
  # Ed25519 and BLAKE2b for signed firmware lists; minisign makes the tests' keys and signatures
  libsodium-dev minisign
  umockdev libumockdev-dev zlib1g-dev
  # the inhibitor lock taken during a write (GIO's D-Bus, with GTK's GLib), tested against
  # python3-dbusmock's logind on a private bus (dbus-daemon)
  libglib2.0-dev dbus python3-dbusmock
  # independent readers the tests compare with: TI-TXT (srec_cat), DFU files and hosts (dfu-util)
  srecord dfu-util
  xvfb xauth x11-utils imagemagick sqlite3 libx11-dev
  # the window as a screen reader reads it (a private D-Bus session with the accessibility
  # bus, read with Debian's Python and pyatspi) and as a keyboard user drives it (xdotool)
  dbus at-spi2-core python3 python3-pyatspi xdotool
  # the pictures' SVG sources rendered to PNG (gui/images/render.sh)
  librsvg2-bin
  desktop-file-utils udev man-db
  # the package as Debian judges it, and the metainfo as software centres read it
  lintian appstream
  # checked builds (sanitizers) and fuzz targets
  clang libclang-rt-14-dev
)
export DEBIAN_FRONTEND=noninteractive
apt-get update
apt-get install -y --no-install-recommends "${packages[@]}"
