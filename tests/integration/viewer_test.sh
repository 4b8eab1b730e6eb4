#!/usr/bin/env bash
# One window test of the viewer: viewer_test.sh CASE [ARG] (the cases are the
# case_* functions below). Each case starts its own display, and a window
# manager where a frame or maximising matters.
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
. "$HERE/viewer_lib.sh"

# The board and its drill file, copied so that a case may edit them.
use_board() {
    cp "$FIXTURES/viewer-board.scr" "$WORK/board.scr"
    cp "$FIXTURES/viewer-board.drd" "$WORK/board.drd"
    SCRIPT=$WORK/board.scr
}

# Options of the display start_on_board starts (none: the server's defaults).
XVFB_OPTIONS=()

# A 600 by 500 window with the board in view (origin at client (420, 350)).
seed_board_view() {
    seed_store XOffset=400 YOffset=-450 \
        MainWindow_left=10 MainWindow_top=10 MainWindow_right=610 MainWindow_bottom=510 \
        MainWindow_maximized=0
}

start_on_board() {
    start_display "${XVFB_OPTIONS[@]}"
    use_board
    seed_board_view
    start_viewer "$SCRIPT"
    expect_frame start --pan 400,-450
    wait_frame start
}

# step SHIFT KEY RENDER-OPTION...: presses KEY (with Shift held when SHIFT is
# 1) and waits for the frame of the view the options describe.
step() {
    local shifted=$1 key=$2 name=$2
    shift 2
    [ "$shifted" = 1 ] && name="Shift+$key"
    expect_frame step "$@"
    if [ "$shifted" = 1 ]; then xdotool keydown Shift_L; fi
    press "$key"
    wait_until 20 shows step || {
        [ "$shifted" = 1 ] && xdotool keyup Shift_L
        fail "after $name the window does not show $*: $(cat "$WORK/compare.txt")"
    }
    if [ "$shifted" = 1 ]; then xdotool keyup Shift_L; fi
}

# The board without its drill file: every repaint says so once on the
# standard error stream, so the lines count the repaints.
start_on_board_counting() {
    start_display
    use_board
    rm "$WORK/board.drd"
    seed_board_view
    start_viewer "$SCRIPT"
    expect_frame start --pan 400,-450
    wait_frame start
}

# repaints: how many repaints the viewer has made (see start_on_board_counting).
repaints() { grep -cxF "couldn't get excellon file '$WORK/board.drd'" "$WORK/err" || true; }

