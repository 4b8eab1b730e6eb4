#!/usr/bin/env bash
# A store written by the Linux viewer (the fixture its own tests hold it to,
# byte for byte) imports into the Windows registry as it is: the eleven values
# arrive as REG_DWORD with their signs, the Windows viewer starts with that
# view, and quitting stores the view again unchanged. The stored window
# (1296 by 980, larger than this 1024 by 768 screen) is not kept as it is:
# Windows limits a window to the screen plus its frame, and the window
# manager moves it onto the screen, so only its presence is checked.
. "$(dirname "$0")/lib.sh"
need_renderer

store=$(dirname "$0")/../fixtures/registry/store-after-shutdown.reg
[ -f "$store" ] || skip "no store fixture of the Linux viewer ($store)"
stored=(MainWindow_left=-8 MainWindow_right=1288 MainWindow_top=20 MainWindow_bottom=1000
    MainWindow_maximized=0 XOffset=-20 YOffset=35 XDrillOffset=0 YDrillOffset=-1 Scale=3 TravelMoves=1)

reg_clear
wine reg import "$(winepath_of "$store")" >/dev/null 2>&1 || fail "reg import of $store failed"
reg_expect "${stored[@]}"
echo "ok: the Linux store imports as eleven REG_DWORD values"

use_fixture holes_at_scale1
viewer_start holes_at_scale1.scr
read -r width height < <(client_size)
render imported "$PELMORATH_CASE_DIR/holes_at_scale1.scr" "$width" "$height" \
    --scale 3 --pan -20,35 --drill-offset 0,-1 --mirrored 1
expect_frame imported
viewer_quit
values=$(reg_values)
for pair in XOffset=-20 YOffset=35 XDrillOffset=0 YDrillOffset=-1 Scale=3 TravelMoves=1; do
    grep -qx "${pair%%=*} ${pair#*=}" <<<"$values" || fail "after Q: ${pair%%=*} is not ${pair#*=}:
$values"
done
for name in left right top bottom maximized; do
    grep -q "^MainWindow_$name " <<<"$values" || fail "after Q: MainWindow_$name missing"
done
echo "ok: the viewer used them (client ${width}x${height}) and stored the view back unchanged"
echo "    window stored as: $(grep MainWindow <<<"$values" | tr '\n' ' ')"
