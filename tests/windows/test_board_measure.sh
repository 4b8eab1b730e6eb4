#!/usr/bin/env bash
# In mm the Windows viewer's left click marks the board point under the
# pointer, a small diagonal cross that stays on that point through a pan, a
# zoom, the wheel and the mirror, as pelmorath-render --mark draws it.
. "$(dirname "$0")/lib.sh"
need_renderer

start_on_start_view start --units mm
view() { render "$1" "$board" "$width" "$height" --drill-offset 0,0 --units mm "${@:2}"; }

viewer_keys u
# Client (300, 200) of the mirrored view at pan (450, -300): plot (-170, 300),
# board point (170, 300).
pointer 300 200
xdotool click 1
mark=(--mark 170,300)
view marked --scale 1 --pan 450,-300 --mirrored 1 "${mark[@]}"
unmarked=$("$PELMORATH_FRAME_COMPARE" lit "$PELMORATH_CASE_DIR/start.png" "$TEXT_ROWS")
marked=$("$PELMORATH_FRAME_COMPARE" lit "$PELMORATH_CASE_DIR/marked.png" "$TEXT_ROWS")
[ "$marked" -gt $((unmarked + 8)) ] ||
    fail "the renderer's frame with the mark lights $marked pixels, without it $unmarked: no mark drawn"
expect_frame marked
echo "ok: the click marks the board point"
viewer_keys Left
view panned --scale 1 --pan 470,-300 --mirrored 1 "${mark[@]}"
expect_frame panned
viewer_keys minus
view zoomed --scale 2 --pan 470,-300 --mirrored 1 "${mark[@]}"
expect_frame zoomed
# A notch toward the user at (500, 400): thou (20, 200) stays under it at Scale 3.
pointer 500 400
xdotool click 5
view wheel --scale 3 --pan 474,-334 --mirrored 1 "${mark[@]}"
expect_frame wheel
viewer_keys m
view plain --scale 3 --pan 474,-334 --mirrored 0 "${mark[@]}"
expect_frame plain
echo "ok: the mark stays on its board point through a pan, a zoom, the wheel and the mirror"
# In thou nothing is marked.
viewer_keys u u
render thou "$board" "$width" "$height" --drill-offset 0,0 --scale 3 --pan 474,-334 --mirrored 0
expect_frame thou
viewer_quit
echo "ok: no mark in thou"
