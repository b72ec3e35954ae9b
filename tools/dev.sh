#!/usr/bin/env bash
# Varnel developer commands, usable on a fresh Debian 12 machine:
#   tools/dev.sh run    install what is missing, build, start the program
#   tools/dev.sh test   install what is missing, build, run every test
#   tools/dev.sh bench  install what is missing, build, run the benchmarks
#   tools/dev.sh sanitize  the same tests built with AddressSanitizer and UBSan (build-sanitize/)
#   tools/dev.sh fuzz   install clang too, build the libFuzzer harnesses in build-fuzz/,
#                       run each briefly (VARNEL_FUZZ)
#   tools/dev.sh package  build, then make the Debian package (and its debug symbols'
#                       package) in build/package/ and print its path
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${VARNEL_BUILD_DIR:-$here/build}"
# How many compile and test jobs run at once (VARNEL_JOBS, else every processor).
jobs="${VARNEL_JOBS:-$(nproc)}"

if [ "${1:-}" = fuzz ]; then
    "$here/tools/install-deps.sh" fuzz
else
    "$here/tools/install-deps.sh"
fi

configure_and_build() {
    cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${VARNEL_BUILD_TYPE:-RelWithDebInfo}" "$@"
    cmake --build "$build" --parallel "$jobs"
}

case "${1:-}" in
run)
    configure_and_build
    shift
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
        echo "No display found: starting under xvfb-run (set DISPLAY to use your own)." >&2
        exec xvfb-run -a "$build/stage/bin/vrn21" "$@"
    fi
    exec "$build/stage/bin/vrn21" "$@"
    ;;
test)
    configure_and_build -DVARNEL_WERROR=ON
    cd "$build"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure --parallel "$jobs" --timeout 600
    ;;
sanitize)
    build="${VARNEL_BUILD_DIR:-$here/build-sanitize}"
    VARNEL_BUILD_TYPE=Debug configure_and_build -DVARNEL_WERROR=ON -DVARNEL_SANITIZE=ON -DVARNEL_BENCH=OFF
    cd "$build"
    QT_QPA_PLATFORM=offscreen ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" \
        LSAN_OPTIONS="suppressions=$here/tools/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" \
        ctest --output-on-failure --parallel "$jobs" --timeout 1200
    ;;
fuzz)
    fuzz_build="${VARNEL_FUZZ_BUILD_DIR:-$here/build-fuzz}"
    cmake -S "$here" -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++ -DVARNEL_FUZZ=ON -DVARNEL_GUI=OFF -DVARNEL_BENCH=OFF
    cmake --build "$fuzz_build" --parallel "$jobs" \
        --target varnel_open_fuzz varnel_card_fuzz varnel_script_fuzz
    cd "$fuzz_build"
    ctest --output-on-failure -L fuzz
    ;;
package)
    configure_and_build
    cd "$build"
    cpack >"$build/cpack.log" 2>&1 || { cat "$build/cpack.log" >&2; exit 1; }
    sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' "$build/cpack.log"
    ;;
bench)
    VARNEL_BUILD_TYPE=Release configure_and_build
    "$build/stage/bin/varnel_bench" "${@:2}"
    "$build/stage/bin/varnel_case_bench" "${@:2}"
    "$build/stage/bin/varnel_info_bench" "${@:2}"
    "$build/stage/bin/varnel_payment_bench" "${@:2}"
    "$build/stage/bin/varnel_statement_bench" "${@:2}"
    "$build/stage/bin/varnel_cli_bench" "${@:2}"
    ;;
*)
    echo "usage: tools/dev.sh run|test|bench|sanitize|fuzz|package" >&2
    exit 64
    ;;
esac
