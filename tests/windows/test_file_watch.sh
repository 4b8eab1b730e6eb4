#!/usr/bin/env bash
# The Windows viewer shows an edit of either file without a key: a wire
# appended to the board script, the script emptied, the drill file deleted
# and made again; each time the window comes to show the renderer's frame of
# the files as they are.
. "$(dirname "$0")/lib.sh"
need_renderer

use_fixture holes_at_scale1
dir=$PELMORATH_CASE_DIR
board=$dir/holes_at_scale1.scr
reg_set_start_view
viewer_start holes_at_scale1.scr
read -r width height < <(client_size)
view=(--scale 1 --pan 450,-300 --drill-offset 0,0 --mirrored 1)
render start "$board" "$width" "$height" "${view[@]}"
expect_frame start

# expect_after NAME [FIRST-LAST...]: the frame of the files as they are now,
# shown by itself (outside the rows given too).
expect_after() {
    mkdir -p "$dir/$1"
    [ -f "$board" ] && cp "$board" "$dir/$1/"
    [ -f "${board%scr}drd" ] && cp "${board%scr}drd" "$dir/$1/"
    render "$1" "$dir/$1/holes_at_scale1.scr" "$width" "$height" "${view[@]}"
    expect_frame "$@"
    echo "ok: $1 shown without a key"
}

printf 'wire (0 0) (20.8 -10.4)\r\n' >>"$board"
expect_after appended
: >"$board"
expect_after emptied
cp "$PELMORATH_WIN_FIXTURES/holes_at_scale1.scr" "$board"
rm "${board%scr}drd"
# The missing drill file's problem row is text of the system's font engine.
expect_after no_holes "$PROBLEM_ROWS"
cp "$PELMORATH_WIN_FIXTURES/holes_at_scale1.drd" "$dir/"
expect_after holes_again
viewer_quit
