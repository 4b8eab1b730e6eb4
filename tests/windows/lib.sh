# Helpers of the Windows tests, sourced by each tests/windows/test_*.sh.
# scripts/windows-tests.sh sets up the display and the Wine prefix and exports:
#   DISPLAY, WINEPREFIX        the virtual display and the private prefix
#   PELMORATH_VIEWER_EXE       the Windows program under test
#   PELMORATH_RENDER           the headless renderer (empty when not built)
#   PELMORATH_FRAME_COMPARE    tests/windows/frame_compare.cpp, built
#   PELMORATH_LAUNCH           tests/windows/launch.cpp, built for Windows
#   PELMORATH_TEXT_ROWS        tests/windows/text_rows.cpp, built for Windows
#   PELMORATH_DROP_TOOL        tests/integration/drop_tool.cpp, built (empty
#                              without the X11 development files)
#   PELMORATH_WIN_FIXTURES     tests/windows/fixtures
#   PELMORATH_CASE_DIR         a fresh folder for this case
# A case exits 0 when it passes, 77 when it cannot run yet, anything else
# when it fails.
set -uo pipefail

readonly SKIP=77
readonly REG_KEY='HKCU\Software\Pelmorath Preview'
# The text rows of the frame (status line, two help lines, readout: 16-pixel
# cells at rows 10, 30, 50 and 70); their glyphs come from another font
# engine, so the comparison leaves them out.
readonly TEXT_ROWS=10-85
# The problem rows under them (at rows 90 and 110), drawn only when a file
# does not read: a case whose board has a problem leaves them out of the
# comparison too, and checks their text with expect_row_texts.
readonly PROBLEM_ROWS=86-125

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

skip() {
    echo "SKIP: $*"
    exit $SKIP
}

need_renderer() {
    [ -n "${PELMORATH_RENDER:-}" ] && [ -x "$PELMORATH_RENDER" ] ||
        skip "the headless renderer pelmorath-render is not built"
}

# wait_for SECONDS COMMAND...: runs COMMAND every 0.1 s until it succeeds.
wait_for() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds))
    while ! "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.1
    done
}

# --- Registry of the prefix ----------------------------------------------------

reg_clear() {
    wine reg delete "$REG_KEY" /f >/dev/null 2>&1 || true
}

