#!/usr/bin/env bash
# F in the Windows viewer's first window fits the bundled example as
# pelmorath-render --fit does at that client size, and Q stores the view; a
# broken board shows its problem rows under the readout in a warm colour, a
# good one shows none, a declining G shows its note there until the view
# changes, and without a board the row says how to open one. The rows' glyphs
# come from the system's font engine: their text is checked against the same
# text drawn by the system (text-rows).
. "$(dirname "$0")/lib.sh"
need_renderer

examples=$(cd "$(dirname "$0")/../../examples" && pwd)
cp "$examples/demo.scr" "$examples/demo.drd" "$PELMORATH_CASE_DIR/" || fail "the bundled example is missing"
board=$PELMORATH_CASE_DIR/demo.scr

# warm_row FIRST-LAST: the row is drawn, mostly in a warm colour.
warm_row() {
    local lit warm
    read -r lit warm < <(warm_pixels "$1")
    [ "$warm" -gt 50 ] && [ $((warm * 2)) -gt "$lit" ]
}

# wide_window: the next start's window is 800x600, wide enough for a whole
# problem row, with the other settings left at their defaults.
wide_window() {
    reg_set MainWindow_left=10 MainWindow_top=10 MainWindow_right=810 MainWindow_bottom=610 \
        MainWindow_maximized=0
}

reg_clear
viewer_start demo.scr
read -r width height < <(client_size)
render start "$board" "$width" "$height"
expect_frame start
render fitted "$board" "$width" "$height" --fit
lit=$("$PELMORATH_FRAME_COMPARE" lit "$PELMORATH_CASE_DIR/fitted.png" "$TEXT_ROWS" "$PROBLEM_ROWS")
[ "$lit" -gt 1000 ] || fail "only $lit pixels of the fitted frame lit below the text rows"
viewer_keys f
expect_frame fitted
scale=$(sed -n 's/^\([0-9]*\) thou per pixel;.*/\1/p' "$PELMORATH_CASE_DIR/fitted.txt")
read -r lit warm < <(warm_pixels 90-105)
[ "$lit" = 0 ] || fail "a good board shows $lit pixels in the problem row"
viewer_quit
x=$(reg_values | awk '$1 == "XOffset" { print $2 }')
y=$(reg_values | awk '$1 == "YOffset" { print $2 }')
stored=$(reg_values | awk '$1 == "Scale" { print $2 }')
[ "$stored" = "$scale" ] || fail "F stored Scale $stored, pelmorath-render --fit chose $scale"
render stored "$board" "$width" "$height" --scale "$stored" --pan "$x,$y"
cmp -s "$PELMORATH_CASE_DIR/stored.png" "$PELMORATH_CASE_DIR/fitted.png" ||
    fail "the stored view ($stored, $x, $y) is not the fitted frame"
echo "ok: F fits the example at Scale $scale in ${width}x$height, stored as ($x, $y)"

# A typo on line 4 and no drill file: two rows, each warm, naming the files
# by their base names though the board was opened by its full path, the frame
# otherwise the renderer's.
sed '4s/^wire/wrie/' "$board" >"$PELMORATH_CASE_DIR/typo.scr"
reg_clear
wide_window
viewer_start "$(winepath_of "$PELMORATH_CASE_DIR/typo.scr")"
read -r width height < <(client_size)
render typo "$PELMORATH_CASE_DIR/typo.scr" "$width" "$height"
grep -qx 'unknown command in script' "$PELMORATH_CASE_DIR/typo.err" || fail "no message from the renderer"
expect_frame typo "$PROBLEM_ROWS"
for row in 90-105 110-125; do
    warm_row "$row" || fail "rows $row: $(warm_pixels "$row") pixels lit and warm"
done
read -r lit warm < <(warm_pixels 130-145)
[ "$lit" = 0 ] || fail "a third row for two problems ($lit pixels)"
expect_row_texts 86-145 'typo.scr line 4: unknown command in script (the rest of the file is not drawn)' \
    'typo.drd: no drill file'
viewer_quit
echo "ok: a typo and a missing drill file show two warm rows"

# G declining: its reason in the first row until the view changes.
printf 'wire (0 0) (40 0) (40 1) (0 1) (0 0)\n' >"$PELMORATH_CASE_DIR/traces.scr"
printf 'T1\nX100Y100\nX300Y100\n' >"$PELMORATH_CASE_DIR/traces.drd"
reg_clear
wide_window
viewer_start traces.scr
read -r width height < <(client_size)
render traces "$PELMORATH_CASE_DIR/traces.scr" "$width" "$height"
expect_frame traces
read -r lit warm < <(warm_pixels 90-105)
[ "$lit" = 0 ] || fail "a row before G"
viewer_keys g
wait_for 20 warm_row 90-105 || fail "no note after a declining G: $(warm_pixels 90-105) pixels lit and warm"
expect_row_texts 86-145 'drill alignment: no pads found in the milling path; the drill offset is unchanged'
viewer_keys Left
render traces.left "$PELMORATH_CASE_DIR/traces.scr" "$width" "$height" --pan 20,0
expect_frame traces.left
read -r lit warm < <(warm_pixels 90-105)
[ "$lit" = 0 ] || fail "the note stays after a pan ($lit pixels)"
viewer_quit
echo "ok: a declining G leaves its note until the view changes"

# No board at all.
reg_clear
wide_window
viewer_launch ''
wait_for 20 warm_row 90-105 || fail "no hint without a board: $(warm_pixels 90-105) pixels lit and warm"
[ "$(viewer_title)" = "Pelmorath Preview []" ] || fail "title '$(viewer_title)'"
expect_row_texts 86-145 'No board open: drag a board script onto this window, or start the viewer with its path'
viewer_quit
echo "ok: without a board the row says how to open one"
