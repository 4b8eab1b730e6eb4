#!/usr/bin/env bash
# P animates the next repaint move by move on the real message queue: the
# window shows a partial picture for a while and then the whole frame again.
# Q pressed during the animation ends the viewer once that repaint is done.
. "$(dirname "$0")/lib.sh"
need_renderer

start_on_start_view whole

partial() { ! frame_matches "$PELMORATH_CASE_DIR/whole.png"; }
viewer_keys p
wait_for 5 partial || fail "P: the window never showed a partial picture"
echo "ok: P shows the picture being drawn"
expect_frame whole
echo "ok: the animation ends with the whole frame"

viewer_keys p
wait_for 5 partial || fail "second P: no animation"
viewer_quit
echo "ok: Q during the animation ends the viewer"
