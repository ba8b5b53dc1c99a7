#!/usr/bin/env bash
# The layer check itself: a tree whose middle floor reaches up into a part, or a platform folder
# into the middle floor, must be refused, and the tree without those lines accepted.
set -u
check="$(cd "$(dirname "$0")" && pwd)/checklayers.sh"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/src/{db,widgets,data,work,fixed} "$tree"/base "$tree"/server
echo '#include "data/loadrecord.h"' > "$tree/src/work/loadgrid.cpp"
echo '#include "work/loadgrid.h"' > "$tree/src/fixed/fixedloadwindow.cpp"
bash "$check" "$tree" >/dev/null || { echo "a sound tree was refused"; exit 1; }

status=0
for reach in 'src/work/loadgrid.cpp:#include "fixed/fixedloadwindow.h"' \
             'src/widgets/datagrid.cpp:#include "work/loadgrid.h"' \
             'src/data/datamodule.cpp:#include "work/selectorcascade.h"'; do
    file="${reach%%:*}"
    line="${reach#*:}"
    echo "$line" >> "$tree/$file"
    if bash "$check" "$tree" >/dev/null; then
        echo "not refused: $line in $file"
        status=1
    fi
    sed -i '$d' "$tree/$file"
done
exit $status
