#!/usr/bin/env bash
# The end of the Windows session (WM_QUERYENDSESSION, then WM_ENDSESSION,
# sent by wineboot --end-session as at logoff) saves as closing does:
# "freezing" on the debugger output, the values in the registry, and the
# viewer ends with exit code 0.
. "$(dirname "$0")/lib.sh"

use_fixture holes_at_scale1
reg_set_start_view
VIEWER_WINEDEBUG=-all,+debugstr viewer_start holes_at_scale1.scr
viewer_keys d d Left
# The keys are handled once the window shows their frame; without the
# renderer, give them a moment.
if [ -n "${PELMORATH_RENDER:-}" ]; then
    read -r width height < <(client_size)
    render keys "$PELMORATH_CASE_DIR/holes_at_scale1.scr" "$width" "$height" \
        --scale 1 --pan 470,-300 --drill-offset 4,0 --mirrored 1
    expect_frame keys
else
    sleep 2
fi
WINEDEBUG=-all wine wineboot --end-session >/dev/null 2>&1 || true
wait_for 30 sh -c "! kill -0 $VIEWER_PID 2>/dev/null" || fail "the viewer did not end with the session"
code=0
wait "$VIEWER_PID" || code=$?
[ "$code" -eq 0 ] || fail "the viewer ended with exit code $code"
debug=$(grep -a 'OutputDebugStringA' "$PELMORATH_CASE_DIR/viewer.err" | sed 's/^.*OutputDebugStringA //')
[ "$debug" = '"freezing"
"\n"' ] || fail "debugger output at the end of the session:
$debug"
echo "ok: debugger output"
values=$(reg_values)
get() { awk -v n="$1" '$1 == n { print $2 }' <<<"$values"; }
left=$(get MainWindow_left) top=$(get MainWindow_top) right=$(get MainWindow_right) bottom=$(get MainWindow_bottom)
[ -n "$left" ] && [ $((right - left)) -eq 800 ] && [ $((bottom - top)) -eq 600 ] ||
    fail "placement not saved as the window was:
$values"
reg_expect XOffset=470 YOffset=-300 XDrillOffset=4 YDrillOffset=0 Scale=1 TravelMoves=1 \
    MainWindow_left="$left" MainWindow_top="$top" MainWindow_right="$right" \
    MainWindow_bottom="$bottom" MainWindow_maximized=0
echo "ok: the values stored"
