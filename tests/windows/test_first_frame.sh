#!/usr/bin/env bash
# The first frame of the Windows viewer is the headless renderer's frame for
# the same view and client size, pixel for pixel outside the text rows: a
# small board with holes at Scale 1, a larger one zoomed out, and a board
# shown mirrored and then, after M, not mirrored.
. "$(dirname "$0")/lib.sh"
need_renderer

# Fixture, then the five stored settings: XOffset YOffset XDrillOffset
# YDrillOffset Scale.
cases=(
    "holes_at_scale1 450 -300 0 0 1"
    "zoomed_out 480 -300 -40 24 8"
    "mirror_off 400 -250 10 -6 2"
)
# The window: outer rectangle (10, 10)-(810, 610), not maximised.
placement=(MainWindow_left=10 MainWindow_top=10 MainWindow_right=810 MainWindow_bottom=610
    MainWindow_maximized=0)

for line in "${cases[@]}"; do
    read -r fixture x y dx dy scale <<<"$line"
    echo "--- $fixture: pan ($x, $y), drill offset ($dx, $dy), Scale $scale"
    use_fixture "$fixture"
    reg_clear
    reg_set "${placement[@]}" XOffset="$x" YOffset="$y" XDrillOffset="$dx" YDrillOffset="$dy" \
        Scale="$scale"
    viewer_start "$fixture.scr"
    read -r width height < <(client_size)
    [ "${width:-0}" -gt 400 ] && [ "${height:-0}" -gt 400 ] ||
        fail "$fixture: client area ${width}x${height}: the stored placement was not applied"
    view=(--scale "$scale" --pan "$x,$y" --drill-offset "$dx,$dy")
    board=$PELMORATH_CASE_DIR/$fixture.scr
    render "$fixture" "$board" "$width" "$height" "${view[@]}" --mirrored 1
    lit=$("$PELMORATH_FRAME_COMPARE" lit "$PELMORATH_CASE_DIR/$fixture.png" "$TEXT_ROWS")
    [ "$lit" -gt 500 ] || fail "$fixture: only $lit pixels lit outside the text rows; the view misses the board"
    expect_frame "$fixture"
    if [ "$fixture" = mirror_off ]; then
        render "$fixture.plain" "$board" "$width" "$height" "${view[@]}" --mirrored 0
        cmp -s "$PELMORATH_CASE_DIR/$fixture.png" "$PELMORATH_CASE_DIR/$fixture.plain.png" &&
            fail "$fixture: the mirror changes nothing in the renderer's frame; the fixture shows nothing"
        viewer_keys m
        expect_frame "$fixture.plain"
    fi
    viewer_quit
    echo "ok: $fixture (${width}x${height})"
done
