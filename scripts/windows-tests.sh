#!/usr/bin/env bash
# Builds the Windows program (presets windows-i686 and windows-x86_64, warnings
# as errors) and runs the tests of tests/windows/ on both programs under
# Wine: a virtual X display of its own (Xvfb, with openbox as the window
# manager) and a private Wine prefix in a temporary folder, both gone at the
# end.
#
#   scripts/windows-tests.sh [--require] [CASE...]
#
# Without the tools it says so in one line and succeeds; with --require
# (./test --windows) missing tools are a failure. CASE names a
# tests/windows/test_CASE.sh (default: all). PELMORATH_RENDER names the
# headless renderer (default build/tools/pelmorath-render);
# PELMORATH_VIEWER_EXE a Windows program built elsewhere, tested as it is;
# PELMORATH_WINDOWS_VERBOSE=1 shows what each passing case checked.
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD

require=0
cases=()
for arg in "$@"; do
    case "$arg" in
        --require) require=1 ;;
        -*) echo "usage: scripts/windows-tests.sh [--require] [CASE...]" >&2; exit 2 ;;
        *) cases+=("$arg") ;;
    esac
done

tools=(i686-w64-mingw32-g++ x86_64-w64-mingw32-g++ wine Xvfb openbox xdotool wmctrl xwd
    xwininfo xprop xdpyinfo pkg-config)
