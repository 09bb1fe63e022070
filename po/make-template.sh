#!/usr/bin/env bash
# Writes the translation template: every text of the program's sources marked for
# translation. Usage: make-template.sh OUTPUT.pot
set -euo pipefail
output=$(realpath -m "$1")
cd "$(dirname "$0")/.."
# Sorted by text, with files but no line numbers: moving a text leaves the template as it is.
find app comm gui lib program store \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort |
  xgettext --files-from=- --output="$output" --language=C++ --from-code=UTF-8 \
    --keyword=_ --keyword=wxPLURAL:1,2 --keyword=wxTRANSLATE --keyword=wxGETTEXT_IN_CONTEXT:1c,2 \
    --keyword=wxGetTranslation:1 --keyword=wxGetTranslation:1,2 \
    --add-comments=TRANSLATORS: --add-location=file --sort-output \
    --package-name="Oktu Kip Firmware Update" --msgid-bugs-address="support@oktukip.example"
