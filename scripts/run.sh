#!/usr/bin/env bash
# Fresh machine to running program: install the packages, build, start.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec "${BUILD_DIR:-build}/program/oktu-firmware-update"
