#!/usr/bin/env bash
# Checks that every C++ file git tracks reads as the project's .clang-format writes it. Names
# each file that does not and fails; `--fix` formats them in place instead.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

formatter="${CLANG_FORMAT:-clang-format}"
if ! command -v "$formatter" >/dev/null; then
    echo "checkformat: $formatter is not installed" >&2
    exit 2
fi

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
    "$formatter" -i --style=file "${files[@]}"
    exit 0
fi

status=0
for file in "${files[@]}"; do
    if ! "$formatter" --style=file --dry-run --Werror "$file" >/dev/null 2>&1; then
        echo "not formatted: $file"
        status=1
    fi
done
[ $status -eq 0 ] && echo "checkformat: ${#files[@]} files formatted as .clang-format says"
[ $status -ne 0 ] && echo "checkformat: run scripts/checkformat.sh --fix"
exit $status
