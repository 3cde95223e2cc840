#!/usr/bin/env bash
# Set-up, build and test entry point for a fresh Debian 12 machine.
#   ./dev.sh run [args]   install what is missing, build, start Quarn
#   ./dev.sh test         install what is missing, check the format, build, run every test
#                         (then the non-GUI tests again under ASan+UBSan and TSan)
#   ./dev.sh build        install what is missing and build only
#   ./dev.sh install [PREFIX]  build, then install stripped programs under PREFIX (default /usr/local)
#   ./dev.sh tsan         the non-GUI tests under ThreadSanitizer only
#   ./dev.sh fuzz         every fuzz target for a short, bounded time
# With CI=true in the environment, every build fails on a compiler warning.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)

# Every Debian package the build and the tests need.
PACKAGES=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev
    qt6-webengine-dev               # the built-in web browser (browser/)
    libcanberra-dev                 # event sounds of the completion notifier
    libqt6svg6 adwaita-icon-theme   # the language files' pictures: own SVGs and theme icons
    qt6-translations-l10n           # Qt's own texts (message-box buttons, file dialogs) in German and French
    libssl-dev openssl ca-certificates
    nlohmann-json3-dev libxml2-dev
    libgtest-dev libgmock-dev
    clang libclang-rt-14-dev
    clang-format                    # the format check of ./dev.sh test
    nginx-light vsftpd tinyproxy
    tzdata
    desktop-file-utils              # the installation test validates the desktop entry
    aria2 axel curl time            # the peers of bench/engine_vs_peers.sh
    xvfb                            # an X server for bench/IdleCpu_bench.cpp and the x11 tests
    openbox x11-utils xdotool       # the x11 tests: a window manager, xprop, real clicks
    libxcb1-dev                     # the x11 tests ask the window manager as a pager does
)

JOBS=${JOBS:-$(nproc)}

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "dev.sh: installing ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
}

# Warnings fail every build that ./dev.sh makes under CI (CI=true), and no
# other: a user's newer compiler may warn where CI's does not.
WERROR=OFF
[ "${CI:-}" = true ] && WERROR=ON

# configure_and_build <folder> [cmake options...]
configure_and_build() {
    local dir=$1; shift
    cmake -S "$ROOT" -B "$ROOT/$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARN_WERROR="$WERROR" "$@" >/dev/null
    cmake --build "$ROOT/$dir" -j"$JOBS"
}

# install_to <prefix>: `cmake --install` of the build, stripped (the build
# keeps its debug information, naming the build folder), as root when the
# prefix is not the user's to write.
install_to() {
    local prefix=$1 sudo=()
    mkdir -p "$prefix" 2>/dev/null || true
    [ -w "$prefix" ] || [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" cmake --install "$ROOT/build" --prefix "$prefix" --strip
}

# The tests run with HOME in an empty folder of their own and without the
# caller's XDG folders, so the real home stays untouched; anything a test
# leaves behind in that home fails the run.
run_tests() {
    local dir=$1; shift
    local home status=0
    home=$(mktemp -d "${TMPDIR:-/tmp}/quarn-test-home.XXXXXX")
    (cd "$ROOT/$dir" && env -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u XDG_CACHE_HOME -u XDG_STATE_HOME \
        HOME="$home" ctest --output-on-failure -j"$JOBS" --timeout 600 "$@") || status=$?
    if [ -n "$(ls -A "$home")" ]; then
        echo "dev.sh: the tests left this in their home folder ($dir):" >&2
        (cd "$home" && find . -mindepth 1 | sort | head -40) >&2
        status=1
    fi
    rm -rf "$home"
    return $status
}

build_main() { configure_and_build build; }

# Every C++ file of the tree is formatted as .clang-format says; a file that
# is not fails the run before anything is built.
check_format() {
    local files=()
    if git -C "$ROOT" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        mapfile -t files < <(git -C "$ROOT" ls-files '*.cpp' '*.h' '*.c')
    else
        mapfile -t files < <(cd "$ROOT" && find . -path './build*' -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print)
    fi
    (cd "$ROOT" && clang-format --dry-run -Werror "${files[@]}")
}

test_sanitized() {
    configure_and_build build-asan -DQUARN_GUI=OFF -DQUARN_SANITIZE=address,undefined
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
        run_tests build-asan
}

# Every non-GUI test: locks, queues, threads and the engine's workers all meet
# here. The run itself takes well under a minute; the build dominates.
test_tsan() {
    configure_and_build build-tsan -DQUARN_GUI=OFF -DQUARN_SANITIZE=thread
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$ROOT/tests/tsan.supp" \
        run_tests build-tsan
}

# Every fuzz target runs for FUZZ_SECONDS (default 20) from its seed corpus in
# fuzz/corpus/<Name>/; new inputs go to a scratch folder, not into the tree.
test_fuzz() {
    CC=clang CXX=clang++ configure_and_build build-fuzz -DQUARN_GUI=OFF -DQUARN_FUZZ=ON \
        -DQUARN_SANITIZE=address,undefined
    local seconds=${FUZZ_SECONDS:-20} pids=() failed=0
    shopt -s nullglob
    for target in build-fuzz/fuzz/fuzz_*; do
        [ -f "$target" ] && [ -x "$target" ] || continue
        local name=${target##*/fuzz_}
        local scratch="$ROOT/build-fuzz/corpus-$name"
        mkdir -p "$scratch" "$ROOT/fuzz/corpus/$name"
        "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            "$scratch" "$ROOT/fuzz/corpus/$name" >"$ROOT/build-fuzz/$name.log" 2>&1 &
        pids+=("$!:$name")
    done
    for entry in "${pids[@]}"; do
        if wait "${entry%%:*}"; then
            echo "fuzz: ${entry#*:} passed"
        else
            echo "fuzz: ${entry#*:} FAILED"; tail -40 "$ROOT/build-fuzz/${entry#*:}.log"; failed=1
        fi
    done
    return $failed
}

cmd=${1:-test}
[ $# -gt 0 ] && shift
case "$cmd" in
    build)
        install_missing; build_main ;;
    run)
        install_missing; build_main
        if [ ! -x build/bin/Quarn ]; then
            echo "dev.sh: Quarn is not built yet: the main program does not exist in this tree." >&2
            exit 1
        fi
        # The browser's engine refuses to start its sandbox as root; a root
        # session (a container, a fresh machine) runs it without one.
        if [ "$(id -u)" = 0 ] && [ -z "${QTWEBENGINE_DISABLE_SANDBOX:-}" ]; then
            echo "dev.sh: running as root: the built-in browser runs without its sandbox" >&2
            export QTWEBENGINE_DISABLE_SANDBOX=1
        fi
        exec build/bin/Quarn "$@" ;;
    test)
        install_missing; check_format; build_main
        export QT_QPA_PLATFORM=offscreen
        run_tests build
        test_sanitized
        test_tsan
        test_fuzz ;;
    install)
        install_missing; build_main; install_to "${1:-/usr/local}" ;;
    fuzz)
        install_missing; test_fuzz ;;
    tsan)
        install_missing; test_tsan ;;
    *)
        echo "usage: $0 run [args] | test | build | install [PREFIX] | tsan | fuzz" >&2; exit 2 ;;
esac
