#!/usr/bin/env bash
# Points far off the window under the system's own drawing: the Windows
# viewer shows the headless renderer's frame outside the text rows when a
# line runs from a far point across the window, when a move between two far
# holes crosses it, and when a hole or the origin marker lies at the end of
# the 32-bit range (nothing of them on the window).
. "$(dirname "$0")/lib.sh"
need_renderer

# Name, then the five stored settings (XOffset YOffset XDrillOffset
# YDrillOffset Scale), then the board script and the drill file.
cases=(
    "far_left|400 -300 0 0 1|wire (0 0) (60000000 0)\n|T1\nX0Y0\n"
    "far_holes|400 -300 -2147483648 2147483647 1||X2147483647Y2147483647\nX-2147483648Y-2147483648\n"
    "hole_at_range_end|400 -300 2147483627 0 1|wire (0 0) (2.54 2.54)\n|T1\nX0Y0\nX1040Y0\n"
    "marker_at_range_end|2147483622 -300 0 0 1|wire (0 0) (2.54 2.54)\n|"
)
placement=(MainWindow_left=10 MainWindow_top=10 MainWindow_right=810 MainWindow_bottom=610
    MainWindow_maximized=0)

for line in "${cases[@]}"; do
    IFS='|' read -r name settings script drill <<<"$line"
    read -r x y dx dy scale <<<"$settings"
    echo "--- $name: pan ($x, $y), drill offset ($dx, $dy), Scale $scale"
    printf "$script" >"$PELMORATH_CASE_DIR/$name.scr"
    printf "$drill" >"$PELMORATH_CASE_DIR/$name.drd"
    reg_clear
    reg_set "${placement[@]}" XOffset="$x" YOffset="$y" XDrillOffset="$dx" YDrillOffset="$dy" \
        Scale="$scale"
    viewer_start "$name.scr"
    read -r width height < <(client_size)
    [ "${width:-0}" -gt 400 ] && [ "${height:-0}" -gt 400 ] ||
        fail "$name: client area ${width}x${height}: the stored placement was not applied"
    render "$name" "$PELMORATH_CASE_DIR/$name.scr" "$width" "$height" --scale "$scale" --pan "$x,$y" \
        --drill-offset "$dx,$dy" --mirrored 1
    lit=$("$PELMORATH_FRAME_COMPARE" lit "$PELMORATH_CASE_DIR/$name.png" "$TEXT_ROWS")
    case "$name" in
        far_left | far_holes)
            [ "$lit" -gt 300 ] || fail "$name: only $lit pixels lit outside the text rows; the line misses the window" ;;
        *)
            [ "$lit" -lt 200 ] || fail "$name: $lit pixels lit outside the text rows; the far hole or marker shows" ;;
    esac
    expect_frame "$name"
    viewer_quit
    echo "ok: $name (${width}x${height}, $lit pixels lit)"
done
