#!/usr/bin/env bash
# Fails when the committed template differs from the sources' marked texts, i.e. a text was
# marked, changed or removed without `cmake --build <build> --target update-translations`.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fresh=$(mktemp --suffix=.pot)
trap 'rm -f "$fresh"' EXIT
bash "$here/make-template.sh" "$fresh"
# The creation date is the only line that changes on every run.
if ! diff -u <(grep -v '^"POT-Creation-Date:' "$here/oktu-firmware-update.pot") \
             <(grep -v '^"POT-Creation-Date:' "$fresh"); then
  echo "po/oktu-firmware-update.pot is out of date: run the update-translations target" >&2
  exit 1
fi
