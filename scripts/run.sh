#!/usr/bin/env bash
# Builds ZELK and starts it on the embedded demo database, which is made beside the program
# the first time (an existing one is left alone).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
BUILD="${ZELK_BUILD_DIR:-$ROOT/build}"
build "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZELK_CMAKE_ARGS:-}
"$BUILD/tools/zelk-demo-db" "$BUILD/src"
# The demo's report server answers the report addresses of the demo database on 127.0.0.1:8765;
# it runs while the program runs.
REPORT_SERVER="$BUILD/tools/reportserver/zelk-report-server"
if [ -x "$REPORT_SERVER" ]; then
    "$REPORT_SERVER" -d "$BUILD/src/Data/OLM.db" -p 8765 &
    REPORT_SERVER_PID=$!
    trap 'kill "$REPORT_SERVER_PID" 2>/dev/null || true' EXIT
fi
"$BUILD/src/zelk" "$@"
