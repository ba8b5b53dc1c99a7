#!/bin/sh
# Counts the instructions of each bench_resultset mode under callgrind and prints them with
# their ratio to the floor of the same group (open, sum, point). Only the measured region of a
# mode is collected (the program toggles collection around it), so building the database,
# connecting and signing in are not counted.
#
#   bench/run_callgrind.sh [BUILD_DIR] [MODE...]
#
# BUILD_DIR defaults to build-bench next to this script's directory; the callgrind files are
# kept in $OUT (default: a directory under /tmp) for callgrind_annotate.
#
# With UNIVERSITY=<file> (a database of zelk-gen-university) the server's figures follow, from
# bench_server: an engine connection signed in and a TDS login (per connection, $SERVER_REPS
# of each), and 100,000 load records streamed over TDS beside SQLite's own loop stepping them
# (instructions per cell, and their ratio to that floor).
set -eu

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build-bench}
[ $# -gt 0 ] && shift
bench=$build/bench/bench_resultset
[ -x "$bench" ] || { echo "no $bench: build the target bench_resultset first" >&2; exit 1; }

modes=${*:-"open-floor open-resultset open-qsqlquerymodel
sum-floor sum-resultset sum-resultset-value sum-resultset-field sum-qsqlquerymodel
point-floor point-resultset-params point-resultset-same point-resultset-text"}
out=${OUT:-$(mktemp -d /tmp/zelk-callgrind.XXXXXX)}
mkdir -p "$out"
reps=${REPS:-1000}

"$bench" prepare ${DB:+--db "$DB"} >/dev/null

for mode in $modes; do
    echo "callgrind: $mode ..." >&2
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$out/callgrind.$mode" \
        "$bench" ${DB:+--db "$DB"} --reps "$reps" "$mode" >"$out/$mode.log" 2>&1 \
        || { echo "$mode failed, see $out/$mode.log" >&2; exit 1; }
done

echo
printf '%-24s %16s %14s %9s\n' mode instructions "per op" "x floor"
for mode in $modes; do
    total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$out/callgrind.$mode")
    [ -n "$total" ] || total=$(sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$out/callgrind.$mode")
    echo "$mode $total"
done | awk -v reps="$reps" '
    { mode[NR] = $1; ir[NR] = $2; split($1, part, "-"); if (part[2] == "floor") floor[part[1]] = $2 }
    END {
        for (i = 1; i <= NR; ++i) {
            split(mode[i], part, "-")
            per = part[1] == "point" ? ir[i] / reps : ir[i]
            ratio = floor[part[1]] > 0 ? sprintf("%.2f", ir[i] / floor[part[1]]) : "-"
            printf "%-24s %16.0f %14.0f %9s\n", mode[i], ir[i], per, ratio
        }
    }'

if [ -n "${UNIVERSITY:-}" ]; then
    server=$build/bench/bench_server
    [ -x "$server" ] || { echo "no $server: build the target bench_server first" >&2; exit 1; }
    server_reps=${SERVER_REPS:-5}
    server_modes="engine-open login stream-floor stream-floor-read stream"
    for mode in $server_modes; do
        echo "callgrind: server $mode ..." >&2
        # The server's own work runs on its threads: counted from the session's entry points.
        case $mode in
            login) collect="--toggle-collect=TdsSession::login*" ;;
            stream) collect="--toggle-collect=TdsSession::sqlBatch*" ;;
            *) collect="" ;;
        esac
        valgrind --tool=callgrind --collect-atstart=no $collect --callgrind-out-file="$out/callgrind.server-$mode" \
            "$server" --db "$UNIVERSITY" --reps "$server_reps" "$mode" >"$out/server-$mode.log" 2>&1 \
            || { echo "server $mode failed, see $out/server-$mode.log" >&2; exit 1; }
    done
    cells=$(sed -n 's/^cells *\([0-9]*\).*/\1/p' "$out/server-stream-floor.log")
    echo
    printf '%-24s %16s %14s %9s\n' mode instructions "per op" "x floor"
    for mode in $server_modes; do
        total=$(sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$out/callgrind.server-$mode")
        [ -n "$total" ] || total=$(sed -n 's/^summary: *\([0-9]*\).*/\1/p' "$out/callgrind.server-$mode")
        echo "$mode $total"
    done | awk -v reps="$server_reps" -v cells="$cells" '
        { mode[NR] = $1; ir[NR] = $2; if ($1 == "stream-floor") floor = $2 }
        END {
            for (i = 1; i <= NR; ++i) {
                stream = mode[i] ~ /^stream/
                per = stream ? ir[i] / cells : mode[i] == "login" ? ir[i] / (reps + 1) : ir[i] / reps
                ratio = stream && floor > 0 ? sprintf("%.2f", ir[i] / floor) : "-"
                printf "%-24s %16.0f %14.0f %9s\n", mode[i], ir[i], per, ratio
            }
            print "(engine-open and login: per connection; stream: per cell, beside SQLite stepping the"
            print " same rows without (stream-floor) and with reading every cell)"
        }'
fi

echo
echo "callgrind files: $out (callgrind_annotate $out/callgrind.MODE)"
