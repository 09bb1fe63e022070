#!/usr/bin/env bash
# The history commands on a store of 100,000 rows (2,000 robots, one in ten rows with a serial
# number that is not UTF-8) against an empty one, and against sqlite3 -json on the same query:
# the best of five runs' wall time and peak resident memory of each. Then the history window
# opened on as many rows, under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
rows=${ROWS:-100000}
cmake --build "$build_dir" --target oktu-firmware-update history-window-bench -j 2 >/dev/null
program=$(realpath "$build_dir/program/oktu-firmware-update")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/empty XDG_DATA_HOME=$work/empty/data XDG_RUNTIME_DIR=$work/empty XDG_CONFIG_HOME=$work/empty/config
mkdir -p "$HOME"
"$program" history >/dev/null  # makes the empty store
full=$work/full
mkdir -p "$full/data"
cp -r "$XDG_DATA_HOME/." "$full/data/"
db="$full/data/Oktu Kip Firmware Update/Firmware.db"
sqlite3 "$db" <<SQL
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows)
INSERT INTO history (started_utc, ended_utc, serial_number, device_type, port, version_before, version_after,
                     source, sha256, result, reason)
SELECT strftime('%Y-%m-%dT%H:%M:%SZ', 1767225600 + i * 60, 'unixepoch'),
       strftime('%Y-%m-%dT%H:%M:%SZ', 1767225600 + i * 60 + 30, 'unixepoch'),
       CASE WHEN i % 10 = 0 THEN CAST(X'4142FFFE' AS TEXT) || (i % 2000) ELSE 'SN' || (i % 2000) END,
       CASE i % 3 WHEN 0 THEN 'BRAIN' WHEN 1 THEN 'CONTROLLER' ELSE 'MOTOR' END,
       CASE i % 3 WHEN 2 THEN 1 + i % 12 ELSE 0 END, '1.' || (i % 50), '1.' || (i % 50 + 1),
       'web store 1.' || (i % 50 + 1), lower(hex(randomblob(32))),
       CASE WHEN i % 17 = 0 THEN 'failed' ELSE 'succeeded' END,
       CASE WHEN i % 17 = 0 THEN 'The motor did not answer: connect it again, then try again.' ELSE '' END
FROM n;
SQL

# "seconds KiB" of the best of five runs of the command.
measure() {
    local best_time="" best_memory=""
    for _ in 1 2 3 4 5; do
        local figures
        /usr/bin/time -o "$work/time" -f "%e %M" "$@" >/dev/null 2>/dev/null
        figures=$(tail -1 "$work/time")
        local time=${figures% *} memory=${figures#* }
        if [[ -z $best_time ]] || awk "BEGIN { exit !($time < $best_time) }"; then best_time=$time; fi
        if [[ -z $best_memory || $memory -lt $best_memory ]]; then best_memory=$memory; fi
    done
    echo "$best_time s, $((best_memory / 1024)) MiB"
}

printf '%-36s %s\n' "history --json, empty" "$(measure "$program" history --json)"
export XDG_DATA_HOME=$full/data
for arguments in "--json" "--csv" "" "--by-robot --json" "--by-robot --csv" "--by-robot"; do
    # shellcheck disable=SC2086
    printf '%-36s %s\n' "history $arguments, $rows rows" "$(measure "$program" history $arguments)"
done
query="SELECT started_utc, ended_utc, serial_number, device_type, port, version_before, version_after, source,
       sha256, result, reason FROM history ORDER BY rowid DESC"
printf '%-36s %s\n' "sqlite3 -json, $rows rows" "$(measure sqlite3 -json "$db" "$query")"

export NO_AT_BRIDGE=1 GDK_BACKEND=x11 GSETTINGS_BACKEND=memory
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$build_dir/bench/history-window-bench" "$rows"
