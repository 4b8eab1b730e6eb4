# Helpers of the window tests: a virtual display of the test's own, a window
# manager, the viewer, screenshots, the store and waiting on conditions.
# Everything started here is stopped by the EXIT trap, by process id.

: "${PREVIEW:?PREVIEW must name the viewer}"
: "${RENDER:?RENDER must name pelmorath-render}"
: "${SCREEN_TOOL:?SCREEN_TOOL must name screen-tool}"
: "${FIXTURES:?FIXTURES must name the fixtures folder}"
ARTIFACTS=${ARTIFACTS:-}

for tool in Xvfb xdotool xwd xdpyinfo xprop wmctrl openbox; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (scripts/deps.sh lists it)"
        exit 77
    fi
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/pelmorath-window-XXXXXX")
export XDG_CONFIG_HOME=$WORK/config
export PELMORATH_DEBUG_OUTPUT=$WORK/debug.txt
STORE=$XDG_CONFIG_HOME/pelmorath-preview/registry.reg
mkdir -p "$XDG_CONFIG_HOME" "$WORK/home"
unset WAYLAND_DISPLAY
XVFB_PID=
WM_PID=
VIEWER_PID=
WID=
SHOT=$WORK/shot.xwd

# ended PID: the process has ended (it may still wait to be reaped).
ended() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    stat=${stat##*) }
    [ "${stat%% *}" = Z ]
}

