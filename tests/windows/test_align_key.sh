#!/usr/bin/env bash
# G slides the drill pattern of the bundled example to its pads in the
# Windows viewer, mirrored and not: the frame is the renderer's at the offset
# that pelmorath-render --align finds, and Q stores that offset.
. "$(dirname "$0")/lib.sh"
need_renderer

examples=$(cd "$(dirname "$0")/../../examples" && pwd)
cp "$examples/demo.scr" "$examples/demo.drd" "$PELMORATH_CASE_DIR/" || fail "the bundled example is missing"
board=$PELMORATH_CASE_DIR/demo.scr
reg_clear
reg_set MainWindow_left=10 MainWindow_top=10 MainWindow_right=810 MainWindow_bottom=610 \
    MainWindow_maximized=0 XOffset=600 YOffset=-300 XDrillOffset=0 YDrillOffset=0 Scale=3

viewer_start demo.scr
read -r width height < <(client_size)
view=(--scale 3 --pan 600,-300)
render start "$board" "$width" "$height" "${view[@]}" --drill-offset 0,0 --mirrored 1
expect_frame start

# The offset the renderer finds, mirrored and not.
for mirrored in 1 0; do
    render "found$mirrored" "$board" "$width" "$height" "${view[@]}" --mirrored "$mirrored" --align
    offset=$(sed -n 's/^.*drill offset (\([-0-9]*,[-0-9]*\)).*$/\1/p' "$PELMORATH_CASE_DIR/found$mirrored.txt")
    eval "offset$mirrored=\$offset"
done
[ "$offset1" = "-454,378" ] && [ "$offset0" = "454,378" ] ||
    fail "pelmorath-render --align found ($offset1) mirrored and ($offset0) not, expected (-454,378) and (454,378)"

viewer_keys g
render aligned "$board" "$width" "$height" "${view[@]}" --drill-offset "$offset1" --mirrored 1
expect_frame aligned
echo "ok: G mirrored gives ($offset1)"

# M, then G again: the offset of the view not mirrored.
viewer_keys m g
render unmirrored "$board" "$width" "$height" "${view[@]}" --drill-offset "$offset0" --mirrored 0
expect_frame unmirrored
echo "ok: G not mirrored gives ($offset0)"

viewer_quit
left=$(reg_values | awk '$1 == "MainWindow_left" { print $2 }')
top=$(reg_values | awk '$1 == "MainWindow_top" { print $2 }')
reg_expect XOffset=600 YOffset=-300 XDrillOffset=454 YDrillOffset=378 Scale=3 TravelMoves=1 \
    MainWindow_left="$left" MainWindow_top="$top" MainWindow_right=$((left + 800)) \
    MainWindow_bottom=$((top + 600)) MainWindow_maximized=0
echo "ok: Q stored the offset G found"
