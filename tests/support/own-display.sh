#!/usr/bin/env bash
# Runs one test program on an X display of its own: a private Xvfb server started for this
# run and ended after it, so that no test can take another's display or see its windows and
# message boxes. Listing a program's tests needs no display. Nothing else of the environment
# changes (a test that needs a session bus starts its own).
# Usage: own-display.sh PROGRAM [ARGUMENTS...]; OKTU_TEST_SCREEN (e.g. 800x600) sets the size of
# the display's screen, 1280x1024 without it.
set -u
for argument in "$@"; do
  [ "$argument" = --gtest_list_tests ] && exec "$@"
done

dir=$(mktemp -d)
xvfb=
finish() {
  if [ -n "$xvfb" ]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

mkfifo "$dir/display"
# The server picks a free display number itself and writes it once it accepts connections.
# -noreset: by default an X server resets when its last client leaves, and refuses connections
# while it does; a program starting just as a short-lived client (a helper setting a root
# window property, a tool reading one) left would then find no display.
Xvfb -displayfd 3 -screen 0 "${OKTU_TEST_SCREEN:-1280x1024}x24" -nolisten tcp -noreset 3>"$dir/display" 2>"$dir/Xvfb.log" &
xvfb=$!
number=
read -r -t 30 number <"$dir/display"
if [ -z "$number" ]; then
  echo "Xvfb did not start:" >&2
  cat "$dir/Xvfb.log" >&2
  exit 1
fi
DISPLAY=:$number "$@"
status=$?
exit "$status"
