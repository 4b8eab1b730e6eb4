#!/usr/bin/env bash
# A board script dropped on the Windows viewer's window (through the X
# desktop's drag and drop, which Wine turns into WM_DROPFILES) becomes the
# board: the title names it as at start-up and the window shows its frame;
# a list with comment lines opens its file.
. "$(dirname "$0")/lib.sh"
need_renderer
[ -n "${PELMORATH_DROP_TOOL:-}" ] || skip "drop-tool was not built (no X11 development files)"

use_fixture holes_at_scale1
use_fixture mirror_off
reg_set_start_view
viewer_start holes_at_scale1.scr
read -r width height < <(client_size)
view=(--scale 1 --pan 450,-300 --drill-offset 0,0 --mirrored 1)
render start "$PELMORATH_CASE_DIR/holes_at_scale1.scr" "$width" "$height" "${view[@]}"
expect_frame start

dropped=$PELMORATH_CASE_DIR/mirror_off.scr
"$PELMORATH_DROP_TOOL" "$VIEWER_WID" "$dropped" || fail "the drop did not go through"
want="Pelmorath Preview [$(winepath_of "$dropped")]"
retitled() { [ "$(viewer_title)" = "$want" ]; }
wait_for 20 retitled || fail "title '$(viewer_title)', expected '$want'"
echo "ok: the title names the dropped file"
render dropped "$dropped" "$width" "$height" "${view[@]}"
expect_frame dropped
echo "ok: the dropped board is shown"

# A list with comment lines, the first line among them: its file opens.
first=$PELMORATH_CASE_DIR/holes_at_scale1.scr
"$PELMORATH_DROP_TOOL" "$VIEWER_WID" "# dropped by a script" "$first" "#" ||
    fail "the drop with comments did not go through"
want="Pelmorath Preview [$(winepath_of "$first")]"
wait_for 20 retitled || fail "a list with comment lines: title '$(viewer_title)', expected '$want'"
expect_frame start
echo "ok: a list with comment lines opens its file"
viewer_quit
