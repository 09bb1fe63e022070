#!/usr/bin/env bash
# Fresh machine to test results: install the packages, build, run every test. Each window
# test starts a private Xvfb server of its own (tests/support/own-display.sh); the rest need
# no display.
#
# Stages: the normal build and every test. Then, on CI (CI=true) or when asked with
# OKTU_SANITIZER_STAGES=1, two checked builds with clang: AddressSanitizer and
# UndefinedBehaviorSanitizer (every test, and each fuzz target for a short while), and
# ThreadSanitizer (the tests of the engine, the web downloader, the store, the worker and
# the command line's commands), three times over, so that a race shows rather than hides.
# No stage runs a failed test again: a test that fails once fails the run, with its output.
# Arguments go to every ctest run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh

ci=false
[ "${CI:-}" = true ] && ci=true
sanitizer_stages=${OKTU_SANITIZER_STAGES:-0}
[ "$ci" = true ] && sanitizer_stages=1

configure=()
# On CI's throw-away machine the tests also install the built .deb and start it, and a
# warning in the project's own code fails the build.
[ "$ci" = true ] && configure=(-DOKTU_TEST_PACKAGE_INSTALL=ON -DOKTU_WERROR=ON)

export NO_AT_BRIDGE=1 GDK_BACKEND=x11 GSETTINGS_BACKEND=memory
run_tests() {  # run_tests BUILD_DIR [ctest arguments...]
  local dir=$1
  shift
  (cd "$dir" && ctest --output-on-failure -j "$(nproc)" "$@")
}
stage() { echo "=== $* ($(date -u +%H:%M:%S))"; }

stage "normal build"
bash scripts/build.sh "${configure[@]}"
run_tests "${BUILD_DIR:-build}" "$@"
[ "$sanitizer_stages" = 1 ] || exit 0

checked_build() {  # checked_build BUILD_DIR SANITIZERS [targets...]
  local dir=$1 sanitize=$2
  shift 2
  local werror=OFF
  [ "$ci" = true ] && werror=ON
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DOKTU_SANITIZE="$sanitize" -DOKTU_WERROR=$werror
  if [ $# -gt 0 ]; then
    cmake --build "$dir" -j "$(nproc)" --target "$@"
  else
    cmake --build "$dir" -j "$(nproc)"
  fi
}
suppressions=$root/tests/sanitizers
# Set for the builds too: test discovery runs the test programs.
export ASAN_OPTIONS=detect_leaks=1:check_initialization_order=1:detect_stack_use_after_return=1
export LSAN_OPTIONS=suppressions=$suppressions/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="suppressions=$suppressions/tsan.supp second_deadlock_stack=1"

stage "AddressSanitizer and UndefinedBehaviorSanitizer"
checked_build build-asan address,undefined
run_tests build-asan "$@"

stage "ThreadSanitizer"
checked_build build-tsan thread OKTUAppEngineTest WebDownloaderTest FirmwareStoreTest CDCTest CDCJobsTest \
  CommandLineBrainTest HubStationTest
run_tests build-tsan -L threads --repeat until-fail:3 "$@"
stage "done"
