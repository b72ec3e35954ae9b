#!/usr/bin/env bash
# Installs the Debian 12 packages Varnel builds, tests and runs with, when missing.
#   tools/install-deps.sh fuzz   also clang and its libFuzzer runtime (VARNEL_FUZZ)
#   tools/install-deps.sh screenshots   also the window manager and ImageMagick of tools/screenshots.sh
set -euo pipefail
packages=(
    g++ cmake ninja-build pkg-config clang-format
    libsqlite3-dev sqlite3 nlohmann-json3-dev
    qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev libgl-dev libcups2-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth fonts-dejavu-core poppler-utils
    # the label font, Arial's metrics with every Latin letter Vietnamese included
    fonts-liberation2
    # a real CSV reader (Python's csv module) reads the program's CSV files back in tests,
    # and runs the command line's end-to-end test
    python3
    # locale sources, from which the paper-size test makes an A4 and a letter locale
    locales
    # the manual pages, the icons in their sizes
    scdoc librsvg2-bin
    # the Debian package and its test: CPack's helpers, lintian, the desktop's validators
    # and its file-type database
    dpkg-dev file binutils lintian desktop-file-utils appstream shared-mime-info libglib2.0-bin
    # the end-to-end print through a print server of the test's own, on a virtual PDF printer
    cups cups-client printer-driver-cups-pdf
    # the server store (libpq), and the PostgreSQL server its tests start for themselves
    libpq-dev postgresql
)
[ "${1:-}" = fuzz ] && packages+=(clang libclang-rt-14-dev)
[ "${1:-}" = screenshots ] && packages+=(openbox imagemagick)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
