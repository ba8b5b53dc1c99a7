#!/usr/bin/env bash
# Each layer includes only from itself and the layers below it; the libraries' link order
# refuses an upward call, this refuses an upward include (a header-only reach the linker
# cannot see). Prints every offending line and fails when there is one.
set -u
root="${1:-$(dirname "$0")/../..}"
cd "$root" || exit 2

# folder: the folders its includes may name
declare -A allowed=(
    [base]="base"
    [src/db]="base db engine"
    [src/widgets]="base db widgets"
    [src/data]="base db data"
    [src/work]="base db widgets data work"
    [src/fixed]="base db widgets data work fixed"
    [src/elective]="base db widgets data work elective"
    [src/staff]="base db widgets data work staff reports"
    [src/schedule]="base db widgets data work schedule"
    [src/reports]="base db widgets data work reports"
    [server/engine]="base engine"
    [server/builder]="base engine builder"
    [server/tds]="base engine tds"
)
status=0
for folder in "${!allowed[@]}"; do
    [ -d "$folder" ] || continue
    while IFS= read -r line; do
        target=$(sed -E 's/.*#include "([^/"]+)\/.*/\1/' <<<"${line#*:*:}")
        case " ${allowed[$folder]} " in
            *" $target "*) ;;
            *) echo "upward include: $line"; status=1 ;;
        esac
    done < <(grep -rnE '^\s*#\s*include "[^/"]+/' "$folder" --include='*.h' --include='*.cpp')
done
# The server stands on the base alone, never on the client.
grep -rnE '#include "(src|app|db|data|widgets|fixed|elective|staff|schedule|reports)/' server --include='*.h' --include='*.cpp' \
    && { echo "the server includes the client"; status=1; }
# Only the embedded back end reaches into the server.
grep -rn '#include "engine/' src/db --include='*.h' --include='*.cpp' | grep -v '^src/db/embeddedbackend.cpp:' \
    && { echo "only src/db/embeddedbackend.cpp may include the engine"; status=1; }
exit $status
