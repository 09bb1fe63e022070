#!/usr/bin/env bash
# Fresh machine to test results: install the packages, build, run every test. The window
# tests need a display, so the whole run happens inside a private Xvfb server.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
# On CI's throw-away machine the tests also install the built .deb and start it.
package_test=()
[ "${CI:-}" = true ] && package_test=(-DOKTU_TEST_PACKAGE_INSTALL=ON)
bash scripts/build.sh "${package_test[@]}"
cd "${BUILD_DIR:-build}"
export NO_AT_BRIDGE=1 GDK_BACKEND=x11 GSETTINGS_BACKEND=memory
exec xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$(nproc)" "$@"
