#!/usr/bin/env bash
# Fresh machine to the demo: install the packages, build, start the program with a
# simulated Robot Brain and demo firmware (no robot needed; nothing reaches the user's files).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec "${BUILD_DIR:-build}/tests/demo/oktu-firmware-update-demo"