stop_pid() {
    local pid=$1
    [ -n "$pid" ] || return 0
    kill "$pid" 2>/dev/null || return 0
    local i
    for i in $(seq 50); do
        ended "$pid" && break
        sleep 0.05
    done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

cleanup() {
    stop_pid "$VIEWER_PID"
    stop_pid "$WM_PID"
    stop_pid "$XVFB_PID"
    stop_pid "${SLOW_PROXY_PID:-}"
    [ -z "${SLOW_DISPLAY:-}" ] || rm -f "/tmp/.X11-unix/X${SLOW_DISPLAY#:}"
    rm -rf "$WORK"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    if [ -n "$ARTIFACTS" ]; then
        mkdir -p "$ARTIFACTS"
        [ -f "$SHOT" ] && "$SCREEN_TOOL" png "$SHOT" "$ARTIFACTS/last-screenshot.png" 2>/dev/null || true
        for f in "$WORK"/*.png "$WORK/err" "$WORK/out" "$STORE" "$PELMORATH_DEBUG_OUTPUT"; do
            [ -f "$f" ] && cp "$f" "$ARTIFACTS/" 2>/dev/null || true
        done
        echo "artifacts in $ARTIFACTS" >&2
    fi
    [ -f "$WORK/err" ] && { echo "--- viewer's standard error (last lines):" >&2; tail -n 5 "$WORK/err" >&2; }
    exit 1
}

# wait_until SECONDS COMMAND...: polls COMMAND until it succeeds.
wait_until() {
    local limit=$1
    shift
    local deadline=$(($(date +%s%N) + limit * 1000000000))
    until "$@"; do
        [ "$(date +%s%N)" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

# --- The display ------------------------------------------------------------

# start_display [XVFB-OPTION...]: a display of the test's own.
start_display() {
    : >"$WORK/display"
    # -noreset: the server would start afresh (pointer and all) whenever its
    # last client leaves, e.g. between two runs of the viewer.
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset "$@" 3>"$WORK/display" \
        >"$WORK/xvfb.log" 2>&1 &
    XVFB_PID=$!
    wait_until 30 grep -q '^[0-9]' "$WORK/display" || fail "Xvfb did not start"
    export DISPLAY=":$(head -n 1 "$WORK/display")"
    wait_until 30 xdpyinfo >/dev/null 2>&1 || fail "display $DISPLAY does not answer"
    park_pointer
}

start_window_manager() {
    HOME=$WORK/home openbox --sm-disable >"$WORK/openbox.log" 2>&1 &
    WM_PID=$!
    wait_until 30 wmctrl -m >/dev/null 2>&1 || fail "openbox did not start"
}

# Out of the way of every window, so that no motion reaches the viewer unasked.
park_pointer() {
    xdotool mousemove 1023 767
}

# --- The viewer ---------------------------------------------------------------

# start_viewer ARG...: starts the viewer and waits for its window.
# LAUNCH, when set, is a command that runs the viewer (as env ...).
start_viewer() {
    : >"$WORK/err"
    ${LAUNCH:-} "$PREVIEW" "$@" >"$WORK/out" 2>"$WORK/err" &
    VIEWER_PID=$!
    local title="Pelmorath Preview [$*]"
    window_up() {
        find_window "$title" && return 0
        viewer_ended && fail "the viewer ended before it showed its window"
        return 1
    }
    wait_until 30 window_up || fail "no visible window named '$title'"
    xdotool windowfocus --sync "$WID" 2>/dev/null || true
}

find_window() {
    local pattern
    # xdotool takes a regular expression: match the title literally.
    pattern="^$(printf '%s' "$1" | sed 's/[][\.*^$(){}+?|]/\\&/g')\$"
    WID=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1)
    [ -n "$WID" ]
}

viewer_ended() { ended "$VIEWER_PID"; }

# wait_exit SECONDS: waits for the viewer to end; sets EXIT_CODE.
wait_exit() {
    wait_until "$1" viewer_ended || fail "the viewer did not end"
    EXIT_CODE=0
    wait "$VIEWER_PID" || EXIT_CODE=$?
    VIEWER_PID=
}

# close_window: closes the window as the user does, through the window manager
# when one runs, else through the window's close request.
close_window() {
    if [ -n "$WM_PID" ]; then
        wmctrl -i -c "$WID"
    else
        xdotool windowfocus --sync "$WID" 2>/dev/null || true
        xdotool key alt+F4
    fi
}

press() { xdotool key "$@"; }

# --- Screenshots ----------------------------------------------------------------

screenshot() {
    xwd -id "$WID" -silent >"$SHOT.tmp" 2>/dev/null && mv "$SHOT.tmp" "$SHOT"
}

client_size() {
    screenshot || fail "cannot take a screenshot"
    read -r CLIENT_W CLIENT_H < <("$SCREEN_TOOL" size "$SHOT")
}

# expect_frame NAME RENDER-OPTION...: the frame pelmorath-render paints for
# the view, at the window's client size, as $WORK/NAME.png.
expect_frame() {
    local name=$1
    shift
    client_size
    "$RENDER" "$SCRIPT" --png "$WORK/$name.png" --size "${CLIENT_W}x${CLIENT_H}" "$@" \
        >/dev/null 2>&1 || fail "pelmorath-render failed for $name"
}

shows() {
    screenshot && "$SCREEN_TOOL" compare "$SHOT" "$WORK/$1.png" ${2:+"$2"} >"$WORK/compare.txt"
}

# wait_frame NAME [REGION]: waits until the window shows the expected frame.
wait_frame() {
    wait_until 20 shows "$@" || fail "the window does not show '$1': $(cat "$WORK/compare.txt")"
}

# --- The store ------------------------------------------------------------------

# seed_store NAME=VALUE...: writes a store with these DWORD values.
seed_store() {
    mkdir -p "$(dirname "$STORE")"
    {
        printf 'Windows Registry Editor Version 5.00\r\n\r\n'
        printf '[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]\r\n'
        local pair
        for pair in "$@"; do
            printf '"%s"=dword:%08x\r\n' "${pair%%=*}" "$((${pair#*=} & 0xFFFFFFFF))"
        done
    } >"$STORE"
}

# stored NAME [BOARD]: the signed value of a DWORD in the settings key, or in
# the record of the board script at the whole path BOARD, or "missing".
stored() {
    local hex
    hex=$(tr -d '\r' <"$STORE" 2>/dev/null |
        SECTION="[HKEY_CURRENT_USER\\Software\\Pelmorath Preview]" BOARD=${2:-} awk '
            function flush() { if (inside || (ENVIRON["BOARD"] != "" && board && path == ENVIRON["BOARD"])) printf "%s", lines; lines = "" }
            /^\[/ { flush(); inside = ENVIRON["BOARD"] == "" && $0 == ENVIRON["SECTION"]; board = index($0, "\\Boards\\") > 0; path = ""; next }
            /^"Path"="/ { path = substr($0, 9, length($0) - 9) }
            { lines = lines $0 "\n" }
            END { flush() }' |
        sed -n "s/^\"$1\"=dword:\([0-9a-fA-F]\{8\}\)\$/\1/p" | tail -n 1)
    if [ -z "$hex" ]; then
        echo missing
        return
    fi
    local v=$((16#$hex))
    [ "$v" -ge 2147483648 ] && v=$((v - 4294967296))
    echo "$v"
}

# expect_stored NAME VALUE [BOARD]: as stored reads it.
expect_stored() {
    local name=$1 want=$2 board=${3:-} got
    got=$(stored "$name" "$board")
    [ "$got" = "$want" ] || fail "store holds $name=$got${board:+ for $board}, expected $want"
}
