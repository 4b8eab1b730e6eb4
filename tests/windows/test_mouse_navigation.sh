#!/usr/bin/env bash
# The wheel zooms about the pointer, a drag with the right or the middle
# button pans (also when it leaves the window), T hides the travel moves and
# is kept in the registry, and Escape ends the animation's pauses without
# ending the viewer: the real WM_MOUSEWHEEL, SetCapture and message loop.
. "$(dirname "$0")/lib.sh"
need_renderer

start_on_start_view
view() { render "$1" "$board" "$width" "$height" --mirrored 1 --drill-offset 0,0 "${@:2}"; }

# Toward the user at (300, 200): plot thou (-170, 300) stays under the pointer.
pointer 300 200
xdotool click 5
view out --scale 2 --pan 365,-450
expect_frame out
# Away from the user at (500, 400): thou (230, -100), the middle of its pixel.
pointer 500 400
xdotool click 4
view in --scale 1 --pan 250,-500
expect_frame in
echo "ok: the wheel zooms about the pointer"

# A right drag of (+37, -21), then a middle one.
pointer 200 200
xdotool mousedown 3
pointer 220 190
pointer 237 179
xdotool mouseup 3
view dragged --scale 1 --pan 287,-521
expect_frame dragged
pointer 237 179
xdotool mousedown 2
pointer 200 200
xdotool mouseup 2
view dragged2 --scale 1 --pan 250,-500
expect_frame dragged2
echo "ok: the right and the middle button drag the view"

# Out of the window to the left and below, let go there: the whole movement.
read -r cx cy < <(xwininfo -id "$VIEWER_WID" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x, y }')
pointer 300 250
xdotool mousedown 3
xdotool mousemove $((cx + 100)) $((cy + height + 40))
xdotool mousemove $((cx > 5 ? cx - 5 : 0)) $((cy + height + 60))
xdotool mouseup 3
dx=$(( (cx > 5 ? cx - 5 : 0) - cx - 300 ))
dy=$((height + 60 - 250))
view outside --scale 1 --pan $((250 + dx)),$((-500 + dy))
expect_frame outside
echo "ok: a drag out of the window pans by the whole movement"
pointer 100 100

# T hides the travel moves and brings them back; hidden is kept.
viewer_keys t
view hidden --scale 1 --pan $((250 + dx)),$((-500 + dy)) --travel-moves 0
expect_frame hidden
viewer_keys t
view shown --scale 1 --pan $((250 + dx)),$((-500 + dy))
expect_frame shown
viewer_keys t
expect_frame hidden
viewer_quit
values=$(reg_values)
[ "$(awk '$1 == "TravelMoves" { print $2 }' <<<"$values")" = 0 ] || fail "TravelMoves not stored as 0:
$values"
[ "$(awk '$1 == "XOffset" { print $2 }' <<<"$values")" = $((250 + dx)) ] || fail "the dragged pan was not stored:
$values"
echo "ok: T hides the travel moves and the registry keeps it"

# Escape during a 20-second animation: the rest at once, and the viewer goes on.
cp "$PELMORATH_WIN_FIXTURES/../../fixtures/viewer-animation.scr" "$PELMORATH_CASE_DIR/path.scr"
cp "$PELMORATH_WIN_FIXTURES/../../fixtures/viewer-animation.drd" "$PELMORATH_CASE_DIR/path.drd"
reg_set XOffset=600 YOffset=-400 Scale=1 TravelMoves=1
viewer_start path.scr
read -r width height < <(client_size)
render whole "$PELMORATH_CASE_DIR/path.scr" "$width" "$height" --scale 1 --pan 600,-400
expect_frame whole
partial() { ! frame_matches "$PELMORATH_CASE_DIR/whole.png"; }
viewer_keys p
wait_for 5 partial || fail "P: the window never showed a partial picture"
viewer_keys Escape
# More than 15 seconds of the animation were left.
wait_for 8 frame_matches "$PELMORATH_CASE_DIR/whole.png" || fail "Escape did not end the animation's pauses"
# Still running, and taking keys as ever.
viewer_running || fail "the viewer ended after Escape"
viewer_keys Left
render left "$PELMORATH_CASE_DIR/path.scr" "$width" "$height" --scale 1 --pan 620,-400
expect_frame left
viewer_quit
echo "ok: Escape ends the animation and the viewer goes on"