quit_and_check_exit() {
    press q
    wait_exit 20
    [ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
}

case_first_frame() {
    start_on_board
    [ "$CLIENT_W" = 600 ] && [ "$CLIENT_H" = 500 ] || fail "client area ${CLIENT_W}x$CLIENT_H, expected 600x500"
}

case_pan_keys() {
    start_on_board
    step 0 Left --pan 420,-450
    step 1 Left --pan 620,-450
    step 0 Up --pan 620,-430
    step 1 Up --pan 620,-230
    step 0 Right --pan 600,-230
    step 1 Right --pan 400,-230
    step 0 Down --pan 400,-250
    step 1 Down --pan 400,-450
    step 0 Left --pan 420,-450
    quit_and_check_exit
    expect_stored XOffset 420
    expect_stored YOffset -450
}

case_drill_keys() {
    start_on_board
    local v=(--pan 400,-450)
    step 0 d "${v[@]}" --drill-offset 2,0
    step 1 d "${v[@]}" --drill-offset 22,0
    step 0 w "${v[@]}" --drill-offset 22,2
    step 1 w "${v[@]}" --drill-offset 22,22
    step 1 z "${v[@]}" --drill-offset 0,0
    step 0 a "${v[@]}" --drill-offset -2,0
    step 1 a "${v[@]}" --drill-offset -22,0
    step 0 s "${v[@]}" --drill-offset -22,-2
    step 1 s "${v[@]}" --drill-offset -22,-22
    quit_and_check_exit
    expect_stored XDrillOffset -22
    expect_stored YDrillOffset -22
}

case_zoom_and_home_keys() {
    start_on_board
    local v=(--pan 400,-450)
    step 0 minus "${v[@]}" --scale 2
    step 0 KP_Subtract "${v[@]}" --scale 3
    step 1 minus "${v[@]}" --scale 4
    step 1 KP_Subtract "${v[@]}" --scale 5
    step 0 equal "${v[@]}" --scale 4
    step 0 KP_Add "${v[@]}" --scale 3
    step 1 KP_Add "${v[@]}" --scale 2
    # plus is Shift and the equals key on this keyboard.
    step 0 plus "${v[@]}" --scale 1
    step 1 Home --scale 1
    quit_and_check_exit
    expect_stored Scale 1
    expect_stored XOffset 0
    expect_stored YOffset 0
}

case_mirror_and_unlisted_keys() {
    start_on_board
    step 0 m --pan 400,-450 --mirrored 0
    step 1 m --pan 400,-450 --mirrored 1
    # Every repaint reads the files again: an edited board shows at any key.
    cp "$FIXTURES/viewer-board-edited.scr" "$SCRIPT"
    step 0 Return --pan 400,-450
    cp "$FIXTURES/viewer-board.scr" "$SCRIPT"
    step 0 Control_L --pan 400,-450
    cp "$FIXTURES/viewer-board-edited.scr" "$SCRIPT"
    step 0 x --pan 400,-450
    quit_and_check_exit
}

case_shift_alone() {
    start_on_board_counting
    expect_frame unchanged --pan 400,-450 --mouse 300,200
    local before
    before=$(repaints)
    xdotool keydown Shift_L
    press Shift_R
    # The readout is drawn without a repaint: once it shows the new mouse
    # position, the Shift presses before it have been handled.
    xdotool mousemove --window "$WID" 300 200
    wait_until 20 shows unchanged || {
        xdotool keyup Shift_L
        fail "Shift alone changed the window: $(cat "$WORK/compare.txt")"
    }
    xdotool keyup Shift_L
    [ "$(repaints)" = "$before" ] || fail "Shift alone repainted ($before repaints before, $(repaints) after)"
    press Return
    one_more() { [ "$(repaints)" = $((before + 1)) ]; }
    wait_until 20 one_more || fail "Return did not repaint once ($before repaints before, $(repaints) after)"
}

case_held_key_repeats() {
    # Holding a key is a length of time by nature; every repeat is one
    # message and applies its step once. The keys repeat from 200 ms on,
    # every 40 ms, here (the server's default waits 660 ms).
    XVFB_OPTIONS=(-ardelay 200 -arinterval 40)
    start_on_board
    xdotool keydown Left
    sleep 0.6
    xdotool keyup Left
    quit_and_check_exit
    local x
    x=$(stored XOffset)
    [ "$x" -ge 440 ] || fail "holding Left panned to $x: it did not repeat"
    [ $(((x - 400) % 20)) = 0 ] || fail "holding Left panned to $x, not a whole number of 20-pixel steps"
}

case_mouse_readout() {
    start_on_board
    expect_frame clicked --pan 400,-450 --anchor 100,120 --mouse 100,120
    xdotool mousemove --window "$WID" 100 120 click 1
    wait_frame clicked
    expect_frame moved --pan 400,-450 --anchor 100,120 --mouse 150,90
    park_pointer
    xdotool mousemove --window "$WID" 150 90
    wait_frame moved
    # The readout survives a repaint, in thou at the new scale.
    step 0 minus --pan 400,-450 --scale 2 --anchor 100,120 --mouse 150,90
}

# start_on_animation BOARD: a path of cutting moves along client row 400 of
# an 800 by 600 window, 378 pixels long: viewer-animation-short, 80 moves
# (4 seconds of animation), or viewer-animation, 400 moves (20 seconds).
start_on_animation() {
    start_display
    cp "$FIXTURES/$1.scr" "$WORK/path.scr"
    cp "$FIXTURES/viewer-animation.drd" "$WORK/path.drd"
    SCRIPT=$WORK/path.scr
    seed_store XOffset=600 YOffset=-400 \
        MainWindow_left=10 MainWindow_top=10 MainWindow_right=810 MainWindow_bottom=610 \
        MainWindow_maximized=0
    start_viewer "$SCRIPT"
    expect_frame start --pan 600,-400
    wait_frame start
    FULL_ROW=$("$SCREEN_TOOL" count "$SHOT" FFFFFF 0,400,800,1)
    [ "$FULL_ROW" -gt 300 ] || fail "the path covers only $FULL_ROW pixels of its row"
}

row_white() { "$SCREEN_TOOL" count "$SHOT" FFFFFF "0,$1,800,1"; }

# Waits until the row shows part of the path: more than AFTER pixels and
# fewer than the whole. Sets PARTIAL.
partly_drawn() {
    screenshot || return 1
    PARTIAL=$(row_white 400)
    [ "$PARTIAL" -gt "$1" ] && [ "$PARTIAL" -lt "$FULL_ROW" ]
}

case_animation() {
    start_on_animation viewer-animation-short
    press p
    wait_until 20 partly_drawn 0 || fail "P did not start an animated repaint"
    cp "$SHOT" "$WORK/early.xwd"
    # Up at once, while most of the animation is still to come (a slow
    # build's screenshots would otherwise let it end first): the rest of the
    # path goes on being drawn, 20 rows lower.
    press Up
    both_rows() {
        screenshot || return 1
        [ "$(row_white 400)" -gt 0 ] && [ "$(row_white 400)" -lt "$FULL_ROW" ] && [ "$(row_white 420)" -gt 0 ]
    }
    wait_until 20 both_rows || fail "Up pressed during the animation did not change the rest of it"
    "$SCREEN_TOOL" compare "$SHOT" "$WORK/early.xwd" >/dev/null && fail "two frames of the animation are equal"
    # Then the one repaint that the key asked for, not animated, shows the whole path moved.
    expect_frame final --pan 600,-380
    wait_until 40 shows final || fail "after the animation: $(cat "$WORK/compare.txt")"
    quit_and_check_exit
}

case_quit_during_animation() {
    start_on_animation viewer-animation
    press p
    wait_until 20 partly_drawn 0 || fail "P did not start an animated repaint"
    local pressed
    pressed=$(date +%s)
    press q
    # The animation had more than 15 seconds to go: the viewer must end
    # right after the repaint instead.
    wait_exit 30
    local took=$(($(date +%s) - pressed))
    [ "$took" -le 8 ] || fail "the viewer took ${took}s to quit after Q during the animation"
    [ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
    cmp -s <(printf 'freezing\n') "$PELMORATH_DEBUG_OUTPUT" || fail "debugger output: $(cat -A "$PELMORATH_DEBUG_OUTPUT")"
    expect_stored YOffset -400
}

case_quit_debug_output() {
    start_on_board
    quit_and_check_exit
    [ -f "$PELMORATH_DEBUG_OUTPUT" ] || fail "nothing written to the debugger output"
    cmp -s <(printf 'freezing\n') "$PELMORATH_DEBUG_OUTPUT" || fail "debugger output: $(cat -A "$PELMORATH_DEBUG_OUTPUT")"
    [ ! -s "$WORK/err" ] || fail "unexpected standard error output: $(cat "$WORK/err")"
}

case_alt_keys() {
    start_on_board_counting
    # Keys held with Alt are no commands, and no repaint: the readout drawn
    # after them shows that they were handled and changed nothing.
    expect_frame unchanged --pan 400,-450 --mouse 300,200
    local before
    before=$(repaints)
    press alt+d alt+Left alt+m F10
    xdotool mousemove --window "$WID" 300 200
    wait_frame unchanged
    [ "$(repaints)" = "$before" ] || fail "keys held with Alt repainted ($before repaints before, $(repaints) after)"
    # Alt+F4 closes the window even without a window manager.
    press alt+F4
    wait_exit 20
    [ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
    cmp -s <(printf 'freezing\n') "$PELMORATH_DEBUG_OUTPUT" || fail "debugger output: $(cat -A "$PELMORATH_DEBUG_OUTPUT")"
    expect_stored XDrillOffset 0
    expect_stored MainWindow_left 10
    expect_stored MainWindow_right 610
}

# hole_near X Y SCALE: succeeds when the orange cross of the first hole, in
# the last screenshot, is centred within one pixel of client (X, Y). The box
# searched holds the cross at SCALE and not the cross of the plot origin.
hole_near() {
    local half=$((30 / $3 + 2)) at hx hy
    at=$("$SCREEN_TOOL" locate "$SHOT" FF640A "$(($1 - half)),$(($2 - half)),$((2 * half + 1)),$((2 * half + 1))") ||
        fail "no orange cross near ($1, $2)"
    read -r hx hy <<<"$at"
    local dx=$((hx - $1)) dy=$((hy - $2))
    [ "${dx#-}" -le 1 ] && [ "${dy#-}" -le 1 ] || fail "the marked hole is at ($hx, $hy), the pointer at ($1, $2)"
}

# wheel BUTTON X Y RENDER-OPTION...: turns the wheel a notch (4 away from
# the user, 5 toward) with the pointer at client (X, Y), and waits for the
# frame of the view the options describe. The server hands the motion to
# the viewer before the click: no pause between them.
wheel() {
    local button=$1 x=$2 y=$3
    shift 3
    expect_frame step "$@" --mouse "$x,$y"
    xdotool mousemove --window "$WID" "$x" "$y"
    xdotool click "$button"
    wait_until 20 shows step || fail "after wheel button $button at ($x, $y) the window does not show $*: $(cat "$WORK/compare.txt")"
}

case_wheel_zoom() {
    start_display
    use_board
    # One hole, so that nothing is drawn over its orange cross.
    printf '%%\r\nT1\r\nX0Y0\r\n' >"$WORK/board.drd"
    seed_board_view
    start_viewer "$SCRIPT"
    expect_frame start --pan 400,-450
    wait_frame start
    hole_near 269 275 1
    # Plot thou (-151, 75) lies under the hole's pixel; the pan keeps it
    # there at the next scale, as near as whole pixels allow.
    wheel 5 269 275 --scale 2 --pan 324,-488
    hole_near 269 275 2
    step 0 Left --scale 2 --pan 344,-488 --mouse 269,275
    step 0 Down --scale 2 --pan 344,-508 --mouse 269,275
    wheel 5 289 255 --scale 3 --pan 319,-521
    hole_near 289 255 3
    # The keys zoom about the plot origin, as always.
    local i
    for i in 4 5 6 7 8 9 10; do step 0 minus --scale "$i" --pan 319,-521 --mouse 289,255; done
    # A notch in divides Scale by 1.25: thou (-154, 74) stays under the pointer.
    wheel 4 324 272 --scale 8 --pan 323,-519
    hole_near 324 272 8
    quit_and_check_exit
    expect_stored Scale 8
    expect_stored XOffset 323
    expect_stored YOffset -519
}

# client_origin: sets CLIENT_X and CLIENT_Y to the screen position of the
# client area's top-left pixel.
client_origin() {
    CLIENT_X=$(xwininfo -id "$WID" | sed -n 's/.*Absolute upper-left X: *\(-*[0-9]*\).*/\1/p')
    CLIENT_Y=$(xwininfo -id "$WID" | sed -n 's/.*Absolute upper-left Y: *\(-*[0-9]*\).*/\1/p')
}

case_drag_pans() {
    start_on_board
    local button x=400 y=-450
    for button in 3 2; do
        # Right, then middle: each drag of (+37, -21) moves the picture by that.
        xdotool mousemove --window "$WID" 200 200
        xdotool mousedown "$button"
        xdotool mousemove --window "$WID" 220 190
        xdotool mousemove --window "$WID" 237 179
        xdotool mouseup "$button"
        x=$((x + 37))
        y=$((y - 21))
        expect_frame dragged --pan "$x,$y" --mouse 237,179
        wait_frame dragged
    done
    # A drag that leaves the window and ends outside it pans by the whole
    # movement; the readout keeps the last point inside the window.
    client_origin
    xdotool mousemove --window "$WID" 300 250
    xdotool mousedown 3
    xdotool mousemove "$((CLIENT_X + 300 - 280))" "$((CLIENT_Y + 250 + 290))"
    xdotool mousemove "$((CLIENT_X - 5))" "$((CLIENT_Y + 250 + 300))"
    xdotool mouseup 3
    expect_frame outside --pan "$((474 - 305)),$((-492 + 300))" --mouse 300,250
    wait_frame outside
    # Back inside without a button: only the readout moves.
    expect_frame back --pan 169,-192 --mouse 100,100
    xdotool mousemove --window "$WID" 100 100
    wait_frame back
    quit_and_check_exit
    expect_stored XOffset 169
    expect_stored YOffset -192
}

case_travel_key() {
    # A store of a viewer without the key: the travel moves are shown.
    start_on_board
    step 0 t --pan 400,-450 --travel-moves 0
    quit_and_check_exit
    expect_stored TravelMoves 0
    expect_stored XOffset 400
    # Hidden at the next start too; T brings them back.
    start_viewer "$SCRIPT"
    expect_frame hidden --pan 400,-450 --travel-moves 0
    wait_frame hidden
    step 1 t --pan 400,-450
    quit_and_check_exit
    expect_stored TravelMoves 1
}

case_escape_during_animation() {
    start_on_animation viewer-animation
    press p
    wait_until 20 partly_drawn 0 || fail "P did not start an animated repaint"
    local pressed
    pressed=$(date +%s)
    press Escape
    # The animation had more than 15 seconds to go: the rest is drawn at once.
    expect_frame whole --pan 600,-400
    wait_until 20 shows whole || fail "after Escape: $(cat "$WORK/compare.txt")"
    local took=$(($(date +%s) - pressed))
    [ "$took" -le 8 ] || fail "the rest of the animation took ${took}s after Escape"
    viewer_ended && fail "the viewer ended after Escape"
    # Still running, and taking keys as ever.
    step 0 Left --pan 620,-400
    quit_and_check_exit
    cmp -s <(printf 'freezing\n') "$PELMORATH_DEBUG_OUTPUT" || fail "debugger output: $(cat -A "$PELMORATH_DEBUG_OUTPUT")"
}

case_units_key() {
    # U: thou, mm, inch, thou; the status line and the readout in each, the
    # travel moves' state said in mm and inch.
    start_on_board
    local v=(--pan 400,-450)
    step 0 u "${v[@]}" --units mm
    step 0 u "${v[@]}" --units inch
    step 0 t "${v[@]}" --units inch --travel-moves 0
    step 0 u "${v[@]}" --travel-moves 0
    step 0 t "${v[@]}"
    # A store without Units was never written to by this run until now.
    [ "$(stored Units)" = missing ] || fail "Units stored before the run ended: $(stored Units)"
    step 0 u "${v[@]}" --units mm
    quit_and_check_exit
    expect_stored Units 1
    # Kept for the next start.
    start_viewer "$SCRIPT"
    expect_frame kept "${v[@]}" --units mm
    wait_frame kept
    step 0 u "${v[@]}" --units inch
    step 0 u "${v[@]}"
    quit_and_check_exit
    expect_stored Units 0
}

case_board_measure() {
    # In mm a click marks the board point under the pointer: plot (-120, 150)
    # at client (300, 200) of the mirrored view, board point (120, 150).
    start_on_board
    step 0 u --pan 400,-450 --units mm
    local mm=(--units mm --mark 120,150)
    expect_frame clicked --pan 400,-450 "${mm[@]}" --mouse 300,200
    local orange
    orange=$("$SCREEN_TOOL" count "$WORK/clicked.png" FF640A 295,195,11,11)
    [ "$orange" -ge 16 ] || fail "the frame has $orange orange pixels at the clicked point, not the mark"
    xdotool mousemove --window "$WID" 300 200 click 1
    wait_frame clicked
    # The readout from the mark: 30 pixels right and 40 up.
    expect_frame moved --pan 400,-450 "${mm[@]}" --mouse 330,160
    xdotool mousemove --window "$WID" 330 160
    wait_frame moved
    # The mark stays on its board point through the view's changes.
    step 0 Left --pan 420,-450 "${mm[@]}" --mouse 330,160
    step 0 minus --pan 420,-450 --scale 2 "${mm[@]}" --mouse 330,160
    # A wheel notch out at (330, 160): thou (-220, 380) stays under it at Scale 3.
    wheel 5 330 160 --pan 383,-514 --scale 3 "${mm[@]}"
    step 0 plus --pan 383,-514 --scale 2 "${mm[@]}" --mouse 330,160
    step 0 m --pan 383,-514 --scale 2 --mirrored 0 "${mm[@]}" --mouse 330,160
    step 0 f --mirrored 0 --fit "${mm[@]}" --mouse 330,160
    # In inch the same mark; in thou no mark and the window's readout.
    step 0 u --mirrored 0 --fit --units inch --mark 120,150 --mouse 330,160
    step 0 u --mirrored 0 --fit --mouse 330,160 --anchor 300,200
    quit_and_check_exit
}

case_key_panel() {
    # The first window (no store): F1 shows every key over the picture, the
    # next key only closes it; ? shows it too and a click closes it.
    start_display
    use_board
    start_viewer "$SCRIPT"
    expect_frame start
    wait_frame start
    step 0 F1 --key-panel
    step 0 q
    viewer_ended && fail "Q closing the panel ended the viewer"
    step 0 question --key-panel
    expect_frame closed
    xdotool mousemove --window "$WID" 0 0 click 1
    wait_frame closed
    quit_and_check_exit
    # Without a board the frame names F1; a larger window gets the long texts.
    seed_store MainWindow_left=10 MainWindow_top=10 MainWindow_right=1010 MainWindow_bottom=710 \
        MainWindow_maximized=0
    SCRIPT=
    start_viewer
    expect_frame empty
    wait_frame empty
    step 0 F1 --key-panel
    step 0 x
    quit_and_check_exit
}

case_replay_row() {
    # 80 cutting moves of 50 ms along 378 pixels, about 4.7 pixels a move.
    # The row under the readout shows the replay going; Page Down four times
    # makes it 800 ms a move: the replay takes one message a move, so the
    # eight key messages are in after about 1.5 s, and from then on the path
    # grows by at most three moves in 1.6 s (at 50 ms a move it would be 32).
    # Escape draws the rest.
    start_on_animation viewer-animation-short
    row_lit() { screenshot && [ "$("$SCREEN_TOOL" count "$SHOT" FFFFFF 10,92,400,12)" -gt 20 ]; }
    press p
    wait_until 20 row_lit || fail "no row under the readout during the replay"
    press Next Next Next Next
    sleep 2
    partly_drawn 0 || fail "after Page Down the replay did not slow down (row 400 shows $PARTIAL pixels)"
    local slowed=$PARTIAL
    sleep 1.6
    partly_drawn 0 || fail "after Page Down the replay did not slow down (row 400 shows $PARTIAL pixels)"
    # Four moves' worth at most, for a key message still coming at 400 ms.
    [ $((PARTIAL - slowed)) -le 19 ] ||
        fail "after Page Down the path grew by $((PARTIAL - slowed)) pixels in 1.6 s (from $slowed): not 800 ms a move"
    row_lit || fail "the row went while the replay runs"
    press Escape
    expect_frame whole --pan 600,-400
    wait_until 20 shows whole || fail "after Escape: $(cat "$WORK/compare.txt")"
    # The next replay starts at 50 ms again: Page Up six times, 1 ms a move.
    press p
    wait_until 20 partly_drawn 0 || fail "P did not start a second replay"
    press Prior Prior Prior Prior Prior Prior
    wait_until 10 shows whole || fail "after Page Up the replay did not end within 10 s: $(cat "$WORK/compare.txt")"
    quit_and_check_exit
}

# outer_rect: sets OUTER to the outer rectangle of the window (frame
# included) as "L T R B", and INNER to the client size as "W H".
outer_rect() {
    local x y w h
    x=$(xwininfo -id "$WID" | sed -n 's/.*Absolute upper-left X: *\(-*[0-9]*\).*/\1/p')
    y=$(xwininfo -id "$WID" | sed -n 's/.*Absolute upper-left Y: *\(-*[0-9]*\).*/\1/p')
    w=$(xwininfo -id "$WID" | sed -n 's/.*Width: *\([0-9]*\).*/\1/p')
    h=$(xwininfo -id "$WID" | sed -n 's/.*Height: *\([0-9]*\).*/\1/p')
    local l=0 r=0 t=0 b=0 extents
    extents=$(xprop -id "$WID" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    if [ -n "$extents" ]; then IFS=, read -r l r t b <<<"$extents"; fi
    OUTER="$((x - l)) $((y - t)) $((x + w + r)) $((y + h + b))"
    INNER="$w $h"
}

stored_rect() {
    echo "$(stored MainWindow_left) $(stored MainWindow_top) $(stored MainWindow_right) $(stored MainWindow_bottom)"
}

case_close_saves_and_restores() {
    start_display
    start_window_manager
    use_board
    start_viewer "$SCRIPT"
    # Nothing stored yet: the frame at (10, 10), 400 by 400 pixels outside.
    at_default() { outer_rect; [ "$OUTER" = "10 10 410 410" ]; }
    wait_until 20 at_default || fail "the first window is at $OUTER, expected 10 10 410 410"
    expect_frame start
    wait_frame start
    step 0 Left --pan 20,0
    step 0 d --pan 20,0 --drill-offset 2,0
    step 0 minus --pan 20,0 --drill-offset 2,0 --scale 2
    # The frame to (120, 90) with a client area of 520 by 440.
    wmctrl -i -r "$WID" -e 0,120,90,520,440
    at_target() {
        outer_rect
        [[ $OUTER == "120 90 "* ]] && [ "$INNER" = "520 440" ]
    }
    wait_until 20 at_target || fail "the window manager did not move the window (now $OUTER, client $INNER)"
    local saved=$OUTER
    close_window
    wait_exit 20
    [ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
    expect_stored XOffset 20
    expect_stored YOffset 0
    expect_stored XDrillOffset 2
    expect_stored YDrillOffset 0
    expect_stored Scale 2
    expect_stored MainWindow_maximized 0
    [ "$(stored_rect)" = "$saved" ] || fail "stored rectangle $(stored_rect), the window had $saved"
    cmp -s <(printf 'freezing\n') "$PELMORATH_DEBUG_OUTPUT" || fail "debugger output: $(cat -A "$PELMORATH_DEBUG_OUTPUT")"

    : >"$PELMORATH_DEBUG_OUTPUT"
    start_viewer "$SCRIPT"
    at_saved() { outer_rect; [ "$OUTER" = "$saved" ]; }
    wait_until 20 at_saved || fail "reopened at $OUTER, saved was $saved"
    expect_frame restored --pan 20,0 --drill-offset 2,0 --scale 2
    wait_frame restored
    close_window
    wait_exit 20
    [ "$(stored_rect)" = "$saved" ] || fail "second close stored $(stored_rect), expected $saved"
}

maximised() {
    local state
    state=$(xprop -id "$WID" _NET_WM_STATE 2>/dev/null) || return 1
    [[ $state == *_NET_WM_STATE_MAXIMIZED_VERT* && $state == *_NET_WM_STATE_MAXIMIZED_HORZ* ]]
}

case_maximised_restores() {
    start_display
    start_window_manager
    use_board
    seed_board_view
    start_viewer "$SCRIPT"
    wmctrl -i -r "$WID" -b add,maximized_vert,maximized_horz
    wait_until 20 maximised || fail "the window manager did not maximise the window"
    # The enlarged window is repainted where it grew.
    local big_w big_h
    full_size() { client_size; [ "$CLIENT_W" -gt 600 ]; }
    wait_until 20 full_size || fail "the client area did not grow"
    big_w=$CLIENT_W
    big_h=$CLIENT_H
    close_window
    wait_exit 20
    expect_stored MainWindow_maximized 1

    start_viewer "$SCRIPT"
    wait_until 20 maximised || fail "the window did not reopen maximised"
    wait_until 20 full_size || fail "the reopened window is not full size"
    [ "$CLIENT_W $CLIENT_H" = "$big_w $big_h" ] || fail "reopened at ${CLIENT_W}x$CLIENT_H, was ${big_w}x$big_h"
    # The whole screen is the window now: the pointer is inside it wherever
    # it is parked, so put it at a known place.
    expect_frame restored --pan 400,-450 --mouse 300,200
    xdotool mousemove --window "$WID" 300 200
    wait_frame restored
    close_window
    wait_exit 20
    expect_stored MainWindow_maximized 1
}

# count_errors LINE [ALSO]: sets ERRORS to how many lines of the viewer's
# standard error are LINE; fails on a line that is neither LINE nor ALSO.
count_errors() {
    local line n=0
    while IFS= read -r line; do
        if [ "$line" = "$1" ]; then
            n=$((n + 1))
        elif [ $# -lt 2 ] || [ "$line" != "$2" ]; then
            fail "unexpected line on the standard error stream: '$line'"
        fi
    done <"$WORK/err"
    ERRORS=$n
}

case_missing_script() {
    start_display
    seed_board_view
    cp "$FIXTURES/viewer-board.drd" "$WORK/missing.drd"
    SCRIPT=$WORK/missing.scr
    start_viewer "$SCRIPT"
    expect_frame start --pan 400,-450
    wait_frame start
    local message="cannot open '$SCRIPT'"
    two_per_repaint() { count_errors "$message"; [ "$ERRORS" -ge 2 ] && [ $((ERRORS % 2)) = 0 ]; }
    wait_until 20 two_per_repaint || fail "expected two messages per repaint, have $ERRORS"
    local before=$ERRORS
    press Return
    more() { count_errors "$message"; [ "$ERRORS" -ge $((before + 2)) ] && [ $((ERRORS % 2)) = 0 ]; }
    wait_until 20 more || fail "a repaint did not report the script twice ($ERRORS lines after $before)"
    quit_and_check_exit

    # No path at all: an empty pair of brackets in the title, and both files reported.
    start_viewer
    both() {
        count_errors "cannot open ''" "couldn't get excellon file 'drd'"
        [ "$ERRORS" -ge 2 ] && grep -qx "couldn't get excellon file 'drd'" "$WORK/err"
    }
    wait_until 20 both || fail "no messages for the empty path"
    quit_and_check_exit
}

case_no_display() {
    use_board
    local code=0
    env -u DISPLAY -u WAYLAND_DISPLAY "$PREVIEW" "$SCRIPT" >"$WORK/out" 2>"$WORK/err" || code=$?
    [ "$code" != 0 ] || fail "the viewer reported success without a display"
    [ "$code" -lt 128 ] || fail "the viewer died of signal $((code - 128)) without a display"
    [ "$(wc -l <"$WORK/err")" = 1 ] || fail "expected one line on the standard error stream, got: $(cat "$WORK/err")"
    [ ! -e "$STORE" ] || fail "the store was written"
    [ ! -e "$PELMORATH_DEBUG_OUTPUT" ] || fail "the debugger output was written"
}

case_tail_too_long() {
    local long=$(printf 'p%.0s' $(seq 150))
    local code=0
    # 150 + 1 + 109 = 260 characters once joined.
    env -u DISPLAY "$PREVIEW" "$long" "$(printf 'q%.0s' $(seq 109))" >"$WORK/out" 2>"$WORK/err" || code=$?
    [ "$code" = 2 ] || fail "exit code $code, expected 2"
    [ "$(wc -l <"$WORK/err")" = 1 ] || fail "expected one line: $(cat "$WORK/err")"
    grep -q 259 "$WORK/err" || fail "the message does not name the limit: $(cat "$WORK/err")"
    [ ! -e "$STORE" ] || fail "the store was written"
    [ ! -e "$PELMORATH_DEBUG_OUTPUT" ] || fail "the debugger output was written"
}

# sdl_geometry NAME: the SDL backend's geometry test SdlGeometryTest.NAME of
# unit_user needs a real X display, which the unit tests do not have: here it
# gets one, first bare, then under a window manager, and it may not skip.
# --- Edits, drops, signals and a lost display ------------------------------------

# expect_frame_of NAME FILE RENDER-OPTION...: the frame for a board script at
# FILE (with the drill file beside it), rendered before the window is to show it.
expect_frame_of() {
    local name=$1 file=$2
    shift 2
    local kept=$SCRIPT
    SCRIPT=$file
    expect_frame "$name" "$@"
    SCRIPT=$kept
}

# shows_within SECONDS NAME WHAT: the window shows NAME within SECONDS of now.
shows_within() {
    wait_until "$1" shows "$2" || fail "$3 did not show within $1 s: $(cat "$WORK/compare.txt")"
}

case_edits_show_at_once() {
    start_on_board
    # The frames to come, each from a copy of what the board will hold, in a
    # folder of its own under the board's name (the problem rows name it).
    mkdir -p "$WORK/appended" "$WORK/empty" "$WORK/gone" "$WORK/noholes"
    { cat "$SCRIPT"; echo "wire (-1 -1) (7 5)"; } >"$WORK/appended/board.scr"
    : >"$WORK/empty/board.scr"
    cp "$WORK/board.drd" "$WORK/appended/board.drd"
    cp "$WORK/board.drd" "$WORK/empty/board.drd"
    cp "$WORK/board.drd" "$WORK/gone/board.drd"
    expect_frame_of appended "$WORK/appended/board.scr" --pan 400,-450
    expect_frame_of empty "$WORK/empty/board.scr" --pan 400,-450
    expect_frame_of gone "$WORK/gone/board.scr" --pan 400,-450
    "$SCREEN_TOOL" compare "$WORK/start.png" "$WORK/appended.png" >/dev/null 2>&1 && fail "the appended wire changes no pixel"

    echo "wire (-1 -1) (7 5)" >>"$SCRIPT"
    shows_within 1 appended "a wire appended"
    : >"$SCRIPT"
    shows_within 1 empty "the script truncated"
    rm "$SCRIPT"
    shows_within 1 gone "the script deleted"
    cp "$FIXTURES/viewer-board.scr" "$SCRIPT"
    shows_within 1 start "the script made again"
    # The drill file too: gone, the holes go.
    rm "$WORK/board.drd"
    cp "$FIXTURES/viewer-board.scr" "$WORK/noholes/board.scr"
    expect_frame_of noholes "$WORK/noholes/board.scr" --pan 400,-450
    cp "$FIXTURES/viewer-board.drd" "$WORK/board.drd"
    shows_within 1 start "the drill file made again"
    quit_and_check_exit
}

case_idle_does_not_repaint() {
    start_on_board_counting
    # Whatever the first showing asked for is over once the readout, drawn
    # without a repaint, shows a pointer moved after it.
    expect_frame settled --pan 400,-450 --mouse 300,200
    xdotool mousemove --window "$WID" 300 200
    wait_frame settled
    local before
    before=$(repaints)
    sleep 3
    [ "$(repaints)" = "$before" ] || fail "repainted $(($(repaints) - before)) times in 3 s with nothing changed"
    # An edit is one repaint.
    # (Under the board's name: the problem row names its missing drill file.)
    mkdir -p "$WORK/next"
    { cat "$SCRIPT"; echo "wire (-1 -1) (7 5)"; } >"$WORK/next/board.scr"
    expect_frame_of next "$WORK/next/board.scr" --pan 400,-450 --mouse 300,200
    echo "wire (-1 -1) (7 5)" >>"$SCRIPT"
    shows_within 1 next "a wire appended"
    sleep 1
    [ "$(repaints)" = $((before + 1)) ] || fail "one edit made $(($(repaints) - before)) repaints"
    quit_and_check_exit
}

# The window and the view as the signal cases leave them before the signal:
# the drill pattern slid right by D.
start_and_slide() {
    seed_board_view
    : >"$PELMORATH_DEBUG_OUTPUT"
    start_viewer "$SCRIPT"
    expect_frame start --pan 400,-450
    wait_frame start
    step 0 d --pan 400,-450 --drill-offset 2,0
}

expect_session_saved() {
    cmp -s <(printf 'freezing\n') "$PELMORATH_DEBUG_OUTPUT" || fail "$1: debugger output: $(cat -A "$PELMORATH_DEBUG_OUTPUT")"
    expect_stored XDrillOffset 2
    expect_stored XOffset 400
    expect_stored YOffset -450
    expect_stored Scale 1
    expect_stored MainWindow_left 10
    expect_stored MainWindow_top 10
    expect_stored MainWindow_right 610
    expect_stored MainWindow_bottom 510
    expect_stored MainWindow_maximized 0
    expect_stored TravelMoves 1
}

case_signals_end_as_closing_does() {
    start_display
    use_board
    # A script's background job starts with SIGINT ignored, and the viewer
    # leaves an ignored signal ignored: give it back its default first.
    LAUNCH="env --default-signal=INT"
    local signal
    for signal in TERM INT HUP; do
        start_and_slide
        kill -s "$signal" "$VIEWER_PID"
        wait_exit 10
        [ "$EXIT_CODE" = 0 ] || fail "SIG$signal: exit code $EXIT_CODE"
        expect_session_saved "SIG$signal"
        [ ! -s "$WORK/err" ] || fail "SIG$signal: standard error: $(cat "$WORK/err")"
    done
    # An ignored signal stays ignored (as under nohup): the viewer goes on.
    LAUNCH="env --ignore-signal=HUP"
    start_and_slide
    kill -s HUP "$VIEWER_PID"
    sleep 1
    viewer_ended && fail "an ignored SIGHUP ended the viewer"
    quit_and_check_exit
    LAUNCH=
}

# A display whose connections are slow to open: a proxy that holds every
# new connection for 0.4 s before it passes it on to the real server.
start_slow_display() {
    local real=${DISPLAY#:} slow
    slow=$((real + 50))
    python3 - "$real" "$slow" >"$WORK/slow-display.log" 2>&1 <<'PROXY' &
import os, socket, sys, threading, time
real, slow = sys.argv[1], sys.argv[2]
path = "/tmp/.X11-unix/X" + slow
try:
    os.unlink(path)
except FileNotFoundError:
    pass
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(path)
server.listen(16)
def pump(a, b):
    try:
        while True:
            data = a.recv(65536)
            if not data:
                break
            b.sendall(data)
    except OSError:
        pass
    for s in (a, b):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
def serve(client):
    time.sleep(0.4)
    upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    upstream.connect("/tmp/.X11-unix/X" + real)
    threading.Thread(target=pump, args=(client, upstream), daemon=True).start()
    pump(upstream, client)
while True:
    c, _ = server.accept()
    threading.Thread(target=serve, args=(c,), daemon=True).start()
PROXY
    SLOW_PROXY_PID=$!
    wait_until 10 test -S "/tmp/.X11-unix/X$slow" || fail "the slow display did not start"
    SLOW_DISPLAY=":$slow"
}

# The first moments: the handlers are in place before the display is
# touched, so a signal while the display is still being opened ends the
# viewer as closing does (exit code 0, the debugger line) rather than by the
# signal's default (143).
case_signal_at_start() {
    start_display
    use_board
    start_slow_display
    local delay
    for delay in 0.05 0.15 0.3; do
        : >"$PELMORATH_DEBUG_OUTPUT"
        DISPLAY=$SLOW_DISPLAY "$PREVIEW" "$SCRIPT" >"$WORK/out" 2>"$WORK/err" &
        VIEWER_PID=$!
        sleep "$delay"
        kill -s TERM "$VIEWER_PID"
        wait_exit 10
        [ "$EXIT_CODE" = 0 ] || fail "SIGTERM $delay s after start: exit code $EXIT_CODE"
        cmp -s <(printf 'freezing\n') "$PELMORATH_DEBUG_OUTPUT" ||
            fail "SIGTERM $delay s after start: debugger output: $(cat -A "$PELMORATH_DEBUG_OUTPUT")"
    done
}

case_display_lost() {
    start_display
    use_board
    start_and_slide
    stop_pid "$XVFB_PID"
    XVFB_PID=
    wait_exit 10
    [ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after the display went away"
    expect_session_saved "display lost"
    local want="pelmorath-preview: the connection to the display was lost; the view settings and the window placement were saved"
    cmp -s <(printf '%s\n' "$want") "$WORK/err" || fail "standard error: $(cat -A "$WORK/err")"
}

case_dropped_file_opens() {
    [ -n "${DROP_TOOL:-}" ] || { echo "SKIP: drop-tool was not built (no X11 development files)"; exit 77; }
    start_on_board
    mkdir -p "$WORK/other boards"
    local dropped="$WORK/other boards/dropped.scr"
    { cat "$FIXTURES/viewer-board.scr"; echo "wire (-1 -1) (7 5)"; } >"$dropped"
    cp "$FIXTURES/viewer-board.drd" "${dropped%scr}drd"
    expect_frame_of dropped "$dropped" --pan 400,-450
    "$DROP_TOOL" "$WID" "$dropped" || fail "the drop did not go through"
    retitled() { find_window "Pelmorath Preview [$dropped]"; }
    wait_until 10 retitled || fail "the title did not become that of the dropped file"
    wait_frame dropped
    # The dropped board is the one watched now.
    echo "wire (0 0) (3 4)" >>"$dropped"
    cp "$dropped" "$WORK/edited.scr"
    cp "$FIXTURES/viewer-board.drd" "$WORK/edited.drd"
    expect_frame_of edited "$WORK/edited.scr" --pan 400,-450
    wait_frame edited
    # A path over the limit is refused in one line; the board stays.
    local long="$WORK/$(printf 'l%.0s' $(seq 260)).scr"
    : >"$WORK/err"
    "$DROP_TOOL" "$WID" "$long" || fail "the long drop did not go through"
    said() { grep -q "the dropped file's path has" "$WORK/err"; }
    wait_until 10 said || fail "no line for the long path: $(cat "$WORK/err")"
    [ "$(wc -l <"$WORK/err")" = 1 ] || fail "standard error: $(cat "$WORK/err")"
    find_window "Pelmorath Preview [$dropped]" || fail "the title changed for a refused path"
    # A list with comment lines, the first line among them: the file opens
    # (the first board again, under another name), and the comments are no
    # entries.
    local listed="$WORK/listed.scr"
    cp "$FIXTURES/viewer-board.scr" "$listed"
    cp "$FIXTURES/viewer-board.drd" "$WORK/listed.drd"
    : >"$WORK/err"
    "$DROP_TOOL" "$WID" "# dropped by a script" "$listed" "#" || fail "the drop with comments did not go through"
    retitled_listed() { find_window "Pelmorath Preview [$listed]"; }
    wait_until 10 retitled_listed || fail "a list with comment lines did not open its file: $(cat "$WORK/err")"
    wait_frame start
    [ ! -s "$WORK/err" ] || fail "standard error: $(cat "$WORK/err")"
    quit_and_check_exit
}

case_sdl_geometry() {
    local name=${1:?usage: viewer_test.sh sdl_geometry TEST-NAME}
    : "${UNIT_USER:?UNIT_USER must name the unit_user test program}"
    start_display
    run_geometry() {
        "$UNIT_USER" --gtest_filter="SdlGeometryTest.$name" >"$WORK/gtest.txt" 2>&1 ||
            fail "SdlGeometryTest.$name failed $1: $(tail -n 30 "$WORK/gtest.txt")"
        ! grep -q 'SKIPPED' "$WORK/gtest.txt" || fail "SdlGeometryTest.$name skipped $1: $(grep SKIPPED "$WORK/gtest.txt")"
        grep -q '^\[  PASSED  \] 1 test\.$' "$WORK/gtest.txt" || fail "SdlGeometryTest.$name did not run $1: $(tail -n 12 "$WORK/gtest.txt")"
    }
    run_geometry "without a window manager"
    start_window_manager
    run_geometry "under openbox"
}

# The bundled example and its drill file, copied.
use_example() {
    local examples
    examples=$(cd "$FIXTURES/../../examples" && pwd)
    cp "$examples/demo.scr" "$examples/demo.drd" "$WORK/"
    SCRIPT=$WORK/demo.scr
}

# lit_outside_fit: how many lit pixels of the screenshot lie outside the box
# the job is fitted into (10 pixels inside the edges, below row 100), leaving
# out the text rows and the plot origin's cross at the stored pan.
lit_outside_fit() {
    local ox=$(($(stored XOffset) + 20)) oy=$(($(stored YOffset) + 800))
    "$SCREEN_TOOL" lit-outside "$SHOT" "10,100,$((CLIENT_W - 20)),$((CLIENT_H - 110))" \
        "0,10,$CLIENT_W,76" "$((ox - 5)),$((oy - 5)),11,11"
}

# fit_and_check NAME [RENDER-OPTION...]: presses F and waits for the frame
# pelmorath-render --fit paints at the client size; after Q the stored view
# paints the same frame, and nothing of the job lies outside the box.
fit_and_check() {
    local name=$1
    shift
    expect_frame "$name" --fit "$@"
    press f
    wait_frame "$name"
    cp "$SHOT" "$WORK/$name.xwd"
    quit_and_check_exit
    local scale
    scale=$(stored Scale)
    [ "$scale" -gt 1 ] || fail "$name: F stored Scale $scale"
    "$RENDER" "$SCRIPT" --png "$WORK/$name.stored.png" --size "${CLIENT_W}x${CLIENT_H}" --scale "$scale" \
        --pan "$(stored XOffset),$(stored YOffset)" "$@" >/dev/null 2>&1 || fail "pelmorath-render failed"
    "$SCREEN_TOOL" compare "$WORK/$name.png" "$WORK/$name.stored.png" >"$WORK/compare.txt" ||
        fail "$name: the stored view is not the fitted one: $(cat "$WORK/compare.txt")"
    SHOT=$WORK/$name.xwd
    local outside lit
    outside=$(lit_outside_fit)
    lit=$("$SCREEN_TOOL" lit-outside "$SHOT" 0,0,0,0 "0,10,$CLIENT_W,76")
    SHOT=$WORK/shot.xwd
    [ "$lit" -gt 1000 ] || fail "$name: only $lit pixels lit below the text rows"
    [ "$outside" = 0 ] || fail "$name: $outside lit pixels outside the box of the fit (${CLIENT_W}x$CLIENT_H)"
}

case_fit_key() {
    start_display
    start_window_manager
    use_example
    # The first window: 400 by 400 with its frame, the board out of view.
    start_viewer "$SCRIPT"
    expect_frame start
    wait_frame start
    fit_and_check first
    local small_w=$CLIENT_W
    # Maximised, where the example fits at a smaller Scale.
    start_viewer "$SCRIPT"
    wmctrl -i -r "$WID" -b add,maximized_vert,maximized_horz
    wait_until 20 maximised || fail "the window manager did not maximise the window"
    grown() { client_size; [ "$CLIENT_W" -gt $((small_w + 200)) ]; }
    wait_until 20 grown || fail "the client area did not grow"
    local first_scale
    first_scale=$(stored Scale)
    # The whole screen is the window: the pointer is in it wherever it is.
    xdotool mousemove --window "$WID" 300 200
    fit_and_check maximised --mouse 300,200
    [ "$(stored Scale)" -lt "$first_scale" ] || fail "maximised, F chose Scale $(stored Scale), first $first_scale"
    expect_stored MainWindow_maximized 1
}

case_align_key() {
    start_display
    use_example
    seed_store XOffset=600 YOffset=-300 Scale=3 \
        MainWindow_left=10 MainWindow_top=10 MainWindow_right=810 MainWindow_bottom=610 \
        MainWindow_maximized=0
    local view=(--scale 3 --pan 600,-300)
    start_viewer "$SCRIPT"
    expect_frame start "${view[@]}"
    wait_frame start
    local mirrored plain
    mirrored=$("$RENDER" "$SCRIPT" --align | sed -n 's/^.*drill offset (\([-0-9]*,[-0-9]*\)).*$/\1/p')
    plain=$("$RENDER" "$SCRIPT" --align --mirrored 0 | sed -n 's/^.*drill offset (\([-0-9]*,[-0-9]*\)).*$/\1/p')
    [ "$mirrored" = "-454,378" ] && [ "$plain" = "454,378" ] ||
        fail "pelmorath-render --align found ($mirrored) mirrored and ($plain) not"
    # The status line is part of the frame compared.
    step 0 g "${view[@]}" --drill-offset "$mirrored"
    # M after G runs G again: the offset fits the side now shown.
    step 0 m "${view[@]}" --drill-offset "$plain" --mirrored 0
    step 0 g "${view[@]}" --drill-offset "$plain" --mirrored 0
    # A slide by hand ends it: M then keeps the offset as it is.
    step 0 d "${view[@]}" --drill-offset "$((${plain%,*} + 2)),${plain#*,}" --mirrored 0
    step 0 m "${view[@]}" --drill-offset "$((${plain%,*} + 2)),${plain#*,}"
    step 0 a "${view[@]}" --drill-offset "$plain"
    step 0 m "${view[@]}" --drill-offset "$plain" --mirrored 0
    quit_and_check_exit
    expect_stored XDrillOffset 454
    expect_stored YDrillOffset 378
    [ ! -s "$WORK/err" ] || fail "unexpected standard error output: $(cat "$WORK/err")"

    # Where G declines, the problem row says why until the view changes.
    printf 'wire (0 0) (40 0) (40 1) (0 1) (0 0)\n' >"$WORK/traces.scr"
    printf 'T1\nX100Y100\nX300Y100\n' >"$WORK/traces.drd"
    SCRIPT=$WORK/traces.scr
    seed_store XOffset=600 YOffset=-300 Scale=3 XDrillOffset=12 YDrillOffset=-7 \
        MainWindow_left=10 MainWindow_top=10 MainWindow_right=810 MainWindow_bottom=610 \
        MainWindow_maximized=0
    view+=(--drill-offset 12,-7)
    start_viewer "$SCRIPT"
    expect_frame start "${view[@]}"
    wait_frame start
    expect_frame declined "${view[@]}" --align
    local amber
    amber=$("$SCREEN_TOOL" count "$WORK/declined.png" FFB000 "0,90,$CLIENT_W,16")
    [ "$amber" -gt 100 ] || fail "pelmorath-render --align shows no note in its frame ($amber amber pixels)"
    press g
    wait_frame declined
    step 0 Return "${view[@]}" --align
    view=(--scale 3 --pan 620,-300 --drill-offset 12,-7)
    step 0 Left "${view[@]}"
    step 0 Right --scale 3 --pan 600,-300 --drill-offset 12,-7
    quit_and_check_exit
    expect_stored XDrillOffset 12
}

# amber_in_row Y: how many pixels of the problem row at Y are in the warning colour.
amber_in_row() { "$SCREEN_TOOL" count "$SHOT" FFB000 "0,$1,$CLIENT_W,16"; }

case_problem_row() {
    start_display
    use_board
    seed_board_view
    sed -i '4s/^wire/wrie/' "$SCRIPT"
    start_viewer "$SCRIPT"
    expect_frame typo --pan 400,-450
    wait_frame typo
    [ "$(amber_in_row 90)" -gt 100 ] || fail "no problem row in the window"
    [ "$(amber_in_row 110)" = 0 ] || fail "a second problem row for one problem"
    # The standard error stream as ever: the one message, twice per repaint.
    count_errors "unknown command in script"
    [ "$ERRORS" -ge 2 ] && [ $((ERRORS % 2)) = 0 ] || fail "$ERRORS messages"
    # Mended, and the drill file gone: the next repaint shows that row alone.
    use_board
    rm "$WORK/board.drd"
    step 0 Return --pan 400,-450
    [ "$(amber_in_row 90)" -gt 100 ] && [ "$(amber_in_row 110)" = 0 ] || fail "the drill file's row is not the first"
    grep -qx "couldn't get excellon file '$WORK/board.drd'" "$WORK/err" || fail "no drill message: $(cat "$WORK/err")"
    # Both back: no row at all.
    use_board
    step 0 Return --pan 400,-450
    [ "$(amber_in_row 90)" = 0 ] || fail "a problem row for a good board"
    quit_and_check_exit

    # No board: the row says how to open one, in a window at (10, 10).
    seed_store MainWindow_left=10 MainWindow_top=10 MainWindow_right=610 MainWindow_bottom=510 \
        MainWindow_maximized=0
    start_viewer
    SCRIPT=
    expect_frame none
    wait_frame none
    [ "$(amber_in_row 90)" -gt 100 ] || fail "no hint in the window without a board"
    quit_and_check_exit
}


# Two boards, each keeping its own drill offset: switched by drops (a board
# script, then a drill file, which opens its script) and by restarts.
case_boards_keep_their_views() {
    [ -n "${DROP_TOOL:-}" ] || { echo "SKIP: drop-tool was not built (no X11 development files)"; exit 77; }
    start_display
    use_board
    local board=$SCRIPT
    use_example
    local example=$SCRIPT
    seed_store XOffset=600 YOffset=-300 Scale=3 XDrillOffset=0 YDrillOffset=0 \
        MainWindow_left=10 MainWindow_top=10 MainWindow_right=810 MainWindow_bottom=610 \
        MainWindow_maximized=0
    local view=(--scale 3 --pan 600,-300)
    start_viewer "$example"
    expect_frame start "${view[@]}"
    wait_frame start
    step 0 g "${view[@]}" --drill-offset -454,378

    # A board without a record opens with the stored view, not the example's offset.
    SCRIPT=$board
    expect_frame board "${view[@]}"
    "$DROP_TOOL" "$WID" "$board" || fail "the drop did not go through"
    wait_frame board
    step 0 d "${view[@]}" --drill-offset 2,0
    step 0 d "${view[@]}" --drill-offset 4,0

    # Back to the example: its offset again.
    SCRIPT=$example
    expect_frame example "${view[@]}" --drill-offset -454,378
    "$DROP_TOOL" "$WID" "$example" || fail "the drop did not go through"
    wait_frame example

    # Its drill file dropped opens the board script beside it.
    SCRIPT=$board
    expect_frame board_again "${view[@]}" --drill-offset 4,0
    "$DROP_TOOL" "$WID" "${board%scr}drd" || fail "the drop did not go through"
    retitled() { find_window "Pelmorath Preview [$board]"; }
    wait_until 10 retitled || fail "the drill file's drop did not open $board"
    wait_frame board_again
    quit_and_check_exit
    # The settings key holds the last board's view, as ever; each record its own.
    expect_stored XDrillOffset 4
    expect_stored XDrillOffset 4 "$board"
    expect_stored XDrillOffset -454 "$example"
    expect_stored YDrillOffset 378 "$example"

    # Started again on either board: its own offset.
    start_viewer "$example"
    SCRIPT=$example
    wait_frame example
    quit_and_check_exit
    start_viewer "$board"
    SCRIPT=$board
    wait_frame board_again
    quit_and_check_exit
    [ ! -s "$WORK/err" ] || fail "unexpected standard error output: $(cat "$WORK/err")"
}

# The offset G found follows the files: a CAM program writes one more wire
# (the holes start at its end) and the holes are on their pads again within
# a second. After a slide by hand the next change keeps the offset.
case_align_follows_edits() {
    start_display
    use_example
    seed_store XOffset=600 YOffset=-300 Scale=3 \
        MainWindow_left=10 MainWindow_top=10 MainWindow_right=810 MainWindow_bottom=610 \
        MainWindow_maximized=0
    local view=(--scale 3 --pan 600,-300)
    start_viewer "$SCRIPT"
    expect_frame start "${view[@]}"
    wait_frame start
    step 0 g "${view[@]}" --drill-offset -454,378

    # The frame of the new files, aligned afresh by pelmorath-render in a
    # copy under the example's name.
    mkdir -p "$WORK/next"
    { cat "$SCRIPT"; echo "wire (30 30) (20.8 10.4)"; } >"$WORK/next/demo.scr"
    cp "$WORK/demo.drd" "$WORK/next/demo.drd"
    local found
    found=$("$RENDER" "$WORK/next/demo.scr" --align 2>/dev/null | sed -n 's/^.*drill offset (\([-0-9]*,[-0-9]*\)).*$/\1/p')
    [ -n "$found" ] && [ "$found" != "-454,378" ] || fail "the appended wire leaves the offset at ($found)"
    expect_frame_of moved "$WORK/next/demo.scr" "${view[@]}" --drill-offset "$found"
    echo "wire (30 30) (20.8 10.4)" >>"$SCRIPT"
    shows_within 1 moved "the offset G finds for the new files"

    # By hand now: the next wire keeps the offset the user set.
    local slid="$((${found%,*} + 2)),${found#*,}"
    step 0 d "${view[@]}" --drill-offset "$slid"
    { cat "$SCRIPT"; echo "wire (31 31) (10.4 20.8)"; } >"$WORK/next/demo.scr"
    expect_frame_of kept "$WORK/next/demo.scr" "${view[@]}" --drill-offset "$slid"
    echo "wire (31 31) (10.4 20.8)" >>"$SCRIPT"
    shows_within 1 kept "the slid offset after the next change"
    quit_and_check_exit
    expect_stored XDrillOffset "${slid%,*}"
}

case=${1:?usage: viewer_test.sh CASE}
declare -F "case_$case" >/dev/null || { echo "no case '$case'" >&2; exit 2; }
"case_$case" "${@:2}"
echo "PASS: $case${2:+ $2}"
