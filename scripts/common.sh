# Shared by run.sh and test.sh: install what a fresh Debian 12 machine lacks, then configure
# and build. Every step is skipped when there is nothing to do, so running again costs little.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

PACKAGES=(cmake ninja-build g++ libgtest-dev qt6-base-dev qt6-base-dev-tools
          libqt6sql6-sqlite libqt6sql6-odbc unixodbc unixodbc-dev odbcinst tdsodbc freetds-bin
          libsqliteodbc libsqlite3-dev sqlite3 fonts-dejavu-core qt6-translations-l10n
          xvfb xauth qt6-svg-dev qt6-charts-dev libqt6opengl6-dev
          python3 python3-pyodbc nodejs clang-format
          libxlsxwriter-dev dpkg-dev file desktop-file-utils poppler-utils unzip)

install_packages() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The conformance suite's Node drivers (tests/conformance/package-lock.json). Debian's nodejs
# comes without npm, a Node built elsewhere may bring its own: npm is installed only if missing.
install_node_modules() {
    local dir="$ROOT/tests/conformance"
    if ! command -v npm >/dev/null; then
        local sudo=()
        [ "$(id -u)" -ne 0 ] && sudo=(sudo)
        "${sudo[@]}" apt-get update -qq
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends npm
    fi
    if [ ! -f "$dir/node_modules/.package-lock.json" ] ||
        [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
        (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
    fi
}

# build DIR [cmake options...]
build() {
    local dir="$1"; shift
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$ROOT" -B "$dir" -G Ninja "$@"
    fi
    cmake --build "$dir" -j "$(nproc)"
}
