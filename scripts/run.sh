#!/usr/bin/env bash
# Builds ZELK and starts it on the embedded demo database.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
BUILD="${ZELK_BUILD_DIR:-$ROOT/build}"
build "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZELK_CMAKE_ARGS:-}
exec "$BUILD/src/zelk" "$@"
