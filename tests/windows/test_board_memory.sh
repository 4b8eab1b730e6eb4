#!/usr/bin/env bash
# Each board keeps its own drill offset in the Windows viewer: switched by
# drops (a board script, then a drill file, which opens the script beside
# it) and by restarts, each board comes back with its own offset, and a
# board without a record with the stored view.
. "$(dirname "$0")/lib.sh"
need_renderer
[ -n "${PELMORATH_DROP_TOOL:-}" ] || skip "drop-tool was not built (no X11 development files)"

use_fixture holes_at_scale1
use_fixture mirror_off
reg_set_start_view
first=$PELMORATH_CASE_DIR/holes_at_scale1.scr
second=$PELMORATH_CASE_DIR/mirror_off.scr
viewer_start holes_at_scale1.scr
read -r width height < <(client_size)
view=(--scale 1 --pan 450,-300 --mirrored 1)
render first "$first" "$width" "$height" "${view[@]}" --drill-offset 4,0
viewer_keys d d
expect_frame first
echo "ok: the first board slid to (4,0)"

drop() {
    "$PELMORATH_DROP_TOOL" "$VIEWER_WID" "$1" || fail "the drop of $1 did not go through"
    local want="Pelmorath Preview [$(winepath_of "$2")]"
    retitled() { [ "$(viewer_title)" = "$want" ]; }
    wait_for 20 retitled || fail "title '$(viewer_title)', expected '$want'"
}

drop "$second" "$second"
render second "$second" "$width" "$height" "${view[@]}" --drill-offset 0,0
expect_frame second
echo "ok: the second board opens with the stored view, not the first board's offset"
render second_slid "$second" "$width" "$height" "${view[@]}" --drill-offset 0,2
viewer_keys w
expect_frame second_slid

drop "${first%scr}drd" "$first"
expect_frame first
echo "ok: the first board's drill file opens its script with its own offset"
viewer_quit

viewer_start mirror_off.scr
expect_frame second_slid
viewer_quit
viewer_start holes_at_scale1.scr
expect_frame first
echo "ok: after restarts each board has its own offset"
records=$(wine reg query "$REG_KEY\\Boards" 2>/dev/null | tr -d '\r' | grep -c '\\Boards\\')
[ "$records" = 2 ] || fail "$records records under $REG_KEY\\Boards, expected 2"
viewer_quit