# reg_set NAME=VALUE...: stores each as a REG_DWORD (signed decimal values).
reg_set() {
    local file=$PELMORATH_CASE_DIR/settings.reg pair name value
    {
        printf 'Windows Registry Editor Version 5.00\r\n\r\n'
        printf '[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n'
        for pair in "$@"; do
            name=${pair%%=*}
            value=${pair#*=}
            printf '"%s"=dword:%08x\r\n' "$name" $((value & 0xffffffff))
        done
    } >"$file"
    wine reg import "$(winepath_of "$file")" >/dev/null 2>&1 || fail "reg import of $file failed"
}

# reg_set_start_view: the registry holds only the view many cases start
# from: an 800x600 window at (10,10), the pan (450,-300), no drill offset,
# Scale 1.
reg_set_start_view() {
    reg_clear
    reg_set MainWindow_left=10 MainWindow_top=10 MainWindow_right=810 MainWindow_bottom=610 \
        MainWindow_maximized=0 XOffset=450 YOffset=-300 XDrillOffset=0 YDrillOffset=0 Scale=1
}

# The renderer's options for the view reg_set_start_view stores.
START_VIEW=(--scale 1 --pan 450,-300 --drill-offset 0,0 --mirrored 1)

# start_on_start_view [FRAME [RENDER-OPTION...]]: the viewer on the
# holes_at_scale1 board from reg_set_start_view's store, with board, width
# and height set; its first picture is the renderer's frame FRAME ("start"),
# drawn with START_VIEW and the options given.
start_on_start_view() {
    local frame=${1:-start}
    use_fixture holes_at_scale1
    board=$PELMORATH_CASE_DIR/holes_at_scale1.scr
    reg_set_start_view
    viewer_start holes_at_scale1.scr
    read -r width height < <(client_size)
    render "$frame" "$board" "$width" "$height" "${START_VIEW[@]}" "${@:2}"
    expect_frame "$frame"
}

# pointer X Y: the pointer to client (X, Y); the server hands the motion
# to the viewer before any button event that follows.
pointer() {
    xdotool mousemove --window "$VIEWER_WID" "$1" "$2"
}

# warm_pixels FIRST-LAST: "LIT WARM" of those rows of the window now.
warm_pixels() {
    shot "$PELMORATH_CASE_DIR/rows.xwd" || fail "no screenshot of the viewer"
    "$PELMORATH_FRAME_COMPARE" warm "$PELMORATH_CASE_DIR/rows.xwd" "$1"
}

# reg_values: "NAME VALUE" lines of the key, values as signed decimals,
# with the type of each value checked to be REG_DWORD.
reg_values() {
    wine reg query "$REG_KEY" 2>/dev/null | tr -d '\r' | awk '
        $2 == "REG_DWORD" {
            v = strtonum_hex($3)
            if (v >= 2147483648) v -= 4294967296
            printf "%s %d\n", $1, v
            next
        }
        NF >= 3 && $2 ~ /^REG_/ { printf "%s %s-is-not-REG_DWORD\n", $1, $2 }
        function strtonum_hex(s,    i, c, n) {
            s = tolower(s); sub(/^0x/, "", s); n = 0
            for (i = 1; i <= length(s); i++) {
                c = index("0123456789abcdef", substr(s, i, 1)) - 1
                n = n * 16 + c
            }
            return n
        }'
}

# reg_expect NAME=VALUE...: the key holds exactly these values.
reg_expect() {
    local expected actual
    expected=$(printf '%s\n' "$@" | tr '=' ' ' | sort)
    actual=$(reg_values | sort)
    [ "$expected" = "$actual" ] ||
        fail "registry of the prefix differs; expected:
$expected
found:
$actual"
}

# A Unix path as the Windows program sees it (drive Z: is the Unix root).
winepath_of() {
    printf 'Z:%s' "$(realpath "$1" | tr / '\\')"
}

# --- The viewer -----------------------------------------------------------------

# viewer_start SCRIPT: starts the viewer from the case folder with the board
# script as its one argument; its standard output and error streams go to
# viewer.out and viewer.err there. Set VIEWER_WINEDEBUG to watch a channel.
viewer_start() {
    (
        cd "$PELMORATH_CASE_DIR" || exit 1
        WINEDEBUG=${VIEWER_WINEDEBUG:--all} exec wine "$PELMORATH_VIEWER_EXE" "$1" \
            >viewer.out 2>viewer.err
    ) &
    VIEWER_PID=$!
    VIEWER_WID=""
    wait_for 40 find_window || fail "the viewer's window did not appear ($(tail -3 "$PELMORATH_CASE_DIR/viewer.err"))"
}

# viewer_launch TAIL: starts the viewer through the launcher with the command
# line "PROGRAM TAIL" exactly (TAIL is printf text, so \t and \001 work); the
# window is waited for only when WAIT_WINDOW is not 0.
viewer_launch() {
    local line=$PELMORATH_CASE_DIR/command-line.txt
    printf '%s' "$(winepath_of "$PELMORATH_VIEWER_EXE")" >"$line"
    # shellcheck disable=SC2059
    printf "$1" >>"$line"
    (
        cd "$PELMORATH_CASE_DIR" || exit 1
        WINEDEBUG=-all exec wine "$PELMORATH_LAUNCH" "$(winepath_of "$line")" >viewer.out 2>viewer.err
    ) &
    VIEWER_PID=$!
    VIEWER_WID=""
    [ "${WAIT_WINDOW:-1}" = 0 ] && return 0
    wait_for 40 find_window || fail "the viewer's window did not appear ($(tail -3 "$PELMORATH_CASE_DIR/viewer.err"))"
}

viewer_title() {
    xdotool getwindowname "$VIEWER_WID"
}

find_window() {
    VIEWER_WID=$(xdotool search --onlyvisible --name '^Pelmorath Preview \[' 2>/dev/null | head -1)
    [ -n "$VIEWER_WID" ]
}

viewer_running() {
    kill -0 "$VIEWER_PID" 2>/dev/null
}

# viewer_keys KEY...: xdotool key names, typed into the focused viewer.
viewer_keys() {
    xdotool windowactivate --sync "$VIEWER_WID" >/dev/null 2>&1 ||
        xdotool windowfocus --sync "$VIEWER_WID" >/dev/null 2>&1 || true
    xdotool key --clearmodifiers --delay 60 "$@"
}

# viewer_quit: Q, then the process must end with exit code 0.
viewer_quit() {
    viewer_keys q
    wait_for 30 sh -c "! kill -0 $VIEWER_PID 2>/dev/null" || fail "the viewer did not end after Q"
    local code=0
    wait "$VIEWER_PID" || code=$?
    [ "$code" -eq 0 ] || fail "the viewer ended with exit code $code"
}

# viewer_close: the window manager's close request (the close box), then the
# process must end with exit code 0.
viewer_close() {
    wmctrl -i -c "$VIEWER_WID" || fail "wmctrl could not close the window"
    wait_for 30 sh -c "! kill -0 $VIEWER_PID 2>/dev/null" || fail "the viewer did not end when its window was closed"
    local code=0
    wait "$VIEWER_PID" || code=$?
    [ "$code" -eq 0 ] || fail "the viewer ended with exit code $code"
}

viewer_kill() {
    if [ -n "${VIEWER_PID:-}" ] && viewer_running; then
        kill "$VIEWER_PID" 2>/dev/null
        wait "$VIEWER_PID" 2>/dev/null
    fi
}

# --- Frames ---------------------------------------------------------------------

shot() {
    xwd -id "$VIEWER_WID" -silent >"$1" 2>/dev/null
}

client_size() {
    local file=$PELMORATH_CASE_DIR/size.xwd
    shot "$file" || fail "no screenshot of the viewer"
    "$PELMORATH_FRAME_COMPARE" size "$file"
}

# render NAME SCRIPT W H OPTION...: the renderer's frame as NAME.png.
render() {
    local name=$1 script=$2 width=$3 height=$4
    shift 4
    "$PELMORATH_RENDER" "$script" --png "$PELMORATH_CASE_DIR/$name.png" \
        --size "${width}x${height}" "$@" >"$PELMORATH_CASE_DIR/$name.txt" \
        2>"$PELMORATH_CASE_DIR/$name.err" || fail "pelmorath-render $script $* failed"
}

frame_matches() {
    local png=$1
    shift
    shot "$PELMORATH_CASE_DIR/shot.xwd" &&
        "$PELMORATH_FRAME_COMPARE" diff "$PELMORATH_CASE_DIR/shot.xwd" "$png" "$TEXT_ROWS" "$@" \
            >"$PELMORATH_CASE_DIR/diff.txt" 2>&1
}

# expect_frame NAME [FIRST-LAST...]: waits (the repaint may still run) until
# the window shows NAME.png outside the text rows and the rows given; on a
# timeout it says where they differ.
expect_frame() {
    local png=$PELMORATH_CASE_DIR/$1.png
    if ! wait_for 20 frame_matches "$png" "${@:2}"; then
        cp "$PELMORATH_CASE_DIR/shot.xwd" "$PELMORATH_CASE_DIR/$1.window.xwd" 2>/dev/null
        fail "the window does not show the renderer's frame $1 (window dump kept as $PELMORATH_CASE_DIR/$1.window.xwd):
$(cat "$PELMORATH_CASE_DIR/diff.txt")"
    fi
}

# expect_row_texts FIRST-LAST TEXT...: rows FIRST-LAST of the window show
# exactly the problem rows TEXT... (the first row's text first), pixel for
# pixel as text-rows draws them in a window of the same size: both come from
# the system's font engine, so the glyphs, their colour and their places must
# agree. Nothing else may be drawn in those rows.
expect_row_texts() {
    local rows=$1 width height helper_pid helper_wid="" diff=$PELMORATH_CASE_DIR/rows-diff.txt
    shift
    read -r width height < <(client_size)
    shot "$PELMORATH_CASE_DIR/rows.viewer.xwd" || fail "no screenshot of the viewer"
    (
        cd "$PELMORATH_CASE_DIR" || exit 1
        exec wine "$PELMORATH_TEXT_ROWS" "$width" "$height" "$@" >text-rows.out 2>&1
    ) &
    helper_pid=$!
    helper_window() {
        helper_wid=$(xdotool search --onlyvisible --name '^Text rows$' 2>/dev/null | head -1)
        [ -n "$helper_wid" ]
    }
    helper_rows_match() {
        xwd -id "$helper_wid" -silent >"$PELMORATH_CASE_DIR/rows.expected.xwd" 2>/dev/null &&
            "$PELMORATH_FRAME_COMPARE" rows "$PELMORATH_CASE_DIR/rows.viewer.xwd" \
                "$PELMORATH_CASE_DIR/rows.expected.xwd" "$rows" >"$diff" 2>&1
    }
    local matched=0
    if wait_for 40 helper_window; then
        wait_for 10 helper_rows_match && matched=1
        wmctrl -i -c "$helper_wid" 2>/dev/null
    fi
    wait_for 10 sh -c "! kill -0 $helper_pid 2>/dev/null" || kill "$helper_pid" 2>/dev/null
    wait "$helper_pid" 2>/dev/null
    [ -n "$helper_wid" ] || fail "the text-rows window did not appear ($(cat "$PELMORATH_CASE_DIR/text-rows.out"))"
    [ $matched -eq 1 ] || fail "rows $rows are not the text $(printf "'%s' " "$@")as the system draws it (window dumps kept as rows.viewer.xwd and rows.expected.xwd):
$(cat "$diff")"
}

# A board script and its drill file, copied into the case folder, so the
# viewer opens it by a plain relative name.
use_fixture() {
    cp "$PELMORATH_WIN_FIXTURES/$1.scr" "$PELMORATH_WIN_FIXTURES/$1.drd" "$PELMORATH_CASE_DIR/" ||
        fail "fixture $1 missing"
}

trap viewer_kill EXIT
