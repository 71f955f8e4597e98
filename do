#!/usr/bin/env bash
# ./do run    install what is missing, build, start the program on its embedded database
# ./do test   install what is missing, build, run the whole test suite
# ./do bench  install what is missing, build, run the benchmarks (see bench/README.md)
set -euo pipefail
cd "$(dirname "$0")"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

BUILD_PACKAGES=(cmake make g++ pkg-config qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql
                libqt6sql6-odbc libxlsxwriter-dev libsodium-dev libsqlite3-dev libpq-dev unixodbc-dev
                qtkeychain-qt6-dev libqrencode-dev qt6-charts-dev libqt6opengl6-dev fonts-noto-cjk
                xdg-utils qt6-translations-l10n libqt6svg6 libsecret-1-0 libcups2-dev)
TEST_PACKAGES=(postgresql odbc-postgresql unixodbc tdsodbc python3 python3-openpyxl sqlite3
               poppler-utils zbar-tools desktop-file-utils file dbus-daemon python3-dbus python3-gi
               cups-daemon)

install_missing() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        $SUDO apt-get update -q
        DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
}

build() {
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    cmake --build build -j"$(nproc)"
}

case "${1:-run}" in
    run)
        install_missing "${BUILD_PACKAGES[@]}"
        build
        exec build/app/carrental
        ;;
    test)
        install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
        build -DCARRENTAL_WERROR=ON
        exec scripts/run-tests.sh build
        ;;
    bench)
        install_missing "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
        build
        exec scripts/run-bench.sh build "${@:2}"
        ;;
    *)
        echo "usage: ./do run | test | bench" >&2
        exit 2
        ;;
esac
