#!/usr/bin/env bash
# The program installs as a desktop program: `cmake --install` into a scratch DESTDIR puts the
# program, its tools, the menu entry and the icon where a Debian system looks for them, and
# nothing that belongs to a user (no demo database, no credentials file). Prints each fault.
set -u
build="$1"
dest="$(mktemp -d)"
trap 'rm -rf "$dest"' EXIT
DESTDIR="$dest" cmake --install "$build" --prefix /usr --strip >/dev/null || exit 1

status=0
for program in zelk zelk-server zelk-report-server zelk-sql zelk-demo-db; do
    [ -x "$dest/usr/bin/$program" ] || { echo "not installed: /usr/bin/$program"; status=1; }
done
desktop="$dest/usr/share/applications/zelk.desktop"
icon="$dest/usr/share/icons/hicolor/scalable/apps/zelk.svg"
for file in "$desktop" "$icon"; do
    [ -f "$file" ] || { echo "not installed: ${file#"$dest"}"; status=1; }
done
if [ -f "$desktop" ]; then
    grep -qx 'Exec=zelk' "$desktop" || { echo "the menu entry does not start zelk"; status=1; }
    grep -qx 'Icon=zelk' "$desktop" || { echo "the menu entry names another icon"; status=1; }
    if command -v desktop-file-validate >/dev/null; then
        desktop-file-validate "$desktop" || status=1
    fi
fi
if [ -f "$icon" ]; then
    python3 -c 'import sys, xml.dom.minidom as m; m.parse(sys.argv[1])' "$icon" ||
        { echo "the icon is not well-formed SVG"; status=1; }
fi
found=$(find "$dest" -name 'OLM*' -o -name '*test*' -o -name 'bench_*')
[ -z "$found" ] || { echo "installed what is not the program's:"; echo "$found"; status=1; }
exit $status
