#!/usr/bin/env bash
# Builds and runs the cold-start benchmark on a private Xvfb display.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake --build "$build_dir" --target startup-bench -j 2
export NO_AT_BRIDGE=1 GDK_BACKEND=x11 GSETTINGS_BACKEND=memory
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$build_dir/bench/startup-bench"
