#!/usr/bin/env bash
# The board script's numbers converted on other cores in the Windows program:
# a board of a few megabytes (large enough to be read on workers by default)
# and a small fixture read on workers by PELMORATH_PARSE_WORKERS show the
# headless renderer's frame, which reads them the plain way, pixel for pixel
# outside the text rows, with the same messages on the standard error stream.
. "$(dirname "$0")/lib.sh"
need_renderer
unset PELMORATH_PARSE_WORKERS

placement=(MainWindow_left=10 MainWindow_top=10 MainWindow_right=810 MainWindow_bottom=610
    MainWindow_maximized=0)

# About 3 MB of wires of 2 to 60 points between -2 and 160 mm, a CR LF now
# and then, and a line at the end that stops the reading.
awk 'BEGIN {
    srand(18); print "layer 1"; bytes = 0
    while (bytes < 3000000) {
        line = "wire"; n = 2 + int(rand() * 59)
        for (i = 0; i < n; i++) line = line sprintf(" (%.4f %.4f)", rand() * 162 - 2, rand() * 162 - 2)
        if (rand() < 0.1) line = line "\r"
        print line; bytes += length(line) + 1
    }
    print "oops"; print "wire (500 500)"
}' >"$PELMORATH_CASE_DIR/large.scr"
printf 'T1\r\nX0Y0\r\nX10400Y-5200\r\n' >"$PELMORATH_CASE_DIR/large.drd"

cases=(
    "large default 300 -300 40"
    "large 2 300 -300 40"
    "zoomed_out 1 480 -300 8"
    "zoomed_out 8 480 -300 8"
)
for line in "${cases[@]}"; do
    read -r board workers x y scale <<<"$line"
    echo "--- $board, workers $workers, pan ($x, $y), Scale $scale"
    [ "$board" = large ] || use_fixture "$board"
    reg_clear
    reg_set "${placement[@]}" XOffset="$x" YOffset="$y" XDrillOffset=0 YDrillOffset=0 Scale="$scale"
    if [ "$workers" = default ]; then
        viewer_start "$board.scr"
    else
        PELMORATH_PARSE_WORKERS=$workers viewer_start "$board.scr"
    fi
    read -r width height < <(client_size)
    [ "${width:-0}" -gt 400 ] && [ "${height:-0}" -gt 400 ] ||
        fail "$board: client area ${width}x${height}: the stored placement was not applied"
    render "$board.$workers" "$PELMORATH_CASE_DIR/$board.scr" "$width" "$height" --scale "$scale" --pan "$x,$y" \
        --mirrored 1
    lit=$("$PELMORATH_FRAME_COMPARE" lit "$PELMORATH_CASE_DIR/$board.$workers.png" "$TEXT_ROWS")
    [ "$lit" -gt 500 ] || fail "$board: only $lit pixels lit outside the text rows; the view misses the board"
    # The large board's last lines stop the reading: its problem row is text too.
    if [ "$board" = large ]; then expect_frame "$board.$workers" "$PROBLEM_ROWS"; else expect_frame "$board.$workers"; fi
    viewer_quit
    # The messages as the renderer says them (its own readings of the script
    # and the drill file, once each per repaint), line ends aside.
    tr -d '\r' <"$PELMORATH_CASE_DIR/viewer.err" | sort -u >"$PELMORATH_CASE_DIR/viewer.messages"
    sort -u "$PELMORATH_CASE_DIR/$board.$workers.err" >"$PELMORATH_CASE_DIR/render.messages"
    cmp -s "$PELMORATH_CASE_DIR/viewer.messages" "$PELMORATH_CASE_DIR/render.messages" ||
        fail "$board, workers $workers: the messages differ: $(diff "$PELMORATH_CASE_DIR/render.messages" \
            "$PELMORATH_CASE_DIR/viewer.messages" | head -5)"
    echo "ok: $board, workers $workers (${width}x${height})"
done
