#!/usr/bin/env bash
# Builds ZELK and starts it on the embedded demo database, which is made beside the program
# the first time (an existing one is left alone).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
BUILD="${ZELK_BUILD_DIR:-$ROOT/build}"
build "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZELK_CMAKE_ARGS:-}
"$BUILD/tools/zelk-demo-db" "$BUILD/src"
exec "$BUILD/src/zelk" "$@"
