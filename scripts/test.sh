#!/usr/bin/env bash
# Builds ZELK and runs every test, headless, on the embedded stand-in of the OLM database.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_packages
install_node_modules
BUILD="${ZELK_BUILD_DIR:-$ROOT/build}"
build "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${ZELK_CMAKE_ARGS:-}
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)" "$@"
