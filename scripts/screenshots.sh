#!/usr/bin/env bash
# Saves pictures of the main window in three states (nothing connected, updates available,
# an update in progress), of the Preferences dialog, and of the demo's update cycle on the simulated brain, into
# packaging/screenshots/, from a private Xvfb display.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake --build "$build_dir" --target window-screenshots -j 2
mkdir -p packaging/screenshots
export NO_AT_BRIDGE=1 GDK_BACKEND=x11 GSETTINGS_BACKEND=memory
xvfb-run -a -s "-screen 0 1280x1024x24" env LD_PRELOAD=libumockdev-preload.so.0 "$build_dir/tests/window-screenshots" "$PWD/packaging/screenshots"
