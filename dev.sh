#!/usr/bin/env bash
# One entry point for a newcomer and for CI:
#   bash dev.sh run    install what is missing, build, check the examples, start the program
#   bash dev.sh test   install what is missing, build, run every test
#   bash dev.sh asan   the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer
#   bash dev.sh fuzz   build the fuzzers with clang, replay the seeds, fuzz for FUZZ_SECONDS (60)
#   bash dev.sh package  build the Debian package build/package/zort_<version>_amd64.deb
#   bash dev.sh windows  cross-build for 32-bit Windows (build/windows) and run its tests under
#                        Wine, in a Russian Wine prefix (code page 1251) kept in the build folder
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n libgl-dev
    libsqlite3-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
    clang-14 libclang-rt-14-dev
    xvfb xauth fonts-dejavu-core poppler-utils
    dpkg-dev file appstream)

# The Windows build: the cross compiler, Wine with its 32-bit half, GoogleTest's sources, npm
# for the pinned SQLite, a Russian locale for Wine's code pages, the tools that make the
# window's images and the installer, and a display with a window manager for the window's tests.
windows_packages=(cmake ninja-build g++-mingw-w64-i686 wine wine32:i386 googletest
    nlohmann-json3-dev locales nsis librsvg2-bin imagemagick
    xvfb xauth openbox x11-utils)

install_packages() { # [package...], the usual set when none is named
    (($#)) || set -- "${packages[@]}"
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if ((${#missing[@]})); then
        echo "Installing: ${missing[*]}"
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -q
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
    fi
}

install_windows_packages() {
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        $sudo dpkg --add-architecture i386
        $sudo apt-get update -q
    fi
    install_packages "${windows_packages[@]}"
    command -v npm >/dev/null || install_packages npm # any npm will do, Debian's or another
    if ! locale -a 2>/dev/null | grep -qix 'ru_RU.utf-\?8'; then
        echo "Generating the ru_RU.UTF-8 locale"
        $sudo sed -i 's/^# *ru_RU.UTF-8 UTF-8/ru_RU.UTF-8 UTF-8/' /etc/locale.gen
        grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
        $sudo locale-gen >/dev/null
    fi
}

# The Wine prefix the Windows tests run in, as the windows test preset names it: a 32-bit
# Windows whose user locale is Russian, so that its ANSI code page is 1251 and its console's 866.
# No Gecko or Mono to fetch, and no menu entries written into the home folder.
export_wine_environment() {
    export WINEPREFIX="$PWD/build/windows/wine" WINEARCH=win32 WINEDEBUG=-all
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
}

prepare_wine_prefix() {
    export_wine_environment
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "Creating the Wine prefix $WINEPREFIX"
        mkdir -p "$WINEPREFIX"
        wineboot --init >/dev/null 2>&1
        wineserver --wait
    fi
    if ! grep -q '^"ACP"="1251"' "$WINEPREFIX/system.reg"; then
        echo "The Wine prefix $WINEPREFIX is not Russian (ANSI code page 1251): remove it and run again" >&2
        exit 1
    fi
    # One Wine server for the whole run, so that no test meets a server that is just going
    # away; it is stopped when the script ends. Wine's own background programs are started
    # first, away from the tests' pipes, which they would otherwise keep open.
    wineserver --persistent
    trap 'wineserver --kill 2>/dev/null || true' EXIT
    wine wineboot >/dev/null 2>&1 </dev/null
}

build() { # preset [target...]
    local preset=$1
    shift
    cmake --preset "$preset" -G Ninja >/dev/null
    if (($#)); then
        cmake --build --preset "$preset" --target "$@"
    else
        cmake --build --preset "$preset"
    fi
}

cmd=${1:-test}
case "$cmd" in
run)
    install_packages
    build release zort zort-check zort_manual # what it runs, not the tests and benchmarks
    echo "== zort-check over examples/ =="
    build/release/app/zort-check examples/*.xls examples/*.xlt || true
    if [ -z "${DISPLAY:-}" ]; then
        exec xvfb-run -a build/release/app/zort
    else
        exec build/release/app/zort
    fi
    ;;
test)
    install_packages
    build dev
    ctest --preset dev -j2
    ;;
asan)
    install_packages
    build asan
    ASAN_OPTIONS=detect_leaks=1 ctest --preset asan -j2
    ;;
fuzz)
    install_packages
    build fuzz
    bash fuzz/run.sh build/fuzz "${FUZZ_SECONDS:-60}"
    ;;
package)
    install_packages
    build release
    cpack --config build/release/CPackConfig.cmake -G DEB -B build/package
    ls build/package/*.deb
    ;;
windows)
    install_windows_packages
    build windows
    prepare_wine_prefix
    ctest --preset windows -j2
    # Every workbook the reader is tested on, read by the Windows zort-check as by the Linux one.
    if [ ! -x build/dev/app/zort-check ]; then
        install_packages
        build dev zort-check
    fi
    folders=(examples tests/fixtures)
    [ -d ../shared/corpus/xls ] && folders+=(../shared/corpus/xls)
    bash tests/windows/compare_dump.sh build/dev/app/zort-check build/windows/app/zort-check.exe \
        "${folders[@]}"
    # The examples' report, checked from a Cyrillic folder, as the Linux one writes it.
    bash tests/windows/compare_reports.sh build/dev/app/zort-check build/windows/app/zort-check.exe \
        examples
    ;;
*)
    echo "usage: bash dev.sh run|test|asan|fuzz|package|windows" >&2
    exit 64
    ;;
esac