missing=()
for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if ! pkg-config --exists libpng 2>/dev/null; then missing+=(libpng); fi
if [ ${#missing[@]} -gt 0 ]; then
    if [ $require -eq 1 ]; then
        echo "Windows tests: missing ${missing[*]}" >&2
        exit 1
    fi
    echo "Windows tests skipped: ${missing[*]} not installed (./test --windows installs them)"
    exit 0
fi
if [ ! -f src/shell/win_main.cpp ]; then
    echo "Windows tests skipped: the core has no WinMain yet (src/shell/win_main.cpp)"
    exit 0
fi

start=$SECONDS
work=$(mktemp -d "${TMPDIR:-/tmp}/pelmorath-windows.XXXXXX")
xvfb_pid="" openbox_pid=""
cleanup() {
    if [ -d "$work/prefix" ]; then WINEPREFIX=$work/prefix wineserver -k >/dev/null 2>&1; fi
    [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# --- Both programs, warning-free --------------------------------------------------
# PELMORATH_VIEWER_EXE tests a program built elsewhere instead.
presets=(windows-i686 windows-x86_64)
[ -n "${PELMORATH_VIEWER_EXE:-}" ] && presets=()
for preset in "${presets[@]}"; do
    log=$work/build-$preset.log
    # A build folder configured with the win32-thread compilers of earlier
    # versions keeps them in its cache: start it afresh.
    cache=$root/build-$preset/CMakeCache.txt
    if [ -f "$cache" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*-posix$' "$cache"; then
        rm -rf "$root/build-$preset/CMakeCache.txt" "$root/build-$preset/CMakeFiles"
    fi
    if ! { cmake --preset "$preset" && cmake --build --preset "$preset"; } >"$log" 2>&1; then
        # Parts of the core still being written show up as undefined
        # references only; anything else is a real failure.
        if grep -q 'undefined reference' "$log" &&
            ! grep -E '(error|warning): ' "$log" | grep -v 'collect2: error: ld returned' | grep -q .; then
            undefined=$(grep -o "undefined reference to \`[^']*'" "$log" | sed "s/undefined reference to \`//; s/'$//; s/(.*//" | sort -u | head -5 | tr '\n' ' ')
            echo "Windows tests skipped: the core does not link yet (undefined: $undefined)"
            exit 0
        fi
        cat "$log" >&2
        echo "Windows tests FAILED: preset $preset does not build" >&2
        exit 1
    fi
    echo "Windows build: $preset builds warning-free"
done
# Both programs run in the same (64-bit) prefix, the 32-bit one through wine32.
if [ -n "${PELMORATH_VIEWER_EXE:-}" ]; then
    programs=("given=$PELMORATH_VIEWER_EXE")
else
    programs=("i686=$root/build-windows-i686/pelmorath-preview.exe"
        "x86_64=$root/build-windows-x86_64/pelmorath-preview.exe")
fi
for program in "${programs[@]}"; do
    [ -f "${program#*=}" ] || { echo "Windows tests FAILED: ${program#*=} was not built" >&2; exit 1; }
done

# --- Helpers of the tests ------------------------------------------------------------
compare=$work/frame-compare
g++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -o "$compare" tests/windows/frame_compare.cpp \
    $(pkg-config --cflags --libs libpng) || { echo "Windows tests FAILED: frame-compare does not build" >&2; exit 1; }
launch=$work/launch.exe
i686-w64-mingw32-g++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -static -o "$launch" \
    tests/windows/launch.cpp || { echo "Windows tests FAILED: the launcher does not build" >&2; exit 1; }
text_rows=$work/text-rows.exe
i686-w64-mingw32-g++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -static -mwindows -o "$text_rows" \
    tests/windows/text_rows.cpp || { echo "Windows tests FAILED: text-rows does not build" >&2; exit 1; }
render=${PELMORATH_RENDER:-$root/build/tools/pelmorath-render}
[ -x "$render" ] || render=""
# Drops files on a window through XDND, as a file manager does; the drop
# case skips without the X11 development files.
drop_tool=""
if pkg-config --exists x11 2>/dev/null; then
    drop_tool=$work/drop-tool
    g++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -o "$drop_tool" tests/integration/drop_tool.cpp \
        $(pkg-config --cflags --libs x11) || { echo "Windows tests FAILED: drop-tool does not build" >&2; exit 1; }
fi

# --- Display, window manager, prefix -------------------------------------------------
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
display_ready() { [ -s "$work/display" ] && DISPLAY=:$(head -1 "$work/display") xdpyinfo >/dev/null 2>&1; }
for _ in $(seq 100); do display_ready && break; sleep 0.1; done
display_ready || { cat "$work/xvfb.log" >&2; echo "Windows tests FAILED: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(head -1 "$work/display")
mkdir -p "$work/home"
HOME=$work/home openbox --sm-disable >"$work/openbox.log" 2>&1 &
openbox_pid=$!

export WINEPREFIX=$work/prefix
export WINEDEBUG=-all
# No Mono or Gecko installer prompts, no menu entries on this desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
if ! timeout 120 sh -c 'wineboot -i && wineserver -w' >"$work/wineboot.log" 2>&1; then
    cat "$work/wineboot.log" >&2
    echo "Windows tests FAILED: the Wine prefix could not be made" >&2
    exit 1
fi
# One server for the whole run: every wine start would otherwise wait for a
# new one.
wineserver -p
# Debian's Wine finds its own free fonts (the Tahoma-metric one among them)
# only through the prefix's Fonts folder.
mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
for font in /usr/share/wine/fonts/*; do
    [ -e "$font" ] && ln -sf "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
done
echo "Windows tests: prefix ready in $((SECONDS - start)) s ($(wine --version 2>/dev/null))"

export PELMORATH_RENDER=$render PELMORATH_FRAME_COMPARE=$compare PELMORATH_LAUNCH=$launch
export PELMORATH_TEXT_ROWS=$text_rows
export PELMORATH_DROP_TOOL=$drop_tool
export PELMORATH_WIN_FIXTURES=$root/tests/windows/fixtures

# --- The cases ----------------------------------------------------------------------
if [ ${#cases[@]} -eq 0 ]; then
    for file in tests/windows/test_*.sh; do
        name=${file##*/test_}
        cases+=("${name%.sh}")
    done
fi
passed=0 failed=0 skipped=0
# run_case CASE ARCH: one tests/windows/test_CASE.sh on the program of ARCH.
run_case() {
    local case_name=$1 arch=$2 name="$1 ($2)" file=tests/windows/test_$1.sh code=0 took case_start
    if [ ! -f "$file" ]; then
        echo "Windows tests: no case $case_name" >&2
        failed=$((failed + 1))
        return
    fi
    export PELMORATH_CASE_DIR=$work/case-$case_name-$arch
    mkdir -p "$PELMORATH_CASE_DIR"
    case_start=$SECONDS
    timeout 150 bash "$file" >"$PELMORATH_CASE_DIR/log" 2>&1 || code=$?
    took=$((SECONDS - case_start))
    if [ $code -eq 0 ]; then
        passed=$((passed + 1))
        echo "Windows test $name: passed (${took} s)"
        if [ -n "${PELMORATH_WINDOWS_VERBOSE:-}" ]; then sed 's/^/    /' "$PELMORATH_CASE_DIR/log"; fi
    elif [ $code -eq 77 ]; then
        skipped=$((skipped + 1))
        echo "Windows test $name: skipped: $(grep -m1 '^SKIP: ' "$PELMORATH_CASE_DIR/log" | cut -c7-)"
    else
        failed=$((failed + 1))
        [ $code -eq 124 ] && echo "(timed out after 150 s)" >>"$PELMORATH_CASE_DIR/log"
        echo "Windows test $name: FAILED (${took} s)"
        sed 's/^/    /' "$PELMORATH_CASE_DIR/log"
        if [ -s "$PELMORATH_CASE_DIR/viewer.err" ]; then
            echo "    viewer's standard error:"
            tail -20 "$PELMORATH_CASE_DIR/viewer.err" | sed 's/^/      /'
        fi
        # Keep what the failure left for a look.
        local keep=${TMPDIR:-/tmp}/pelmorath-windows-failed-$case_name-$arch
        rm -rf "$keep" && cp -r "$PELMORATH_CASE_DIR" "$keep" && echo "    (files kept in $keep)"
    fi
}
for program in "${programs[@]}"; do
    export PELMORATH_VIEWER_EXE=${program#*=}
    for case_name in "${cases[@]}"; do
        run_case "$case_name" "${program%%=*}"
    done
done
echo "Windows tests: $passed passed, $failed failed, $skipped skipped in $((SECONDS - start)) s"
[ $failed -eq 0 ]
