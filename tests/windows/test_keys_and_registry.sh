#!/usr/bin/env bash
# The Windows viewer answers keys, quits with Q, writes "freezing" and then a
# line feed to the debugger output, and leaves the six view settings and the
# five placement values in the prefix's registry; the next start loads them
# back: the same view, and the window where it was left. Closing the window
# ends it the same way.
. "$(dirname "$0")/lib.sh"
need_renderer

use_fixture holes_at_scale1
board=$PELMORATH_CASE_DIR/holes_at_scale1.scr
reg_set_start_view

echo "--- first run: stored view, keys, a moved window, Q"
VIEWER_WINEDEBUG=-all,+debugstr viewer_start holes_at_scale1.scr
read -r width height < <(client_size)
render start "$board" "$width" "$height" --scale 1 --pan 450,-300 --drill-offset 0,0 --mirrored 1
expect_frame start

# Left pans right by 20, Down pans up by 20, each minus zooms out by one and
# the main keyboard's plus (typed with Shift) zooms in by one, D moves the
# drill by 2 and Shift+W by 20, M mirrors, Return is no command.
viewer_keys Left Down KP_Subtract minus plus d shift+w m Return
render keys "$board" "$width" "$height" --scale 2 --pan 470,-320 --drill-offset 2,20 --mirrored 0
expect_frame keys

# Move the window: the placement saved at the end is the live window's.
read -r x0 y0 < <(xwininfo -id "$VIEWER_WID" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }')
xdotool windowmove --sync "$VIEWER_WID" 150 120 >/dev/null 2>&1 || xdotool windowmove "$VIEWER_WID" 150 120
window_moved() {
    read -r x1 y1 < <(xwininfo -id "$VIEWER_WID" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }')
    [ "$x1" != "$x0" ] || [ "$y1" != "$y0" ]
}
wait_for 10 window_moved || fail "the window did not move"
viewer_quit

# Debugger output: exactly the two calls of shutdown.
debug=$(grep -a 'OutputDebugStringA' "$PELMORATH_CASE_DIR/viewer.err" | sed 's/^.*OutputDebugStringA //')
[ "$debug" = '"freezing"
"\n"' ] || fail "debugger output after Q: expected \"freezing\" and \"\\n\", found:
$debug"
echo "ok: debugger output"

# The eleven values. The window kept its outer size; its position is where it was moved.
values=$(reg_values)
get() { awk -v n="$1" '$1 == n { print $2 }' <<<"$values"; }
left=$(get MainWindow_left) top=$(get MainWindow_top)
right=$(get MainWindow_right) bottom=$(get MainWindow_bottom)
[ -n "$left" ] && [ -n "$top" ] && [ -n "$right" ] && [ -n "$bottom" ] ||
    fail "placement values missing:
$values"
[ $((right - left)) -eq 800 ] && [ $((bottom - top)) -eq 600 ] ||
    fail "saved outer size $((right - left))x$((bottom - top)), expected 800x600"
[ "$left" != 10 ] || [ "$top" != 10 ] || fail "saved placement is the start rectangle, not the moved window's"
reg_expect XOffset=470 YOffset=-320 XDrillOffset=2 YDrillOffset=20 Scale=2 TravelMoves=1 \
    MainWindow_left="$left" MainWindow_top="$top" MainWindow_right="$right" \
    MainWindow_bottom="$bottom" MainWindow_maximized=0
echo "ok: eleven values stored: $(tr '\n' ' ' <<<"$values")"

echo "--- second run: everything loads back"
viewer_start holes_at_scale1.scr
at_saved_place() {
    read -r x2 y2 < <(xwininfo -id "$VIEWER_WID" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }')
    [ "$x2" = "$x1" ] && [ "$y2" = "$y1" ]
}
wait_for 10 at_saved_place || fail "the window opened at ($x2, $y2), not where it was left ($x1, $y1)"
read -r width2 height2 < <(client_size)
[ "$width2 $height2" = "$width $height" ] || fail "client size ${width2}x${height2}, was ${width}x${height}"
# Mirrored is not kept between runs: the view starts mirrored again.
render again "$board" "$width" "$height" --scale 2 --pan 470,-320 --drill-offset 2,20 --mirrored 1
expect_frame again
echo "ok: settings and placement loaded back"

# Home homes the pan; closing the window ends the viewer as Q does and
# stores the values as they are then.
viewer_keys Home
render home "$board" "$width" "$height" --scale 2 --pan 0,0 --drill-offset 2,20 --mirrored 1
expect_frame home
viewer_close
reg_expect XOffset=0 YOffset=0 XDrillOffset=2 YDrillOffset=20 Scale=2 TravelMoves=1 \
    MainWindow_left="$left" MainWindow_top="$top" MainWindow_right="$right" \
    MainWindow_bottom="$bottom" MainWindow_maximized=0
echo "ok: closing the window stored them again"
