#!/usr/bin/env bash
# Saves pictures of the main window in three states (the first screen: nothing connected, no
# update source; updates available; an update in progress), of the Preferences dialog, and of
# the demo's update cycle on the simulated brain and Classroom Mode with four robots at once, into
# packaging/screenshots/, from a private
# Xvfb display; the window with updates available also in German, the first screen also in
# German, Spanish and French. Fails when a text of the first screen is cut in any of them.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake --build "$build_dir" --target window-screenshots -j 2
mkdir -p packaging/screenshots
export NO_AT_BRIDGE=1 GDK_BACKEND=x11 GSETTINGS_BACKEND=memory
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" env -u LANGUAGE LC_ALL=C.UTF-8 LD_PRELOAD=libumockdev-preload.so.0 \
  "$build_dir/tests/window-screenshots" "$PWD/packaging/screenshots"
# One window in German for the README's "Languages".
german=$(mktemp -d)
trap 'rm -rf "$german"' EXIT
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" env LANGUAGE=de LD_PRELOAD=libumockdev-preload.so.0 \
  "$build_dir/tests/window-screenshots" "$german"
cp "$german/updates-available.png" packaging/screenshots/updates-available-de.png
cp "$german/not-connected.png" packaging/screenshots/not-connected-de.png
for language in es fr; do
  xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" env LANGUAGE=$language LD_PRELOAD=libumockdev-preload.so.0 \
    "$build_dir/tests/window-screenshots" --first-screen "$german"
  cp "$german/not-connected.png" "packaging/screenshots/not-connected-$language.png"
done
